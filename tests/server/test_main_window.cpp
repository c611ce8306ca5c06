// The print server's frame: start-up with and without a driver, the spit
// interval, the maintenance tick (motor-freeze pause, hardware saves,
// firmware updates, Wi-Fi station checks) and the dongle check.
#include "main_window.h"
#include "driver_block_fixture.h"

#include "if_local_network_server.h"
#include "if_network_server.h"
#include "job_parser.h"
#include "job_parser_globals.h"
#include "print_job_worker.h"
#include "printer_status.h"
#include "process_runner.h"
#include "settings_saver.h"
#include "tcp_test_support.h"

#include <QSettings>
#include <QTimer>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

QList<unsigned long> s_Holds;

void recordHold(unsigned long ms)
{
    s_Holds << ms;
}

QByteArray le32(quint32 v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

class MainWindowTest : public DriverBlockTest
{
protected:
    void SetUp() override
    {
        DriverBlockTest::SetUp();
        QDir(m_Root.file("/opt2")).removeRecursively();     // start-up makes it
        s_Holds.clear();
        MainWindow::SetHoldFunction(&recordHold);
        g_iPausePrinting = 0;
        g_iPausePrintingMotorFreeze = 0;
        g_iWiFiSettingStatus = WIFI_SETTING_IDLE;
        g_iWiFiSettingFailCnt = WIFI_CHECK_FAILS;
        g_fwversionToUpdate.clear();
    }
    void TearDown() override
    {
        m_pWindow.reset();
        // The start-up started the job worker, which reads the shared block
        // the next test replaces: it ends with this test.
        delete g_PrintJobMgr;
        g_PrintJobMgr = nullptr;
        MainWindow::SetHoldFunction(nullptr);
        g_iPausePrinting = 0;
        g_iPausePrintingMotorFreeze = 0;
        g_iWiFiSettingStatus = WIFI_SETTING_IDLE;
        fwarchive::UpdateEnded();     // an update that rebooted stays running
        fwarchive::DropAsked();
        DriverBlockTest::TearDown();
    }

    // Builds the main window, on the fake driver when asked.
    void start(bool withDriver)
    {
        if (withDriver) {
            ASSERT_TRUE(m_Peer.listen(m_Root.file("/dev/enc-pwm")));
        }
        m_pWindow.reset(new MainWindow());
    }

    // Starts on the fake driver and forgets what start-up sent and logged.
    // The tests tick by hand: the window's own 400 ms tick is stopped, or it
    // would tick while a test runs the event loop to wait for something and
    // move the state the test reads next.
    void startOnDriver()
    {
        start(true);
        const_cast<QTimer *>(m_pWindow->SensorTimer())->stop();
        m_Peer.clearRecords();
        m_Log.clear();
    }

    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_pWindow->slot_sensorChkProcess();
    }

    // Recorded calls of one program, arguments only.
    QList<QStringList> callsOf(const QString &program) const
    {
        QList<QStringList> out;
        for (const QStringList &call : tavo::recordedCommands()) {
            if (call.value(0) == program)
                out << call.mid(1);
        }
        return out;
    }

    int ioctlCount(unsigned number) const
    {
        int n = 0;
        for (const CFakeEncPwmPeer::IoctlCall &c : m_Peer.ioctls())
            n += c.number == number;
        return n;
    }

    std::unique_ptr<MainWindow> m_pWindow;
};

TEST_F(MainWindowTest, StartUpOnTheDriverLoadsSettingsThenPrimesTheDevice)
{
    // Settings the device records are built from, and counters to restore.
    {
        QSettings settings(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
        settings.setValue("PRINTERSETTINGS/PAPERTYPE", 1);
        settings.setValue("PRINTERSETTINGS/IMGTOPOFFSETFIRST", -100);
    }
    const quint32 hw[7] = {0, 321, 2, 3, 4, 5, 6};
    m_Root.write(HW_INFO_PATH, QByteArray(reinterpret_cast<const char *>(hw), 28));
    printer_info *driver = m_Peer.block();
    for (int i = 0; i < PI_BUFFER_SLOTS; ++i) {
        driver->buf_info[i].swath_count = 9;
        driver->buf_info[i].image_height = 900;
    }
    driver->qa.cr_home_pos = 3;
    driver->qa.seamless_mode = 1;
    driver->qa.qa[QA_SPIT_HOURS] = 0;

    start(true);

    EXPECT_FALSE(g_SharedPrinterInfo->IsPrivateBlock());
    const QList<QByteArray> sent = m_Peer.writes();
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(quint8(sent[0][7]), PWMCMD_FACTORY);
    EXPECT_EQ(quint8(sent[1][7]), PWMCMD_QA_MOTION);
    // The media record carries the paper type just loaded.
    EXPECT_EQ(quint8(sent[2][7]), PWMCMD_PRINTER_SETTINGS);
    EXPECT_EQ(quint8(sent[2][12]), 1);
    // First-page load position: -10 mm is -364.88 feed steps, sent as -365.
    EXPECT_EQ(quint8(sent[3][7]), CMD_DO_ACTION);
    EXPECT_EQ(quint8(sent[3][8]), DO_ACTION_SETLOADPOS);
    EXPECT_EQ(qint16(quint16(quint8(sent[3][9]) << 8 | quint8(sent[3][10]))), -365);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("1ST Page LoadPos 2 -364.")));

    // Counters restored; the job counters count from them.
    EXPECT_EQ(driver->status.printed_pages, 321u);
    EXPECT_EQ(g_iJobStartCnt.load(), 321);
    EXPECT_EQ(g_iJobTotalStartCnt.load(), 321);

    // The block's start values.
    for (int i = 0; i < PI_BUFFER_COUNT; ++i) {
        EXPECT_EQ(driver->buf_info[i].swath_count, 0) << i;
        EXPECT_EQ(driver->buf_info[i].image_height, 0) << i;
    }
    EXPECT_EQ(driver->buf_info[8].swath_count, 9);
    EXPECT_EQ(driver->qa.cr_home_pos, 0);
    EXPECT_EQ(driver->status.seamless_flag, 1);

    // Timers: the 400 ms tick, and 10 hours and 10 s of spit interval for 0.
    EXPECT_EQ(driver->qa.qa[QA_SPIT_HOURS], 10);
    EXPECT_EQ(m_pWindow->SpitInterval(), 36010000);
    EXPECT_EQ(m_pWindow->SpitTimer()->interval(), 36010000);
    EXPECT_TRUE(m_pWindow->SpitTimer()->isActive());
    EXPECT_EQ(m_pWindow->SensorTimer()->interval(), 400);
    EXPECT_TRUE(m_pWindow->SensorTimer()->isActive());
    EXPECT_EQ(m_pWindow->FwUpdateCountdown(), 20);

    // The dongle check ran and was waited for.
    EXPECT_EQ(callsOf(QStringLiteral("lsusb")).size(), 1);
    EXPECT_FALSE(m_Log.contains(QStringLiteral("ENC PWM Driver did NOT loaded")));
}

TEST_F(MainWindowTest, WithoutADriverTheServerRunsOnItsPrivateBlock)
{
    start(false);

    EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][ERROR]MainWindow:  ENC PWM Driver did NOT loaded!!!")));
    EXPECT_TRUE(g_SharedPrinterInfo->IsPrivateBlock());
    EXPECT_TRUE(m_Root.exists("/opt2/prj"));
    EXPECT_FALSE(m_Root.exists(HW_INFO_PATH));
    EXPECT_EQ(m_pWindow->SpitInterval(), 36010000);
    EXPECT_EQ(block()->qa.qa[QA_SPIT_HOURS], 10);

    tick(3);
    EXPECT_EQ(block()->status.state, PRT_NOT_READY);
}

// What a killed server left in "/tmp" goes when the next one starts: the
// partial firmware archives and the download slots' files. A whole archive,
// which a prepared update reads, and files of others stay.
TEST_F(MainWindowTest, StartUpRemovesWhatAKilledServerLeftInTmp)
{
    const QStringList left = {"/tmp/update.tar.gz.part", "/tmp/update.tar.gz.tmp4242-0",
                              "/tmp/downloadimg0.bmp", "/tmp/downloadimg7.bmp"};
    const QStringList kept = {"/tmp/update.tar.gz", "/tmp/downloadimg8.bmp", "/tmp/update.zip",
                              "/tmp/log/server2024-03-05.log"};
    for (const QString &file : left + kept)
        m_Root.write(file, QByteArray(file.size(), 'b'));
    m_Root.write("/tmp/downloadimg3.bmp", QByteArray());   // a save cut short

    start(false);

    for (const QString &file : left + QStringList{"/tmp/downloadimg3.bmp"}) {
        EXPECT_FALSE(m_Root.exists(file)) << qPrintable(file);
        EXPECT_TRUE(m_Log.contains(QStringLiteral("RemoveLeftovers: removed %1 (").arg(file))) << qPrintable(file);
    }
    for (const QString &file : kept)
        EXPECT_TRUE(m_Root.exists(file)) << qPrintable(file);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("removed /tmp/update.tar.gz.part (23 bytes), left by an earlier run")));
}

TEST_F(MainWindowTest, TheSpitIntervalIsComputedTheSameWayEveryTime)
{
    m_Peer.block()->qa.qa[QA_SPIT_HOURS] = 1;
    startOnDriver();
    EXPECT_EQ(m_pWindow->SpitInterval(), 3610000);

    struct Step {
        quint8 hours;
        qint32 interval;
        bool logged;
    } const steps[] = {
        {1, 3610000, false},
        {2, 7210000, true},
        {255, 255 * 3600000 + 10000, true},
        // A QA block reloaded with 0 must not make it spit every 10 s.
        {0, 36010000, true},
        {0, 36010000, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(int(s.hours));
        block()->qa.qa[QA_SPIT_HOURS] = s.hours;
        m_Peer.clearRecords();
        m_Log.clear();
        m_pWindow->slot_DoSpit();
        EXPECT_EQ(m_pWindow->SpitInterval(), s.interval);
        EXPECT_EQ(m_pWindow->SpitTimer()->interval(), s.interval);
        EXPECT_TRUE(m_pWindow->SpitTimer()->isActive());
        EXPECT_EQ(m_Log.contains(QStringLiteral("spit_time changed")), s.logged);
        EXPECT_EQ(recordCodes(), QList<int>{PWMCMD_SPIT});
    }
    EXPECT_EQ(block()->qa.qa[QA_SPIT_HOURS], 10);
}

TEST_F(MainWindowTest, TheMotorFreezePausesAboveTheSwathLimitAndResumesBelow)
{
    startOnDriver();
    block()->status.state = PRT_PRINTING;

    struct Step {
        quint32 swaths;
        quint8 state;
        int freezeAfter;
        QList<int> records;
    } const steps[] = {
        {1500, PRT_PRINTING, 0, {}},
        {1501, PRT_PRINTING, 1, {PWMCMD_PAUSE}},
        {1700, PRT_PRINTING, 1, {}},              // the pause record goes once
        {1500, PRT_PAUSED_PRINTING, 1, {}},       // exactly the limit changes nothing
        {1499, PRT_PAUSED_PRINTING, 0, {PWMCMD_RESUME}},
        {1499, PRT_PAUSED_PRINTING, 0, {}},       // not printing, not frozen: not evaluated
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << s.swaths << " state " << int(s.state));
        m_Peer.setIoctlAnswer(GET_PRINTED_SWATH, le32(s.swaths));
        block()->status.state = s.state;
        m_Peer.clearRecords();
        tick();
        EXPECT_EQ(g_iPausePrintingMotorFreeze.load(), s.freezeAfter);
        EXPECT_EQ(recordCodes(), s.records);
    }
    EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][INFO]slot_sensorChkProcess: START PAUSE MOTOR FREEZE 1501")));
    EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][INFO]slot_sensorChkProcess: STOP PAUSE MOTOR FREEZE 1499")));
}

TEST_F(MainWindowTest, APanelSeesTheFreezeAsWaitingWhilePrinting)
{
    startOnDriver();
    block()->status.state = PRT_PRINTING;
    m_Peer.setIoctlAnswer(GET_PRINTED_SWATH, le32(1501));
    tick();
    ASSERT_EQ(g_iPausePrintingMotorFreeze.load(), 1);

    QByteArray replies;
    QByteArray request = frameBytes(CMD_GETSTATUS1);
    m_pWindow->LocalParser()->parser_entry(
        &request, [&](const char *bytes, int length) { replies.append(bytes, length); });
    ASSERT_EQ(replies.size(), PACKET_SIZE);
    EXPECT_EQ(PacketRecord<_GetStatus2Body_>(frameAt(replies, 0)).PrinterState,
              PRINTER_STATE_WAIT_PRINTING);
}

TEST_F(MainWindowTest, APauseRequestedByAClientSuspendsTheFreezeRule)
{
    startOnDriver();
    block()->status.state = PRT_PRINTING;
    m_Peer.setIoctlAnswer(GET_PRINTED_SWATH, le32(4000));
    g_iPausePrinting = 1;
    tick(2);
    EXPECT_EQ(ioctlCount(GET_PRINTED_SWATH), 0);
    EXPECT_EQ(g_iPausePrintingMotorFreeze.load(), 0);

    g_iPausePrinting = 0;
    tick();
    EXPECT_EQ(ioctlCount(GET_PRINTED_SWATH), 1);
    EXPECT_EQ(g_iPausePrintingMotorFreeze.load(), 1);
}

// The replies to the panel's two status requests, as the panel's parser
// gives them.
template <typename Body>
Body panelReply(MainWindow &window, uint32_t command)
{
    QByteArray replies;
    QByteArray request = frameBytes(command);
    window.LocalParser()->parser_entry(
        &request, [&](const char *bytes, int length) { replies.append(bytes, length); });
    return replies.size() >= PACKET_SIZE ? PacketRecord<Body>(frameAt(replies, 0)) : Body{};
}

// A board that stops answering in the middle of a page (the simulator
// stopped): every tick returns, though the motor-freeze rule asks the board
// at each; after some seconds both status replies show the mechanism not
// answering and refuse pages, while the block keeps what the driver last
// wrote; once the board goes on, the error goes and the block's state shows.
TEST_F(MainWindowTest, ABoardThatStopsAnsweringIsAnErrorUntilItAnswersAgain)
{
    startOnDriver();
    struct PortWait {
        PortWait() { CEncPwmDevice::SetThreadWaitMs(DEVICE_PORT_WAIT_MS); }
        ~PortWait() { CEncPwmDevice::SetThreadWaitMs(DEVICE_WAIT_MS); }
    } const asPrintcoredsMainThread;
    block()->status.state = PRT_PRINTING;
    m_Peer.setIoctlAnswer(GET_PRINTED_SWATH, le32(10));
    tick();
    const auto notAnswering = [&] {
        return (panelReply<_GetStatus2Body_>(*m_pWindow, CMD_GETSTATUS1).ErrorBits
                & STATUS_ERR_NOT_ANSWERING) != 0;
    };
    ASSERT_FALSE(notAnswering());

    m_Peer.setStopped(true);
    ASSERT_TRUE(pollUntil([&] { tick(); return notAnswering(); }, 60000, 50)) << m_Log.lines().join('\n').toStdString();
    const _GetStatus2Body_ body = panelReply<_GetStatus2Body_>(*m_pWindow, CMD_GETSTATUS1);
    EXPECT_EQ(body.PrinterState, PRT_ERROR);
    EXPECT_EQ(block()->status.state, PRT_PRINTING) << "the block stays the driver's";
    const _Prn_Status status = panelReply<_Prn_Status>(*m_pWindow, CMD_GETSTATUS);
    EXPECT_EQ(status.PrinterStatus, PRN_STATUS_ERROR);
    EXPECT_EQ(status.ErrorCode, PRN_ERR_NOT_ANSWERING);
    EXPECT_EQ(status.AcceptFlags, 0u);
    EXPECT_EQ(m_Log.lines().filter(QStringLiteral("[RIR][ERROR]slot_sensorChkProcess: mechanism not answering")).size(), 1);

    m_Peer.setStopped(false);
    ASSERT_TRUE(pollUntil([&] { tick(); return !notAnswering(); }, 60000, 50)) << m_Log.lines().join('\n').toStdString();
    EXPECT_EQ(panelReply<_GetStatus2Body_>(*m_pWindow, CMD_GETSTATUS1).PrinterState, PRT_PRINTING);
    EXPECT_EQ(panelReply<_Prn_Status>(*m_pWindow, CMD_GETSTATUS).ErrorCode, PRN_ERR_NONE);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR][INFO]slot_sensorChkProcess: the mechanism answers again")));
}

TEST_F(MainWindowTest, TheDriversHardwareSaveRequestIsAnswered)
{
    startOnDriver();
    // as the driver writes them, while the record's keeper reads them
    __atomic_store_n(&block()->status.cut_count, 42u, __ATOMIC_RELEASE);
    __atomic_store_n(&block()->status.save_hw_info_request, quint8(1), __ATOMIC_RELEASE);
    tick();
    EXPECT_EQ(__atomic_load_n(&block()->status.save_hw_info_request, __ATOMIC_ACQUIRE), 0);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("QTSERVER:FILE_ACTION_SAVE_HWINFO")));
    const QByteArray file = m_Root.read(HW_INFO_PATH);
    ASSERT_EQ(file.size(), HW_INFO_FILE_SIZE);
    quint32 words[7];
    std::memcpy(words, file.constData(), 28);
    EXPECT_EQ(words[2], 42u);
}

// A calibration started with request 18 (or by choosing gap labels on the
// panel) is fetched once the driver says it has ended and stored, whether
// or not a panel asks for the media information: the settings record that
// follows carries what was measured, not what was stored before.
TEST_F(MainWindowTest, ACalibrationIsStoredOnceItEndsWithoutAPanelAsking)
{
    startOnDriver();
    settingsave::Update([](settings_app &s) {
        s.m_iPaperType = 1;
        s.m_iLabelLen = 2400;
        s.m_iLabelGapLen = 0;
        s.m_iLabelGapTh = 3000;
    });
    g_PwmIoWorker.encpwm_DoActionCommand(DO_ACTION_5, 0);
    const auto answer = [](quint8 checking, qint32 length, qint32 gap, qint32 th) {
        QByteArray a(15, 0);
        a[0] = char(0x96);
        a[1] = char(checking);
        a[2] = 1;
        std::memcpy(a.data() + 3, &length, 4);
        std::memcpy(a.data() + 7, &gap, 4);
        std::memcpy(a.data() + 11, &th, 4);
        return a;
    };
    const auto mediaRequests = [this] {
        int n = 0;
        for (const QByteArray &w : m_Peer.writes())
            n += quint8(w[7]) == CMD_MEDIA_INFO;
        return n;
    };

    m_Peer.clearRecords();
    m_Peer.setReadAnswer(answer(1, 0, 0, 3000));
    tick();
    EXPECT_EQ(mediaRequests(), 1);
    EXPECT_EQ(g_AppConfig.m_iLabelLen, 2400) << "the check still runs";

    m_Peer.setReadAnswer(answer(0, 2300, 110, 10700));
    tick(2);
    EXPECT_EQ(mediaRequests(), 2) << "asked until it ended, then no more";
    settingsave::Flush();
    settings_app stored;
    stored.Settings_load();
    EXPECT_EQ(stored.m_iLabelLen, 2300);
    EXPECT_EQ(stored.m_iLabelGapLen, 110);
    EXPECT_EQ(stored.m_iLabelGapTh, 10700);

    m_Peer.clearRecords();
    g_PwmIoWorker.SetMediaInfo();
    const QList<QByteArray> writes = m_Peer.writes();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(quint8(writes[0][22]) << 8 | quint8(writes[0][23]), 2300);
}

class FirmwareUpdateTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        m_Root.script("/usr/bin/fwupdate.sh", "echo \"installing $1\"\necho \"FW Update finished\"");
        m_Root.write(FW_UPDATE_ARCHIVE, "archive");
        g_fwversionToUpdate = QStringLiteral("2.0.1");
    }

    QString installedVersion() const
    {
        QSettings fw(m_Root.file("/home/root/fw.ini"), QSettings::IniFormat);
        return fw.value("FWINFO/VERSION").toString();
    }
};

TEST_F(FirmwareUpdateTest, AnUpdateWaitsTwentyTicksThenInstallsAndReboots)
{
    startOnDriver();
    block()->status.state = PRT_READY;
    block()->status.service_request = SVC_REQ_FW_UPDATE;

    tick(20);
    QStringList waits = m_Log.lines().filter(QStringLiteral("[TCPS] : Wait FW Update"));
    ASSERT_EQ(waits.size(), 20);
    EXPECT_EQ(waits.first(), QStringLiteral("[TCPS] : Wait FW Update 19 "));
    EXPECT_EQ(waits.last(), QStringLiteral("[TCPS] : Wait FW Update 0 "));
    EXPECT_TRUE(callsOf(QStringLiteral(FW_UPDATE_SCRIPT)).isEmpty());
    EXPECT_EQ(block()->status.service_request, SVC_REQ_FW_UPDATE);

    tick();
    EXPECT_EQ(block()->status.service_request, 0);
    EXPECT_EQ(block()->status.state, PRT_FWUPDATE);
    EXPECT_EQ(callsOf(QStringLiteral(FW_UPDATE_SCRIPT)), QList<QStringList>{{"2.0.1"}});
    EXPECT_TRUE(m_Log.contains(QStringLiteral("filename : /usr/bin/fwupdate.sh 2.0.1")));
    // The script runs beside the event loop; its success line brings the reboot.
    ASSERT_TRUE(waitUntil([] { return !s_Holds.isEmpty(); }, 60000));
    EXPECT_EQ(installedVersion(), QStringLiteral("2.0.1"));
    EXPECT_EQ(callsOf(QStringLiteral("reboot")).size(), 1);
    EXPECT_EQ(s_Holds, QList<unsigned long>{60000});

    // The countdown is not re-armed: a second request starts at once.
    ASSERT_TRUE(waitUntil([&] { return !m_pWindow->UpdateScriptRunning(); }, 60000));
    g_fwversionToUpdate = QStringLiteral("2.0.2");
    block()->status.service_request = SVC_REQ_FW_UPDATE;
    m_Log.clear();
    tick();
    EXPECT_TRUE(m_Log.lines().filter(QStringLiteral("Wait FW Update")).isEmpty());
    EXPECT_EQ(callsOf(QStringLiteral(FW_UPDATE_SCRIPT)).size(), 2);
    ASSERT_TRUE(waitUntil([] { return s_Holds.size() == 2; }, 60000));
    EXPECT_EQ(installedVersion(), QStringLiteral("2.0.2"));
    EXPECT_EQ(callsOf(QStringLiteral("reboot")).size(), 2);
}

// The driver writes 0 over the request byte when it ends a service request
// of its own that was there just before the update's code: the update this
// run asked for goes on all the same, once, with its version.
TEST_F(FirmwareUpdateTest, AnAskedUpdateGoesOnWhenTheDriverClearsTheRequestByte)
{
    startOnDriver();
    block()->status.state = PRT_READY;
    ASSERT_TRUE(fwarchive::WriteArchive("test", [&] {
                                            m_Root.write(FW_UPDATE_ARCHIVE, "archive");
                                            return true;
                                        },
                                        QStringLiteral("2.0.3")));
    ASSERT_EQ(block()->status.service_request, SVC_REQ_FW_UPDATE);
    block()->status.service_request = 0;

    tick(21);
    EXPECT_EQ(callsOf(QStringLiteral(FW_UPDATE_SCRIPT)), QList<QStringList>{{"2.0.3"}});
    ASSERT_TRUE(waitUntil([] { return !s_Holds.isEmpty(); }, 60000));
    EXPECT_EQ(installedVersion(), QStringLiteral("2.0.3"));
    ASSERT_TRUE(waitUntil([&] { return !m_pWindow->UpdateScriptRunning(); }, 60000));
    tick(25);
    EXPECT_EQ(callsOf(QStringLiteral(FW_UPDATE_SCRIPT)).size(), 1);
}

// A print server killed while its update waited its twenty ticks leaves the
// request in the driver's block; the next one does not know the version and
// does not run the update with none: the request is dropped and said so.
TEST_F(FirmwareUpdateTest, AnUpdateAskedOfAKilledRunIsDroppedAtStart)
{
    g_fwversionToUpdate.clear();
    m_Peer.block()->status.state = PRT_FWUPDATE;
    m_Peer.block()->status.service_request = SVC_REQ_FW_UPDATE;
    start(true);
    const_cast<QTimer *>(m_pWindow->SensorTimer())->stop();
    EXPECT_EQ(block()->status.service_request, 0);
    EXPECT_NE(block()->status.state, PRT_FWUPDATE);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("a firmware update asked of an earlier run is dropped")));
    tick(25);
    EXPECT_TRUE(callsOf(QStringLiteral(FW_UPDATE_SCRIPT)).isEmpty());
    EXPECT_EQ(block()->status.state, PRT_READY);
}

// Nothing to install: the printer is not left updating (where it printed
// nothing more, even after a stop), and the next tick finds it ready.
TEST_F(FirmwareUpdateTest, AMissingArchiveLeavesThePrinterReady)
{
    QFile::remove(m_Root.file(FW_UPDATE_ARCHIVE));
    startOnDriver();
    block()->status.state = PRT_FWUPDATE;
    block()->status.service_request = SVC_REQ_FW_UPDATE;
    tick(21);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("[ERROR] USBCMD : /tmp/update.tar.gz doesn't exsited!")));
    EXPECT_EQ(block()->status.service_request, 0);
    EXPECT_EQ(block()->status.state, PRT_NOT_READY);
    EXPECT_TRUE(callsOf(QStringLiteral(FW_UPDATE_SCRIPT)).isEmpty());
    EXPECT_TRUE(callsOf(QStringLiteral("reboot")).isEmpty());
    EXPECT_TRUE(s_Holds.isEmpty());
    EXPECT_FALSE(fwarchive::UpdateRunning());
    tick();
    EXPECT_EQ(block()->status.state, PRT_READY);
}

// A second firmware request while the update script runs (here from a
// panel) is refused: the archive and the version the running update
// records stay its own.
TEST_F(FirmwareUpdateTest, ARequestWhileTheUpdateRunsIsRefused)
{
    m_Root.script("/usr/bin/fwupdate.sh", "echo \"installing $1\"\n"
                                          "while [ ! -e \"$TAVOLIN_ROOT/go\" ]; do sleep 0.02; done\n"
                                          "echo \"FW Update finished\"");
    m_Root.mkdir("/run/media/sda1");
    m_Root.write("/etc/mtab", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
    m_Root.write("/run/media/sda1/other.tar.gz", "another archive");
    startOnDriver();
    block()->status.state = PRT_READY;
    block()->status.service_request = SVC_REQ_FW_UPDATE;
    tick(21);
    ASSERT_EQ(callsOf(QStringLiteral(FW_UPDATE_SCRIPT)), QList<QStringList>{{"2.0.1"}});

    _Usb_FW_Version_ fw;
    std::memset(&fw, 0, sizeof(fw));
    std::strcpy(fw.strFwFilePath, "/run/media/sda1/other.tar.gz");
    std::strcpy(fw.strFWVersion, "9.9");
    _VorelPacketT request = MakePacket(CMD_UPDATE_FW);
    SetPacketRecord(&request, fw);
    CLoopbackClient panel(LOCAL_SERVER_PORT);
    ASSERT_TRUE(panel.waitConnected());
    panel.send(QByteArray(reinterpret_cast<const char *>(&request), PACKET_SIZE));
    ASSERT_TRUE(panel.waitReceived(PACKET_SIZE));
    EXPECT_TRUE(m_Log.contains(QStringLiteral("refused: an update runs or its archive is being copied")));
    EXPECT_FALSE(fwarchive::CopyRunning());
    EXPECT_EQ(m_Root.read(FW_UPDATE_ARCHIVE), QByteArray("archive"));
    EXPECT_EQ(g_fwversionToUpdate, QStringLiteral("2.0.1"));
    EXPECT_EQ(block()->status.service_request, 0);

    m_Root.write("/go", "");
    ASSERT_TRUE(waitUntil([] { return !s_Holds.isEmpty(); }, 60000));
    EXPECT_EQ(installedVersion(), QStringLiteral("2.0.1"));
}

TEST_F(FirmwareUpdateTest, AScriptThatDoesNotFinishTheUpdateRebootsNothing)
{
    m_Root.script("/usr/bin/fwupdate.sh", "echo \"archive broken\"");
    startOnDriver();
    block()->status.service_request = SVC_REQ_FW_UPDATE;
    tick(21);
    EXPECT_EQ(callsOf(QStringLiteral(FW_UPDATE_SCRIPT)).size(), 1);
    ASSERT_TRUE(waitUntil([&] {
        return m_Log.contains(QStringLiteral("[RIR][ERROR]UpdateScriptEnded: the update script ended (exit 0) "
                                             "without finishing the update"));
    }, 60000));
    EXPECT_TRUE(callsOf(QStringLiteral("reboot")).isEmpty());
    EXPECT_NE(installedVersion(), QStringLiteral("2.0.1"));
    // Nothing was installed: the printer is not left updating.
    EXPECT_NE(block()->status.state, PRT_FWUPDATE);
}

// An update script that hangs: the tick that starts it returns while it
// runs, both ports answer meanwhile, and at its time limit it is stopped
// with a line; nothing is installed and the printer is not left updating.
TEST_F(FirmwareUpdateTest, AHangingUpdateScriptHoldsUpNothingAndIsStoppedAtItsLimit)
{
    m_Root.script("/usr/bin/fwupdate.sh", "echo \"installing $1\"\nexec sleep 600");
    startOnDriver();
    m_pWindow->SetUpdateScriptLimitMs(1500);
    block()->status.state = PRT_READY;
    block()->status.service_request = SVC_REQ_FW_UPDATE;
    tick(21);
    ASSERT_EQ(callsOf(QStringLiteral(FW_UPDATE_SCRIPT)).size(), 1);
    EXPECT_FALSE(m_Log.contains(QStringLiteral("ran longer than")));

    for (quint16 port : {quint16(LOCAL_SERVER_PORT), quint16(NETWORK_SERVER_PORT)}) {
        SCOPED_TRACE(port);
        CLoopbackClient client(port);
        ASSERT_TRUE(client.waitConnected());
        client.send(frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(client.waitReceived(PACKET_SIZE));
        client.close();
    }
    ASSERT_TRUE(waitUntil([&] {
        return m_Log.contains(QStringLiteral("[RIR][ERROR]UpdateScriptOverdue: the update script ran longer than 1 s: "
                                             "stopped"))
               && m_Log.contains(QStringLiteral("without finishing the update"));
    }, 60000));
    EXPECT_TRUE(callsOf(QStringLiteral("reboot")).isEmpty());
    EXPECT_NE(installedVersion(), QStringLiteral("2.0.1"));
    EXPECT_EQ(block()->status.state, PRT_NOT_READY);
    tick();
    EXPECT_EQ(block()->status.state, PRT_READY);
}

// The host port is served by a thread of its own: a host's request that
// is held up (here its settings change, while another thread holds the
// settings) holds up the panel's answers no more.
TEST_F(MainWindowTest, APanelIsAnsweredWhileAHostsRequestIsHeldUp)
{
    startOnDriver();
    std::mutex gate;
    std::condition_variable changed;
    bool held = false, release = false, gaveUp = false;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        std::unique_lock<std::mutex> lock(gate);
        held = true;
        changed.notify_all();
        // bounded: a panel that is not answered meanwhile fails the test
        gaveUp = !changed.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock(gate);
        changed.wait(lock, [&] { return held; });
    }
    CLoopbackClient host(NETWORK_SERVER_PORT);
    ASSERT_TRUE(host.waitConnected());
    _Printer_Settings_ ps{};
    ps.Quality = PS_QUALITY_HIGH;
    _VorelPacketT request = MakePacket(CMD_SET_PRINTER_SETTINGS);
    SetPacketRecord(&request, ps);
    host.send(QByteArray(reinterpret_cast<const char *>(&request), PACKET_SIZE));
    ASSERT_TRUE(waitUntil([&] { return m_Log.contains(QStringLiteral("CMD_SET_PRINTER_SETTINGS: m_iPrintQulity")); }));

    CLoopbackClient panel(LOCAL_SERVER_PORT);
    ASSERT_TRUE(panel.waitConnected());
    panel.send(frameBytes(CMD_GETSTATUS));
    const bool answered = waitUntil([&] { return panel.received().size() >= PACKET_SIZE; }, 20000);
    {
        std::lock_guard<std::mutex> lock(gate);
        release = true;
    }
    changed.notify_all();
    holder.join();
    EXPECT_TRUE(answered && !gaveUp) << "the panel waited for the host's request";
    // the host's change is made once the settings are free
    EXPECT_TRUE(waitUntil([] {
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        return g_AppConfig.m_iPrintQuality == PS_QUALITY_HIGH;
    }));
    host.close();
    panel.close();
}

// Both at once: the host changes (or loads) settings again and again while
// the panel asks for them. Every answer is one of the values; the checked
// build sees whether the panel's reads are ordered with the host's writes.
// The log is not collected meanwhile: its lock would order the two
// threads for the checker whatever the settings' own lock does.
TEST_F(MainWindowTest, APanelAsksForSettingsWhileAHostChangesThem)
{
    const auto frame = [](uint32_t command, auto record) {
        _VorelPacketT packet = MakePacket(command);
        SetPacketRecord(&packet, record);
        return QByteArray(reinterpret_cast<const char *>(&packet), PACKET_SIZE);
    };
    const auto settings = [&](quint8 quality) {
        _Printer_Settings_ ps{};
        ps.Quality = quality;
        return frame(CMD_SET_PRINTER_SETTINGS, ps);
    };
    const auto address = [&](const char *ip) {
        _HostAddress_ a{};
        SetFieldText(a.HostIp, ip);
        return frame(CMD_SET_IPINFO, a);
    };
    const struct {
        const char *what;
        QByteArray change;      // the host's, sent again and again
        uint32_t ask;           // the panel's
        std::function<QByteArray(const _VorelPacketT &)> answer;
        QList<QByteArray> expected;     // besides what it read before
    } cases[] = {
        {"printer settings", settings(PS_QUALITY_HIGH) + settings(PS_QUALITY_LOW), CMD_GET_PRINTER_SETTINGS,
         [](const _VorelPacketT &reply) {
             return QByteArray::number(PacketRecord<_Printer_Settings_>(reply).Quality & PS_QUALITY_MASK);
         },
         {QByteArray::number(PS_QUALITY_HIGH), QByteArray::number(PS_QUALITY_LOW)}},
        {"host address", address("10.1.2.3") + address("10.3.2.1"), CMD_GET_IPINFO,
         [](const _VorelPacketT &reply) { return FieldText(PacketRecord<_HostAddressReply_>(reply).HostIp); },
         {"10.1.2.3", "10.3.2.1"}},
        // each request loads the version anew
        {"firmware version", frameBytes(CMD_GET_FWVERSION), CMD_GET_FWVERSION,
         [](const _VorelPacketT &reply) { return FieldText(PacketRecord<_FwVersionInfo_>(reply).FwVersion); },
         {"T-4.5.6"}},
    };
    m_Root.write("/home/root/fw.ini", "[FWINFO]\nVERSION=T-4.5.6\n");
    startOnDriver();
    CLoopbackClient host(NETWORK_SERVER_PORT);
    CLoopbackClient panel(LOCAL_SERVER_PORT);
    ASSERT_TRUE(host.waitConnected());
    ASSERT_TRUE(panel.waitConnected());
    const int rounds = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        host.forgetReceived();
        panel.forgetReceived();
        // what the panel reads before the host's first change
        panel.send(frameBytes(c.ask));
        ASSERT_TRUE(panel.waitReceived(PACKET_SIZE));
        QList<QByteArray> expected = c.expected;
        expected << c.answer(frameAt(panel.received(), 0));
        panel.forgetReceived();
        QByteArray changes, asks;
        for (int i = 0; i < rounds; ++i) {
            changes += c.change;
            asks += frameBytes(c.ask);
        }
        // The status answer comes after whatever the host's changes answer.
        const QtMessageHandler collecting = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &) {});
        host.send(changes + frameBytes(CMD_GETSTATUS));
        panel.send(asks);
        const bool answered = panel.waitReceived(rounds * PACKET_SIZE) && waitUntil([&] {
            const QByteArray &got = host.received();
            return got.size() >= PACKET_SIZE &&
                   PacketCommandCode(frameAt(got, got.size() / PACKET_SIZE - 1)) == CMD_GETSTATUS;
        });
        qInstallMessageHandler(collecting);
        ASSERT_TRUE(answered);
        for (int i = 0; i < rounds; ++i) {
            const QByteArray answer = c.answer(frameAt(panel.received(), i));
            EXPECT_TRUE(expected.contains(answer)) << answer.constData();
        }
    }
    host.close();
    panel.close();
}

TEST_F(MainWindowTest, AnUpdateFromAUsbStickRunsItsScriptAndReboots)
{
    startOnDriver();
    // No stick: the request is dropped.
    block()->status.service_request = SVC_REQ_USB_FW_UPDATE;
    tick();
    EXPECT_EQ(block()->status.service_request, 0);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("USBCMD : Failed to update printer")));
    EXPECT_TRUE(callsOf(QStringLiteral("reboot")).isEmpty());

    m_Root.write("/etc/mtab", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
    m_Root.script("/run/media/sda1/update/USB_FS_COPY_CMD.sh", "echo copied");
    block()->status.service_request = SVC_REQ_USB_FW_UPDATE;
    tick();
    EXPECT_EQ(block()->status.service_request, 0);
    EXPECT_EQ(callsOf(QStringLiteral("/run/media/sda1/update/USB_FS_COPY_CMD.sh")).size(), 1);
    EXPECT_EQ(callsOf(QStringLiteral("reboot")).size(), 1);
    EXPECT_EQ(s_Holds, QList<unsigned long>{60000});
}

TEST_F(MainWindowTest, TheStickScriptIsFoundInTheUpdateFolderOfTheFirstStickThatHoldsIt)
{
    startOnDriver();
    struct Case {
        const char *name;
        QByteArray mtab;
        QStringList scripts;
        int result;
        QString path;
    } const cases[] = {
        {"no stick", "/dev/root / ext4 rw 0 0\n", {}, -1, ""},
        {"stick without script", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n",
         {"/run/media/sda1/update/other.sh"}, 0, ""},
        {"script in any case", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n",
         {"/run/media/sda1/update/Usb_Fs_Copy_Cmd.sh"}, 1,
         "/run/media/sda1/update/Usb_Fs_Copy_Cmd.sh"},
        {"a stick without it after the one with it",
         "/dev/sda1 /run/media/sda1 vfat rw 0 0\n/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n",
         {"/run/media/sda1/update/usb_fs_copy_cmd.sh", "/run/media/sdb1/update/x.sh"}, 1,
         "/run/media/sda1/update/usb_fs_copy_cmd.sh"},
        {"a stick with it after one without it",
         "/dev/sda1 /run/media/sda1 vfat rw 0 0\n/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n",
         {"/run/media/sda1/update/x.sh", "/run/media/sdb1/update/usb_fs_copy_cmd.sh"}, 1,
         "/run/media/sdb1/update/usb_fs_copy_cmd.sh"},
        {"an empty line ends the scan",
         "/dev/root / ext4 rw 0 0\n\n/dev/sda1 /run/media/sda1 vfat rw 0 0\n",
         {"/run/media/sda1/update/usb_fs_copy_cmd.sh"}, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_Root.file("/run")).removeRecursively();
        m_Root.write("/etc/mtab", c.mtab);
        for (const QString &s : c.scripts)
            m_Root.script(s, "true");
        QString path;
        EXPECT_EQ(m_pWindow->FindUpgradeScripFile(path), c.result);
        EXPECT_EQ(path, c.path);
    }
    QFile::remove(m_Root.file("/etc/mtab"));
    QString path;
    EXPECT_EQ(m_pWindow->FindUpgradeScripFile(path), -1);
}

TEST_F(MainWindowTest, TheDongleCheckRecordsWhatLsusbShows)
{
    struct Case {
        const char *output;
        int connected;
    } const cases[] = {
        {"Bus 001 Device 003: ID 0bda:8179 Realtek RTL8188EUS 802.11n Wireless Network Adapter", 1},
        {"Bus 001 Device 003: ID 0bda:8179 Realtek RTL8188EUS", 0},
        {"Bus 001 Device 002: ID 1d6b:0002 Linux Foundation 2.0 root hub", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        m_Root.script("/usr/bin/lsusb", QByteArray("echo '") + c.output + "'");
        {
            QSettings settings(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
            settings.setValue("PRINTERSETTINGS/WIFIUSBCONNECTED", 1 - c.connected);
        }
        m_pWindow.reset();
        start(false);
        EXPECT_EQ(g_AppConfig.m_iWifiUsbConnected, c.connected);
        // stored by the settings saver's thread
        settingsave::Flush();
        QSettings settings(m_Root.file("/home/root/vorelsettings.ini"), QSettings::IniFormat);
        EXPECT_EQ(settings.value("PRINTERSETTINGS/WIFIUSBCONNECTED").toInt(), c.connected);
    }
}

class WifiStationTest : public MainWindowTest
{
protected:
    void setWpaStatus(const QByteArray &text)
    {
        m_Root.script("/usr/sbin/wpa_cli", "printf '" + text + "'");
    }
};

TEST_F(WifiStationTest, TheStationIsCheckedEveryTenTicksWhileASettingIsPending)
{
    setWpaStatus("wpa_state=COMPLETED\\nip_address=192.168.0.5\\n");
    startOnDriver();
    tick(12);
    EXPECT_TRUE(callsOf(QStringLiteral("wpa_cli")).isEmpty());

    g_iWiFiSettingStatus = WIFI_SETTING_CHECKING;
    tick(5);
    g_iWiFiSettingStatus = WIFI_SETTING_IDLE;   // the countdown starts over
    tick();
    g_iWiFiSettingStatus = WIFI_SETTING_CHECKING;
    tick(9);
    EXPECT_TRUE(callsOf(QStringLiteral("wpa_cli")).isEmpty());
    tick();
    EXPECT_EQ(callsOf(QStringLiteral("wpa_cli")), (QList<QStringList>{{"-i", "wlan0", "status"}}));
    EXPECT_EQ(g_iWiFiSettingStatus.load(), WIFI_SETTING_IDLE);
    EXPECT_EQ(g_iWiFiSettingFailCnt.load(), WIFI_CHECK_FAILS - 1);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("[RIR]slot_QProcessMsgFilter: WiFi Configuration is OK!!")));
}

TEST_F(WifiStationTest, AConnectionWithoutAddressRestartsTheNetworkOnce)
{
    setWpaStatus("wpa_state=COMPLETED\\n");
    startOnDriver();
    g_iWiFiSettingStatus = WIFI_SETTING_CHECKING;
    g_iWiFiSettingFailCnt = 3;
    tick(10);
    EXPECT_EQ(callsOf(QStringLiteral("killall")), (QList<QStringList>{{"-9", "udhcpc"}}));
    EXPECT_EQ(callsOf(QStringLiteral("/etc/init.d/networking")),
              (QList<QStringList>{{"stop"}, {"start"}}));
    // The fail count starts over, then this check counts.
    EXPECT_EQ(g_iWiFiSettingFailCnt.load(), WIFI_CHECK_FAILS - 1);
    EXPECT_EQ(g_iWiFiSettingStatus.load(), WIFI_SETTING_CHECKING);
}

TEST_F(WifiStationTest, ASettingThatNeverConnectsFailsWhenTheChecksRunOut)
{
    setWpaStatus("wpa_state=SCANNING\\n");
    startOnDriver();
    g_iWiFiSettingStatus = WIFI_SETTING_CHECKING;
    g_iWiFiSettingFailCnt = 1;
    tick(10);       // checked with one left: still pending
    EXPECT_EQ(g_iWiFiSettingStatus.load(), WIFI_SETTING_CHECKING);
    EXPECT_EQ(g_iWiFiSettingFailCnt.load(), 0);
    tick(10);       // checked with none left: failed
    EXPECT_EQ(g_iWiFiSettingStatus.load(), WIFI_SETTING_FAILED);
    EXPECT_TRUE(m_Log.contains(QStringLiteral("WiFi Setting Failed!!!")));
    EXPECT_TRUE(callsOf(QStringLiteral("killall")).isEmpty());

    // No more checks once it failed.
    tick(20);
    EXPECT_EQ(callsOf(QStringLiteral("wpa_cli")).size(), 2);
}

}  // namespace
