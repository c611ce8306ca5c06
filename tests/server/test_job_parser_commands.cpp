// What the parser does for each command: the shared block, the driver's
// records, the job queue, the settings files, the firmware update from a
// file (6) and the file from the USB page buffer (210).
#include "fw_archive.h"
#include "job_parser_fixture.h"
#include "settings_saver.h"
#include "tcp_test_support.h"

#include <cerrno>
#include <QSettings>

#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// The firmware archive's copy hands its result over through the event loop.
const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

using Commands = JobParserTest;

// Until the firmware archive's copy (command 6) has handed its result over.
bool copyDone()
{
    // Polls until the archive module reports no copy running, giving up after 60000 in the unit
    // waitUntil counts in. Callers ASSERT on the result, so a copy that is still running stops the
    // test before it reads the archive, the block or the replies.
    return waitUntil([] { return !fwarchive::CopyRunning(); }, 60000);
}

// One row of the table: the request's bytes, an optional setup applied to the block after its
// status is zeroed, the record codes the driver must receive in order, and an optional check run
// afterwards. A null setup or check is skipped.
struct CommandCase {
    const char *what;
    QByteArray request;
    std::function<void(printer_info *)> setup;
    QList<int> records;         // codes of the records sent
    std::function<void(printer_info *)> check;
};

// Each row is fed on its own with a zeroed status and an empty record list, so a row passes or
// fails only on what its own request did.
TEST_F(Commands, EachCommandActsOnTheBlockAndTheDriver)
{
    openDriver();
    // Rows come in pairs that differ in one condition. Head cleaning sends its record only while
    // PRT_READY. The check request sets service_request only when not printing. Align goes out
    // with the cover-open and no-pen bits set, but not with a jam or with the paper out. A feed of
    // 0 steps sends nothing. Pause mode 2 follows resume, so its 0 shows that mode 2 does not set
    // the flag.
    const QList<CommandCase> cases = {
        {"head cleaning while ready", frame(CMD_HEAD_CLEANING), [](printer_info *b) { b->status.state = PRT_READY; },
         {PWMCMD_SVC_SERVICING}, nullptr},
        {"head cleaning while printing", frame(CMD_HEAD_CLEANING),
         [](printer_info *b) { b->status.state = PRT_PRINTING; }, {}, nullptr},
        {"capping", frame(CMD_CARTRIDGE_CHANGE, words({1})), nullptr, {PWMCMD_SVC_CAP}, nullptr},
        {"uncapping", frame(CMD_CARTRIDGE_CHANGE, words({2})), nullptr, {PWMCMD_SVC_UNCAP}, nullptr},
        {"printer check", frame(CMD_CHECK_PRINTER), [](printer_info *b) { b->status.state = PRT_READY; }, {},
         [](printer_info *b) { EXPECT_EQ(b->status.service_request, SVC_REQ_STATUS_CHECK); }},
        {"printer check while printing", frame(CMD_CHECK_PRINTER),
         [](printer_info *b) { b->status.state = PRT_PRINTING; }, {},
         [](printer_info *b) { EXPECT_EQ(b->status.service_request, 0); }},
        {"eject", frame(CMD_EJECT_PAPER), nullptr, {},
         [](printer_info *b) { EXPECT_EQ(b->status.eject_request, 1); }},
        {"cut", frame(CMD_CUT_PAPER), nullptr, {}, [](printer_info *b) { EXPECT_EQ(b->status.cut_request, 1); }},
        {"align with only the cover open", frame(CMD_ALIGN_PAPER),
         [](printer_info *b) { b->status.error_code_bits = ERR_COVER_OPEN | ERR_NO_PEN; }, {PWMCMD_ALIGNPAPER},
         nullptr},
        {"align with a jam", frame(CMD_ALIGN_PAPER), [](printer_info *b) { b->status.error_code_bits = ERR_JAM; },
         {}, nullptr},
        {"align with the paper out", frame(CMD_ALIGN_PAPER),
         [](printer_info *b) { b->status.error_code_bits = ERR_PAPER_EMPTY; }, {}, nullptr},
        {"sleep", frame(CMD_SET_SLEEPMODE, QByteArray(1, 1)), nullptr, {PWMCMD_SLEEP}, nullptr},
        {"auto calibration", frame(CMD_AUTO_CALIBRATION), nullptr, {CMD_DO_ACTION}, nullptr},
        {"insert paper", frame(CMD_INSERTPAPER_FRONT), nullptr, {CMD_DO_ACTION}, nullptr},
        {"feed", frame(CMD_FEED_PAPER, words({quint32(-300), 1})), nullptr, {PWMCMD_FEED}, nullptr},
        {"feed of 0", frame(CMD_FEED_PAPER, words({0, 1})), nullptr, {}, nullptr},
        {"pause", frame(CMD_PRINT_PAUSE, words({1})), nullptr, {PWMCMD_PAUSE},
         [](printer_info *) { EXPECT_EQ(g_iPausePrinting, 1); }},
        {"resume", frame(CMD_PRINT_PAUSE, words({0})), nullptr, {PWMCMD_RESUME},
         [](printer_info *) { EXPECT_EQ(g_iPausePrinting, 0); }},
        {"pause mode 2", frame(CMD_PRINT_PAUSE, words({2})), nullptr, {},
         [](printer_info *) { EXPECT_EQ(g_iPausePrinting, 0); }},
        {"align mode", frame(CMD_SET_ALIGNMODE, words({1})), nullptr, {},
         [](printer_info *) { EXPECT_EQ(g_iAlignModeEnabled, 1); }},
        {"print downloaded images", frame(CMD_PRINT_DOWN_IMAGE, words({0xFF, 4})), nullptr, {}, nullptr},
    };
    // Rows share the global pause and align flags, so their order matters: "pause mode 2" relies
    // on "resume" having cleared g_iPausePrinting first.
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Zeroing leaves state 0 and no error bits, so a row's setup only has to set the one field
        // it tests.
        std::memset(&block()->status, 0, sizeof(block()->status));
        if (c.setup)
            c.setup(block());
        // Without this, recordCodes() would also hold the records of the rows before.
        m_Peer.clearRecords();
        feed(c.request);
        EXPECT_EQ(recordCodes(), c.records);
        if (c.check)
            c.check(block());
    }
    // None of these commands queues a job, not even the request to print downloaded images with
    // 0xFF and 4.
    EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
}

TEST_F(Commands, RecordsCarryTheRequestsArguments)
{
    openDriver();
    // Four frames arrive in one buffer, so the parser must split them itself. The state from
    // openDriver is not PRT_READY, so head cleaning sends nothing here.
    feed(frame(CMD_HEAD_CLEANING) + frame(CMD_AUTO_CALIBRATION) + frame(CMD_INSERTPAPER_FRONT) +
         frame(CMD_FEED_PAPER, words({quint32(-300), 7})));
    const QList<QByteArray> sent = m_Peer.writes();
    ASSERT_EQ(sent.size(), 3);   // head cleaning needs a ready printer
    // Byte 8 of a driver record holds the action code.
    EXPECT_EQ(quint8(sent[0][8]), DO_ACTION_5);
    EXPECT_EQ(quint8(sent[1][8]), DO_ACTION_INSERTPAPERFRONT);
    // The request's signed word is quint32(-300), that is 0xFFFFFED4. The record carries only the
    // magnitude 300 = 0x012C, big-endian in bytes 5 and 6, and the sign separately in byte 8.
    EXPECT_EQ(sent[2].mid(5, 2), QByteArray("\x01\x2C", 2));   // 300 steps
    EXPECT_EQ(sent[2][8], 1);                                    // backward
    // The request's second word was 7, yet byte 9 is 1: any nonzero cut value is sent as 1.
    EXPECT_EQ(sent[2][9], 1);                                    // cut after the feed

    // With the state now ready, the same frame that was dropped above produces one record.
    block()->status.state = PRT_READY;
    m_Peer.clearRecords();
    feed(frame(CMD_HEAD_CLEANING));
    ASSERT_EQ(m_Peer.writes().size(), 1);
    // Byte 8 carries the servicing mode rather than an action code.
    EXPECT_EQ(quint8(m_Peer.writes()[0][8]), 8);     // servicing mode 8
}

TEST_F(Commands, CommandLogsFollowThePrintDebugBitOfTheQaBlock)
{
    const _ImagePrintHeader_ h = pageHeader(4, 1);
    // Five commands in one stream, ending with an image header followed by its pattern bytes, so
    // both the plain command logs and the header dump can be checked.
    const QByteArray stream = frame(CMD_GETSTATUS) + frame(CMD_EJECT_PAPER) +
                              frame(CMD_DEV, words({DevSub_InkDropDataInit})) + frame(CMD_AUTO_CALIBRATION) +
                              frame(CMD_PRINT_IMAGE, recordBytes(h)) + pattern(int(h.Size));
    const char *const logged[] = {
        "[RIR][INFO]parser_entry:  Current Buffer Size = 652 ",
        "[RIR][INFO]parser_entry: COMMAND : GETSTATUS",
        "[RIR][INFO]parser_entry: COMMAND : EJECT PAPER",
        "COMMAND : DEV CMD \n",
        "[RIR][INFO]parser_entry:  Recevied Image Header Command",
        "               Width:4\n",
    };
    // QA_DEBUG_CMD alone keeps the command logs off. QA_DEBUG_PRINT alone or all bits (0xFF) turn
    // them on; 0 turns everything off.
    const struct {
        quint8 debug;
        bool on;
    } cases[] = {{0, false}, {QA_DEBUG_CMD, false}, {QA_DEBUG_PRINT, true}, {0xFF, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.debug));
        // The logs are gated on this QA byte at the moment each frame is parsed, not when the
        // driver opens.
        block()->qa.qa[QA_DEBUG] = c.debug;
        m_Log.clear();
        // The same stream is parsed once per debug value.
        feed(stream);
        for (const char *line : logged)
            EXPECT_EQ(m_Log.contains(QString::fromLatin1(line)), c.on) << line;
        // Logs that are not command logs are always written.
        EXPECT_TRUE(m_Log.contains("[RIR][INFO]parser_entry: CMD_AUTO_CALIBRATION"));
        // The image header queues a job. The caller owns the jobs it takes, so they are deleted
        // here, and the next pass starts with an empty queue.
        qDeleteAll(takeJobs());
    }
}

TEST_F(Commands, DocumentBracketsAreQueuedAsJobs)
{
    // Both brackets are queued in the order they arrived; neither sends a reply.
    feed(frame(CMD_START_DOC) + frame(CMD_END_DOC));
    const QList<CPrintJob *> jobs = takeJobs();
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0]->m_iJobType, JOBTYPE_STARTDOC);
    EXPECT_EQ(jobs[1]->m_iJobType, JOBTYPE_ENDDOC);
    // takeJobs hands ownership to the caller.
    qDeleteAll(jobs);
}

TEST_F(Commands, StopEmptiesTheQueueAndRestartsTheCurrentJob)
{
    openDriver();
    // Two jobs wait, so the log below must report a count of 2.
    g_PrintJobMgr->PutJob(new CPrintJob(JOBTYPE_STARTDOC));
    g_PrintJobMgr->PutJob(new CPrintJob(JOBTYPE_ENDDOC));
    // The restart point comes from the pages already printed: 31 becomes g_iJobStartCnt, and the
    // current count of 4 drops to 0.
    block()->status.printed_pages = 31;
    g_iJobCurrentCnt = 4;
    feed(frame(CMD_STOPPRINTING));
    EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
    // The stop is flagged for the print loop and also sent to the driver as its own record.
    EXPECT_EQ(g_bStopPrint, 1);
    EXPECT_EQ(recordCodes(), QList<int>{PWMCMD_STOPPRINT});
    EXPECT_EQ(g_iJobStartCnt, 31);
    EXPECT_EQ(g_iJobCurrentCnt, 0);
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]ClearJob:  Clear Job Count = 2"));
    // Stop answers the host with nothing.
    EXPECT_TRUE(m_Writes.isEmpty());
}

TEST_F(Commands, PrinterSettingsAreStoredOverWhatTheFilesHoldNow)
{
    openDriver();
    // Another program changed a key since this one loaded the settings.
    {
        // The QSettings object is destroyed at the end of this scope, which writes LOADPOS=900 to
        // the file before the command is parsed.
        QSettings other(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
        other.setValue("PRINTERSETTINGS/LOADPOS", 900);
    }
    _Printer_Settings_ ps;
    // Zeroing first leaves every field not set below at 0.
    std::memset(&ps, 0, sizeof(ps));
    ps.Quality = 4;
    ps.CutOption = 2;
    ps.InputDpi = 1;
    ps.MediaType = 1;
    ps.PaperMaterial = 1;
    ps.Layout = 1;
    ps.SleepModeTime = 120;
    ps.LogEnabled = 1;
    ps.UniDirection = 1;
    ps.AutoRotation = 1;
    feed(frame(CMD_SET_PRINTER_SETTINGS, recordBytes(ps)));
    EXPECT_TRUE(m_Writes.isEmpty());
    EXPECT_EQ(recordCodes(), QList<int>{PWMCMD_PRINTER_SETTINGS});
    // The value logged here differs from the 120 that is stored below, so the test pins the exact
    // log line.
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]parser_entry: g_AppConfig.m_SleepTime = 65400"));

    // A fresh settings_app read from the files shows what was written, independent of g_AppConfig.
    settings_app stored;
    stored.Settings_load();
    EXPECT_EQ(stored.m_iPrintQuality, 4);
    // Quality 4 gives quality mode 1, and UniDirection 1 gives direction mode 2; the table test
    // further down covers more values.
    EXPECT_EQ(stored.m_iQualityMode, 1);
    EXPECT_EQ(stored.m_iDirectionMode, 2);
    EXPECT_EQ(stored.m_SleepTime, 120);
    EXPECT_EQ(stored.m_iCuttingOpt, 2);
    EXPECT_EQ(stored.m_iInputDpi, 1);
    EXPECT_EQ(stored.m_iPaperType, 1);
    EXPECT_EQ(stored.m_iPaperMaterial, 1);
    // Layout lands in m_iAutoWidthScale.
    EXPECT_EQ(stored.m_iAutoWidthScale, 1);
    EXPECT_EQ(stored.m_iAutoRotation, 1);
    // The 900 written by the other program survives. The command stores its fields over the file's
    // current contents, not over the copy loaded when the driver opened.
    EXPECT_EQ(stored.m_LoadPos_offset, 900);
}

// Each field the files could not hold is refused alone: the key keeps its
// value in memory, in the file and in the media record the driver gets.
TEST_F(Commands, PrinterSettingsOutsideTheirRangesAreNotStored)
{
    openDriver();
    _Printer_Settings_ good;
    std::memset(&good, 0, sizeof(good));
    good.Quality = PS_QUALITY_LOW;
    good.CutOption = PS_CUT_END_OF_JOB;
    good.MediaType = PS_MEDIA_GAP;
    good.SleepModeTime = 300;
    // The valid record is stored first, so every case below starts from known values and a known
    // file.
    feed(frame(CMD_SET_PRINTER_SETTINGS, recordBytes(good)));
    // A snapshot of the whole file; every refusal must leave it byte for byte the same.
    const QByteArray storedBefore = m_Root.read("/home/root/vorelsettings.ini");

    const struct {
        const char *what;
        std::function<void(_Printer_Settings_ &)> edit;
        // A pointer to member lets one row compare the same key in g_AppConfig and in a freshly
        // loaded copy.
        int settings_app::*member;
        // The value stored from good. InputDpi, Layout and AutoRotation were zeroed there, so 0 is
        // kept for them.
        int kept;
    } cases[] = {
        {"quality 255", [](_Printer_Settings_ &ps) { ps.Quality = 255; }, &settings_app::m_iPrintQuality,
         PS_QUALITY_LOW},
        {"quality 0", [](_Printer_Settings_ &ps) { ps.Quality = 0; }, &settings_app::m_iPrintQuality,
         PS_QUALITY_LOW},
        {"cut 99", [](_Printer_Settings_ &ps) { ps.CutOption = 99; }, &settings_app::m_iCuttingOpt,
         PS_CUT_END_OF_JOB},
        {"input dpi 7", [](_Printer_Settings_ &ps) { ps.InputDpi = 7; }, &settings_app::m_iInputDpi, 0},
        {"media type 3", [](_Printer_Settings_ &ps) { ps.MediaType = 3; }, &settings_app::m_iPaperType,
         PS_MEDIA_GAP},
        {"layout 2", [](_Printer_Settings_ &ps) { ps.Layout = 2; }, &settings_app::m_iAutoWidthScale, 0},
        {"rotation 5", [](_Printer_Settings_ &ps) { ps.AutoRotation = 5; }, &settings_app::m_iAutoRotation, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the one field named by the row is out of range, so any change seen comes from how
        // that field alone is handled.
        _Printer_Settings_ ps = good;
        c.edit(ps);
        m_Peer.clearRecords();
        m_Log.clear();
        feed(frame(CMD_SET_PRINTER_SETTINGS, recordBytes(ps)));
        // The in-memory config keeps the old value too, not just the file.
        EXPECT_EQ(g_AppConfig.*c.member, c.kept);
        EXPECT_TRUE(m_Log.contains("is out of range"));
        settings_app stored;
        stored.Settings_load();
        EXPECT_EQ(stored.*c.member, c.kept);
        // The other fields equal good's values, so the whole file stays identical.
        EXPECT_EQ(m_Root.read("/home/root/vorelsettings.ini"), storedBefore);
        // The media record carries the kept cut option and media type.
        const QList<QByteArray> writes = m_Peer.writes();
        // Even with one field refused, the driver still gets exactly one media record.
        ASSERT_EQ(writes.size(), 1);
        // Bytes 11 and 12 of that record hold the cut option and the media type.
        EXPECT_EQ(quint8(writes[0][11]), PS_CUT_END_OF_JOB);
        EXPECT_EQ(quint8(writes[0][12]), PS_MEDIA_GAP);
    }
    // The refused quality values did not change the quality mode either.
    EXPECT_EQ(g_AppConfig.m_iQualityMode, 0);
}

TEST_F(Commands, QualityModeFollowsTheQualityNibbleAndTheFixedBit)
{
    const struct {
        quint8 quality;
        quint8 uni;
        int mode;
        int direction;
    } cases[] = {{4, 0, 1, 0}, {3, 1, 0, 2}, {1, 2, 0, 0}, {0x23, 0, 1, 0}, {0x14, 0, 1, 0}, {0x12, 0, 0, 0}};
    for (const auto &c : cases) {
        _Printer_Settings_ ps;
        std::memset(&ps, 0, sizeof(ps));
        ps.Quality = c.quality;
        ps.UniDirection = c.uni;
        feed(frame(CMD_SET_PRINTER_SETTINGS, recordBytes(ps)));
        // The raw quality byte, high bits included, is stored as it came.
        EXPECT_EQ(g_AppConfig.m_iPrintQuality, c.quality);
        EXPECT_EQ(g_AppConfig.m_iQualityMode, c.mode) << int(c.quality);
        EXPECT_EQ(g_AppConfig.m_iDirectionMode, c.direction) << int(c.uni);
    }
}

// A gap length is stored and sent to the driver, whose record holds it in
// 16 bits: a longer one is refused whole. The panel sends 0 as a calibration
// starts: the driver gets that gap; the settings keep the last
// calibration's, in memory too, from where a save that waits for the saver
// would store the 0 and a calibration that then failed would leave it.
TEST_F(Commands, MediaGapLengthIsStoredWithinTheDriversFieldAndRefusedBeyondIt)
{
    openDriver();
    const struct {
        quint32 gap;
        int sent;       // the gap in the driver's record, -1 for no record
        int stored;
    } cases[] = {{12, 12, 12}, {0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 110}, {70000, -1, 110},
                 {0xFFFFFFFFu, -1, 110}, {0x80000000u, -1, 110}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gap);
        // The saver resets the three label keys before each row, so a gap taken in one row cannot
        // leak into the next.
        settingsave::Update([](settings_app &s) {
            s.m_iLabelLen = 2300;
            s.m_iLabelGapLen = 110;
            s.m_iLabelGapTh = 10700;
        });
        m_Peer.clearRecords();
        m_Log.clear();
        // The gap is the third word of the request.
        feed(frame(CMD_SET_MEDIAINFO, words({58, 100, c.gap, 900})));
        const QList<QByteArray> writes = m_Peer.writes();
        if (c.sent < 0) {
            EXPECT_TRUE(writes.isEmpty());
            EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][ERROR]parser_entry: CMD_SET_MEDIAINFO: gap length %1 "
                                                      "is out of range: not taken").arg(c.gap)))
                << m_Log.lines().join('\n').toStdString();
        } else {
            ASSERT_EQ(writes.size(), 1);
            EXPECT_EQ(quint8(writes[0][7]), PWMCMD_PRINTER_SETTINGS);
            // Bytes 14 and 15 hold the gap big-endian; 0xFFFF arrives as 0xFF 0xFF.
            EXPECT_EQ(quint8(writes[0][14]) << 8 | quint8(writes[0][15]), c.sent) << "the gap sent";
            // Bytes 22 and 23 carry 2300, the label length from the settings, not either of the
            // request's first two words.
            EXPECT_EQ(quint8(writes[0][22]) << 8 | quint8(writes[0][23]), 2300) << "the stored length";
        }
        EXPECT_EQ(g_AppConfig.m_iLabelGapLen, c.stored);
        // Flush waits for pending saves, so the files are read only after the saver has written
        // them.
        settingsave::Flush();
        settings_app files;
        files.Settings_load();
        EXPECT_EQ(files.m_iLabelGapLen, c.stored);
        EXPECT_EQ(files.m_iLabelLen, 2300);
    }
}

TEST_F(Commands, PaperWidthAndHostAddressesAreSaved)
{
    _PrintOpt_ opt;
    std::memset(&opt, 0, sizeof(opt));
    opt.OptKind = 2;
    opt.PaperWidthType = 2;
    opt.PaperWidth = 944;
    std::memcpy(opt.PaperWidthName, "80mm-wide-xx", 12);    // fills the field, no NUL
    _HostAddress_ host;
    std::memset(&host, 0, sizeof(host));
    std::strcpy(host.HostIp, "10.0.0.5");
    std::strcpy(host.HostSubnet, "255.255.255.0");
    std::memset(host.HostGateway, '9', 16);                  // no NUL either
    // Both frames arrive in one feed.
    feed(frame(CMD_SET_PRINTOPT, recordBytes(opt)) + frame(CMD_SET_IPINFO, recordBytes(host)));

    settings_app stored;
    stored.Settings_load();
    EXPECT_EQ(stored.m_iPaperWidthType, 2);
    EXPECT_EQ(stored.m_iUserPaperWidth, 944);
    // The 12 name bytes fill the field without a NUL; they are read to the field's end and no
    // further.
    EXPECT_EQ(stored.m_strPaperWidthName, QStringLiteral("80mm-wide-xx"));
    EXPECT_EQ(stored.m_strHostIp, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(stored.m_strHostSubnet, QStringLiteral("255.255.255.0"));
    // The gateway field is read as exactly its 16 bytes.
    EXPECT_EQ(stored.m_strHostGateway, QString(16, QLatin1Char('9')));
    ASSERT_EQ(m_Writes.size(), 1);   // 106 answers with the short status
}

// Only widths from the narrowest media to the printable width, of a choice
// the panels know, are stored; anything else leaves all three keys as they
// were.
TEST_F(Commands, PaperWidthOutsideTheMediaIsRefusedWhole)
{
    const struct {
        quint32 type;
        quint32 width;
        bool taken;
    } cases[] = {{0, 600, true},   {5, 1251, true},  {4, 1252, true},        {2, 599, false}, {2, 1253, false},
                 {2, 0, false},    {5, 0x7FFFFFFF, false}, {quint32(-1), 900, false}, {6, 900, false},
                 {7, 1200, false}, {2, 0xFFFFFFFFu, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.width);
        // The baseline each row must either replace completely or leave completely.
        settingsave::Update([](settings_app &s) {
            s.m_iPaperWidthType = 3;
            s.m_iUserPaperWidth = 1050;
            s.m_strPaperWidthName = QStringLiteral("3.5");
        });
        _PrintOpt_ opt;
        std::memset(&opt, 0, sizeof(opt));
        opt.OptKind = 2;
        opt.PaperWidthType = c.type;
        opt.PaperWidth = c.width;
        std::memcpy(opt.PaperWidthName, "new", 3);
        m_Log.clear();
        feed(frame(CMD_SET_PRINTOPT, recordBytes(opt)));
        settingsave::Flush();
        settings_app stored;
        stored.Settings_load();
        // Memory and the files must agree, whether the record was taken or refused.
        for (const settings_app *s : std::initializer_list<const settings_app *>{&g_AppConfig, &stored}) {
            EXPECT_EQ(s->m_iPaperWidthType, c.taken ? int(c.type) : 3);
            EXPECT_EQ(s->m_iUserPaperWidth, c.taken ? int(c.width) : 1050);
            EXPECT_EQ(s->m_strPaperWidthName, c.taken ? QStringLiteral("new") : QStringLiteral("3.5"));
        }
        // Each refusal writes exactly one error line; a taken record writes none.
        EXPECT_EQ(m_Log.lines().filter(QStringLiteral("[RIR][ERROR]parser_entry: CMD_SET_PRINTOPT: paper width")).size(),
                  c.taken ? 0 : 1);
    }
    EXPECT_TRUE(m_Writes.isEmpty()) << "no reply, taken or not";
}

// ---- Firmware update from a file (command 6) ---------------------------------

QByteArray fwRequest(const QByteArray &path, const QByteArray &version)
{
    // Zeroing gives a NUL after any path shorter than 50 and any version shorter than 22. Texts
    // that fill their field get no NUL, and the parser must stop at the field's end.
    _Usb_FW_Version_ fw;
    std::memset(&fw, 0, sizeof(fw));
    std::memcpy(fw.strFwFilePath, path.constData(), size_t(qMin(path.size(), 50)));
    std::memcpy(fw.strFWVersion, version.constData(), size_t(qMin(version.size(), 22)));
    fw.Vendor = 3;
    return frame(CMD_UPDATE_FW, recordBytes(fw));
}

// A stick mounted where the mount table says.
void mountStick(const CTempRoot &root)
{
    // Only sda1 is listed in the mount table, so the sdb1 folder used later is not a mounted
    // stick.
    root.mkdir("/run/media/sda1");
    root.write("/etc/mtab", "/dev/root / ext4 rw 0 0\n/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
}

TEST_F(Commands, FirmwareUpdateCopiesTheArchiveOverAnOldOne)
{
    mountStick(m_Root);
    m_Root.write("/run/media/sda1/update.tar.gz", "new archive");
    // The old archive is longer than the new one, so a copy that overwrote it in place would leave
    // a tail.
    m_Root.write("/tmp/update.tar.gz", "an older and longer archive");
    feed(fwRequest("/run/media/sda1/update.tar.gz", "2.0.1"));
    ASSERT_TRUE(copyDone());
    EXPECT_EQ(m_Root.read("/tmp/update.tar.gz"), QByteArray("new archive"));
    // The copy's working file is gone once the copy has finished.
    EXPECT_FALSE(m_Root.exists("/tmp/update.tar.gz.part"));
    // The state and the service request both become PRT_FWUPDATE only after a successful copy.
    EXPECT_EQ(block()->status.state, PRT_FWUPDATE);
    EXPECT_EQ(block()->status.service_request, PRT_FWUPDATE);
    EXPECT_EQ(g_fwversionToUpdate, QStringLiteral("2.0.1"));
    ASSERT_EQ(m_Writes.size(), 1);
    // Bytes 8 to 15 of the reply hold the command and the status packet length as words.
    EXPECT_EQ(m_Writes[0].mid(8, 8), words({CMD_UPDATE_FW, PACKET_LENGTH_STATUS}));
}

TEST_F(Commands, AFailedFirmwareCopyChangesNothing)
{
    mountStick(m_Root);
    m_Root.write("/run/media/sda1/missing.tar.gz", "archive");
    // The copy's working file cannot be made: a folder holds its name.
    m_Root.mkdir("/tmp/update.tar.gz.part");
    m_Root.write("/tmp/update.tar.gz", "kept");
    block()->status.state = PRT_READY;
    feed(fwRequest("/run/media/sda1/missing.tar.gz", "2.0.1"));
    ASSERT_TRUE(copyDone());
    EXPECT_TRUE(m_Log.contains("[RIR][ERROR]FwArchiveCopy: FW file copy failed /run/media/sda1/missing.tar.gz"));
    EXPECT_EQ(block()->status.state, PRT_READY);
    EXPECT_EQ(block()->status.service_request, 0);
    EXPECT_TRUE(g_fwversionToUpdate.isEmpty());
    EXPECT_EQ(m_Root.read("/tmp/update.tar.gz"), QByteArray("kept"));
    // Even a failed copy sends its one status reply.
    EXPECT_EQ(m_Writes.size(), 1);
}

TEST_F(Commands, FirmwareUpdateWaitsWhilePrinting)
{
    mountStick(m_Root);
    m_Root.write("/run/media/sda1/update.tar.gz", "new archive");
    // This print_selected value counts as printing. The refusal is logged during the feed itself,
    // so no wait for a copy is needed.
    block()->status.print_selected = 0x04;
    feed(fwRequest("/run/media/sda1/update.tar.gz", "2.0.1"));
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]parser_entry:  [ERROR] Printer is printing, so can not update fw!!\n"));
    // Nothing was copied, so no archive exists.
    EXPECT_FALSE(m_Root.exists("/tmp/update.tar.gz"));
    EXPECT_EQ(block()->status.service_request, 0);
    EXPECT_EQ(m_Writes.size(), 1);
}

TEST_F(Commands, FirmwareTextsAreReadWithinTheirFields)
{
    // A path of 50 characters without its NUL is followed by the version.
    const QByteArray path = "/run/media/sda1/" + QByteArray(34, 'p');
    mountStick(m_Root);
    m_Root.write(QString::fromLatin1(path), "archive");
    feed(fwRequest(path, QByteArray(22, 'v')));
    ASSERT_TRUE(copyDone());
    // The copy used the 50-character path alone, so the version bytes did not run into the path.
    EXPECT_EQ(m_Root.read("/tmp/update.tar.gz"), QByteArray("archive"));
    EXPECT_EQ(g_fwversionToUpdate, QString(22, QLatin1Char('v')));
}

// An archive is taken from a mounted stick or from the file command's
// download folder only, and only a regular file; any other file of the
// printer, a path that climbs out of a stick, a link on the stick (whether
// it leads out of it or not), a FIFO, a device node and a relative path are
// refused with a line at once, and the status reply still goes out.
TEST_F(Commands, FirmwareIsTakenOnlyFromAStickOrTheDownloadFolder)
{
    mountStick(m_Root);
    m_Root.write("/run/media/sda1/fw/update.tar.gz", "stick archive");
    m_Root.write("/root/home/update.tar.gz", "downloaded archive");
    m_Root.write("/opt/prj/tavolinQA.bin", "QA values");
    m_Root.write("/run/media/sdb1/update.tar.gz", "not mounted");
    m_Root.write("/x", "at the root's top");
    // A link on the stick that leads outside it, to a QA file.
    ASSERT_TRUE(QFile::link(m_Root.file("/opt/prj/tavolinQA.bin"), m_Root.file("/run/media/sda1/qa.tar.gz")));
    // A link that stays inside the stick; it is still refused, because links are not followed.
    ASSERT_TRUE(QFile::link(m_Root.file("/run/media/sda1/fw/update.tar.gz"),
                            m_Root.file("/run/media/sda1/link.tar.gz")));
    // A FIFO nobody writes to would hold a plain open (and both ports) for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_Root.file("/run/media/sda1/fifo.tar.gz")).constData(), 0644), 0);
    // Making a device node takes a right that a user namespace (the sandbox
    // the emulated tests run in) does not give: there that row is left out.
    const bool deviceNode = ::mknod(QFile::encodeName(m_Root.file("/run/media/sda1/zero.tar.gz")).constData(),
                                    S_IFCHR | 0644, makedev(1, 5))
                            == 0;
    // Any failure other than missing rights would be a real fault of the setup.
    if (!deviceNode)
        ASSERT_EQ(errno, EPERM);
    const struct {
        const char *path;
        const char *taken;      // what the archive holds afterwards; nullptr: refused
        const char *log;
    } cases[] = {
        {"/run/media/sda1/fw/update.tar.gz", "stick archive", nullptr},
        {"/root/home/update.tar.gz", "downloaded archive", nullptr},
        {"/opt/prj/tavolinQA.bin", nullptr, "is not on a USB stick or in /root/home/: refused"},
        {"/run/media/sda1/../../../opt/prj/tavolinQA.bin", nullptr, "is not on a USB stick"},
        {"/run/media/sda1/qa.tar.gz", nullptr, "is not on a USB stick"},
        {"/run/media/sdb1/update.tar.gz", nullptr, "is not on a USB stick"},
        {"/run/media/sda1", nullptr, "is not on a USB stick"},
        {"../x", nullptr, "is a relative path: refused"},
        {"x", nullptr, "is a relative path: refused"},
        {"/run/media/sda1/link.tar.gz", nullptr, "can not be opened (a link is not followed): refused"},
        {"/run/media/sda1/fifo.tar.gz", nullptr, "is no regular file: refused"},
        {"/run/media/sda1/zero.tar.gz", nullptr, "is no regular file: refused"},
        {"/run/media/sda1/fw", nullptr, "is no regular file: refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // The device-node row is skipped only when mknod could not make the node.
        if (!deviceNode && QByteArray(c.path).endsWith("/zero.tar.gz"))
            continue;
        // Removing the archive first makes the existence check below specific to this row.
        QFile::remove(m_Root.file("/tmp/update.tar.gz"));
        block()->status.state = PRT_READY;
        block()->status.service_request = 0;
        g_fwversionToUpdate.clear();
        m_Writes.clear();
        m_Log.clear();
        feed(fwRequest(c.path, "9.9"));
        // The single reply is checked before waiting, so it goes out whether or not a copy starts.
        EXPECT_EQ(m_Writes.size(), 1);
        ASSERT_TRUE(copyDone());
        if (c.taken) {
            EXPECT_EQ(m_Root.read("/tmp/update.tar.gz"), QByteArray(c.taken));
            EXPECT_EQ(block()->status.service_request, PRT_FWUPDATE);
            continue;
        }
        EXPECT_FALSE(m_Root.exists("/tmp/update.tar.gz"));
        EXPECT_EQ(block()->status.state, PRT_READY);
        EXPECT_EQ(block()->status.service_request, 0);
        EXPECT_TRUE(g_fwversionToUpdate.isEmpty());
        // Each refusal log names the path as given, followed by the row's reason.
        EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][ERROR]parser_entry: FW file %1 ").arg(c.path)
                                   + QLatin1String(c.log)));
    }
}

// ---- File from the USB page buffer (command 210) -------------------------------

class FileCommand : public JobParserTest
{
protected:
    void SetUp() override
    {
        JobParserTest::SetUp();
        openDriver();
        // The gadget put the file's bytes 0x1000 into the print area.
        m_uDataAddr = block()->cma_addr + PI_PRINT_AREA_OFFSET + 0x1000;
        block()->usb_header[0].DataAddr = m_uDataAddr;
        // The same offset in the peer's mapped region holds the bytes, without kData's trailing
        // NUL.
        std::memcpy(m_Peer.region() + PI_PRINT_AREA_OFFSET + 0x1000, kData, sizeof(kData) - 1);
    }

    // The name is cut to 32 bytes. The tests use dest 1 for the download folder and 0 for the
    // update archive; FileFunc is always 1.
    QByteArray request(quint32 size, const QByteArray &name, quint32 dest, const QByteArray &version = "3.1")
    {
        _FileRecord_ rec;
        std::memset(&rec, 0, sizeof(rec));
        rec.FileSize = size;
        std::memcpy(rec.FileName, name.constData(), size_t(qMin(name.size(), 32)));
        rec.FileFunc = 1;
        rec.FileDest = dest;
        SetFieldText(rec.FileVersion, version);
        return frame(CMD_FILE, recordBytes(rec));
    }

    static constexpr char kData[] = "file bytes from the USB host";
    quint32 m_uDataAddr = 0;
};

// A file for the download folder is only stored: the printer stays ready.
// The update archive prepares the update.
TEST_F(FileCommand, TheFileIsWrittenFromTheFirstPageBufferOverWhatWasThere)
{
    // A longer file already sits at the target, so the result must replace it, not overwrite its
    // start.
    m_Root.write("/root/home/label.txt", QByteArray(100, 'x'));
    block()->status.state = PRT_READY;
    // A size of 10 takes the first 10 bytes of kData, "file bytes".
    feed(request(10, "label.txt", 1));
    EXPECT_EQ(m_Root.read("/root/home/label.txt"), QByteArray("file bytes"));
    EXPECT_EQ(block()->status.state, PRT_READY);
    EXPECT_EQ(block()->status.service_request, 0);
    EXPECT_TRUE(g_fwversionToUpdate.isEmpty());
    // A stored file sends no reply and queues nothing visible in the block.
    EXPECT_TRUE(m_Writes.isEmpty());

    // For the update archive the name is ignored: the target is always /tmp/update.tar.gz.
    feed(request(sizeof(kData) - 1, "ignored/name", 0));
    // QByteArray(kData) stops at the NUL, so this compares all of the file's bytes.
    EXPECT_EQ(m_Root.read("/tmp/update.tar.gz"), QByteArray(kData));
    EXPECT_EQ(block()->status.state, PRT_FWUPDATE);
    EXPECT_EQ(block()->status.service_request, PRT_FWUPDATE);
    EXPECT_EQ(g_fwversionToUpdate, QStringLiteral("3.1"));
}

// A link planted under the target's name is replaced by the file; what it
// led to (the settings, another folder) stays as it was.
TEST_F(FileCommand, ALinkAtTheTargetIsReplacedNotWrittenThrough)
{
    // The settings file serves as the link's target, so writing through the link would change it.
    m_Root.write("/home/root/vorelsettings.ini", "[PRINTERSETTINGS]\nPRINTQUALITY=4\n");
    m_Root.mkdir("/root/home");
    const struct {
        const char *what;
        QByteArray request;
        const char *link;
    } cases[] = {
        {"download folder", request(10, "label.txt", 1), "/root/home/label.txt"},
        {"update archive", request(10, "", 0), "/tmp/update.tar.gz"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh link is planted at the target before each row.
        ASSERT_TRUE(QFile::link(m_Root.file("/home/root/vorelsettings.ini"), m_Root.file(c.link)));
        feed(c.request);
        // The settings file is unchanged after each row.
        EXPECT_EQ(m_Root.read("/home/root/vorelsettings.ini"), QByteArray("[PRINTERSETTINGS]\nPRINTQUALITY=4\n"));
        const QFileInfo target(m_Root.file(c.link));
        // The link itself has been replaced by a regular file holding the 10 bytes.
        EXPECT_FALSE(target.isSymLink());
        EXPECT_EQ(m_Root.read(c.link), QByteArray("file bytes"));
    }
}

TEST_F(FileCommand, NamesThatLeaveTheFolderAndSizesBeyondTheAreaAreRefused)
{
    m_Root.mkdir("/root/home");
    const struct {
        const char *what;
        QByteArray request;
    } cases[] = {
        {"parent folder", request(10, "../etc/passwd", 1)},
        {"sub-folder", request(10, "a/b", 1)},
        {"dots only", request(10, "..", 1)},
        {"empty name", request(10, "", 1)},
        {"past the print area", request(PI_PRINT_AREA_SIZE, "big.bin", 1)},
        {"past the print area, archive", request(0xFFFFFFFFu, "", 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        block()->status.service_request = 0;
        m_Writes.clear();
        // The status request after each refused frame shows the parser has consumed the bad frame
        // and continues.
        feed(c.request + frame(CMD_GETSTATUS));
        EXPECT_EQ(block()->status.service_request, 0);
        EXPECT_EQ(m_Writes.size(), 1);   // the next frame is processed
    }
    // Nothing was written anywhere, including where "../etc/passwd" would have led from the
    // download folder.
    EXPECT_FALSE(m_Root.exists("/root/etc/passwd"));
    EXPECT_FALSE(m_Root.exists("/root/home/big.bin"));
    EXPECT_FALSE(m_Root.exists("/tmp/update.tar.gz"));
}

TEST_F(FileCommand, ATargetThatCannotBeOpenedIsConsumed)
{
    // No "/root/home" folder.
    feed(request(10, "label.txt", 1) + frame(CMD_GETSTATUS));
    // The open fails because the folder was never made; the log gives the full target path.
    EXPECT_TRUE(m_Log.contains("[RIR][ERROR]parser_entry: FILECMD : file can not open = /root/home/label.txt"));
    EXPECT_EQ(block()->status.service_request, 0);
    // The status reply proves the failed frame was consumed and parsing went on.
    EXPECT_EQ(m_Writes.size(), 1);
}

TEST_F(Commands, AFileCommandWithoutAPrintAreaWritesNothing)
{
    // No openDriver here, so there is no print area to copy from. The zeroed record asks for the
    // update archive.
    _FileRecord_ rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.FileSize = 4;
    feed(frame(CMD_FILE, recordBytes(rec)));
    EXPECT_FALSE(m_Root.exists("/tmp/update.tar.gz"));
    // The update is not prepared when nothing was copied.
    EXPECT_EQ(block()->status.service_request, 0);
}

}  // namespace
