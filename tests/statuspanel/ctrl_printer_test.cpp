// TavolinApp's printer link against a loopback peer on 127.0.0.1:9999: the
// bytes of its requests and what it makes of the frames the peer sends.
#include "ctrl_printer.h"
#include "link_peer.h"
#include "stderr_capture.h"
#include "tavo_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

class PrinterLink : public ::testing::Test
{
protected:
    // If another process holds port 9999, the test stops here with the server's own error text
    // instead of timing out later in accept.
    void SetUp() override { ASSERT_TRUE(m_Peer.listen()) << qPrintable(m_Peer.errorString()); }

    // The link, connected, with its information request read off.
    void connectLink()
    {
        // The link is built after listen() so that its connection attempt finds the peer.
        m_pLink = std::make_unique<CCtrlPrinter>();
        ASSERT_TRUE(m_Peer.accept());
        // The test waits on the link's own flag, not on the peer's socket. The peer can accept
        // before the link has run the event that marks it connected.
        ASSERT_TRUE(waitEvents([&] { return m_pLink->bConnectedServer() == 1; }));
        // This takes exactly the 10-byte request: start word 55 AA, length 4, command 01, check
        // byte 01 (the XOR of the command alone, since there are no parameters), then end word 00
        // FF. The length counts command, parameters, check byte and end word. Because the request
        // is read off here, every later take() starts at the test's own frames.
        ASSERT_EQ(m_Peer.take(10).toHex(' '), QByteArray("55 aa 00 00 00 04 01 01 00 ff"));
    }

    // Sends bytes and waits until the link has written `lines` more DATA lines.
    bool sendAndWaitData(const QByteArray& bytes, int lines = 1)
    {
        // The target is absolute: DATA lines already written by earlier frames are counted first,
        // so they cannot satisfy the wait.
        const int want = m_Err.count("DATA cmd") + lines;
        m_Peer.send(bytes);
        return waitEvents([&] { return m_Err.count("DATA cmd") >= want; });
    }

    // This works like sendAndWaitData, but for a line in the log capture, counted by count().
    bool sendAndWaitLog(const QByteArray& bytes, const QString& line)
    {
        const int want = count(line) + 1;
        m_Peer.send(bytes);
        return waitEvents([&] { return count(line) >= want; });
    }

    // This counts captured lines that contain the text, not occurrences of it, so a line that
    // holds it twice adds one.
    int count(const QString& line) const
    {
        int n = 0;
        for (const QString& l : m_Log.lines())
            n += l.contains(line) ? 1 : 0;
        return n;
    }

    CLogCapture m_Log;
    CStderrCapture m_Err;
    CLinkPeer m_Peer;
    std::unique_ptr<CCtrlPrinter> m_pLink;
};

// A 200-byte status record; positions as the record's table gives them.
struct StatusBytes {
    // Byte i holds 0xA0 ^ i. For example, position 4 holds 0xA4 and position 106 holds 0xCA, so a
    // byte read from the wrong position is noticed.
    QByteArray b;
    explicit StatusBytes(int size) : b(size, '\0')
    {
        for (int i = 0; i < size; ++i)
            b[i] = static_cast<char>(0xA0 ^ i);   // every kept byte has a value of its own
    }
    void u8(int pos, uint8_t v) { b[pos] = static_cast<char>(v); }
    // The value is copied in host byte order, which gives the little-endian layout that the le
    // names stand for on a little-endian host.
    void le16(int pos, uint16_t v) { std::memcpy(b.data() + pos, &v, 2); }
    void le32(int pos, uint32_t v) { std::memcpy(b.data() + pos, &v, 4); }
};

// ---- requests ---------------------------------------------------------------------

TEST_F(PrinterLink, EachRequestIsOneWholeFrameAndTheInformationRequestLeavesOnceOnConnect)
{
    ASSERT_NO_FATAL_FAILURE(connectLink());
    // Each case has a name for SCOPED_TRACE, the call that sends the request, and the exact bytes
    // expected on the wire.
    struct Case {
        const char* name;
        std::function<void(CCtrlPrinter&)> call;
        const char* bytes;
    };
    // The check byte is the XOR of the command and its parameters. ImagePrinterSingle(0x83) gives
    // 0C ^ 83 = 8F, and ImagePrinterMulti(7, 0x0102) gives 0D ^ 07 ^ 01 ^ 02 = 09. Requests
    // without parameters, such as deletePrintImage, have length 4.
    const Case cases[] = {
        {"ForwardPaper", [](CCtrlPrinter& l) { l.ForwardPaper(); }, "55 AA 00 00 00 05 04 00 04 00 FF"},
        {"ForwardPaper_Swath", [](CCtrlPrinter& l) { l.ForwardPaper_Swath(); }, "55 AA 00 00 00 05 04 05 01 00 FF"},
        {"ImagePrinterMulti", [](CCtrlPrinter& l) { l.ImagePrinterMulti(7, 0x0102); },
         "55 AA 00 00 00 07 0D 07 01 02 09 00 FF"},
        {"cmdSetPrintSetting", [](CCtrlPrinter& l) { l.cmdSetPrintSetting(); },
         "55 AA 00 00 00 0C 12 00 01 00 00 00 00 00 01 12 00 FF"},
        {"setSetting signal", [](CCtrlPrinter& l) { emit l.setSetting(); },
         "55 AA 00 00 00 0C 12 00 01 00 00 00 00 00 01 12 00 FF"},
        {"getPrinterInfo", [](CCtrlPrinter& l) { l.getPrinterInfo(); }, "55 AA 00 00 00 04 01 01 00 FF"},
        {"BackwardPaper", [](CCtrlPrinter& l) { l.BackwardPaper(); }, "55 AA 00 00 00 05 05 00 05 00 FF"},
        {"EjectPaper", [](CCtrlPrinter& l) { l.EjectPaper(); }, "55 AA 00 00 00 05 06 00 06 00 FF"},
        {"CutPaper", [](CCtrlPrinter& l) { l.CutPaper(); }, "55 AA 00 00 00 05 07 00 07 00 FF"},
        {"SpitTest", [](CCtrlPrinter& l) { l.SpitTest(); }, "55 AA 00 00 00 05 08 00 08 00 FF"},
        {"ChangeInk", [](CCtrlPrinter& l) { l.ChangeInk(); }, "55 AA 00 00 00 05 09 00 09 00 FF"},
        {"CapInk", [](CCtrlPrinter& l) { l.CapInk(); }, "55 AA 00 00 00 05 0A 00 0A 00 FF"},
        {"DoSvc", [](CCtrlPrinter& l) { l.DoSvc(); }, "55 AA 00 00 00 05 0B 00 0B 00 FF"},
        {"ImagePrinterSingle", [](CCtrlPrinter& l) { l.ImagePrinterSingle(0x83); }, "55 AA 00 00 00 05 0C 83 8F 00 FF"},
        {"deletePrintImage", [](CCtrlPrinter& l) { l.deletePrintImage(); }, "55 AA 00 00 00 04 0E 0E 00 FF"},
        {"cmdFhuTest", [](CCtrlPrinter& l) { l.cmdFhuTest(); }, "55 AA 00 00 00 05 0F 00 0F 00 FF"},
        {"cmdPruTest", [](CCtrlPrinter& l) { l.cmdPruTest(); }, "55 AA 00 00 00 05 10 00 10 00 FF"},
        {"cmdPrintStop", [](CCtrlPrinter& l) { l.cmdPrintStop(); }, "55 AA 00 00 00 05 11 00 11 00 FF"},
        {"close_server", [](CCtrlPrinter& l) { l.close_server(); }, "55 AA 00 00 00 05 13 00 13 00 FF"},
    };
    // Each case reads exactly its own frame size, so one stray byte from an earlier request would
    // shift every comparison after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.call(*m_pLink);
        const QByteArray want = hexBytes(c.bytes);
        // Nothing but this frame came before it: the information request of
        // the connection left once, and no request sent more than its own.
        EXPECT_EQ(m_Peer.take(want.size()).toHex(' '), want.toHex(' '));
    }
    // One request comes from the connection and one from the getPrinterInfo case.
    EXPECT_EQ(count("send get printer info()"), 2);

    // The settings travel as they are set; the cut option is big-endian.
    m_pLink->set_PaperType(3);
    m_pLink->set_PaperMaterial(0x80);
    m_pLink->set_CutOption(0x01020304);
    // Type 03 and material 80 take the first two parameter bytes, and the cut option fills the
    // last four high byte first. The check byte is 12 ^ 03 ^ 80 ^ 01 ^ 02 ^ 03 ^ 04 = 95.
    m_pLink->cmdSetPrintSetting();
    EXPECT_EQ(m_Peer.take(18).toHex(' '), QByteArray("55 aa 00 00 00 0c 12 03 80 00 00 01 02 03 04 95 00 ff"));
    EXPECT_EQ(m_pLink->get_PaperType(), 3);
    EXPECT_EQ(m_pLink->get_CutOption(), 0x01020304);
}

TEST_F(PrinterLink, PutImageCarriesItsDataBlockWithACountAndImagePrinterFollowsWithTheSinglePrint)
{
    ASSERT_NO_FATAL_FAILURE(connectLink());
    // Quality and layout appear in the put frame's header as the third and fifth bytes after the
    // length field, here 02 and 09.
    m_pLink->set_Quality(2);
    m_pLink->set_optLayout(9);
    // The lengths cover an empty block, a single byte, and a block longer than 255, which needs
    // two bytes of the length field.
    for (int length : {0, 1, 300}) {
        SCOPED_TRACE(length);
        QByteArray data(length, '\0');
        // The data bytes i*7+1 change from byte to byte, so a shifted or reordered block fails the
        // comparison.
        for (int i = 0; i < length; ++i)
            data[i] = static_cast<char>(i * 7 + 1);
        m_pLink->putImage(reinterpret_cast<unsigned char*>(data.data()), 640, 0x010203, length, 4, 6);
        // The length field is block + 20: command 1, position, quality, copies and layout 4,
        // width, height and count 12, check byte 1, end word 2. The start word and length field
        // add 6 more, which makes block + 26 in all.
        const QByteArray got = m_Peer.take(length + 26);
        ASSERT_EQ(got.size(), length + 26);
        QByteArray head = hexBytes("55 AA") + beU32(length + 20) +
                          hexBytes("03 06 02 04 09") + beU32(640) + beU32(0x010203) + beU32(length);
        EXPECT_EQ(got.left(head.size()).toHex(' '), head.toHex(' '));
        EXPECT_EQ(got.mid(head.size(), length), data);
        // The check covers everything from the command at offset 6 through the last data byte,
        // which is 17 + length bytes. So for length 0 it spans bytes 6 to 22 and sits at byte 23.
        uint8_t check = 0;
        for (int i = 6; i < 6 + length + 17; ++i)
            check ^= static_cast<uint8_t>(got.at(i));
        EXPECT_EQ(static_cast<uint8_t>(got.at(length + 23)), check);
        EXPECT_EQ(got.right(2).toHex(), QByteArray("00ff"));
    }
    // This is the last pass's log line. A height of 0x010203 is printed in decimal as 66051.
    EXPECT_TRUE(m_Err.text().contains("putImage pos=6, width=640, height=66051, length=300, copycount=4\r\n"));

    // A count that the buffer cannot back sends nothing.
    m_pLink->putImage(nullptr, 1, 1, 5, 1, 0);
    m_pLink->putImage(nullptr, 1, 1, -1, 1, 0);

    char pixels[3] = {1, 2, 3};
    // ImagePrinter sends a put frame of 3 + 26 bytes and then the single-print request.
    m_pLink->ImagePrinter(reinterpret_cast<unsigned char*>(pixels), 1, 1, 3);
    const QByteArray put = m_Peer.take(29);
    // The four bytes after the length are command 03, position 00, quality 02 (still set from 143)
    // and copies 00.
    EXPECT_EQ(put.mid(6, 4).toHex(' '), QByteArray("03 00 02 00")) << "position 0, copies 0";
    // The single-print parameter is 00, so its check byte equals the command, 0C.
    EXPECT_EQ(m_Peer.take(11).toHex(' '), QByteArray("55 aa 00 00 00 05 0c 00 0c 00 ff"));
}

TEST_F(PrinterLink, NothingLeavesWhileTheLinkIsNotConnected)
{
    // Before its connection stands, and after the peer closed it.
    m_pLink = std::make_unique<CCtrlPrinter>();
    // No events have run since construction, so the link has not yet seen its connection, and the
    // calls below are made while it is disconnected.
    ASSERT_EQ(m_pLink->bConnectedServer(), 0);
    m_pLink->ForwardPaper();
    m_pLink->getPrinterInfo();
    m_pLink->cmdSetPrintSetting();
    char pixel = 0;
    m_pLink->ImagePrinter(reinterpret_cast<unsigned char*>(&pixel), 1, 1, 1);
    ASSERT_TRUE(m_Peer.accept());
    ASSERT_TRUE(waitEvents([&] { return m_pLink->bConnectedServer() == 1; }));
    // The first bytes the peer reads are the connection's information request. Any frame from 181
    // to 185 would have come before it.
    EXPECT_EQ(m_Peer.take(10).toHex(' '), QByteArray("55 aa 00 00 00 04 01 01 00 ff"));
    EXPECT_TRUE(m_Err.text().contains("connect Complete\r\n"));

    // The link notices the close only through the event loop, so the test waits for its flag to
    // drop.
    m_Peer.socket()->disconnectFromHost();
    ASSERT_TRUE(waitEvents([&] { return m_pLink->bConnectedServer() == 0; }));
    EXPECT_TRUE(m_Err.text().contains("connectionClosedByServer\r\n"));
    m_pLink->ForwardPaper();
    m_pLink->getPrinterInfo();
    // Only the connection's request was logged, so neither the getPrinterInfo call before the
    // connection nor the one after the close sent anything.
    EXPECT_EQ(count("send get printer info()"), 1);
}

// makeParity XORs the given number of bytes starting at the command (offset 6): 4 bytes give 0D ^
// 07 ^ 01 ^ 02 = 09. checkParity XORs from the start of the buffer: 80 ^ 01 ^ FF = 7E. A count of
// zero or below gives 0 for both.
TEST(PrinterLinkParity, IsTheXorFromTheCommandByteAndNothingForNoBytes)
{
    QByteArray frame = hexBytes("55 AA 00 00 00 07 0D 07 01 02");
    EXPECT_EQ(CCtrlPrinter::makeParity(&frame, 4), 0x09);
    EXPECT_EQ(CCtrlPrinter::makeParity(&frame, 1), 0x0D);
    EXPECT_EQ(CCtrlPrinter::makeParity(&frame, 0), 0);
    EXPECT_EQ(CCtrlPrinter::makeParity(&frame, -3), 0);
    char bytes[] = {char(0x80), 0x01, char(0xFF)};
    EXPECT_EQ(CCtrlPrinter::checkParity(bytes, 3), 0x7E);
    EXPECT_EQ(CCtrlPrinter::checkParity(bytes, 0), 0);
    EXPECT_EQ(CCtrlPrinter::checkParity(bytes, -1), 0);
}

// ---- replies -------------------------------------------------------------------------

TEST_F(PrinterLink, AFrameInThreePiecesIsPutTogetherAcrossThreeArrivals)
{
    ASSERT_NO_FATAL_FAILURE(connectLink());
    StatusBytes s(200);
    // Position 4 is the printer status. The DATA line prints the command and then this value.
    s.u8(4, 1);
    const QByteArray frame = makeFrame(1, s.b);
    // The pieces are the start word (2 bytes), the length field (4 bytes), and then command,
    // block, check byte and end word. receiveStage goes from 1 to 2 and back to 0 as each piece
    // arrives.
    m_Peer.send(frame.left(2));
    ASSERT_TRUE(waitEvents([&] { return m_pLink->receiveStage() == 1; }));
    m_Peer.send(frame.mid(2, 4));
    ASSERT_TRUE(waitEvents([&] { return m_pLink->receiveStage() == 2; }));
    ASSERT_TRUE(sendAndWaitData(frame.mid(6)));
    EXPECT_EQ(m_pLink->receiveStage(), 0);
    EXPECT_EQ(m_pLink->get_printer_status(), 1);
    EXPECT_TRUE(m_Err.text().contains("DATA cmd : 1, 1\r\n"));
}

TEST_F(PrinterLink, OfTwoFramesThatArriveTogetherTheSecondWaitsForTheNextData)
{
    ASSERT_NO_FATAL_FAILURE(connectLink());
    StatusBytes a(200), b(200), c(200);
    a.u8(100, 11);
    b.u8(100, 22);
    c.u8(100, 33);
    // The two frames are sent as one arrival, and only the first of them is parsed.
    ASSERT_TRUE(sendAndWaitData(makeFrame(1, a.b) + makeFrame(1, b.b)));
    EXPECT_EQ(m_pLink->get_media_width(), 11);
    // The link runs its loop, here by sending: the second frame still waits.
    m_pLink->ForwardPaper();
    ASSERT_EQ(m_Peer.take(11).size(), 11);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Err.count("DATA cmd"), 1);
    EXPECT_EQ(m_pLink->get_media_width(), 11);

    // The new arrival makes the link parse the buffered frame b, so the width becomes 22, not c's
    // 33. Frame c now waits in turn.
    ASSERT_TRUE(sendAndWaitData(makeFrame(1, c.b)));
    EXPECT_EQ(m_pLink->get_media_width(), 22);
    EXPECT_EQ(m_Err.count("DATA cmd"), 2);
}

TEST_F(PrinterLink, AWrongStartWordCostsTwoBytesPerArrival)
{
    ASSERT_NO_FATAL_FAILURE(connectLink());
    // The two stray bytes are dropped and logged, and the rest of that arrival is left for the
    // next one.
    ASSERT_TRUE(sendAndWaitLog(hexBytes("12 34") + makeFrame(2, hexBytes("01")), "Recv Data Error for STX :"));
    EXPECT_EQ(m_pLink->receiveStage(), 0);
    EXPECT_EQ(m_Err.count("DATA cmd"), 0);
    // The next arrival starts at the frame behind the two bytes.
    ASSERT_TRUE(sendAndWaitData(makeFrame(2, hexBytes("02"))));
    // Two frames are buffered by now, and one DATA line comes per arrival.
    EXPECT_EQ(m_Err.count("DATA cmd : 2"), 1);
}

TEST_F(PrinterLink, ACheckByteAbove0x7FPassesWhenItIsTheXor)
{
    ASSERT_NO_FATAL_FAILURE(connectLink());
    // 02 ^ 90 = 92
    ASSERT_TRUE(sendAndWaitData(makeFrame(2, hexBytes("90"))));
    EXPECT_EQ(count("protocol error"), 0);
}

TEST_F(PrinterLink, AWrongCheckByteOrEndWordIsAProtocolErrorAndTheNextFrameIsTaken)
{
    ASSERT_NO_FATAL_FAILURE(connectLink());
    FrameSpec parity;
    parity.command = 1;
    parity.params = StatusBytes(200).b;
    parity.params[4] = 1;
    // XORing 0x40 into the check byte flips one bit. The second frame keeps a correct check byte
    // but ends with 00 FE.
    parity.checkXor = 0x40;
    FrameSpec etx;
    etx.command = 1;
    etx.params = parity.params;
    etx.etx = 0x00FE;
    for (const FrameSpec& bad : {parity, etx}) {
        // The log is cleared on each pass, so the counts below apply to this bad frame alone.
        m_Log.clear();
        ASSERT_TRUE(sendAndWaitLog(makeFrame(bad), "protocol error"));
        EXPECT_EQ(m_pLink->receiveStage(), 0);
        // Position 4 holds 1 in both frames, yet the status stays 0, so a rejected frame changes
        // no status.
        EXPECT_EQ(m_pLink->get_printer_status(), 0);
        EXPECT_EQ(count("cmd : 1"), 1);
        // the first 30 and the last 10 of the 201 block bytes
        EXPECT_EQ(count("data"), 40);
        EXPECT_EQ(count("data200 : "), 1);
        EXPECT_EQ(count("parity : "), 1);
        EXPECT_EQ(count("etx : "), 1);
        EXPECT_EQ(m_Err.count("DATA cmd"), 0);
    }
    StatusBytes good(200);
    good.u8(4, 1);
    // After two rejected frames, the next good frame is taken normally.
    ASSERT_TRUE(sendAndWaitData(makeFrame(1, good.b)));
    EXPECT_EQ(m_pLink->get_printer_status(), 1);
}

TEST_F(PrinterLink, ALengthFieldThatCannotBeAFrameIsAProtocolErrorAndTheNextFrameIsTaken)
{
    ASSERT_NO_FATAL_FAILURE(connectLink());
    // The values cover lengths below 4, one past 4096, and both int32 extremes, where 0x80000000
    // is negative. Only the start word and length field are sent, so the error comes from the
    // header alone, without waiting for a body.
    for (int32_t length : {0, -1, 3, 4097, 0x7FFFFFFF, int32_t(0x80000000)}) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(sendAndWaitLog(hexBytes("55 AA") + beU32(static_cast<uint32_t>(length)), "protocol error"));
        EXPECT_EQ(m_pLink->receiveStage(), 0);
        const int before = m_Err.count("DATA cmd : 2");
        ASSERT_TRUE(sendAndWaitData(makeFrame(2, hexBytes("05"))));
        EXPECT_EQ(m_Err.count("DATA cmd : 2"), before + 1);
    }
    // The edges themselves are frames: a command with no parameters (4) and
    // the longest block (4096).
    ASSERT_TRUE(sendAndWaitData(makeFrame(2)));
    // With 4092 parameter bytes the length field is exactly 4096.
    ASSERT_TRUE(sendAndWaitData(makeFrame(2, QByteArray(4092, '\x01'))));
}

TEST_F(PrinterLink, TheShortStatusFormReplacesWhatItCarriesAndKeepsDropCountsAndMediaWidth)
{
    ASSERT_NO_FATAL_FAILURE(connectLink());
    // The long form is 200 bytes: status bytes at 4 to 6, four 32-bit drop counts from 8, a 16-bit
    // count at 24, single fields at 52, 68, 96 and 100, and eight 12-byte entries from 104 to 199.
    StatusBytes lng(200);
    lng.u8(4, 1);
    lng.u8(5, 3);
    lng.u8(6, 0);
    for (int i = 0; i < 4; ++i)
        lng.le32(8 + 4 * i, 0x11110000u + i);
    lng.le16(24, 0x4444);
    lng.u8(52, 0x52);
    lng.le32(68, 0x68686868);
    lng.le32(96, 0x96969696);
    lng.u8(100, 104);
    for (int e = 0; e < 8; ++e) {
        lng.u8(104 + 12 * e, 0x10 + e);
        lng.u8(105 + 12 * e, 0x20 + e);
        lng.le16(108 + 12 * e, 0x3000 + e);
        lng.le32(112 + 12 * e, 0x40000000u + e);
    }
    ASSERT_TRUE(sendAndWaitData(makeFrame(1, lng.b)));
    // The status image is positions 4 to 199 of the long form, copied without reordering.
    const QByteArray image(reinterpret_cast<const char*>(&m_pLink->statusImage()), 196);
    EXPECT_EQ(image, lng.b.mid(4)) << "positions 4 to 199 as they came";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_pLink->get_ink_drop_cnt(i), 0x11110000u + i);
    EXPECT_EQ(m_pLink->get_ink_drop_cnt(4), 0x4444u);
    // An index of -1 returns the same count as index 4.
    EXPECT_EQ(m_pLink->get_ink_drop_cnt(-1), 0x4444u);
    EXPECT_EQ(m_pLink->get_media_width(), 104);
    EXPECT_EQ(m_pLink->get_printer_status(), 1);
    // Position 5 holds 3, and the ink status reads 1.
    EXPECT_EQ(m_pLink->get_ink_status(), 1);
    EXPECT_EQ(m_pLink->get_paper_status(), 0);

    // The short form is 80 bytes: status bytes at 4 to 6, one byte at 7, two 32-bit values at 8
    // and 12, and eight 8-byte entries from 16.
    StatusBytes sht(80);
    sht.u8(4, 2);   // only bit 0 counts
    sht.u8(5, 0);
    sht.u8(6, 5);
    sht.u8(7, 0x77);
    sht.le32(8, 0x0A0B0C0D);
    sht.le32(12, 0x01020304);
    for (int e = 0; e < 8; ++e) {
        sht.u8(16 + 8 * e, 0x50 + e);
        sht.u8(17 + 8 * e, 0x60 + e);
        sht.le16(18 + 8 * e, 0x7000 + e);
        sht.le32(20 + 8 * e, 0x80000000u + e);
    }
    ASSERT_TRUE(sendAndWaitData(makeFrame(1, sht.b)));
    // The DATA line prints the raw byte 2, while the printer status below reads 0.
    EXPECT_TRUE(m_Err.text().contains("DATA cmd : 1, 2\r\n"));
    const _PanelStatusImage_& st = m_pLink->statusImage();
    EXPECT_EQ(m_pLink->get_printer_status(), 0);
    EXPECT_EQ(m_pLink->get_ink_status(), 0);
    // Position 6 holds 5, and the paper status reads 1.
    EXPECT_EQ(m_pLink->get_paper_status(), 1);
    EXPECT_EQ(st.Byte52, 0x77);
    EXPECT_EQ(st.Value68, 0x0A0B0C0Du);
    EXPECT_EQ(st.Value96, 0x01020304u);
    for (int e = 0; e < 8; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(st.Entry[e].Byte0, 0x50 + e);
        EXPECT_EQ(st.Entry[e].Byte1, 0x60 + e);
        EXPECT_EQ(st.Entry[e].Value16, 0x7000 + e);
        EXPECT_EQ(st.Entry[e].Value32, 0x80000000u + e);
        // the spare bytes of the long entry are not part of the short form
        EXPECT_EQ(st.Entry[e].Spare2[0], static_cast<uint8_t>(lng.b.at(106 + 12 * e)));
    }
    // The drop counts, the media width and positions 26 to 51 have no place in the short form, so
    // they keep the values from the long form.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_pLink->get_ink_drop_cnt(i), 0x11110000u + i);
    EXPECT_EQ(m_pLink->get_ink_drop_cnt(4), 0x4444u);
    EXPECT_EQ(m_pLink->get_media_width(), 104);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(st.Kept26), 26), lng.b.mid(26, 26));
}

TEST_F(PrinterLink, OtherRepliesOnlyLogAndLeaveTheStatusAlone)
{
    ASSERT_NO_FATAL_FAILURE(connectLink());
    StatusBytes s(200);
    s.u8(4, 1);
    s.u8(100, 50);
    ASSERT_TRUE(sendAndWaitData(makeFrame(1, s.b)));
    // This snapshot is taken after a long status with printer status 1 and media width 50.
    const QByteArray before(reinterpret_cast<const char*>(&m_pLink->statusImage()), 196);

    // Command 2: only its DATA line, with the kept printer state byte.
    StatusBytes other(200);
    ASSERT_TRUE(sendAndWaitData(makeFrame(2, other.b)));
    // Position 4 of this block holds 0xA4, yet the line shows 1, the printer state kept from the
    // long status.
    EXPECT_TRUE(m_Err.text().contains("DATA cmd : 2, 1\r\n"));

    // Acknowledgements and unknown commands: one log line, no DATA line.
    ASSERT_TRUE(sendAndWaitLog(makeFrame(5, hexBytes("00")), "Backward OK"));
    ASSERT_TRUE(sendAndWaitLog(makeFrame(14), "Delete Img OK"));
    ASSERT_TRUE(sendAndWaitLog(makeFrame(15, hexBytes("00")), "cmd error : 15"));
    // A status of another size.
    ASSERT_TRUE(sendAndWaitLog(makeFrame(1, StatusBytes(120).b), "GetStatus size missmatch"));
    EXPECT_EQ(count("GetStatus size missmatch 120 200"), 1);
    EXPECT_EQ(m_pLink->receiveStage(), 0);

    // The two DATA lines are the long status and command 2. None of the later frames adds one.
    EXPECT_EQ(m_Err.count("DATA cmd"), 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&m_pLink->statusImage()), 196), before);
    EXPECT_EQ(m_pLink->get_printer_status(), 1);
    EXPECT_EQ(m_pLink->get_media_width(), 50);
}

}  // namespace
