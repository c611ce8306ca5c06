// The printer link's reply parser: the link thread takes replies out of the
// receive buffer, fills the mirror and raises sig_CallEvent in the GUI thread.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "fake_print_server.h"
#include "log_lines.h"

namespace {

QByteArray Reply(uint32_t command, const void* body, int length)
{
    // Thin wrappers over CFakePrintServer, so each test builds frames exactly as the fake server
    // does.
    return CFakePrintServer::Frame(command, body, length);
}

template <typename Record>
QByteArray RecordReply(uint32_t command, const Record& record)
{
    return CFakePrintServer::RecordFrame(command, record);
}

QByteArray DeviceReply(std::initializer_list<int32_t> words)
{
    // The words are copied into a CMD_DEV body of 4 bytes each, with the first word as the
    // sub-command; for example, {35, 88, 41} gives a 12-byte body for sub-command 35.
    std::vector<int32_t> body(words);
    return Reply(CMD_DEV, body.data(), static_cast<int>(4 * body.size()));
}

_GetStatus2Body_ StatusBody(uint8_t state, uint32_t pages)
{
    // The other fields get fixed non-zero values, so a byte-for-byte compare of the mirror catches
    // a field written to the wrong place; only the state and the page count vary per call.
    _GetStatus2Body_ body{};
    body.PrinterState = state;
    body.InkState = 1;
    body.PaperState = 2;
    body.ErrorBits = 0x501;
    body.InkPercent[0] = 80;
    body.InkPercent[1] = 35;
    body.InkPercent[2] = 57;
    body.PageCount = pages;
    return body;
}

// A pattern that shows where each byte of a capture went.
QByteArray Pattern(int size, int seed)
{
    // Byte i is (7i + seed + i/251) & 0xFF. For seed 3, byte 0 is 3 and byte 251 is (1757 + 3 + 1)
    // & 0xFF = 225. The i/251 term keeps the pattern from repeating every 256 bytes, and the seed
    // tells two captures apart.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed + i / 251) & 0xFF);
    return bytes;
}

// Each test gets a fresh link running its own thread, with its sig_CallEvent values recorded in
// arrival order in this thread.
class TavoPrinterParser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Link = std::make_unique<CTavoPrinter>();
        // Queued into this (GUI) thread, as a main screen receives them.
        QObject::connect(m_Link.get(), &CTavoPrinter::sig_CallEvent, &m_Receiver,
                         [this](int event) { m_Events.push_back(event); });
        // The thread is started only after the connect, so no event raised early is missed.
        m_Link->start();
    }

    void TearDown() override
    {
        // Destroying the link ends its thread and any wait in it before the divisor is set back to
        // 1 for the next test.
        m_Link.reset();
        CPanelTime::SetDivisor(1);
    }

    bool WaitForEvents(size_t count, int timeoutMs = 3000)
    {
        // True once at least count events have arrived, false on timeout; tests that need the
        // exact list compare m_Events afterwards.
        return WaitUntil([&] { return m_Events.size() >= count; }, timeoutMs);
    }

    // Lets the link thread run for `ms` milliseconds.
    void Settle(int ms = 60)
    {
        // The predicate is never true, so this always waits the full ms.
        WaitUntil([] { return false; }, ms);
    }

    std::unique_ptr<CTavoPrinter> m_Link;
    // The connection's context object; its thread decides where the recording lambda runs, here
    // the test's thread.
    QObject m_Receiver;
    std::vector<int> m_Events;
};

TEST_F(TavoPrinterParser, AReplySplitAcrossReadsWaitsForAllItsBytes)
{
    const _GetStatus2Body_ body = StatusBody(1, 77);
    const QByteArray reply = CFakePrintServer::StatusReply(body);

    // The reply arrives as 50 bytes, then 70 more, then the rest; after the first 120 bytes
    // nothing may be raised.
    m_Link->parser_add(reply.left(50));
    Settle();
    m_Link->parser_add(reply.mid(50, 70));
    Settle();
    EXPECT_TRUE(m_Events.empty());

    m_Link->parser_add(reply.mid(120));
    ASSERT_TRUE(WaitForEvents(1));
    // Once the last byte is in, exactly one event 9 is raised and the mirror holds the status body
    // byte for byte.
    EXPECT_EQ(m_Events, std::vector<int>({9}));
    const _GetStatus2Body_ mirror = m_Link->Mirror(&CTavoMirror::m_StatusReply);
    EXPECT_EQ(0, std::memcmp(&mirror, &body, sizeof body));
}

TEST_F(TavoPrinterParser, TwoRepliesInOneReadAreParsedInOrder)
{
    _Printer_Settings_ settings{};
    settings.Quality = 3;
    settings.SleepModeTime = 600;
    // Two replies glued into one read must give event 9 and then 14, each filling its own mirror
    // member.
    m_Link->parser_add(CFakePrintServer::StatusReply(StatusBody(2, 5)) + RecordReply(CMD_GET_PRINTER_SETTINGS, settings));

    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(m_Events, std::vector<int>({9, 14}));
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_StatusReply).PrinterState, 2);
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime, 600);
}

TEST_F(TavoPrinterParser, EachReplyFillsItsMirrorMember)
{
    _MediaInfo_ media{104, 1500, 120, 3000};
    _JobStatus_ job{3, 10, 250, 1};
    _FwVersionInfo_ version{};
    std::strcpy(version.FwVersion, "TV-2.4.1 2024-03-01");
    version.Vendor = 4;

    struct Case {
        const char* name;
        QByteArray reply;
        int event;
        std::function<void()> check;
    };
    // Each case gives a reply, the one event it must raise, and a check of the mirror member it
    // fills.
    const std::vector<Case> cases = {
        {"media information", RecordReply(CMD_GET_MEDIAINFO, media), 16,
         [&] {
             const _MediaInfo_ m = m_Link->Mirror(&CTavoMirror::m_MediaInfo);
             EXPECT_EQ(0, std::memcmp(&m, &media, sizeof m));
         }},
        {"job status", RecordReply(CMD_GET_JOBSTATUS, job), 24,
         [&] {
             const _JobStatus_ j = m_Link->Mirror(&CTavoMirror::m_JobStatus);
             EXPECT_EQ(0, std::memcmp(&j, &job, sizeof j));
         }},
        {"firmware version", RecordReply(CMD_GET_FWVERSION, version), 42,
         [&] {
             EXPECT_EQ(m_Link->FwVersionText(), QByteArray("TV-2.4.1 2024-03-01"));
             // The vendor field of the version record lands in m_iServerVendor, besides the text.
             EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_iServerVendor), 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list is cleared per case, so WaitForEvents(1) waits for this case's own event.
        m_Events.clear();
        m_Link->parser_add(c.reply);
        ASSERT_TRUE(WaitForEvents(1));
        EXPECT_EQ(m_Events, std::vector<int>({c.event}));
        c.check();
    }
}

TEST_F(TavoPrinterParser, AFirmwareTextFillingItsWholeFieldStaysTerminated)
{
    _FwVersionInfo_ version{};
    // The field holds no terminator anywhere. The text must stop at 49 bytes and the vendor after
    // the field must still read 2, so the text does not run into the bytes that follow.
    std::memset(version.FwVersion, 'V', sizeof version.FwVersion);
    version.Vendor = 2;
    m_Link->parser_add(RecordReply(CMD_GET_FWVERSION, version));
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(m_Link->FwVersionText(), QByteArray(49, 'V'));
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_iServerVendor), 2);
}

TEST_F(TavoPrinterParser, DeviceRepliesFillTheMirrorAndRaiseTheReplyFlag)
{
    struct Case {
        const char* name;
        QByteArray reply;
        bool replyFlag;
        std::function<void()> check;
    };
    // Every device reply raises event 211. ReplyFlag must be set for sub-commands 3, 5, 13, 18 and
    // 35, and must stay clear for 36, 26 and the unknown 99.
    const std::vector<Case> cases = {
        {"pen data (3)", DeviceReply({3, 0x04030201, 0x08070605}), true,
         [&] {
             const _DevSub_PenDataReply_ pen = m_Link->Mirror(&CTavoMirror::m_PenIdInfo);
             // Read as bytes on a little-endian host, the words 0x04030201 and 0x08070605 give 1
             // to 8 in order, so byte 0 is 1 and byte 7 is 8.
             const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&pen.Pen);
             EXPECT_EQ(pen.SubCmd, 3);
             EXPECT_EQ(bytes[0], 1);
             EXPECT_EQ(bytes[7], 8);
         }},
        {"motor parameters (5)", DeviceReply({5, 1, 300, 40, 900, 12, 2, 5, 70, 100, 2000, 1234}), true,
         [&] {
             const _DevSub_MotorParam_ motor = m_Link->Mirror(&CTavoMirror::m_MotorParam);
             // Of the eleven values after the sub-command, the fourth is moving_speed (900) and
             // the last is EncPosition (1234).
             EXPECT_EQ(motor.moving_speed, 900);
             EXPECT_EQ(motor.EncPosition, 1234);
         }},
        {"debug counters (13)", DeviceReply({13, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}), true,
         [&] {
             const _DevSub_DebugCntReply_ counts = m_Link->Mirror(&CTavoMirror::m_DebugCnt);
             EXPECT_EQ(counts.Counts.count[0], 10u);
             EXPECT_EQ(counts.Counts.count[9], 100u);
         }},
        {"sensors (18)", DeviceReply({18, 0x00020001, 0x00040003, 0x00060005, 0x00080007, 0x000A0009}), true,
         [&] {
             const _DevSub_SensorReply_ sensor = m_Link->Mirror(&CTavoMirror::m_LastSensor);
             EXPECT_EQ(sensor.SubCmd, 18);
             // Each word carries two 16-bit values, low half first: 0x00040003 gives iValues[2] =
             // 3 and iValues[3] = 4, and 0x000A0009 ends the array with iValues[9] = 10.
             EXPECT_EQ(sensor.iValues[3], 4) << "iValues[3] is the roll sensor";
             EXPECT_EQ(sensor.iValues[9], 10);
         }},
        {"pen temperature (35)", DeviceReply({35, 88, 41}), true,
         [&] {
             EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_iPenTsr), 88);
             EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_iPenTemp), 41);
         }},
        {"position information (36)", DeviceReply({36, 10, 20, 130, 820, 1220, 530}), false,
         [&] {
             const _DevSub_PositionInfo_ position = m_Link->Mirror(&CTavoMirror::m_PositionInfo);
             EXPECT_EQ(position.LoadPos, 820);
             EXPECT_EQ(position.FeedAmount, 530);
         }},
        {"log saved (26)", DeviceReply({26, 0}), false, [] {}},
        {"unknown sub-command (99)", DeviceReply({99, 1}), false, [] {}},
    };

    // The message box of the save-log reply is closed as soon as it shows.
    QTimer closer;
    // Polling every 5 ms, the timer closes whatever modal widget is open, so the save-log case
    // cannot block the loop.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    closer.start(5);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _PacketT frame{};
        // The reply is copied into a packet struct, at most the struct's size, so PacketBodyWord
        // reads the sub-command the count check below compares slots against.
        std::memcpy(&frame, c.reply.constData(), std::min<size_t>(sizeof frame, c.reply.size()));
        const int sub = static_cast<int>(PacketBodyWord(frame, 0));
        std::vector<uint32_t> countsBefore;
        // A snapshot of every slot, so the loop below can show that only one slot moved.
        for (int s = 0; s < CTavoPrinter::DEV_REPLY_COUNT_SLOTS; ++s)
            countsBefore.push_back(m_Link->ReplyCount(s));
        m_Events.clear();
        // Cleared per case, so the flag read below was set by this reply alone.
        m_Link->ReplyFlag = 0;
        m_Link->parser_add(c.reply);
        ASSERT_TRUE(WaitForEvents(1));
        EXPECT_EQ(m_Events, std::vector<int>({211}));
        EXPECT_EQ(m_Link->ReplyFlag.load(), c.replyFlag ? 1 : 0);
        c.check();
        // Only the count of the reply's own sub-command moves, and only for
        // the sub-commands the link knows.
        for (int s = 0; s < CTavoPrinter::DEV_REPLY_COUNT_SLOTS; ++s) {
            const uint32_t expected = countsBefore[static_cast<size_t>(s)] + (s == sub && sub != 99 ? 1u : 0u);
            EXPECT_EQ(m_Link->ReplyCount(s), expected) << "count of sub-command " << s;
        }
    }
    // Counts outside the known slots read 0, both for 99 and for a negative index.
    EXPECT_EQ(m_Link->ReplyCount(99), 0u);
    EXPECT_EQ(m_Link->ReplyCount(-1), 0u);
}

TEST_F(TavoPrinterParser, PositionInfoReplyEndsThePendingRequest)
{
    // The request marks position information as pending in RequestFlags.
    m_Link->DevCmd_GetPositionInfo();
    QElapsedTimer timer;
    timer.start();
    // Far below the time allowed, however loaded the machine: it did not wait.
    EXPECT_EQ(m_Link->WaitCommandReply(REQ_FLAG_POSITION_INFO, 60000), 0) << "pending: answered at once";
    EXPECT_LT(timer.elapsed(), 30000);

    m_Link->parser_add(DeviceReply({36, 1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(WaitForEvents(1));
    // The position reply clears the pending bit.
    EXPECT_EQ(m_Link->RequestFlags.load() & REQ_FLAG_POSITION_INFO, 0u);
    timer.restart();
    // With the bit clear, the call is expected to take its whole 10 ms and return 1; with 0 ms it
    // returns 1 at once.
    EXPECT_EQ(m_Link->WaitCommandReply(REQ_FLAG_POSITION_INFO, 10), 1);
    EXPECT_GE(timer.elapsed(), 10);
    EXPECT_EQ(m_Link->WaitCommandReply(REQ_FLAG_POSITION_INFO, 0), 1) << "no time: at once";
}

TEST_F(TavoPrinterParser, ACaptureFollowedByAStatusReplyCompletesAndTheStatusIsParsedNext)
{
    const QByteArray capture = Pattern(DEBUG_INFO_EXTRA_SIZE, 3);
    // Sub-command 14 announces a capture exactly the size of the capture area.
    m_Link->parser_add(DeviceReply({14, DEBUG_INFO_EXTRA_SIZE}));
    // The capture arrives in socket-sized pieces, the status reply right behind it.
    const QByteArray rest = capture + CFakePrintServer::StatusReply(StatusBody(1, 9));
    // The data goes in 65536-byte pieces, and the last piece carries the capture's tail together
    // with the status reply.
    for (int offset = 0; offset < rest.size(); offset += 65536)
        m_Link->parser_add(rest.mid(offset, 65536));

    ASSERT_TRUE(WaitForEvents(2));
    // The capture completes (211) before the status reply is parsed (9), and the stored capture
    // equals what was sent.
    EXPECT_EQ(m_Events, std::vector<int>({211, 9}));
    EXPECT_EQ(m_Link->ReplyFlag.load(), 1);
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_StatusReply).PageCount, 9u);
    QByteArray stored(DEBUG_INFO_EXTRA_SIZE, '\0');
    m_Link->ReadMirror([&](const CTavoMirror& mirror) {
        std::memcpy(stored.data(), &mirror.m_DebugInfo, stored.size());
    });
    EXPECT_TRUE(stored == capture);
}

// A screen that reads the capture while the next one is on its way (a
// redraw, the capture file) sees the last whole capture, never a mix: the
// capture reaches the mirror in one step once its last byte is in. The link
// thread is not started; its parser is turned by hand.
TEST(TavoPrinterCapture, TheMirrorKeepsTheLastWholeCaptureUntilTheNextIsComplete)
{
    // The thread is not started, so ParseReceived runs only in this thread and each state is seen
    // between parses.
    CTavoPrinter link;
    const auto mirrored = [&] {
        QByteArray stored(DEBUG_INFO_EXTRA_SIZE, '\0');
        link.ReadMirror([&](const CTavoMirror& mirror) { std::memcpy(stored.data(), &mirror.m_DebugInfo, stored.size()); });
        return stored;
    };
    const auto parse = [&] {
        // Turns the parser until ParseReceived returns false, draining what the buffer allows.
        while (link.ParseReceived()) {
        }
    };
    const QByteArray first = Pattern(DEBUG_INFO_EXTRA_SIZE, 1);
    link.parser_add(DeviceReply({14, DEBUG_INFO_EXTRA_SIZE}) + first);
    parse();
    ASSERT_EQ(link.ReplyCount(14), 1u);
    ASSERT_TRUE(mirrored() == first);

    const QByteArray second = Pattern(DEBUG_INFO_EXTRA_SIZE, 2);
    // The second header arrives with only half its capture: the count stays at 1 and the mirror
    // keeps the first capture.
    link.parser_add(DeviceReply({14, DEBUG_INFO_EXTRA_SIZE}) + second.left(DEBUG_INFO_EXTRA_SIZE / 2));
    parse();
    EXPECT_EQ(link.ReplyCount(14), 1u);
    EXPECT_TRUE(mirrored() == first) << "half of the next capture is not in the mirror";
    link.parser_add(second.mid(DEBUG_INFO_EXTRA_SIZE / 2));
    parse();
    // After the other half, the count reaches 2 and the mirror switches to the second capture in
    // one step.
    EXPECT_EQ(link.ReplyCount(14), 2u);
    EXPECT_TRUE(mirrored() == second);
}

TEST_F(TavoPrinterParser, ACaptureEndingWithFewerThanAFrameOfBytesStillCompletes)
{
    // Only 1000 capture bytes follow, and completion is seen through ReplyFlag rather than through
    // an event count.
    m_Link->parser_add(DeviceReply({14, 1000}));
    m_Link->parser_add(Pattern(1000, 1));
    ASSERT_TRUE(WaitUntil([&] { return m_Link->ReplyFlag.load() == 1; }, 3000));
    EXPECT_EQ(m_Link->ReplyCount(14), 1u);
}

// A device reply 14 may announce any length a word holds. The link reads at
// most the capture area and then finds the next frame, whether the server sent
// more than the area or only the area.
TEST_F(TavoPrinterParser, AnOversizedCaptureIsReadUpToTheAreaAndTheLinkResynchronises)
{
    struct Case {
        uint32_t announced;
        int sent;   // capture bytes that really follow
    };
    // The first case sends 1000 bytes past the area, and these must be skipped. The others send
    // only the area while announcing more, up to the largest word value.
    const Case cases[] = {
        {DEBUG_INFO_EXTRA_SIZE + 1000, DEBUG_INFO_EXTRA_SIZE + 1000},
        {DEBUG_INFO_EXTRA_SIZE + 1, DEBUG_INFO_EXTRA_SIZE},
        {0x7FFFFFFFu, DEBUG_INFO_EXTRA_SIZE},
        {0x80000000u, DEBUG_INFO_EXTRA_SIZE},
        {0xFFFFFFFFu, DEBUG_INFO_EXTRA_SIZE},
    };
    // A rising page count and seed make each case's capture and status reply differ from the
    // previous case's.
    uint32_t pages = 100;
    for (const Case& c : cases) {
        CLogLines log;
        m_Events.clear();
        m_Link->ReplyFlag.store(0);
        ++pages;
        const QByteArray capture = Pattern(c.sent, static_cast<int>(pages));
        m_Link->parser_add(DeviceReply({14, static_cast<int32_t>(c.announced)}));
        m_Link->parser_add(capture + CFakePrintServer::StatusReply(StatusBody(1, pages)));

        ASSERT_TRUE(WaitForEvents(2)) << std::hex << c.announced;
        EXPECT_EQ(m_Events, std::vector<int>({211, 9})) << "the next reply is parsed";
        EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_StatusReply).PageCount, pages);
        EXPECT_EQ(m_Link->ReplyFlag.load(), 1);
        QByteArray stored(DEBUG_INFO_EXTRA_SIZE, '\0');
        m_Link->ReadMirror([&](const CTavoMirror& mirror) {
            std::memcpy(stored.data(), &mirror.m_DebugInfo, stored.size());
        });
        EXPECT_TRUE(stored == capture.left(DEBUG_INFO_EXTRA_SIZE)) << std::hex << c.announced;
        // The announced length is logged as a signed int, so 0xFFFFFFFF appears as -1 and
        // 0x80000000 as -2147483648.
        EXPECT_EQ(log.CountContaining("Length Extra = " + QString::number(static_cast<int>(c.announced))), 1);
    }
}

TEST_F(TavoPrinterParser, AShortStatusReplyIsLoggedAndDropped)
{
    CLogLines log;
    // A too-short status frame for CMD_CUT_PAPER comes first, then a good status reply; only the
    // good one may raise an event.
    m_Link->parser_add(CFakePrintServer::ShortStatusReply(CMD_CUT_PAPER) + CFakePrintServer::StatusReply(StatusBody(1, 4)));
    ASSERT_TRUE(WaitForEvents(1));
    // Settle gives any late event from the short frame time to show before the list is compared.
    Settle();
    EXPECT_EQ(m_Events, std::vector<int>({9}));
    EXPECT_EQ(log.Count("[APP][ERROR]ClientParser: Unknown Command 43"), 1);
}

TEST_F(TavoPrinterParser, AfterStrayBytesTheParserFindsTheNextFrame)
{
    // A Wi-Fi record that came after the parser had given up on it, and a
    // frame whose Length is too short, both followed by good replies.
    _Interface_WiFi_Extra_Settings_ late{};
    std::strcpy(late.WiFiSsid, "late");
    // The raw record bytes with no frame header in front, as a record that arrives after the
    // parser stopped waiting for it.
    const QByteArray lateRecord(reinterpret_cast<const char*>(&late), sizeof late);
    CLogLines log;

    m_Link->parser_add(lateRecord + CFakePrintServer::StatusReply(StatusBody(1, 1)));
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_StatusReply).PageCount, 1u);

    // The last argument is the Length written into the header, 19 and 20 here, with no body.
    const QByteArray shortLength = CFakePrintServer::Frame(CMD_GETSTATUS1, nullptr, 0, 19);
    const QByteArray minimalLength = CFakePrintServer::Frame(CMD_GET_JOBSTATUS, nullptr, 0, 20);
    m_Link->parser_add(shortLength + minimalLength + CFakePrintServer::StatusReply(StatusBody(1, 2)));
    ASSERT_TRUE(WaitForEvents(3));
    // The frame with Length 19 is refused, the frame with Length 20 yields job-status event 24,
    // and then the status reply gives 9.
    EXPECT_EQ(m_Events, std::vector<int>({9, 24, 9})) << "Length 19 refused, Length 20 taken";
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_StatusReply).PageCount, 2u);
    // At least two invalid-packet lines are expected, from the stray record and from the refused
    // frame.
    EXPECT_GE(log.Count("[APP][INFO]ClientParser: InvalidPacket!"), 2);
}

TEST_F(TavoPrinterParser, InterfaceReplyTakesTheWifiRecordThatFollows)
{
    _Interface_Settings_ iface{};
    iface.IfaceSelected = 1;
    std::strcpy(iface.IpAddress, "10.0.0.9");
    _Interface_WiFi_Extra_Settings_ wifi{};
    wifi.WiFiMode = 1;
    std::strcpy(wifi.WiFiSsid, "shop-floor");
    CLogLines log;

    m_Link->parser_add(RecordReply(CMD_GET_IF_SETTINGS, iface));
    // After 150 ms, the link thread has taken the interface reply and is waiting for its Wi-Fi
    // record.
    Settle(150);
    // The record comes late, with the next reply glued to it.
    m_Link->parser_add(QByteArray(reinterpret_cast<const char*>(&wifi), sizeof wifi) +
                       CFakePrintServer::StatusReply(StatusBody(1, 3)));

    ASSERT_TRUE(WaitForEvents(2));
    // Event 13 comes for the interface reply once its record has arrived, then 9 for the reply
    // glued behind the record.
    EXPECT_EQ(m_Events, std::vector<int>({13, 9}));
    EXPECT_EQ(FieldText(m_Link->Mirror(&CTavoMirror::m_IFSettings).IpAddress), QByteArray("10.0.0.9"));
    EXPECT_EQ(FieldText(m_Link->Mirror(&CTavoMirror::m_WiFiSettings).WiFiSsid), QByteArray("shop-floor"));
    // The SSID is logged once, with a trailing space.
    EXPECT_EQ(log.Count("[APP][INFO]ClientParser: WiFi SSID : shop-floor "), 1);
}

TEST_F(TavoPrinterParser, AMissingWifiRecordLeavesTheInterfaceMirrorUnchanged)
{
    CPanelTime::SetDivisor(100);   // the ten seconds of waiting become 100 ms
    _Interface_Settings_ iface{};
    iface.IfaceSelected = 2;
    CLogLines log;
    m_Link->parser_add(RecordReply(CMD_GET_IF_SETTINGS, iface));

    ASSERT_TRUE(WaitForEvents(1, 5000));
    EXPECT_EQ(m_Events, std::vector<int>({13}));
    // IfaceSelected was 2 in the reply but reads 0: without its Wi-Fi record the interface reply
    // is not applied, though event 13 is still raised.
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_IFSettings).IfaceSelected, 0);
    EXPECT_EQ(log.Count("[APP][ERROR]ClientParser: Failed to wait Extra body for wifi settings!!!"), 1);
}

TEST_F(TavoPrinterParser, DestroyingTheLinkEndsItsWaitForTheWifiRecord)
{
    CLogLines log;
    m_Link->parser_add(RecordReply(CMD_GET_IF_SETTINGS, _Interface_Settings_{}));
    Settle(100);   // the link thread now waits up to ten seconds for the record
    // Destroyed mid-wait, the link ends the wait without the timeout log and without raising any
    // event.
    m_Link.reset();
    EXPECT_EQ(log.CountContaining("Failed to wait Extra body"), 0) << "stopped, not timed out";
    EXPECT_TRUE(m_Events.empty());
}

TEST_F(TavoPrinterParser, TheSaveLogResultIsShownInTheGuiThread)
{
    QStringList texts;
    bool inGuiThread = false;
    QTimer closer;
    // Records each message box's text and whether the box belongs to the application's thread,
    // then closes the box.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts.append(box->text());
            inGuiThread = box->thread() == QApplication::instance()->thread();
            box->close();
        }
    });
    closer.start(5);

    m_Link->parser_add(DeviceReply({26, 3}));
    ASSERT_TRUE(WaitUntil([&] { return texts.size() == 1; }, 3000));
    // A non-zero result code appears inside the failure text, while 0 gives the success text.
    EXPECT_EQ(texts.first(), QStringLiteral("Failed to Save log into USB Storage. Error Code 3!"));
    EXPECT_TRUE(inGuiThread);

    m_Link->parser_add(DeviceReply({26, 0}));
    ASSERT_TRUE(WaitUntil([&] { return texts.size() == 2; }, 3000));
    EXPECT_EQ(texts.last(), QStringLiteral("Finished to copy log into USB Storage. remove usb storage!"));
}

TEST_F(TavoPrinterParser, RepliesFedInOddPiecesWhileTheThreadParsesAllArriveAndReadWhole)
{
    // Every word of reply i carries i, so a copy taken while the link thread
    // writes the next reply would show mixed values.
    auto body = [](uint32_t i) {
        _GetStatus2Body_ b{};
        b.PrinterState = 1;
        b.ErrorBits = i;
        for (int c = 0; c < 3; ++c) {
            b.InkCount[c] = i;
            b.InkPercent[c] = i;
            b.StatusCounters[c] = i;
        }
        b.PageCount = i;
        return b;
    };
    // A second handler runs at each event and adds one for every index where a field disagrees
    // with PageCount.
    int torn = 0;
    QObject::connect(m_Link.get(), &CTavoPrinter::sig_CallEvent, &m_Receiver, [&](int) {
        const _GetStatus2Body_ b = m_Link->Mirror(&CTavoMirror::m_StatusReply);
        for (int c = 0; c < 3; ++c)
            torn += (b.InkCount[c] != b.PageCount || b.InkPercent[c] != b.PageCount ||
                     b.StatusCounters[c] != b.PageCount || b.ErrorBits != b.PageCount) ? 1 : 0;
    });

    QByteArray stream;
    const int replies = 40;
    for (int i = 0; i < replies; ++i)
        stream += CFakePrintServer::StatusReply(body(static_cast<uint32_t>(i)));
    int offset = 0;
    int piece = 1;
    while (offset < stream.size()) {
        m_Link->parser_add(stream.mid(offset, piece));
        offset += piece;
        // Piece sizes run 1, 38, 75, 112, 149, 186, then 186 % 173 + 37 = 50, so the cut points
        // fall at changing offsets within the replies.
        piece = piece % 173 + 37;
        // Let the GUI side read while the link thread parses.
        QCoreApplication::processEvents();
        // A short pause, so parsing in the link thread overlaps the reads done by the handler
        // above.
        QThread::usleep(200);
    }
    ASSERT_TRUE(WaitForEvents(replies, 10000));
    EXPECT_EQ(m_Events, std::vector<int>(replies, 9));
    EXPECT_EQ(torn, 0);
    // The last of the 40 replies carried 39.
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_StatusReply).PageCount, static_cast<uint32_t>(replies - 1));
}

// The mirror is shared with the link thread: no screen may reach a member
// without its lock. None of the members is a public member of the link.
#define MIRROR_MEMBER_IS_PUBLIC(name)                                                      \
    template <typename T, typename = void>                                                 \
    struct Public_##name : std::false_type {                                               \
    };                                                                                     \
    template <typename T>                                                                  \
    struct Public_##name<T, std::void_t<decltype(&T::name)>> : std::true_type {            \
    };
// Each invocation defines Public_<name><T>, which is true only when &T::name is well-formed here;
// a private or protected member gives false, just as a missing one does.
MIRROR_MEMBER_IS_PUBLIC(m_FwVersion)
MIRROR_MEMBER_IS_PUBLIC(m_FwReserved)
MIRROR_MEMBER_IS_PUBLIC(m_iServerVendor)
MIRROR_MEMBER_IS_PUBLIC(m_IFSettings)
MIRROR_MEMBER_IS_PUBLIC(m_WiFiSettings)
MIRROR_MEMBER_IS_PUBLIC(m_PrinterSettings)
MIRROR_MEMBER_IS_PUBLIC(m_MediaInfo)
MIRROR_MEMBER_IS_PUBLIC(m_StatusReply)
MIRROR_MEMBER_IS_PUBLIC(m_JobStatus)
MIRROR_MEMBER_IS_PUBLIC(m_LastSensor)
MIRROR_MEMBER_IS_PUBLIC(m_PenIdInfo)
MIRROR_MEMBER_IS_PUBLIC(m_MotorParam)
MIRROR_MEMBER_IS_PUBLIC(m_DebugCnt)
MIRROR_MEMBER_IS_PUBLIC(m_DebugInfo)
MIRROR_MEMBER_IS_PUBLIC(m_iPenTempCmd)
MIRROR_MEMBER_IS_PUBLIC(m_iPenTsr)
MIRROR_MEMBER_IS_PUBLIC(m_iPenTemp)
MIRROR_MEMBER_IS_PUBLIC(m_PositionInfo)

TEST(TavoPrinterMirror, NoMemberIsReachableWithoutTheLock)
{
    // Each mirror member name is checked against CTavoPrinter itself.
    const std::pair<const char*, bool> exposed[] = {
        {"m_FwVersion", Public_m_FwVersion<CTavoPrinter>::value},
        {"m_FwReserved", Public_m_FwReserved<CTavoPrinter>::value},
        {"m_iServerVendor", Public_m_iServerVendor<CTavoPrinter>::value},
        {"m_IFSettings", Public_m_IFSettings<CTavoPrinter>::value},
        {"m_WiFiSettings", Public_m_WiFiSettings<CTavoPrinter>::value},
        {"m_PrinterSettings", Public_m_PrinterSettings<CTavoPrinter>::value},
        {"m_MediaInfo", Public_m_MediaInfo<CTavoPrinter>::value},
        {"m_StatusReply", Public_m_StatusReply<CTavoPrinter>::value},
        {"m_JobStatus", Public_m_JobStatus<CTavoPrinter>::value},
        {"m_LastSensor", Public_m_LastSensor<CTavoPrinter>::value},
        {"m_PenIdInfo", Public_m_PenIdInfo<CTavoPrinter>::value},
        {"m_MotorParam", Public_m_MotorParam<CTavoPrinter>::value},
        {"m_DebugCnt", Public_m_DebugCnt<CTavoPrinter>::value},
        {"m_DebugInfo", Public_m_DebugInfo<CTavoPrinter>::value},
        {"m_iPenTempCmd", Public_m_iPenTempCmd<CTavoPrinter>::value},
        {"m_iPenTsr", Public_m_iPenTsr<CTavoPrinter>::value},
        {"m_iPenTemp", Public_m_iPenTemp<CTavoPrinter>::value},
        {"m_PositionInfo", Public_m_PositionInfo<CTavoPrinter>::value},
    };
    for (const auto& member : exposed)
        EXPECT_FALSE(member.second) << member.first << " is public";
    // The check itself sees a public member.
    EXPECT_TRUE(Public_m_PrinterSettings<CTavoMirror>::value);
}

// A settings screen's read-change-write of the mirror is one step: a reply
// that arrives meanwhile is applied after it, not lost inside it.
TEST_F(TavoPrinterParser, AnEditOfTheMirrorIsNotOvertakenByAReply)
{
    _Printer_Settings_ reply{};
    reply.Quality = 3;
    reply.SleepModeTime = 600;
    // EditMirror runs the lambda while holding the mirror for the whole edit, and the reply is fed
    // from inside it.
    m_Link->EditMirror([&](CTavoMirror& mirror) {
        const _Printer_Settings_ before = mirror.m_PrinterSettings;
        m_Link->parser_add(RecordReply(CMD_GET_PRINTER_SETTINGS, reply));
        // The link thread polls every 10 ms; give it many polls to try.
        QThread::msleep(100);
        // The reply could not be applied while the edit held the mirror.
        EXPECT_EQ(0, std::memcmp(&before, &mirror.m_PrinterSettings, sizeof before)) << "written during the edit";
        // The edit's own +5 change is later overwritten by the reply's 600.
        mirror.m_PrinterSettings.SleepModeTime = static_cast<uint16_t>(before.SleepModeTime + 5);
        // A request that reads the mirror may be made from inside an edit.
        m_Link->SetMediaInfo();
    });
    ASSERT_TRUE(WaitForEvents(1));
    // Only the settings reply raises an event.
    EXPECT_EQ(m_Events, std::vector<int>({14}));
    const _Printer_Settings_ now = m_Link->Mirror(&CTavoMirror::m_PrinterSettings);
    EXPECT_EQ(now.Quality, 3);
    EXPECT_EQ(now.SleepModeTime, 600) << "the reply came after the edit";
}

}  // namespace
