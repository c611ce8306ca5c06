// Device sub-commands (command 211): what each does to the shared block and
// the driver, and the records it answers with.
#include "dev_sub.h"
#include "job_parser_fixture.h"
#include "log_save.h"
#include "tcp_test_support.h"
#include "printer_status.h"
#include "settings_saver.h"

#include <QFile>
#include <QSettings>

#include <climits>

#include <functional>

namespace {

// The log save's reply comes through the event loop.
const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

using DevSub = JobParserTest;

QByteArray devRequest(std::initializer_list<quint32> body)
{
    return frame(CMD_DEV, words(body));
}

// The reply frame of a sub-command with the given body.
QByteArray devReply(const QByteArray &body)
{
    return frame(CMD_DEV, body);
}

// Every byte of the pen data area non-zero, so that padding shows.
void fillPen(printer_info *b)
{
    quint8 *pen = reinterpret_cast<quint8 *>(&b->pen);
    for (int i = 0; i < PEN_DATA_SIZE; ++i)
        pen[i] = quint8(0x80 + i);
}

TEST_F(DevSub, PenDataIsRepackedFieldByFieldWithItsPaddingZero)
{
    fillPen(block());
    feed(devRequest({DevSub_GetID}));
    ASSERT_EQ(m_Writes.size(), 1);

    QByteArray body = words({DevSub_GetID});
    for (int i = 0; i < PEN_DATA_SIZE; ++i) {
        const bool padding = i == 6 || i == 7 || i == 27 || i == 38 || i == 39 || i == 55 || i == 59 ||
                             i == 62 || i == 63;
        body.append(char(padding ? 0 : 0x80 + i));
    }
    EXPECT_EQ(m_Writes[0], devReply(body));
}

TEST_F(DevSub, RepliesCarryTheDriversRecordsUnchanged)
{
    openDriver();
    // The carriage servo block: word n holds 1000 + n.
    QByteArray pwm;
    for (int n = 0; n < PWM_DATA_WORDS; ++n)
        pwm += words({quint32(1000 + n)});
    m_Peer.setIoctlAnswer(GET_PRT_PARAM, pwm);
    QByteArray counts;
    for (int n = 0; n < 10; ++n)
        counts += words({quint32(n * 11)});
    m_Peer.setIoctlAnswer(GET_DEBUG_COUNT, counts);
    const QByteArray sensors("\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00\x08\x00\x09\x00\x0A\x01", 20);
    m_Peer.setIoctlAnswer(GET_SENSOR, sensors);
    // The driver's record as it keeps it: the last temperature read in its
    // first word, the second never written.
    m_Peer.setIoctlAnswer(GET_TSR_TEMP, words({45, 0}));
    block()->pen.temperature = 0xF0;

    feed(devRequest({DevSub_GetMotorParam}) + devRequest({DevSub_GetDebugCnt}) +
         devRequest({DevSub_GetSensor}) + devRequest({DevSub_GetTsrTemp}));
    ASSERT_EQ(m_Writes.size(), 4);
    EXPECT_EQ(m_Writes[0], devReply(words({DevSub_GetMotorParam, 1014, 1000, 1001, 1002, 1003, 1004, 1005, 1007,
                                           1009, 1010, 1012})));
    EXPECT_EQ(m_Writes[1], devReply(words({DevSub_GetDebugCnt}) + counts));
    EXPECT_EQ(m_Writes[2], devReply(words({DevSub_GetSensor}) + sensors));
    // The TSR byte is sent zero-extended, whatever its top bit.
    EXPECT_EQ(m_Writes[3], devReply(words({DevSub_GetTsrTemp, 0xF0, 45})));
}

TEST_F(DevSub, TheDebugCaptureFollowsItsReplyFrame)
{
    openDriver();
    QByteArray capture(PI_CAPTURE_SIZE, 0);
    for (int i = 0; i < capture.size(); i += 4096)
        capture[i] = char(i / 4096 + 1);
    m_Peer.setIoctlAnswer(GET_DEBUG_INFO, capture);
    feed(devRequest({DevSub_GetDebugInfo}));
    ASSERT_EQ(m_Writes.size(), 2);
    EXPECT_EQ(m_Writes[0], devReply(words({DevSub_GetDebugInfo, DEBUG_INFO_EXTRA_SIZE})));
    ASSERT_EQ(m_Writes[1].size(), DEBUG_INFO_EXTRA_SIZE);
    EXPECT_EQ(m_Writes[1], QByteArray(4, 0) + capture);
    EXPECT_EQ(written().size(), PACKET_SIZE + DEBUG_INFO_EXTRA_SIZE);
}

// The factory hub removes both files and then sends the reset: the counts
// the block still holds must not come back with the next save.
TEST_F(DevSub, TheInkDataResetStartsThePenAndTheCountersFromZero)
{
    openDriver();
    printer_info *b = block();
    const _InkDropRecord_ pens[2] = {{0x11, 5, 6, 7, 0}, {0x22, 900000000, 800, 700, 1}};
    m_Root.write(INK_DROP_DATA_PATH, QByteArray(reinterpret_cast<const char *>(pens), sizeof pens));
    b->pen.pen_id = 0x22;
    b->status.drop_total[INK_C] = 900000000;
    b->status.drop_total[INK_M] = 800;
    b->status.drop_total[INK_Y] = 700;
    b->status.new_pen = 1;
    b->status.error_code_bits = ERR_INK_EMPTY;
    b->status.printed_pages = 120;
    b->status.cut_count = 30;
    b->status.roll_low = 700;
    g_iJobStartCnt = 118;
    g_PtrStsMgr->update_printer_status();   // the pen as the tick knows it

    QFile::remove(m_Root.file(INK_DROP_DATA_PATH));
    QFile::remove(m_Root.file(HW_INFO_PATH));
    feed(devRequest({DevSub_InkDropDataInit}));
    EXPECT_EQ(b->status.drop_total[INK_C], 0u);
    EXPECT_EQ(b->status.drop_total[INK_M], 0u);
    EXPECT_EQ(b->status.drop_total[INK_Y], 0u);
    EXPECT_EQ(b->status.error_code_bits, 0u);
    EXPECT_EQ(b->status.printed_pages, 0u);
    EXPECT_EQ(b->status.cut_count, 0u);
    EXPECT_EQ(b->status.roll_low, 0u);
    EXPECT_EQ(g_iJobStartCnt.load(), 0);
    const _InkDropRecord_ fresh = {0x22, 0, 0, 0, 1};
    const QByteArray freshBytes(reinterpret_cast<const char *>(&fresh), sizeof fresh);
    EXPECT_EQ(m_Root.read(INK_DROP_DATA_PATH), freshBytes);
    EXPECT_EQ(m_Root.read(HW_INFO_PATH), QByteArray(HW_INFO_FILE_SIZE, '\0'));

    // A print's save afterwards writes the new counts, not the old ones.
    b->status.state = PRT_PRINTING;
    g_PtrStsMgr->update_printer_status();
    b->status.drop_total[INK_C] = 40;
    b->status.state = PRT_READY;
    g_PtrStsMgr->update_printer_status();
    const _InkDropRecord_ printed = {0x22, 40, 0, 0, 1};
    EXPECT_EQ(m_Root.read(INK_DROP_DATA_PATH), QByteArray(reinterpret_cast<const char *>(&printed), sizeof printed));
    b->status.error_code_bits = ERR_NO_PEN;
    b->pen.pen_id = 0;
    g_PtrStsMgr->update_printer_status();   // the global tick forgets the pen
}

TEST_F(DevSub, WithoutADriverTheRecordRepliesAreZero)
{
    feed(devRequest({DevSub_GetSensor}) + devRequest({DevSub_GetDebugInfo}));
    ASSERT_EQ(m_Writes.size(), 3);
    EXPECT_EQ(m_Writes[0], devReply(words({DevSub_GetSensor})));
    EXPECT_EQ(m_Writes[2], QByteArray(DEBUG_INFO_EXTRA_SIZE, 0));
}

struct DevCase {
    const char *what;
    QByteArray request;
    QList<int> records;         // record codes sent
    QList<unsigned> ioctls;     // ioctl numbers issued
    std::function<void(printer_info *)> check;
};

TEST_F(DevSub, SubCommandsReachTheDriver)
{
    openDriver();
    QByteArray setId = words({DevSub_SetID, 0, 0x20400, 5});
    QByteArray motor = words({DevSub_SetMotorParam, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    const QList<DevCase> cases = {
        {"set pen ID", frame(CMD_DEV, setId), {PWMCMD_SETIDBIT}, {},
         [](printer_info *b) {
             EXPECT_EQ(b->pen.id_bits, 0x20400u);
             EXPECT_EQ(b->pen.id_bit_count, 5u);
         }},
        {"set motor parameters", frame(CMD_DEV, motor), {}, {GET_PRT_PARAM, SET_PRT_PARAM}, nullptr},
        {"motor start", devRequest({DevSub_MotorStart}), {}, {GET_PRT_PARAM, START_CARRIAGE_MOVE}, nullptr},
        {"motor return", devRequest({DevSub_MotorReturn}), {}, {GET_PRT_PARAM, START_CARRIAGE_MOVE}, nullptr},
        {"motor stop", devRequest({DevSub_MotorStop}), {}, {GET_PRT_PARAM, STOP_CARRIAGE_MOVE, PWM_DISABLE}, nullptr},
        {"encoder zero", devRequest({DevSub_MotorEncZeroSet}), {}, {PWM_DISABLE, ENC_POSITION_ZERO}, nullptr},
        {"move to position", devRequest({DevSub_MotorMove2Pos}), {}, {GET_PRT_PARAM, START_CARRIAGE_MOVE}, nullptr},
        {"position mode", devRequest({DevSub_SetPosMode, 1}), {}, {GET_PRT_PARAM, SET_PRT_PARAM}, nullptr},
        {"action", devRequest({DevSub_DoAction, 1}), {CMD_DO_ACTION}, {},
         [this](printer_info *) {
             const QByteArray r = m_Peer.writes().value(0);
             ASSERT_GT(r.size(), 10);
             EXPECT_EQ(quint8(r[8]), DO_ACTION_FEEDCUT_ALIGN);   // the action code of word 1
             EXPECT_EQ(r.mid(9, 2), QByteArray(2, 0));           // with value 0
         }},
        {"carriage test", devRequest({DevSub_PruTest}), {PWMCMD_PRUTEST}, {}, nullptr},
        {"feed test", devRequest({DevSub_FhuTest}), {PWMCMD_FHUTEST_2}, {}, nullptr},
        {"ink drop data init", devRequest({DevSub_InkDropDataInit}), {}, {}, nullptr},
        {"unknown 31", devRequest({DevSub_FhuFeed, 300}), {}, {}, nullptr},
        {"unknown 12", devRequest({12}), {}, {}, nullptr},
        {"unknown 40", devRequest({40}), {}, {}, nullptr},
    };
    for (const DevCase &c : cases) {
        SCOPED_TRACE(c.what);
        m_Peer.clearRecords();
        m_Writes.clear();
        feed(c.request);
        EXPECT_TRUE(m_Writes.isEmpty());
        EXPECT_EQ(recordCodes(), c.records);
        QList<unsigned> numbers;
        for (const CFakeEncPwmPeer::IoctlCall &call : m_Peer.ioctls())
            numbers << call.number;
        EXPECT_EQ(numbers, c.ioctls);
        if (c.check)
            c.check(block());
    }
    EXPECT_TRUE(m_Log.contains("[APP][INFO]DevSub_Dispatch: Unknown SubCmd= 31 "));
    EXPECT_TRUE(m_Log.contains("[RIR]DevSub_Dispatch: DevSub_MotorMove2Pos"));
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]DevSub_Dispatch: DevSub_SetPosMode: 1"));
}

TEST_F(DevSub, CarriageSpeedIsClampedIntoTheQaBlock)
{
    const struct {
        qint32 sent;
        quint16 stored;
    } cases[] = {{100, 250}, {250, 250}, {400, 400}, {600, 600}, {700, 600}, {-5, 250}};
    for (const auto &c : cases) {
        m_Log.clear();
        // Word 1 is not read; the speed is word 2.
        feed(devRequest({DevSub_SetPruSpeed, 999, quint32(c.sent)}));
        EXPECT_EQ(block()->qa.speedPRU, c.stored) << c.sent;
        EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][INFO]DevSub_Dispatch: DevSub_SetPruSpeed: %1").arg(c.sent)));
    }
    EXPECT_TRUE(m_Writes.isEmpty());
}

TEST_F(DevSub, PrintPositionsTuneTheQaBlockAndSaveNothing)
{
    openDriver();
    printer_info *b = block();
    g_SharedPrinterInfo->m_iFire1Base = 700;
    g_SharedPrinterInfo->m_iFire2Base = 2500;
    b->qa.load_pos = 820;
    b->qa.cut_pos = 1220;
    b->qa.fhuMoveStep = 530;
    // Another program's file value comes back with the reload afterwards.
    {
        QSettings other(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
        other.setValue("PRINTERSETTINGS/LEFTFSPOS", 9);
    }

    // Same load position: no load action.
    feed(devRequest({DevSub_SetPrintPos, 10, 20, 130, 5, 820, 1300, 540}));
    EXPECT_EQ(b->qa.fire1_pos, 700 + 130 + 10);
    EXPECT_EQ(b->qa.fire2_pos, 2500 + 130 + 20);
    EXPECT_EQ(b->qa.load_pos, 820);
    EXPECT_EQ(b->qa.cut_pos, 1300);
    EXPECT_EQ(b->qa.fhuMoveStep, 540);
    EXPECT_TRUE(m_Peer.writes().isEmpty());
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]DevSub_Dispatch:  fire1_pos = 953 -> 840 (StartPosOffset = 130, LeftOffset = 10)"));
    EXPECT_EQ(g_AppConfig.m_iLeftFsPos, 9);
    EXPECT_FALSE(QSettings(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat)
                     .contains("PRINTERSETTINGS/CUTPOS"));

    // A new load position sends the load action once.
    feed(devRequest({DevSub_SetPrintPos, 10, 20, 130, 5, 900, 1300, 540}));
    EXPECT_EQ(b->qa.load_pos, 900);
    EXPECT_EQ(recordCodes(), QList<int>{CMD_DO_ACTION});
    EXPECT_EQ(quint8(m_Peer.writes().value(0).at(8)), DO_ACTION_LABEL_ALIGN);

    // A sender of seven words leaves the feed word 0: the feed step stays.
    feed(devRequest({DevSub_SetPrintPos, 10, 20, 130, 5, 900, 1300}));
    EXPECT_EQ(b->qa.fhuMoveStep, 540);
    EXPECT_TRUE(m_Writes.isEmpty());

    // Words far out of range keep the low 16 bits of their sums; the sums
    // must not overflow (the sanitizer build stops on that).
    feed(devRequest({DevSub_SetPrintPos, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 5, 900, 1300, 540}));
    EXPECT_EQ(b->qa.fire1_pos, quint16(0x7FFFFFFFu + 0x7FFFFFFFu + 700u));
    EXPECT_EQ(b->qa.fire2_pos, quint16(0x7FFFFFFFu + 0x7FFFFFFFu + 2500u));
}

TEST_F(DevSub, PositionInfoComesFromTheFilesAndGoesBackToThem)
{
    openDriver();
    g_SharedPrinterInfo->m_iFire1Base = 700;
    g_SharedPrinterInfo->m_iFire2Base = 2500;
    {
        QSettings other(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
        other.setValue("PRINTERSETTINGS/STARTPRINTINGPOS", 140);
    }
    feed(devRequest({DevSub_GetPositionInfo}));
    EXPECT_EQ(m_Writes.value(0), devReply(words({DevSub_GetPositionInfo, 0, 0, 140, 820, 1220, 530})));
    EXPECT_TRUE(m_Log.contains("[RIR]GetPositionInfo: Start Position = 140"));

    feed(devRequest({DevSub_SetPositionInfo, 3, 4, 150, 830, 1230, 520}));
    settings_app stored;
    stored.Settings_load();
    EXPECT_EQ(stored.m_iLeftFsPos, 3);
    EXPECT_EQ(stored.m_iRightFsPos, 4);
    EXPECT_EQ(stored.m_iStartPrintingPos, 150);
    EXPECT_EQ(stored.m_LoadPos_offset, 830);
    EXPECT_EQ(stored.m_iCutPos, 1230);
    EXPECT_EQ(stored.m_iFeedAmount, 520);
    const printer_info *b = block();
    EXPECT_EQ(b->qa.fire1_pos, 700 + 150 + 3);
    EXPECT_EQ(b->qa.fire2_pos, 2500 + 150 + 4);
    EXPECT_EQ(b->qa.load_pos, 830);
    EXPECT_EQ(b->qa.cut_pos, 1230);
    EXPECT_EQ(b->qa.fhuMoveStep, 520);
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]SetPositionInfo:  cut_pos"));
    EXPECT_EQ(m_Writes.size(), 1);
    EXPECT_FALSE(m_Root.exists(FACTORY_SETTING_FILE));
}

TEST_F(DevSub, FactoryPositionsAreRecordedThenAppliedAsPositionInfo)
{
    feed(devRequest({DevSub_SaveFactoryPositionInfo, 3, 4, 150, 830, 1230, 520}));
    EXPECT_EQ(m_Root.read(FACTORY_SETTING_FILE), words({1, 36, 38, 3, 4, 150, 830, 1230, 520}));
    settings_app stored;
    stored.Settings_load();
    EXPECT_EQ(stored.m_iCutPos, 1230);
    EXPECT_EQ(block()->qa.cut_pos, 1230);

    // A record that cannot be written does not stop the rest: the positions
    // are in use and stored as settings. The status shows that the record
    // is not stored, and the retry stores it once its folder takes it.
    QDir(m_Root.file("/opt/prj")).removeRecursively();
    feed(devRequest({DevSub_SaveFactoryPositionInfo, 3, 4, 150, 830, 1240, 520}));
    stored.Settings_load();
    EXPECT_EQ(stored.m_iCutPos, 1240);
    EXPECT_EQ(block()->qa.cut_pos, 1240);
    EXPECT_TRUE(m_Log.contains("the factory positions could not be stored"));
    const auto errorBits = [&] {
        m_Writes.clear();
        feed(frame(CMD_GETSTATUS1));
        return PacketRecord<_GetStatus2Body_>(*reinterpret_cast<const _VorelPacketT *>(m_Writes.value(0).constData()))
            .ErrorBits;
    };
    EXPECT_EQ(errorBits() & STATUS_ERR_SETTINGS_NOT_STORED, STATUS_ERR_SETTINGS_NOT_STORED);
    settingsave::Retry();
    EXPECT_FALSE(m_Root.exists(FACTORY_SETTING_FILE));
    EXPECT_EQ(errorBits() & STATUS_ERR_SETTINGS_NOT_STORED, STATUS_ERR_SETTINGS_NOT_STORED);

    m_Root.mkdir("/opt/prj");
    settingsave::Retry();
    EXPECT_EQ(m_Root.read(FACTORY_SETTING_FILE), words({1, 36, 38, 3, 4, 150, 830, 1240, 520}));
    EXPECT_EQ(errorBits() & STATUS_ERR_SETTINGS_NOT_STORED, 0u);
    EXPECT_FALSE(m_Root.exists(FACTORY_POSITIONS_SAVING));
}

TEST_F(DevSub, FirstPageLoadPositionInFeedSteps)
{
    openDriver();
    const struct {
        int offset;
        qint16 steps;
    } cases[] = {{100, 365}, {-100, -365}, {0, 0}, {1, 4}, {137, 500}};
    for (const auto &c : cases) {
        {
            QSettings other(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
            other.setValue("PRINTERSETTINGS/IMGTOPOFFSETFIRST", c.offset);
        }
        m_Peer.clearRecords();
        feed(devRequest({DevSub_UpdateIniSettings}));
        ASSERT_EQ(recordCodes(), QList<int>{CMD_DO_ACTION}) << c.offset;
        const QByteArray r = m_Peer.writes()[0];
        EXPECT_EQ(quint8(r[8]), DO_ACTION_SETLOADPOS);
        EXPECT_EQ(qint16((quint8(r[9]) << 8) | quint8(r[10])), c.steps) << c.offset;
        EXPECT_EQ(g_AppConfig.m_iImgTopOffsetFirst, c.offset);
    }
    // Offsets no feed could make saturate rather than overflow the int.
    EXPECT_EQ(DevSub_FirstPageLoadSteps(INT_MAX), INT_MAX);
    EXPECT_EQ(DevSub_FirstPageLoadSteps(INT_MIN), INT_MIN);
}

TEST_F(DevSub, ReloadTakesTheSettingsAndTheQaFile)
{
    openDriver();
    {
        QSettings other(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
        other.setValue("PRINTERSETTINGS/CUTPOS", 1111);
    }
    feed(devRequest({DevSub_ReloadSettings}));
    EXPECT_EQ(g_AppConfig.m_iCutPos, 1111);
    EXPECT_EQ(block()->qa.cut_pos, 1111);   // the QA block is completed from the settings
    EXPECT_TRUE(m_Writes.isEmpty());
}

TEST_F(DevSub, SavingLogsAnswersWithTheResult)
{
    feed(devRequest({DevSub_SaveLog, 0, 0, 0}));
    EXPECT_EQ(g_logEnabled, 1);
    ASSERT_TRUE(waitUntil([&] { return !m_Writes.isEmpty(); }));
    ASSERT_EQ(m_Writes.size(), 1);
    // No stick is mounted in an empty root.
    EXPECT_EQ(m_Writes[0], devReply(words({DevSub_SaveLog, LOG_SAVE_NO_USB})));
}

// The log scripts run beside the channel: the request returns at once and
// the channel goes on (here: a status request answered) while a script that
// hangs runs; at its time limit it is stopped with a line, and the reply
// says so. A second request meanwhile starts nothing.
TEST_F(DevSub, AHangingLogScriptHoldsNothingUpAndIsStoppedAtItsLimit)
{
    m_Root.write("/etc/mtab", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
    m_Root.mkdir("/run/media/sda1");
    m_Root.script("/home/root/savelog.sh", "echo collected > \"$TAVOLIN_ROOT$1\"");
    m_Root.script("/home/root/movelog.sh", "exec sleep 600");
    SetLogScriptLimitMs(300);
    struct CRestore {
        ~CRestore() { SetLogScriptLimitMs(0); }
    } restore;

    feed(devRequest({DevSub_SaveLog, 0, 0, 0}) + devRequest({DevSub_SaveLog, 0, 0, 0}) + frame(CMD_GETSTATUS));
    ASSERT_EQ(m_Writes.size(), 1);
    EXPECT_EQ(m_Writes[0].mid(8, 4), words({CMD_GETSTATUS}));
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]StartPrintandSaveLog: a log save is still running: the request is dropped"));

    ASSERT_TRUE(waitUntil([&] { return m_Writes.size() == 2; }, 60000));
    EXPECT_EQ(m_Writes[1], devReply(words({DevSub_SaveLog, LOG_SAVE_SCRIPT_OVERDUE})));
    EXPECT_TRUE(m_Log.contains("[RIR][ERROR]DoPrintandSaveLog: /home/root/movelog.sh ran longer than 0 s: stopped"));
    spin(100);
    EXPECT_EQ(m_Writes.size(), 2);
}

// The scripts end after the client that asked has gone and another has
// taken the channel: the answer is not handed to the newcomer. The next
// save is answered as ever.
TEST_F(DevSub, ALogSaveAnswersOnlyTheClientThatAsked)
{
    m_Root.write("/etc/mtab", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
    m_Root.mkdir("/run/media/sda1");
    m_Root.script("/home/root/savelog.sh", "while [ ! -e \"$TAVOLIN_ROOT/go\" ]; do sleep 0.02; done");
    m_Root.script("/home/root/movelog.sh", "exit 1");   // the stick is full: the logs stay here

    feed(devRequest({DevSub_SaveLog, 0, 0, 0}));
    m_Parser.DropConnection();      // the client went; the next one is served
    m_Root.write("/go", "");
    ASSERT_TRUE(waitUntil([] { return !LogSaveRunning(); }, 60000));
    EXPECT_TRUE(m_Writes.isEmpty());
    EXPECT_TRUE(m_Log.contains("[RIR][INFO]ClientWriter: the client of channel 2 that asked has gone: its reply is dropped"));

    feed(devRequest({DevSub_SaveLog, 0, 0, 0}));
    ASSERT_TRUE(waitUntil([&] { return !m_Writes.isEmpty(); }, 60000));
    EXPECT_EQ(m_Writes.value(0), devReply(words({DevSub_SaveLog, LOG_SAVE_COPY_FAILED})));
}

TEST_F(DevSub, PatternJobsAreQueuedExceptPageTypes)
{
    feed(devRequest({DevSub_NozzlePatternPrint, JOBTYPE_STARTDOC}) +
         devRequest({DevSub_NozzlePatternPrint, JOBTYPE_PRINTIMAGE}) +
         devRequest({DevSub_NozzlePatternPrint, JOBTYPE_DOWNLOAD}) +
         devRequest({DevSub_NozzlePatternPrint, 7}));
    QList<CPrintJob *> jobs = takeJobs();
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0]->m_iJobType, JOBTYPE_STARTDOC);
    EXPECT_EQ(jobs[1]->m_iJobType, 7);
    EXPECT_EQ(jobs[1]->m_pPageSettings, nullptr);
    EXPECT_EQ(g_iJobCurrentCnt, 0);
    EXPECT_TRUE(m_Writes.isEmpty());
    qDeleteAll(jobs);
}

}  // namespace
