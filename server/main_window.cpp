#include "main_window.h"

#include "counter_watch.h"
#include "dev_sub.h"
#include "fw_archive.h"
#include "enc_pwm_io_worker.h"
#include "host_port_thread.h"
#include "if_local_network_server.h"
#include "if_network_server.h"
#include "job_parser.h"
#include "job_parser_globals.h"
#include "leftovers.h"
#include "lost_copies.h"
#include "print_job_worker.h"
#include "printer_status.h"
#include "process_runner.h"
#include "settings_app.h"
#include "settings_saver.h"
#include "tavo_path.h"
#include "usb_io_worker.h"
#include "usb_path.h"
#include "usb_print_thread.h"

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <cstring>
#include <mutex>

#include <unistd.h>

std::atomic<int32_t> g_iWiFiSettingStatus{WIFI_SETTING_IDLE};
std::atomic<int32_t> g_iWiFiSettingFailCnt{WIFI_CHECK_FAILS};
MainWindow *g_theMainWindow = nullptr;

namespace {

bool g_binit = false;       // the first tick has run

void sleepMs(unsigned long ms)
{
    QThread::msleep(ms);
}

MainWindow::HoldFunction s_pHold = &sleepMs;

}  // namespace

MainWindow::MainWindow(QObject *parent)
    : QObject(parent)
{
    m_iFwUpdateCountdown = FW_UPDATE_WAIT_TICKS;

    delete g_SharedPrinterInfo;
    g_SharedPrinterInfo = new CSharedPrinterInfo();

    m_pSensorTimer = new QTimer(this);
    m_pSpitTimer = new QTimer(this);

    QDir().mkpath(tavo::path(QStringLiteral("/opt2/prj/")));
    RemoveLeftovers();

    g_AppConfig.Settings_load();
    g_AppConfig.FactorySettings_load();
    qDebug("[RIR][INFO]%s:  Vendor Code = %d", "MainWindow", g_AppConfig.m_iVendor);
    // Settings changes are stored off the thread that serves the ports.
    settingsave::Start();

    const bool driver = g_PwmIoWorker.EncPwmIOInit(QStringLiteral(ENC_PWM_DEVICE_PATH));
    if (driver) {
        // A server killed in the middle of a job leaves the driver printing
        // it, or holding its print buffers. The driver prints what it holds
        // to its end; what the record says the job owes beyond that is shown
        // as lost once it has (lost_copies.h). Printing waits meanwhile.
        _Printer *p = g_SharedPrinterInfo->m_pPrinter;
        const quint8 state = PrinterState(p->status);
        const quint8 busy = g_SharedPrinterInfo->BusyMask();
        if (state == PRT_PRINTING || busy != 0)
            qDebug("[RIR][INFO]%s:  an earlier print server's job is still in the driver "
                   "(state %d, busy %02X): it is printed to its end", "MainWindow", state, busy);
        StartOnDriverBlock();
        if (state == PRT_PRINTING || busy != 0
            || CLostCopies::OwedCopies(__atomic_load_n(&p->status.printed_pages, __ATOMIC_ACQUIRE)) != 0)
            g_LostCopies.FollowEarlierJob();
        m_pCounterWatch = new CCounterWatch();
        m_pCounterWatch->Start();
    } else {
        // The private block of the shared-block object stays in use; the
        // printer never becomes ready on it.
        qDebug("[RIR][ERROR]%s:  ENC PWM Driver did NOT loaded!!!", "MainWindow");
    }

    // One job worker for the life of the program. Its first page's buffers
    // are brought in now, while nothing waits for them, not by that page
    // (without a driver no page is printed).
    const bool newWorker = !g_PrintJobMgr;
    if (newWorker)
        g_PrintJobMgr = new CPrintJobWorker();
    g_PrintJobMgr->start(QThread::InheritPriority);
    if (newWorker && driver)
        g_PrintJobMgr->ImagePrint().StartWarming();

    m_pUsbParser = new CJobParser(JOB_CHANNEL_USB);
    m_pNetworkParser = new CJobParser(JOB_CHANNEL_NETWORK);
    m_pLocalParser = new CJobParser(JOB_CHANNEL_LOCAL);

    m_pLocalServer = new CIFLocalNetworkServer(new QTcpServer(this));
    m_pLocalServer->setParent(this);
    const bool local = m_pLocalServer->StartLocalServer(LOCAL_SERVER_PORT, m_pLocalParser);
    m_pHostPort = new CHostPortThread(NETWORK_SERVER_PORT, m_pNetworkParser);
    m_bPortsListening = local && m_pHostPort->Listening();

    // The reader starts only when the gadget's device opens; the page
    // thread watches the shared block in any case.
    m_pUsbIo = new CUsbIOWorker();
    m_pUsbIo->StartUsbIo(m_pUsbParser);
    m_pUsbPrintThread = new CUSBPrintThread();
    m_pUsbPrintThread->start();

    _Printer *p = g_SharedPrinterInfo->m_pPrinter;
    m_iSpitInterval = SpitIntervalMs(p);
    qDebug("[RIR][INFO]%s: spit_time:%d\n", "MainWindow", m_iSpitInterval);

    ClearBlockStartValues(p);

    m_pUpdateProcess = tavo::newGroupProcess(this);
    connect(m_pUpdateProcess, &QProcess::readyReadStandardOutput, this,
            &MainWindow::slot_FW_Finish_MSG_Filter);
    connect(m_pUpdateProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &MainWindow::UpdateScriptEnded);
    m_pUpdateLimit = new QTimer(this);
    m_pUpdateLimit->setSingleShot(true);
    m_pUpdateLimit->setInterval(FW_UPDATE_SCRIPT_LIMIT_MS);
    connect(m_pUpdateLimit, &QTimer::timeout, this, &MainWindow::UpdateScriptOverdue);

    connect(m_pSensorTimer, &QTimer::timeout, this, &MainWindow::slot_sensorChkProcess);
    connect(m_pSpitTimer, &QTimer::timeout, this, &MainWindow::slot_DoSpit);
    m_pSensorTimer->start(SENSOR_TICK_MS);
    m_pSpitTimer->start(m_iSpitInterval);

    m_iCheckPurpose = CHECK_NONE;
    connect(&m_CheckProcess, &QProcess::readyReadStandardOutput, this,
            &MainWindow::slot_QProcessMsgFilter);

    CheckWifiDongle();

    g_iJobTotalStartCnt = qint32(p->status.printed_pages);
}

// Nothing is torn down on the target: the program ends with the system.
// Only tests destroy a main window; the parsers stay with the program.
MainWindow::~MainWindow()
{
    // The watch reads the shared block, which a test replaces next.
    delete m_pCounterWatch;
    // No host is served once the window goes.
    delete m_pHostPort;
    // The page thread reads the shared block, which a test replaces next.
    delete m_pUsbPrintThread;
    delete m_pUsbIo;
    m_pUpdateProcess->disconnect(this);
    tavo::killProcessGroup(*m_pUpdateProcess);
    m_pUpdateProcess->waitForFinished(3000);
    m_CheckProcess.disconnect(this);
    if (m_CheckProcess.state() != QProcess::NotRunning)
        m_CheckProcess.waitForFinished(3000);
    // What was changed is stored before the files' folder may go.
    settingsave::Stop();
}

// What start-up gives a driver's block: the counters of the hardware record
// (unless the driver has its own), the media settings, the first page's
// load position.
void MainWindow::StartOnDriverBlock()
{
    DropUpdateOfAnEarlierRun(g_SharedPrinterInfo->m_pPrinter);
    g_PtrStsMgr->loadHwInfo();
    g_PwmIoWorker.SetMediaInfo();
    SendFirstPageLoadPos();
}

// A firmware update asked of a print server that was killed before it began
// is in the driver's block still: its version went with that server, and
// the update would record an empty one. It is dropped; the archive is asked
// for again.
void MainWindow::DropUpdateOfAnEarlierRun(_Printer *p)
{
    if (p->status.service_request != SVC_REQ_FW_UPDATE || fwarchive::UpdateAsked())
        return;
    qDebug("[RIR][ERROR]%s: a firmware update asked of an earlier run is dropped: its version is not "
           "known; the update is to be asked for again", "MainWindow");
    p->status.service_request = 0;
    ChangePrinterState(p->status, PRT_FWUPDATE, PRT_NOT_READY);
}

// A buffer the driver holds keeps its page's values: the driver counts the
// page's length from them when it ends.
void MainWindow::ClearBlockStartValues(_Printer *p)
{
    const quint8 busy = g_SharedPrinterInfo->BusyMask();
    for (int i = 0; i < PI_BUFFER_COUNT; ++i) {
        if (busy & (1u << i))
            continue;
        p->buf_info[i].swath_count = 0;
        p->buf_info[i].image_height = 0;
    }
    p->qa.cr_home_pos = 0;
    p->status.seamless_flag = p->qa.seamless_mode;
}

// The device hanging up (the simulator ended under the server) is an error
// the status shows: pen communication (0x800), the one communication bit of
// the error word, with the printer in error, and the replies show the
// mechanism not answering besides (STATUS_ERR_NOT_ANSWERING); pages are
// refused and queued jobs wait. Each tick then tries to reach the device
// again; once it is back it is primed as at start-up and printing goes on.
void MainWindow::DeviceLinkRule(_Printer *p)
{
    if (!g_PwmIoWorker.IsLinkLost()) {
        if (g_PwmIoWorker.CheckLink())
            DeviceGone(p);
        else if (m_bDeviceStarting)
            DeviceStarting(p);
        return;
    }
    // A page being converted as the device went is counted lost with it: it
    // must not reach the new driver.
    if (g_PrintJobMgr && g_PrintJobMgr->JobInHand())
        return;
    // No record is written between the new region's fresh counters and the
    // old driver's put in their place.
    std::lock_guard<std::recursive_mutex> record(g_PtrStsMgr->RecordLock());
    // The region of the device that went stays mapped until the new one
    // takes its place: its driver's last counters and print buffers, as it
    // left them. (A driver that is stopped rather than killed may finish a
    // page after its device has hung up.)
    if (m_bGoneBlockDue)
        std::memcpy(&m_GoneBlock, p, sizeof(m_GoneBlock));
    if (!g_PwmIoWorker.RestoreLink())
        return;
    qDebug("[RIR][INFO]%s: the mechanism's device is back", "slot_sensorChkProcess");
    m_bGoneBlockDue = false;
    // The copies handed to the driver that went and not printed are lost:
    // what reached the paper of a page in flight is not known, and none is
    // sent again. So are the pages it counted and had not cut off: the new
    // driver pulls the paper back over them as it starts. The jobs in the
    // queue stay.
    const quint32 printed = m_GoneBlock.status.printed_pages;
    const quint32 notCut = CLostCopies::UncountPages(printed, g_PtrStsMgr->PagesNotCut(m_GoneBlock));
    if (notCut > 0)
        qDebug("[RIR][ERROR]%s: the last %u pages counted were not cut off: they are not known to be printed",
               "slot_sensorChkProcess", notCut);
    g_LostCopies.Reckon(printed, g_PrintJobMgr ? g_PrintJobMgr->QueuedCopies() : 0,
                        "the mechanism's device went away");
    g_PtrStsMgr->RestoreCounters(m_GoneBlock);
    m_bDeviceStarting = true;
    DeviceStarting(p);
}

// Printing is held and pages are refused until the device is back; the jobs
// in the queue wait for it.
void MainWindow::DeviceGone(_Printer *p)
{
    qDebug("[RIR][ERROR]%s: the mechanism's device hung up: pages are refused until it is back",
           "slot_sensorChkProcess");
    g_LostCopies.HoldForDevice(true);
    // A device that goes again before its driver started has printed
    // nothing: the block kept from the first one stays.
    if (!m_bDeviceStarting)
        m_bGoneBlockDue = true;
    m_bDeviceStarting = false;
    // A claim waiting for a buffer of the driver that went gives up.
    g_bStopPrint = 1;
    p->status.error_code_bits |= ERR_PEN_COMM;
    SetPrinterState(p->status, PRT_ERROR);
}

// The new driver counts on from the old one's counters (the record may be a
// page behind them; DeviceLinkRule put them in). Once its loop has laid out
// the print buffers (its start-up clears the busy mask first), the queued
// pages keep the buffers they claimed, and printing goes on.
void MainWindow::DeviceStarting(_Printer *p)
{
    if (p->buf_info[0].buf == 0)
        return;
    m_bDeviceStarting = false;
    g_SharedPrinterInfo->KeepHeldBuffers(m_GoneBlock);
    g_PwmIoWorker.SetMediaInfo();
    SendFirstPageLoadPos();
    ClearBlockStartValues(p);
    g_PtrStsMgr->saveHwInfo();
    g_LostCopies.HoldForDevice(false);
    qDebug("[RIR][INFO]%s: the mechanism's driver has started: printing goes on", "slot_sensorChkProcess");
}

// A board that stops answering (it has not hung up: its requests go
// unanswered) is an error once it has owed an answer for some seconds: the
// status replies show the mechanism not answering and pages are refused.
// Nothing queued is dropped: what was sent waits in the device's stream and
// the board carries on with it when it answers again, which ends the error.
void MainWindow::DeviceAnswerRule()
{
    g_PwmIoWorker.ProbeDevice();
    const qint64 silent = g_PwmIoWorker.SilentForMs();
    switch (g_PwmIoWorker.UpdateAnswering()) {
    case 1:
        qDebug("[RIR][ERROR]%s: mechanism not answering: no answer from it for %lld ms; pages "
               "are refused until it answers",
               "slot_sensorChkProcess", static_cast<long long>(silent));
        break;
    case -1:
        qDebug("[RIR][INFO]%s: the mechanism answers again", "slot_sensorChkProcess");
        break;
    default:
        break;
    }
}

qint32 MainWindow::SpitIntervalMs(_Printer *p)
{
    quint8 &hours = p->qa.qa[QA_SPIT_HOURS];
    if (hours == 0)
        hours = SPIT_HOURS_WHEN_ZERO;
    return qint32(hours) * SPIT_HOUR_MS + SPIT_EXTRA_MS;
}

void MainWindow::SetHoldFunction(HoldFunction hold)
{
    s_pHold = hold ? hold : &sleepMs;
}

void MainWindow::SetUpdateScriptLimitMs(int ms)
{
    m_pUpdateLimit->setInterval(ms > 0 ? ms : FW_UPDATE_SCRIPT_LIMIT_MS);
}

// The first page's load position of the settings just loaded, as the
// device sub-command that applies it sends it.
void MainWindow::SendFirstPageLoadPos()
{
    const int steps = DevSub_FirstPageLoadSteps(g_AppConfig.m_iImgTopOffsetFirst);
    g_PwmIoWorker.encpwm_DoActionCommand(DO_ACTION_SETLOADPOS, qint16(steps));
}

void MainWindow::slot_DoSpit()
{
    g_PwmIoWorker.encpwm_DoSpit();
    const qint32 interval = SpitIntervalMs(g_SharedPrinterInfo->m_pPrinter);
    if (interval != m_iSpitInterval) {
        qDebug("[RIR][INFO]%s: spit_time changed:%d,%d\n", "slot_DoSpit", m_iSpitInterval,
               interval);
        m_iSpitInterval = interval;
    }
    m_pSpitTimer->start(m_iSpitInterval);
}

void MainWindow::slot_sensorChkProcess()
{
    _Printer *p = g_SharedPrinterInfo->m_pPrinter;

    DeviceLinkRule(p);
    DeviceAnswerRule();
    // A paper check's outcome is stored once it ends, whether or not a
    // panel asks for it: the next settings record carries it.
    if (g_PwmIoWorker.CalibrationPending() && !g_PwmIoWorker.IsNotAnswering())
        g_PwmIoWorker.GetMediaInfo();
    g_PtrStsMgr->update_printer_status();
    g_LostCopies.Follow(p);
    MotorFreezeRule(p);

    if (!g_binit) {
        g_binit = true;
        qDebug("[RIR][INFO]%s:  INIT SEQUENCE START...", "slot_sensorChkProcess");
        m_pLocalParser->init_network();
    }

    WifiStationRule();
    SettingsRetryRule();

    // The record's keeper answers the request from its own thread too.
    if (__atomic_load_n(&p->status.save_hw_info_request, __ATOMIC_ACQUIRE) == 1) {
        qDebug("QTSERVER:FILE_ACTION_SAVE_HWINFO\n");
        g_PtrStsMgr->saveHwInfo();
        __atomic_store_n(&p->status.save_hw_info_request, quint8(0), __ATOMIC_RELEASE);
    }

    if (p->status.service_request == SVC_REQ_USB_FW_UPDATE)
        UsbFirmwareUpdate(p);
    if (p->status.service_request == SVC_REQ_FW_UPDATE || fwarchive::UpdateAsked())
        FirmwareUpdate(p);
}

void MainWindow::MotorFreezeRule(_Printer *p)
{
    if (!(PrinterState(p->status) == PRT_PRINTING || g_iPausePrintingMotorFreeze)
        || g_iPausePrinting == 1)
        return;
    // A board that does not answer prints nothing meanwhile; its count is
    // read again once it answers.
    if (g_PwmIoWorker.IsNotAnswering())
        return;
    quint32 swaths = 0;
    g_PwmIoWorker.encpwm_ioctl_getPrintedSwath(&swaths);
    if (swaths > MOTOR_FREEZE_SWATHS) {
        if (!g_iPausePrintingMotorFreeze) {
            g_iPausePrintingMotorFreeze = 1;
            g_PwmIoWorker.encpwm_DoPausePrinting(1);
            qDebug("[RIR][INFO]%s: START PAUSE MOTOR FREEZE %d", "slot_sensorChkProcess",
                   int(swaths));
        }
    } else if (swaths < MOTOR_FREEZE_SWATHS && g_iPausePrintingMotorFreeze) {
        g_iPausePrintingMotorFreeze = 0;
        qDebug("[RIR][INFO]%s: STOP PAUSE MOTOR FREEZE %d", "slot_sensorChkProcess", int(swaths));
        g_PwmIoWorker.encpwm_DoPausePrinting(0);
    }
}

void MainWindow::WifiStationRule()
{
    if (g_iWiFiSettingStatus != WIFI_SETTING_CHECKING) {
        m_iWifiCheckCountdown = WIFI_CHECK_TICKS;
        return;
    }
    if (--m_iWifiCheckCountdown > 0)
        return;
    m_iWifiCheckCountdown = WIFI_CHECK_TICKS;
    qDebug("[RIR][INFO]%s: Check WiFi Station Connected!", "slot_sensorChkProcess");
    CheckWifiStation();
    --g_iWiFiSettingFailCnt;
}

// Settings (the factory positions among them) that could not be stored are
// stored once the disk takes them; until then the panel's status shows it
// (STATUS_ERR_SETTINGS_NOT_STORED).
void MainWindow::SettingsRetryRule()
{
    if (!settingsave::StoreFailed()) {
        m_iSettingsRetryCountdown = SETTINGS_RETRY_TICKS;
        return;
    }
    if (--m_iSettingsRetryCountdown > 0)
        return;
    m_iSettingsRetryCountdown = SETTINGS_RETRY_TICKS;
    settingsave::Retry();
}

void MainWindow::UsbFirmwareUpdate(_Printer *p)
{
    qDebug("UBSCMD : printer fw udpate start...");
    p->status.service_request = 0;
    QString script;
    if (FindUpgradeScripFile(script) != 1) {
        qDebug("USBCMD : Failed to update printer");
        return;
    }
    qDebug("USBCMD : Success to update printer fw.. printer reboot start...");
    // The script gets its time and then the reboot, whether it has ended or
    // not; the process object is kept so that nothing kills it before.
    auto *process = new QProcess(this);
    tavo::startProcess(*process, script);
    process->waitForFinished(USB_FW_SCRIPT_WAIT_MS);
    RebootAndHold();
}

// The update's code leaves the request byte; a code the driver or another
// channel wrote over it meanwhile stays for them.
void MainWindow::ClearUpdateRequest(_Printer *p)
{
    if (p->status.service_request == SVC_REQ_FW_UPDATE)
        p->status.service_request = 0;
}

void MainWindow::FirmwareUpdate(_Printer *p)
{
    const qint32 before = m_iFwUpdateCountdown--;
    if (before > 0) {
        qDebug("[TCPS] : Wait FW Update %d ", m_iFwUpdateCountdown);
        return;
    }
    if (m_pUpdateProcess->state() != QProcess::NotRunning) {
        ClearUpdateRequest(p);
        fwarchive::DropAsked();
        qDebug("[RIR][ERROR]%s: an update script is running: the request is dropped",
               "slot_sensorChkProcess");
        return;
    }
    // A new archive still being put in place: the update starts on a later tick.
    if (!fwarchive::BeginUpdate())
        return;
    qDebug("UBSCMD : printer fw udpate start...");
    ClearUpdateRequest(p);
    SetPrinterState(p->status, PRT_FWUPDATE);
    qDebug("[TCPS] : report status update");

    QFile archive(tavo::path(QStringLiteral(FW_UPDATE_ARCHIVE)));
    if (!archive.open(QIODevice::ReadOnly)) {
        qDebug("[ERROR] USBCMD : /tmp/update.tar.gz doesn't exsited!");
        // Nothing to install: the printer goes back to the state its error
        // bits give (the tick derives it) instead of updating for ever.
        fwarchive::UpdateEnded();
        ChangePrinterState(p->status, PRT_FWUPDATE, PRT_NOT_READY);
        return;
    }
    archive.close();
    const QString version = g_fwversionToUpdate;
    qDebug("[RIR][INFO]%s: USBCMD : Success to update printer fw.. printer reboot start... %s",
           "slot_sensorChkProcess", qPrintable(version));
    const QString command = QStringLiteral(FW_UPDATE_SCRIPT " %1").arg(version);
    qDebug("filename : %s", qPrintable(command));
    // The script's output and end come through the process's signals; the
    // ports and the tick go on meanwhile.
    m_UpdateOutput.clear();
    m_bUpdateFinished = false;
    if (!tavo::startProcess(*m_pUpdateProcess, QStringLiteral(FW_UPDATE_SCRIPT), QStringList{version})) {
        qDebug("[RIR][ERROR]%s: the update script did not start", "slot_sensorChkProcess");
        fwarchive::UpdateEnded();
        ChangePrinterState(p->status, PRT_FWUPDATE, PRT_NOT_READY);
        return;
    }
    m_pUpdateLimit->start();
}

void MainWindow::slot_FW_Finish_MSG_Filter()
{
    m_UpdateOutput += m_pUpdateProcess->readAllStandardOutput();
    if (m_bUpdateFinished || !m_UpdateOutput.contains("FW Update finished"))
        return;
    m_bUpdateFinished = true;
    m_pUpdateLimit->stop();
    const QByteArray output = m_UpdateOutput;
    qDebug("%s", output.constData());
    const QString version = g_fwversionToUpdate;
    qDebug("Success FW Update %s", qPrintable(version));
    g_AppConfig.m_strFWVersion = version;
    g_AppConfig.FWInfo_save();
    ::sync();
    RebootAndHold();
}

// The script ended; without its success line nothing was installed and the
// printer goes back to the state its error bits give (the tick derives it).
void MainWindow::UpdateScriptEnded()
{
    slot_FW_Finish_MSG_Filter();
    if (m_bUpdateFinished)
        return;
    m_pUpdateLimit->stop();
    qDebug("[RIR][ERROR]%s: the update script ended (exit %d) without finishing the update",
           "UpdateScriptEnded", m_pUpdateProcess->exitCode());
    fwarchive::UpdateEnded();
    ChangePrinterState(g_SharedPrinterInfo->m_pPrinter->status, PRT_FWUPDATE, PRT_NOT_READY);
}

void MainWindow::UpdateScriptOverdue()
{
    qDebug("[RIR][ERROR]%s: the update script ran longer than %d s: stopped", "UpdateScriptOverdue",
           m_pUpdateLimit->interval() / 1000);
    tavo::killProcessGroup(*m_pUpdateProcess);
}

void MainWindow::RebootAndHold()
{
    tavo::runProcess(QStringLiteral("reboot"));
    s_pHold(REBOOT_HOLD_MS);
}

void MainWindow::CheckWifiDongle()
{
    m_iCheckPurpose = CHECK_WIFI_DONGLE;
    {
        // The settings saver reads the keys while it stores them.
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        g_AppConfig.m_iWifiUsbConnected = 0;
    }
    if (tavo::startProcess(m_CheckProcess, QStringLiteral("lsusb")))
        m_CheckProcess.waitForFinished(-1);
}

void MainWindow::CheckWifiStation()
{
    m_iCheckPurpose = CHECK_WIFI_STATION;
    if (tavo::startProcess(m_CheckProcess, QStringLiteral("wpa_cli"),
                           QStringList{QStringLiteral("-i"), QStringLiteral("wlan0"),
                                       QStringLiteral("status")}))
        m_CheckProcess.waitForFinished(-1);
}

void MainWindow::slot_QProcessMsgFilter()
{
    const QByteArray output = m_CheckProcess.readAllStandardOutput();
    qDebug("[APP][INFO]%s: Start", "slot_QProcessMsgFilter");

    if (m_iCheckPurpose == CHECK_WIFI_DONGLE) {
        qDebug("%s", output.constData());
        const bool dongle = output.contains("RTL8188EUS") && output.contains("Wireless Network");
        if (dongle)
            qDebug("[APP][INFO]%s:  WiFi USB Dongle Connected ", "slot_QProcessMsgFilter");
        else
            qDebug("[APP][INFO]%s:  WiFi USB Dongle NOT Connected ", "slot_QProcessMsgFilter");
        m_iCheckPurpose = CHECK_NONE;
        qDebug("[RIR][INFO]%s: Check WiFi Dongle and Save", "slot_QProcessMsgFilter");
        // Reload first: the panel may have changed keys since this program loaded them.
        settingsave::Update([dongle](settings_app &s) { s.m_iWifiUsbConnected = dongle ? 1 : 0; });
    } else if (m_iCheckPurpose == CHECK_WIFI_STATION
               || m_iCheckPurpose == CHECK_WIFI_STATION_RESTART) {
        qDebug("%s", output.constData());
        const bool completed = output.contains("wpa_state=COMPLETED");
        const bool address = output.contains("ip_address=");
        if (completed && address) {
            qDebug("[RIR]%s: WiFi Configuration is OK!!", "slot_QProcessMsgFilter");
            m_iCheckPurpose = CHECK_NONE;
            g_iWiFiSettingStatus = WIFI_SETTING_IDLE;
        } else if (completed && m_iCheckPurpose == CHECK_WIFI_STATION) {
            tavo::runProcess(QStringLiteral("killall"),
                             QStringList{QStringLiteral("-9"), QStringLiteral("udhcpc")},
                             NETWORK_RESTART_WAIT_MS);
            tavo::runProcess(QStringLiteral("/etc/init.d/networking"),
                             QStringList{QStringLiteral("stop")}, NETWORK_RESTART_WAIT_MS);
            tavo::runProcess(QStringLiteral("/etc/init.d/networking"),
                             QStringList{QStringLiteral("start")}, NETWORK_RESTART_WAIT_MS);
            qDebug("[RIR]%s:  networking restart ok wait ip allocated....",
                   "slot_QProcessMsgFilter");
            m_iCheckPurpose = CHECK_WIFI_STATION_RESTART;
            g_iWiFiSettingFailCnt = WIFI_CHECK_FAILS;
        } else if (g_iWiFiSettingFailCnt == 0) {
            qDebug("[RIR][ERROR]%s:  WiFi Setting Failed!!! ", "slot_QProcessMsgFilter");
            g_iWiFiSettingStatus = WIFI_SETTING_FAILED;
        }
    }

    qDebug("[APP][INFO]%s: End", "slot_QProcessMsgFilter");
}

int MainWindow::FindUpgradeScripFile(QString &path)
{
    // The first stick that holds the script, as the panels take it.
    const UsbMountWalk walk = FindStickUpdateScript(path, "FindUpgradeScripFile", Qt::CaseInsensitive);
    if (walk.bStopped)
        return 1;
    return walk.iSticks > 0 ? 0 : -1;
}
