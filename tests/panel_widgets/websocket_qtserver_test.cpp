// The WebSocket print client against Qt's own WebSocket server on loopback
// port 8080: a server that checks the protocol (masked client frames among
// others) accepts the handshake and the authentication, an image in three
// chunks prints, and a server ping is answered with the session kept.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextEdit>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <mutex>

#include "cpaneltime.h"
#include "panel_screen_fixture.h"
#include "peer_thread.h"
#include "websocketdialog.h"

namespace {

// A QWebSocketServer in a thread of its own: the client blocks the GUI
// thread while it connects.
class CQtWsServer
{
public:
    bool Listen()
    {
        bool ok = false;
        m_Thread.Call([this, &ok] {
                QObject* home = m_Thread.Home();
                // The server is parented to the thread's home object, so it lives in the peer
                // thread and is destroyed with that object rather than by this class.
                auto* server = new QWebSocketServer(QStringLiteral("image service"), QWebSocketServer::NonSecureMode,
                                                    home);
                // Each new connection overwrites m_pSocket, so SendText and Ping only ever reach
                // the most recent client.
                QObject::connect(server, &QWebSocketServer::newConnection, home, [this, server, home] {
                    QWebSocket* socket = server->nextPendingConnection();
                    m_pSocket = socket;
                    QObject::connect(socket, &QWebSocket::textMessageReceived, home, [this, socket](const QString& t) {
                        std::lock_guard<std::mutex> lock(m_Lock);
                        // The first text message is the client's authentication, and only it gets
                        // the {"result":"ok"} answer. The test expects that answer in the info
                        // window after "Connect Ok"; later messages, the image chunks, are only
                        // recorded.
                        m_Messages << t;
                        if (m_Messages.size() == 1)
                            socket->sendTextMessage(QStringLiteral("{\"result\":\"ok\"}"));
                    });
                    // Records each pong payload so the test can check that the client echoed the
                    // ping payload unchanged.
                    QObject::connect(socket, &QWebSocket::pong, home, [this](quint64, const QByteArray& payload) {
                        std::lock_guard<std::mutex> lock(m_Lock);
                        m_Pongs << payload;
                    });
                    // The test expects this flag to still be false after the ping, which shows the
                    // server kept the session open.
                    QObject::connect(socket, &QWebSocket::disconnected, home, [this] {
                        std::lock_guard<std::mutex> lock(m_Lock);
                        m_bClosed = true;
                    });
                });
                // Listens on loopback port 8080, the port the client dials. If the port is taken,
                // listen fails and Listen returns false.
                ok = server->listen(QHostAddress::LocalHost, 8080);
            });
        return ok;
    }
    void SendText(const QByteArray& text)
    {
        // The text is captured by value because the lambda runs later in the peer thread. Before
        // any client has connected, m_pSocket is null and the message is silently skipped.
        m_Thread.Post([this, text] {
            if (m_pSocket != nullptr)
                m_pSocket->sendTextMessage(QString::fromUtf8(text));
        });
    }
    void Ping(const QByteArray& payload)
    {
        m_Thread.Post([this, payload] {
            if (m_pSocket != nullptr)
                m_pSocket->ping(payload);
        });
    }
    QStringList Messages()
    {
        // Returns a copy taken under the lock, so the test thread never reads the list while the
        // peer thread is appending to it.
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Messages;
    }
    QList<QByteArray> Pongs()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Pongs;
    }
    bool Closed()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_bClosed;
    }

private:
    // Only the peer thread reads or writes this pointer, which is why it needs no lock, unlike the
    // members below.
    QWebSocket* m_pSocket = nullptr;   // used in m_Thread only
    std::mutex m_Lock;
    QStringList m_Messages;
    QList<QByteArray> m_Pongs;
    bool m_bClosed = false;
    CPeerThread m_Thread;   // last: it stops before the members it uses go
};

QByteArray Jpeg(int seed)
{
    QImage image(64, 40, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 4 + seed) & 0xFF, (y * 6) & 0xFF, (x ^ y) & 0xFF));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

QByteArray Message(int num, int total, const QByteArray& bytes)
{
    QJsonObject o;
    o["imageNum"] = num;
    o["imageTotalNum"] = total;
    o["printId"] = "order-9";
    o["imageName"] = "label.jpg";
    o["image"] = QString::fromLatin1(bytes.toBase64());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class WebSocketQtServer : public PanelScreen
{
protected:
    void SetUp() override
    {
        PanelScreen::SetUp();
        CPanelTime::SetDivisor(5);
    }
};

TEST_F(WebSocketQtServer, HandshakeAuthenticationChunkedJpegAndPing)
{
    CQtWsServer server;
    ASSERT_TRUE(server.Listen());
    WebSocketDialog dialog(nullptr);
    // Connecting and authenticating happen inside the constructor, which blocks, so the info text
    // is already final when it is read here.
    const QString info = dialog.findChild<QTextEdit*>("infoWindow")->toPlainText();
    EXPECT_EQ(info, "Connect Ok\n{\"result\":\"ok\"}");
    EXPECT_EQ(server.Messages(), QStringList{"{\"auth\":\"sampleGrant\"}"});

    const QByteArray jpeg = Jpeg(3);
    // The last chunk takes the remainder. For example, 1000 bytes split into 333, 333 and 334.
    const int third = jpeg.size() / 3;
    server.SendText(Message(1, 3, jpeg.left(third)));
    server.SendText(Message(2, 3, jpeg.mid(third, third)));
    server.SendText(Message(3, 3, jpeg.mid(2 * third)));
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 1, 10000));
    // The printed bytes are the decoded pixels in RGB888, one row of width*3 bytes after another.
    // Word 1 and Word 2 of the print request carry the width and height.
    const QImage expected = QImage::fromData(jpeg).convertToFormat(QImage::Format_RGB888);
    const CFakeFrame print = m_Server->FramesOf(CMD_PRINT_IMAGE).at(0);
    EXPECT_EQ(print.Word(1), 64u);
    EXPECT_EQ(print.Word(2), 40u);
    QByteArray pixels;
    for (int y = 0; y < expected.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(expected.constScanLine(y)), expected.width() * 3);
    EXPECT_TRUE(print.Trailing == pixels);

    // Qt's server closes on an unmasked client frame; the pong must echo.
    server.Ping("still-there?");
    ASSERT_TRUE(WaitUntil([&] { return !server.Pongs().isEmpty(); }));
    EXPECT_EQ(server.Pongs(), QList<QByteArray>{"still-there?"});
    // A second print arriving after the ping shows the client keeps reading frames once it has
    // sent the pong.
    server.SendText(Message(1, 1, Jpeg(8)));
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 2, 10000)) << "the session goes on";
    EXPECT_FALSE(server.Closed());
}

}  // namespace
