// The WebSocket print client against a scripted peer on port 8080, printing
// through the main screen's link to the fake print server (port 9999): the
// handshake and authentication bytes, image assembly and printing, the frame
// length forms, oversized and unsupported frames, the arrival gap, ping, and
// the failure texts.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextEdit>

#include <memory>
#include <vector>

#include "cpaneltime.h"
#include "log_lines.h"
#include "panel_screen_fixture.h"
#include "scripted_ws_peer.h"
#include "websocketdialog.h"

namespace {

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Picture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 5 + seed) & 0xFF, (y * 7 + seed * 3) & 0xFF, ((x + y) * 3) & 0xFF));
    }
    return image;
}

// The pixel bytes the print request carries for an encoded image (widths
// here keep rows 4-byte aligned, so rows follow each other unpadded).
QByteArray PixelsOf(const QByteArray& encoded)
{
    const QImage rgb = QImage::fromData(encoded).convertToFormat(QImage::Format_RGB888);
    QByteArray out;
    for (int y = 0; y < rgb.height(); ++y)
        out.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return out;
}

QByteArray Message(int num, int total, const QString& name, const QByteArray& bytes, int padTo = 0)
{
    QJsonObject o;
    o["imageNum"] = num;
    o["imageTotalNum"] = total;
    o["printId"] = "order-17";
    o["imageName"] = name;
    o["image"] = QString::fromLatin1(bytes.toBase64());
    QByteArray text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    if (padTo > text.size()) {
        o["pad"] = QString(padTo - text.size() - 9, QLatin1Char('x'));
        text = QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    return text;
}

QByteArray Text(const QByteArray& payload, int lengthBits = 0)
{
    return CScriptedWsPeer::Frame(0x1, payload, lengthBits);
}

QString Info(WebSocketDialog& dialog)
{
    return dialog.findChild<QTextEdit*>("infoWindow")->toPlainText();
}

class WebSocketPrint : public PanelScreen
{
protected:
    // The client's waits keep their full length (a second to connect, 30 s
    // for each answer), and the panel's clock stands still: no pause between
    // two arrivals reaches the 5-second gap, however slowly the machine runs,
    // unless a test moves the clock on.
    void SetUp() override
    {
        PanelScreen::SetUp();
        CPanelTime::SetDivisor(1);
        CPanelTime::StopClock();
        m_Peer = std::make_unique<CScriptedWsPeer>();
        ASSERT_TRUE(m_Peer->Listen());
    }
    void TearDown() override
    {
        m_Dialog.reset();
        m_Peer.reset();
        CPanelTime::RunClock();
        PanelScreen::TearDown();
    }
    void Open()
    {
        m_Dialog = std::make_unique<WebSocketDialog>(nullptr);
        ASSERT_TRUE(Info(*m_Dialog).startsWith("Connect Ok")) << qPrintable(Info(*m_Dialog));
    }
    QList<CFakeFrame> Prints() { return m_Server->FramesOf(CMD_PRINT_IMAGE); }
    // Sends a small one-chunk image and waits for its print: everything sent
    // before it has been handled by then.
    bool Sentinel()
    {
        const int before = Prints().size();
        m_Peer->Send(Text(Message(1, 1, "sentinel.bmp", Encoded(Picture(4, 2, 9), "BMP"))));
        return m_Server->WaitForFrames(CMD_PRINT_IMAGE, before + 1, 30000);
    }

    std::unique_ptr<CScriptedWsPeer> m_Peer;
    std::unique_ptr<WebSocketDialog> m_Dialog;
};

TEST_F(WebSocketPrint, HandshakeAndAuthenticationBytes)
{
    Open();
    EXPECT_EQ(m_Peer->Handshake(), QByteArray("GET /websocket HTTP/1.1\r\n"
                                              "Host: 127.0.0.1:8080\r\n"
                                              "Connection: Upgrade\r\n"
                                              "Upgrade: websocket\r\n"
                                              "Sec-WebSocket-Version: 13\r\n"
                                              "Sec-WebSocket-Key: Tq7WmZc2pLxR0vNa8YkE4g==\r\n"
                                              "\r\n"));
    const QList<CWsClientFrame> frames = m_Peer->Frames();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].Raw.size(), 28);
    EXPECT_EQ(frames[0].Byte0, 0x81);
    EXPECT_EQ(frames[0].Byte1, 0x96);
    EXPECT_EQ(frames[0].Payload, QByteArray("{\"auth\":\"sampleGrant\"}"));
    EXPECT_EQ(Info(*m_Dialog), "Connect Ok\n" + QString::fromLatin1(CScriptedWsPeer::AuthAnswer()));
}

TEST_F(WebSocketPrint, ImagesAssembleAndPrintOnce)
{
    Open();
    const QByteArray jpeg = Encoded(Picture(48, 32, 1), "JPG");
    const int third = jpeg.size() / 3;
    const QByteArray a = jpeg.left(third), b = jpeg.mid(third, third), c = jpeg.mid(2 * third);
    const QByteArray bmp = Encoded(Picture(160, 140, 2), "BMP");   // ~67 KB: its frame needs 64 bits
    struct Case {
        const char* name;
        std::vector<QByteArray> frames;
        QByteArray encoded;   // what prints
        int lengthByte;       // second byte of the last frame
    };
    const std::vector<Case> cases = {
        {"three chunks", {Text(Message(1, 3, "photo.jpg", a)), Text(Message(2, 3, "photo.jpg", b)),
                          Text(Message(3, 3, "photo.jpg", c))}, jpeg, 126},
        // only the equality ends the image; bytes go in arrival order
        {"numbers out of order", {Text(Message(2, 3, "photo.jpg", a)), Text(Message(1, 3, "photo.jpg", b)),
                                  Text(Message(3, 3, "photo.jpg", c))}, jpeg, 126},
        {"last part of the name, any case", {Text(Message(1, 1, "a.b.jpg", jpeg))}, jpeg, 126},
        {"200 bytes, 16-bit length", {Text(Message(1, 1, "tiny.BMP", Encoded(Picture(4, 4, 3), "BMP"), 200))},
         Encoded(Picture(4, 4, 3), "BMP"), 126},
        {"70,000 bytes, 64-bit length", {Text(Message(1, 1, "big.bmp", bmp))}, bmp, 127},
    };
    for (const Case& c : cases) {
        m_Server->ClearFrames();
        EXPECT_EQ(static_cast<unsigned char>(c.frames.back()[1]), c.lengthByte) << c.name;
        for (const QByteArray& f : c.frames)
            m_Peer->Send(f);
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 1, 10000)) << c.name;
        const CFakeFrame print = Prints().at(0);
        const QImage expected = QImage::fromData(c.encoded);
        EXPECT_EQ(print.Word(1), static_cast<uint32_t>(expected.width())) << c.name;
        EXPECT_EQ(print.Word(2), static_cast<uint32_t>(expected.height())) << c.name;
        EXPECT_TRUE(print.Trailing == PixelsOf(c.encoded)) << c.name;
        ASSERT_TRUE(Sentinel()) << c.name;
        EXPECT_EQ(Prints().size(), 2) << c.name << ": printed once";
    }
    EXPECT_TRUE(Info(*m_Dialog).contains("image rcv end"));
    EXPECT_EQ(m_Server->FramesOf(CMD_START_DOC).size() + m_Server->FramesOf(CMD_END_DOC).size(), 0);
}

TEST_F(WebSocketPrint, FramesThatDoNotFitOrDoNotBelongAreReadAndDropped)
{
    Open();
    const QByteArray jpeg = Encoded(Picture(48, 32, 4), "JPG");
    CLogLines log;
    // A 2,000,000-byte text frame carrying a whole image: dropped, and the
    // frame after it is parsed.
    m_Peer->Send(Text(Message(1, 1, "huge.jpg", jpeg, 2000000)));
    // An unsupported frame (binary) with a payload that looks like a frame.
    m_Peer->Send(CScriptedWsPeer::Frame(0x2, Text(Message(1, 1, "binary.jpg", jpeg))));
    // Text that is not an image message, another extension, bytes that are no image.
    m_Peer->Send(Text("{\"imageNum\":1,\"imageTotalNum\":1}"));
    m_Peer->Send(Text(Message(1, 1, "photo.png", jpeg)));
    m_Peer->Send(Text(Message(1, 1, "photo.jpg", "not a jpeg at all")));
    ASSERT_TRUE(Sentinel());
    EXPECT_EQ(Prints().size(), 1) << "only the sentinel";
    EXPECT_EQ(log.CountContaining("does not fit, dropped"), 1);
    EXPECT_EQ(log.Count("Web Socket not support\n"), 1);
    EXPECT_EQ(log.Count("json error"), 1);
    EXPECT_EQ(log.CountContaining("decodes to no image, not printed"), 2);
}

TEST_F(WebSocketPrint, ChunksPastTheImageBufferDiscardTheImage)
{
    Open();
    CLogLines log;
    // Chunks of 700 KB (933 KB of text, under the 1 MiB frame limit) until
    // the 16 MiB image buffer would be passed.
    const QByteArray part(700000, '\x11');
    const int chunks = 16777216 / part.size() + 1;
    for (int i = 1; i <= chunks; ++i)
        m_Peer->Send(Text(Message(i, chunks, "many.bmp", part)));
    ASSERT_TRUE(Sentinel());
    EXPECT_EQ(Prints().size(), 1) << "only the sentinel";
    EXPECT_EQ(log.CountContaining("passes 16777216 bytes, discarded"), 1);
}

TEST_F(WebSocketPrint, LengthPast32BitsIsNeverReadAsItsLowHalf)
{
    Open();
    CLogLines log;
    const QByteArray message = Message(1, 1, "photo.bmp", Encoded(Picture(8, 4, 5), "BMP"));
    QByteArray frame("\x81\x7f", 2);
    const quint64 length = (quint64(1) << 32) + quint64(message.size());
    for (int i = 7; i >= 0; --i)
        frame += static_cast<char>((length >> (8 * i)) & 0xFF);
    m_Peer->Send(frame + message);
    ASSERT_TRUE(WaitUntil([&] { return log.CountContaining("does not fit, dropped") == 1; }));
    // Read as its low half, the message would print at once, in the same call.
    EXPECT_FALSE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 1, 300));
}

TEST_F(WebSocketPrint, GapOverFiveSecondsDiscardsTheChunks)
{
    Open();
    CLogLines log;
    const QByteArray jpeg = Encoded(Picture(48, 32, 6), "JPG");
    const int half = jpeg.size() / 2;
    // The pause between the two halves of an image, on the panel's clock:
    // five seconds keep the first half, a millisecond more discards it.
    struct Case {
        qint64 pauseMs;
        bool printed;
    };
    int arrived = 0;
    for (const Case& c : {Case{5000, true}, Case{5001, false}}) {
        m_Server->ClearFrames();
        m_Peer->Send(Text(Message(1, 2, "photo.jpg", jpeg.left(half))));
        ASSERT_TRUE(WaitUntil([&] { return log.CountContaining("imageNum 1 imageTotalNum 2") == arrived + 1; }));
        CPanelTime::MoveClock(c.pauseMs);
        m_Peer->Send(Text(Message(2, 2, "photo.jpg", jpeg.mid(half))));
        ASSERT_TRUE(WaitUntil([&] { return log.CountContaining("imageNum 2 imageTotalNum 2") == arrived + 1; }));
        ++arrived;
        if (c.printed)
            ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 1, 10000)) << c.pauseMs;
        ASSERT_TRUE(Sentinel()) << c.pauseMs;
        if (c.printed) {
            ASSERT_EQ(Prints().size(), 2) << c.pauseMs;
            EXPECT_TRUE(Prints().at(0).Trailing == PixelsOf(jpeg)) << c.pauseMs;
            EXPECT_EQ(log.CountContaining("decodes to no image, not printed"), 0) << c.pauseMs;
        } else {
            EXPECT_EQ(log.CountContaining("decodes to no image, not printed"), 1) << c.pauseMs;
            EXPECT_EQ(Prints().size(), 1) << "only the sentinel";
        }
    }
}

TEST_F(WebSocketPrint, ShortFrameWaitsPingIsAnsweredCloseEnds)
{
    Open();
    CLogLines log;
    // A lone 5-byte frame is not parsed before 10 bytes wait.
    m_Peer->Send(Text("abc"));
    EXPECT_FALSE(WaitUntil([&] { return log.Count("json error") > 0; }, 300));
    ASSERT_TRUE(Sentinel());
    EXPECT_EQ(log.Count("json error"), 1);

    // A ping with payload: the pong echoes it, masked.
    m_Peer->Send(CScriptedWsPeer::Frame(0x9, "are-you-there"));
    ASSERT_TRUE(WaitUntil([&] {
        const QList<CWsClientFrame> frames = m_Peer->Frames();
        return !frames.isEmpty() && frames.last().Opcode() == 0xA;
    }));
    const CWsClientFrame pong = m_Peer->Frames().last();
    EXPECT_EQ(pong.Byte0, 0x8A);
    EXPECT_TRUE(pong.Masked);
    EXPECT_EQ(pong.Payload, QByteArray("are-you-there"));

    // A close frame (with a status and reason, past the 10 bytes).
    m_Peer->Send(CScriptedWsPeer::Frame(0x8, QByteArray("\x03\xe8", 2) + "goodbye!"));
    ASSERT_TRUE(WaitUntil([&] { return Info(*m_Dialog) == "Web Socket Close"; }));
    EXPECT_TRUE(WaitUntil([&] { return !m_Peer->HasClient(); }));
}

// ---- failures while connecting (no printer needed) ----

// The client's waits keep their full length. A peer that leaves the
// handshake or the authentication unanswered hangs up once it has read it, so
// that the wait for the answer ends at that event, not at a time-out that an
// answered step on a slow machine could meet as well.
class WebSocketConnect : public ::testing::Test
{
protected:
    void SetUp() override { CPanelTime::SetDivisor(1); }
    void TearDown() override { CPanelTime::SetDivisor(1); }
};

TEST_F(WebSocketConnect, FailureTexts)
{
    {
        WebSocketDialog dialog(nullptr);   // nobody listens
        EXPECT_EQ(Info(dialog), "Connect Fail");
    }
    struct Case {
        bool handshake;
        bool auth;
        const char* text;
    };
    for (const Case& c : {Case{false, false, "websocket connect fail!!"}, Case{true, false, "websocket connect fail"}}) {
        CScriptedWsPeer peer;
        peer.SetAnswerHandshake(c.handshake);
        peer.SetAnswerAuth(c.auth);
        peer.SetHangUpUnanswered(true);
        ASSERT_TRUE(peer.Listen());
        WebSocketDialog dialog(nullptr);
        EXPECT_EQ(Info(dialog), c.text);
        EXPECT_TRUE(WaitUntil([&] { return !peer.HasClient(); })) << c.text << ": the socket is closed";
    }
}

}  // namespace
