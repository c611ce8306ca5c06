// The parser's replies, byte for byte, from a fresh root: the short status
// reply and its derivation from the shared block, reply 9, and the replies
// to commands 14, 16, 24, 42 and 105.
#include "job_parser_fixture.h"
#include "printer_status.h"
#include "settings_saver.h"

#include <QSettings>

#include <atomic>
#include <functional>
#include <thread>

namespace {

using Replies = JobParserTest;

// Each count of this many drops lowers an ink's percentage by one, so a total of kFull reads as 99
// and 100 * kFull (1655470000) reads as 0.
const quint32 kFull = 16554700u;   // drops of one percent

// Writes only the cyan, magenta and yellow drop totals, leaving any other ink slot as the reset
// block had it.
void setDrops(printer_info *b, quint32 c, quint32 m, quint32 y)
{
    b->status.drop_total[INK_C] = c;
    b->status.drop_total[INK_M] = m;
    b->status.drop_total[INK_Y] = y;
}

// One row of the short-status table: the block state, error bits and edition the parser sees, an
// optional extra setup, and the exact bytes the reply must equal.
struct StatusCase {
    const char *what;
    quint32 errorBits;
    quint8 state;
    int vendor;
    std::function<void(printer_info *)> setup;
    QByteArray reply;
};

// Each row starts from a reset block, so a setup in one row never leaks into the next.
TEST_F(Replies, TheShortStatusReplyFollowsTheSharedBlock)
{
    // Every row but the last expects the accept-page flag; with three busy buffers the reply
    // refuses pages.
    const quint32 A = PRN_ACCEPT_PAGE;
    const QList<StatusCase> cases = {
        {"ready", 0, PRT_READY, 0, nullptr, shortStatus(0, 4, 0, 0, {100, 100, 100}, A)},
        {"printing", 0, PRT_PRINTING, 0, nullptr, shortStatus(0, 2, 0, 0, {100, 100, 100}, A)},
        {"ink counted down", 0, PRT_READY, 0, [](printer_info *b) { setDrops(b, kFull, 0, 1655470000u); },
         shortStatus(0, 4, 0, 0, {99, 100, 0}, A)},
        {"edition 2 reports the lowest ink for all", 0, PRT_READY, 2,
         [](printer_info *b) { setDrops(b, 0, 30 * kFull, 0); }, shortStatus(0, 4, 0, 0, {70, 70, 70}, A)},
        {"cover open", ERR_COVER_OPEN, PRT_READY, 0, nullptr, shortStatus(0, 0, 0, 2, {100, 100, 100}, A)},
        {"cover open with the ink out", ERR_COVER_OPEN | ERR_NO_PEN, PRT_READY, 0, nullptr,
         shortStatus(0, 0, 0, 26, {0, 0, 0}, A)},
        {"ink empty", ERR_INK_EMPTY, PRT_READY, 0, nullptr, shortStatus(0, 0, 0, 5, {0, 0, 0}, A)},
        {"jam", ERR_JAM, PRT_READY, 0, nullptr, shortStatus(0, 0, 0, 4, {100, 100, 100}, A)},
        // A pen fault leaves the state byte at printing; the ink state decides.
        {"ink out while printing shows the error", ERR_INK_EMPTY, PRT_PRINTING, 0, nullptr,
         shortStatus(0, 0, 0, 5, {0, 0, 0}, A)},
        {"measuring counts as printing", 0, PRT_MEASURING, 0, nullptr,
         shortStatus(0, 2, 0, 0, {100, 100, 100}, A)},
        {"jam wins over an empty roll", ERR_JAM | ERR_PAPER_EMPTY, PRT_READY, 0, nullptr,
         shortStatus(0, 0, 0, 4, {100, 100, 100}, A)},
        {"paper load", ERR_PAPER_LOAD, PRT_READY, 0, nullptr, shortStatus(0, 0, 0, 23, {100, 100, 100}, A)},
        {"paper eject", ERR_PAPER_EJECT, PRT_READY, 0, nullptr, shortStatus(0, 0, 0, 12, {100, 100, 100}, A)},
        {"no paper", ERR_PAPER_EMPTY, PRT_READY, 0, nullptr, shortStatus(0, 0, 0, 6, {100, 100, 100}, A)},
        {"carriage", ERR_CARRIAGE, PRT_READY, 0, nullptr, shortStatus(0, 0, 0, 12, {100, 100, 100}, A)},
        {"paper width sensor", ERR_PAPER_WIDTH, PRT_READY, 0, nullptr,
         shortStatus(0, 0, 0, 12, {100, 100, 100}, A)},
        {"ballot edition, roll near its end", 0, PRT_READY, 5,
         [](printer_info *b) { b->status.paper_state = 5; }, shortStatus(0, 4, 0, 7, {100, 100, 100}, A)},
        {"ballot edition, near the end while printing", 0, PRT_PRINTING, 5,
         [](printer_info *b) { b->status.paper_state = 5; }, shortStatus(0, 2, 0, 7, {100, 100, 100}, A)},
        {"other editions ignore the near end", 0, PRT_READY, 0,
         [](printer_info *b) { b->status.paper_state = 5; }, shortStatus(0, 4, 0, 0, {100, 100, 100}, A)},
        {"two busy buffers", 0, PRT_PRINTING, 0, [](printer_info *b) { b->status.print_selected = 0x81; },
         shortStatus(0, 2, 2, 0, {100, 100, 100}, A)},
        {"three busy buffers", 0, PRT_PRINTING, 0, [](printer_info *b) { b->status.print_selected = 0x13; },
         shortStatus(0, 2, 64, 0, {100, 100, 100}, 0)},
    };
    // SCOPED_TRACE names the failing row, since all rows share the same two assertions.
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.what);
        resetSharedBlock();
        // The edition is global configuration, so it is set again for every row, including back to
        // 0.
        g_AppConfig.m_iVendor = c.vendor;
        printer_info *b = block();
        b->status.state = c.state;
        b->status.error_code_bits = c.errorBits;
        // Baseline paper and ink states shared by all rows; the ballot rows overwrite paper_state
        // with 5 in their setup.
        b->status.paper_state = 2;
        b->status.ink_state = 1;
        if (c.setup)
            c.setup(b);
        // Cleared before the feed so the size check counts only this command's reply.
        m_Writes.clear();
        feed(frame(CMD_GETSTATUS));
        ASSERT_EQ(m_Writes.size(), 1);
        EXPECT_EQ(m_Writes[0], c.reply);
    }
}

// Pages are refused by three separate gates: the USB queue count, the number of jobs held by the
// job manager, and either pause flag.
TEST_F(Replies, PagesAreRefusedWhileTheQueueOrTheMechanismIsBusy)
{
    block()->status.state = PRT_READY;
    // Reads the accept-flags word at body word 7 of the single reply; 0xDEAD is returned when
    // there is not exactly one write, so the comparison fails instead of reading a missing packet.
    const auto acceptFlags = [this](int usbQueue) {
        m_Writes.clear();
        m_Parser.m_iUsbQueueCnt = usbQueue;
        feed(frame(CMD_GETSTATUS));
        if (m_Writes.size() != 1)
            return 0xDEADu;
        return PacketBodyWord(*reinterpret_cast<const _VorelPacketT *>(m_Writes[0].constData()), 7);
    };
    // Up to two queued USB transfers still accept, and three refuse.
    EXPECT_EQ(acceptFlags(0), PRN_ACCEPT_PAGE);
    EXPECT_EQ(acceptFlags(2), PRN_ACCEPT_PAGE);
    EXPECT_EQ(acceptFlags(3), 0u);

    // Three queued start-document jobs still leave room; the fourth fills the manager.
    for (int i = 0; i < 3; ++i)
        g_PrintJobMgr->PutJob(new CPrintJob(JOBTYPE_STARTDOC));
    EXPECT_EQ(acceptFlags(0), PRN_ACCEPT_PAGE);    // three queued: still taken
    g_PrintJobMgr->PutJob(new CPrintJob(JOBTYPE_STARTDOC));
    EXPECT_EQ(acceptFlags(0), 0u);                 // four: full
    // Empties the job manager so the pause checks below see an empty queue and test only the pause
    // flags.
    g_PrintJobMgr->ClearJob();

    // Each pause flag refuses on its own; both must be cleared before pages are accepted again.
    g_iPausePrinting = 1;
    EXPECT_EQ(acceptFlags(0), 0u);
    g_iPausePrinting = 0;
    g_iPausePrintingMotorFreeze = 1;
    EXPECT_EQ(acceptFlags(0), 0u);
    g_iPausePrintingMotorFreeze = 0;
    EXPECT_EQ(acceptFlags(0), PRN_ACCEPT_PAGE);
}

// The parser keeps a refusal counter across calls and writes the buffer-full line only on every
// eleventh refusal, here the 11th and the 22nd status request.
TEST_F(Replies, RefusalsAreLoggedOnceInEleven)
{
    g_iPausePrinting = 1;
    // Matched verbatim, spelling included, so the text must not be changed without changing the
    // parser too.
    const QString line = QStringLiteral("[BUFFER FULL] CURRNT Printing Page > 0  Queue Cnt 0 , JobMgrFull 0");
    int logged = 0;
    for (int i = 1; i <= 22; ++i) {
        // Cleared each round so a match belongs to this request alone.
        m_Log.clear();
        feed(frame(CMD_GETSTATUS));
        if (m_Log.contains(line)) {
            ++logged;
            EXPECT_TRUE(i == 11 || i == 22) << i;
        }
    }
    EXPECT_EQ(logged, 2);
}

TEST_F(Replies, CommandsThatAnswerWithTheShortStatusAndThoseThatDoNot)
{
    // Each of these commands gets exactly one full-size packet whose bytes 8 to 15 hold the
    // command number and the status length.
    const quint32 answered[] = {CMD_GETSTATUS, CMD_HEAD_CLEANING, CMD_CARTRIDGE_CHANGE, CMD_CHECK_PRINTER,
                                CMD_EJECT_PAPER, CMD_UPDATE_FW, CMD_START_DOC, CMD_END_DOC,
                                CMD_CUT_PAPER, CMD_ALIGN_PAPER, CMD_SET_IPINFO};
    for (quint32 cmd : answered) {
        m_Writes.clear();
        feed(frame(cmd));
        ASSERT_EQ(m_Writes.size(), 1) << cmd;
        EXPECT_EQ(m_Writes[0].size(), PACKET_SIZE);
        EXPECT_EQ(m_Writes[0].mid(8, 8), words({cmd, PACKET_LENGTH_STATUS})) << cmd;
    }
    // These commands, and the bare numbers 11 and 255, produce no write at all.
    const quint32 silent[] = {CMD_SET_SLEEPMODE, CMD_SET_PRINTER_SETTINGS, CMD_SET_MEDIAINFO,
                              CMD_AUTO_CALIBRATION, CMD_STOPPRINTING, CMD_PRINT_DOWN_IMAGE,
                              CMD_REMOVE_DOWN_IMAGE, CMD_PRINT_PAUSE, CMD_INIT_JOBSTATUS, CMD_SET_ALIGNMODE,
                              CMD_SET_PRINTOPT, CMD_INSERTPAPER_FRONT, CMD_FEED_PAPER, CMD_FILE, 11, 255};
    for (quint32 cmd : silent) {
        m_Writes.clear();
        feed(frame(cmd));
        EXPECT_TRUE(m_Writes.isEmpty()) << cmd;
    }
    // Some of the commands above queue jobs; they are taken and freed so later tests start with an
    // empty job manager.
    qDeleteAll(takeJobs());
}

// Command 9 copies the block's counters into the reply and maps ink drops to percentages the same
// way the short status does.
TEST_F(Replies, StatusOneReportsTheBlockAndTheFreeze)
{
    printer_info *b = block();
    b->status.state = PRT_READY;
    b->status.ink_state = 1;
    b->status.paper_state = 2;
    setDrops(b, kFull, 0, 1655470000u);
    b->status.printed_pages = 77;
    b->status.cut_count = 5;
    b->status.hw_word = 6;
    b->status.paper_length_1 = 7;
    b->status.waste_pages = 2;

    _GetStatus2Body_ expected;
    // Zeroed first so padding and every field the parser leaves unset compare as zero bytes.
    std::memset(&expected, 0, sizeof(expected));
    expected.PrinterState = PRT_READY;
    expected.InkState = 1;
    expected.PaperState = 2;
    // The raw drop totals go out unchanged, next to the percentages derived from them: 99, 100 and
    // 0.
    expected.InkCount[0] = kFull;
    expected.InkCount[2] = 1655470000u;
    expected.InkPercent[0] = 99;
    expected.InkPercent[1] = 100;
    expected.InkPercent[2] = 0;
    expected.PageCount = 77;
    expected.StatusCounters[0] = 5;
    expected.StatusCounters[1] = 6;
    expected.StatusCounters[2] = 7;
    expected.WastePages = 2;
    feed(frame(CMD_GETSTATUS1));
    ASSERT_EQ(m_Writes.size(), 1);
    EXPECT_EQ(m_Writes[0], frame(CMD_GETSTATUS1, recordBytes(expected)));

    // An error bit while ready turns the block's state into an error first.
    b->status.error_code_bits = ERR_JAM;
    // The parser also writes PRT_ERROR back into the block, as the last check of this step shows.
    expected.PrinterState = PRT_ERROR;
    expected.ErrorBits = ERR_JAM;
    m_Writes.clear();
    feed(frame(CMD_GETSTATUS1));
    // value(0) yields an empty array when nothing was written, so a missing reply fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(m_Writes.value(0), frame(CMD_GETSTATUS1, recordBytes(expected)));
    EXPECT_EQ(b->status.state, PRT_ERROR);

    // The motor-freeze pause shows as 15; edition 2 gets the lowest ink.
    g_iPausePrintingMotorFreeze = 1;
    // With edition 2, the lowest of 99, 100 and 0 is 0, so all three percentages read 0.
    g_AppConfig.m_iVendor = 2;
    expected.PrinterState = PRINTER_STATE_WAIT_PRINTING;
    expected.InkPercent[0] = expected.InkPercent[1] = expected.InkPercent[2] = 0;
    m_Writes.clear();
    feed(frame(CMD_GETSTATUS1));
    EXPECT_EQ(m_Writes.value(0), frame(CMD_GETSTATUS1, recordBytes(expected)));
}

// Reply 9 is answered on a port's thread while the maintenance tick
// rewrites the state bytes from the error bits in the main thread (the
// paper state passes through "normal" on its way back to "near end"). The
// reply shows the state the bookkeeping settles on, never a passing one.
TEST_F(Replies, StatusOneReadsTheStateBytesAsTheTickLeavesThem)
{
    // Puts the roll one past the near-end limit and runs the bookkeeping once, so the settled
    // paper state is near end before the race starts.
    block()->status.roll_low = ROLL_NEAR_END_MM + 1;
    g_PtrStsMgr->update_printer_status();
    ASSERT_EQ(block()->status.paper_state, PAPER_STATE_NEAR_END);

    std::atomic<bool> done{false};
    // Runs the maintenance update in a tight loop on a second thread while the test thread asks
    // for reply 9.
    std::thread tick([&] {
        while (!done.load())
            g_PtrStsMgr->update_printer_status();
    });
    int passing = 0;
    // 2000 requests give the reply many chances to land while the update is in the middle of
    // rewriting the state bytes.
    for (int i = 0; i < 2000; ++i) {
        m_Writes.clear();
        feed(frame(CMD_GETSTATUS1));
        _VorelPacketT reply;
        ASSERT_EQ(m_Writes.size(), 1);
        std::memcpy(&reply, m_Writes[0].constData(), sizeof(reply));
        _GetStatus2Body_ body;
        std::memcpy(&body, reply.Body, sizeof(body));
        // Counts any reply that caught the paper state away from near end.
        passing += body.PaperState != PAPER_STATE_NEAR_END;
    }
    // The flag must be set before join, or the tick thread never leaves its loop and join blocks
    // forever.
    done = true;
    tick.join();
    EXPECT_EQ(passing, 0) << "replies that showed a state the tick was passing through";
}

// With nothing configured, the reply carries the defaults quality 1, cut option 0, material 4 and
// sleep time 65400, with every other byte zero.
TEST_F(Replies, PrinterSettingsFromAFreshRoot)
{
    _Printer_Settings_ expected;
    std::memset(&expected, 0, sizeof(expected));
    expected.Quality = 1;
    expected.CutOption = 0;
    expected.PaperMaterial = 4;
    expected.SleepModeTime = 65400;
    feed(frame(CMD_GET_PRINTER_SETTINGS));
    ASSERT_EQ(m_Writes.size(), 1);
    EXPECT_EQ(m_Writes[0], frame(CMD_GET_PRINTER_SETTINGS, recordBytes(expected)));
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]parser_entry:  End CMD_GET_PRINTER_SETTINGS"));
}

TEST_F(Replies, PrinterSettingsOfTheUktEditionAndOfOneDirectionPrinting)
{
    // Edition 2 together with direction mode 2 is the combination that marks the quality as fixed
    // and sets the one-direction flag in the reply.
    g_AppConfig.m_iVendor = 2;
    g_AppConfig.m_iDirectionMode = 2;
    g_AppConfig.m_iPrintQuality = 3;
    g_AppConfig.m_iCuttingOpt = 2;
    g_AppConfig.m_iInputDpi = 1;
    g_AppConfig.m_iPaperType = 1;
    g_AppConfig.m_iPaperMaterial = 0;
    g_AppConfig.m_iAutoWidthScale = 1;
    g_AppConfig.m_SleepTime = 300;
    g_AppConfig.m_iAutoRotation = 1;

    _Printer_Settings_ expected;
    std::memset(&expected, 0, sizeof(expected));
    // The reply carries the configured quality with the fixed flag added, not the unidirection bit
    // that memory receives.
    expected.Quality = 3 | PS_QUALITY_FIXED;
    expected.CutOption = 2;
    expected.InputDpi = 1;
    expected.MediaType = 1;
    expected.Layout = 1;
    expected.SleepModeTime = 300;
    expected.UniDirection = 1;
    expected.AutoRotation = 1;
    feed(frame(CMD_GET_PRINTER_SETTINGS));
    EXPECT_EQ(m_Writes.value(0), frame(CMD_GET_PRINTER_SETTINGS, recordBytes(expected)));
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]parser_entry: Get Printer Settings Direction Mode SET"));
    // Bit 0x10 goes into the quality held in memory, not into the files.
    EXPECT_EQ(g_AppConfig.m_iPrintQuality, 3 | PS_QUALITY_UNIDIRECTION);
    // Loads the settings file into a separate object; it still holds the fresh root's quality 1,
    // since these assignments to the global configuration were never saved.
    settings_app onDisk;
    onDisk.Settings_load();
    EXPECT_EQ(onDisk.m_iPrintQuality, 1);
}

TEST_F(Replies, MediaInformationFromAFreshRootAndFromTheDriver)
{
    // Fresh-root media reply: zero width, length and gap, and 3000 in the last field.
    _MediaInfo_ expected = {0, 0, 0, 3000};
    feed(frame(CMD_GET_MEDIAINFO));
    EXPECT_EQ(m_Writes.value(0), frame(CMD_GET_MEDIAINFO, recordBytes(expected)));
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]parser_entry: MEDIA INFO OUT2"));

    // Continuous paper: the driver is not asked; its measured width is sent.
    openDriver();
    block()->status.paper_width = 58;
    g_AppConfig.m_iLabelLen = 120;
    g_AppConfig.m_iLabelGapLen = 8;
    m_Writes.clear();
    feed(frame(CMD_GET_MEDIAINFO));
    expected = {58, 120, 8, 3000};
    EXPECT_EQ(m_Writes.value(0), frame(CMD_GET_MEDIAINFO, recordBytes(expected)));
    EXPECT_TRUE(m_Peer.writes().isEmpty());

    // Labels: what the driver answers, while the settings keep the last
    // calibration that succeeded; one that failed measured nothing.
    settingsave::Update([](settings_app &s) { s.m_iPaperType = 1; });
    const struct {
        quint8 flag;
        qint32 length;
        _MediaInfo_ reply;
    } answers[] = {{0, 2300, {58, 2300, 110, 10700}}, {1, 0, {58, 0, 0, 0}}, {0, 0, {58, 0, 110, 10700}}};
    for (const auto &a : answers) {
        // A 15-byte driver answer: a leading byte, the flag, a byte of 1, then three native-order
        // 32-bit words for length, gap and the last field.
        QByteArray answer(15, 0);
        answer[0] = char(0x96);
        answer[1] = char(a.flag);
        answer[2] = 1;
        const qint32 words[3] = {a.length, 110, 10700};
        std::memcpy(answer.data() + 3, words, sizeof(words));
        m_Peer.setReadAnswer(answer);
        m_Writes.clear();
        feed(frame(CMD_GET_MEDIAINFO));
        EXPECT_EQ(m_Writes.value(0), frame(CMD_GET_MEDIAINFO, recordBytes(a.reply))) << a.length;
        // The first answer stores 2300; neither the failed answer nor the zero-length one
        // overwrites it.
        EXPECT_EQ(g_AppConfig.m_iLabelLen, 2300) << a.length;
    }
}

// From printed_pages 50, job start 40, current 12 and total start 5, the reply is 50 - 40 = 10
// pages, 12, 50 - 5 = 45, and a busy word.
TEST_F(Replies, JobStatusCountsFromTheirStartPoints)
{
    printer_info *b = block();
    b->status.printed_pages = 50;
    g_iJobStartCnt = 40;
    g_iJobCurrentCnt = 12;
    g_iJobTotalStartCnt = 5;
    const struct {
        quint8 state;
        quint32 busy;
    } cases[] = {{PRT_PRINTING, 1}, {PRINTER_STATE_WAIT_PRINTING, 1}, {PRT_READY, 0}, {PRT_ERROR, 0}};
    for (const auto &c : cases) {
        b->status.state = c.state;
        m_Writes.clear();
        feed(frame(CMD_GET_JOBSTATUS));
        EXPECT_EQ(m_Writes.value(0), frame(CMD_GET_JOBSTATUS, words({10, 12, 45, c.busy}))) << int(c.state);
    }

    // 25 with 0 restarts the current job, with anything else the total. The
    // copies still to print (2 of the 12) are counted in the new one: they
    // are printed once or shown as lost, whatever ends meanwhile.
    feed(frame(CMD_INIT_JOBSTATUS, words({0})));
    // 12 requested minus the 10 printed leaves 2, carried into the new job; its start moves to the
    // current page count, 50.
    EXPECT_EQ(g_iJobCurrentCnt, 2);
    EXPECT_EQ(g_iJobStartCnt, 50);
    EXPECT_EQ(g_iJobTotalStartCnt, 5);
    // A nonzero argument restarts only the total, moving its start to 50.
    feed(frame(CMD_INIT_JOBSTATUS, words({1})));
    EXPECT_EQ(g_iJobTotalStartCnt, 50);
    b->status.state = PRT_READY;
    m_Writes.clear();
    feed(frame(CMD_GET_JOBSTATUS));
    // Right after the restarts no pages have been printed since either start, so both counts are 0
    // while the job size stays 2.
    EXPECT_EQ(m_Writes.value(0), frame(CMD_GET_JOBSTATUS, words({0, 2, 0, 0})));
    // With every copy printed the new job starts from nothing.
    b->status.printed_pages = 52;
    // Between 50 and 52 both remaining copies were printed, so 2 - 2 leaves a current count of 0.
    feed(frame(CMD_INIT_JOBSTATUS, words({0})));
    EXPECT_EQ(g_iJobCurrentCnt, 0);
    EXPECT_EQ(g_iJobStartCnt, 52);
}

// With no stored version the reply text is Unknown, zero-padded.
TEST_F(Replies, FirmwareVersionAsItIsStored)
{
    _FwVersionInfo_ expected;
    std::memset(&expected, 0, sizeof(expected));
    std::strcpy(expected.FwVersion, "Unknown");
    feed(frame(CMD_GET_FWVERSION));
    EXPECT_EQ(m_Writes.value(0), frame(CMD_GET_FWVERSION, recordBytes(expected)));

    // The stored text goes out as it stands (not cut into date and number),
    // cut only where the field ends; the edition follows at byte 52.
    const QString longText = QStringLiteral("Tavolin build 2026-03-04 v1.2.3 with a note that runs past fifty");
    {
        // Scoped so QSettings writes the file when it is destroyed, before the parser reads it.
        QSettings fw(m_Root.file("/home/root/fw.ini"), QSettings::IniFormat);
        fw.setValue("FWINFO/VERSION", longText);
    }
    g_AppConfig.m_iVendor = 5;
    std::memset(&expected, 0, sizeof(expected));
    // Only the first 49 characters are expected, so the text field ends with a zero byte.
    std::memcpy(expected.FwVersion, longText.toLatin1().constData(), 49);
    expected.Vendor = 5;
    m_Writes.clear();
    feed(frame(CMD_GET_FWVERSION));
    EXPECT_EQ(m_Writes.value(0), frame(CMD_GET_FWVERSION, recordBytes(expected)));
}

// With no addresses configured, each of the three fields holds 0.0.0.0.
TEST_F(Replies, HostAddressesFitTheirFields)
{
    _HostAddressReply_ expected;
    std::memset(&expected, 0, sizeof(expected));
    std::strcpy(expected.HostIp, "0.0.0.0");
    std::strcpy(expected.HostSubnet, "0.0.0.0");
    std::strcpy(expected.HostGateway, "0.0.0.0");
    feed(frame(CMD_GET_IPINFO));
    // This reply carries its own length word, PACKET_LENGTH_HOSTADDR, instead of the status
    // length.
    EXPECT_EQ(m_Writes.value(0), frame(CMD_GET_IPINFO, recordBytes(expected), PACKET_LENGTH_HOSTADDR));

    // A 16-character address is cut to 15 and the 100-character gateway to 79, each leaving a
    // trailing zero in its field.
    g_AppConfig.m_strHostIp = QStringLiteral("192.168.100.200X");     // 16 characters
    g_AppConfig.m_strHostGateway = QString(100, QLatin1Char('g'));
    std::memset(&expected, 0, sizeof(expected));
    std::memcpy(expected.HostIp, "192.168.100.200", 15);
    std::strcpy(expected.HostSubnet, "0.0.0.0");
    std::memset(expected.HostGateway, 'g', 79);
    m_Writes.clear();
    feed(frame(CMD_GET_IPINFO));
    EXPECT_EQ(m_Writes.value(0), frame(CMD_GET_IPINFO, recordBytes(expected), PACKET_LENGTH_HOSTADDR));
}

TEST_F(Replies, InterfaceSettingsAreFollowedByTheWifiRecord)
{
    g_AppConfig.m_iNetworkAdaptor = IFACE_ETHERNET;
    g_AppConfig.m_iNetDhcp = 0;
    g_AppConfig.m_strClientIp = QStringLiteral("10.1.2.3");
    g_AppConfig.m_strClientSubnet = QStringLiteral("255.0.0.0");
    g_AppConfig.m_strClientGateway = QStringLiteral("10.0.0.1");
    g_AppConfig.m_iWifiEnabled = 1;
    g_AppConfig.m_iWifiSecurity = 2;
    g_AppConfig.m_strWifiSsid = QStringLiteral("shop");
    g_AppConfig.m_strWifiPasswd = QStringLiteral("secret");
    // The second word of this file selects the Wi-Fi mode: 0 gives station mode and 1 gives
    // access-point mode, as the two halves of this test expect.
    m_Root.write("/etc/network/vorel_network.conf", "wlan0 0\n");

    // A record received earlier by command 12, with bytes where the reply
    // must carry zeros.
    _Interface_Settings_ sent;
    // Filled with 0x5A so any reserved byte the parser echoed back from the stored record would
    // show up as nonzero.
    std::memset(&sent, 0x5A, sizeof(sent));
    sent.IfaceSelected = IFACE_ETHERNET;
    // Command 12 takes the record followed by a zeroed Wi-Fi extra record.
    feed(frame(CMD_SET_IF_SETTINGS, recordBytes(sent)) + QByteArray(WIFI_EXTRA_SETTINGS_SIZE, 0));
    qDeleteAll(takeJobs());
    // Command 12 queues work but writes nothing back.
    ASSERT_TRUE(m_Writes.isEmpty());

    feed(frame(CMD_GET_IF_SETTINGS));
    // The reply is one full packet followed by the bare Wi-Fi record, not wrapped in a packet.
    ASSERT_EQ(m_Writes.size(), 2);
    ASSERT_EQ(m_Writes[0].size(), PACKET_SIZE);
    _Interface_Settings_ rec = PacketRecord<_Interface_Settings_>(
        *reinterpret_cast<const _VorelPacketT *>(m_Writes[0].constData()));
    // The first 16 bytes match a plain command-16 header.
    EXPECT_EQ(m_Writes[0].left(16), frame(CMD_GET_IF_SETTINGS).left(16));
    EXPECT_EQ(rec.IfaceSelected, IFACE_ETHERNET);
    EXPECT_EQ(rec.Dhcp, 0);
    EXPECT_EQ(FieldText(rec.IpAddress), "10.1.2.3");
    EXPECT_EQ(FieldText(rec.SubnetMask), "255.0.0.0");
    EXPECT_EQ(FieldText(rec.Gateway), "10.0.0.1");
    EXPECT_EQ(rec.SettingStatus, 1);   // command 12 put the setting under way
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(rec.Reserved50), sizeof(rec.Reserved50)),
              QByteArray(sizeof(rec.Reserved50), 0));
    // Every body byte past the first 95 is zero.
    EXPECT_EQ(m_Writes[0].mid(16 + 95), QByteArray(PACKET_BODY_SIZE - 95, 0));

    _Interface_WiFi_Extra_Settings_ wifi;
    std::memset(&wifi, 0, sizeof(wifi));
    wifi.Enabled = 1;
    wifi.WiFiMode = WIFI_MODE_STATION;
    wifi.WiFiSecurity = 2;
    std::strcpy(wifi.WiFiSsid, "shop");
    std::strcpy(wifi.WiFiPassword, "secret");
    EXPECT_EQ(m_Writes[1], recordBytes(wifi));

    // In access-point mode Wi-Fi reports the printer's own network.
    g_AppConfig.m_iNetworkAdaptor = IFACE_WIFI;
    m_Root.write("/etc/network/vorel_network.conf", "wlan0 1\n");
    m_Writes.clear();
    feed(frame(CMD_GET_IF_SETTINGS));
    ASSERT_EQ(m_Writes.size(), 2);
    rec = PacketRecord<_Interface_Settings_>(*reinterpret_cast<const _VorelPacketT *>(m_Writes[0].constData()));
    // In access-point mode the parser reports the printer's own network address, mask and gateway
    // instead of the configured client values.
    EXPECT_EQ(FieldText(rec.IpAddress), "192.168.2.1");
    EXPECT_EQ(FieldText(rec.SubnetMask), "255.255.255.0");
    EXPECT_EQ(FieldText(rec.Gateway), "0.0.0.0");
    // Byte 1 of the Wi-Fi record holds the mode.
    EXPECT_EQ(m_Writes[1][1], char(WIFI_MODE_ACCESS_POINT));
}

}  // namespace
