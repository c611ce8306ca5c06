// main_window.h - the frame of printcored.
//
// MainWindow is a QObject without a window. Its construction builds every
// long-lived part of the print server in a fixed order: the shared block,
// the settings, the device client, the job worker, the three parsers, the
// two TCP servers, the USB reader and page thread, the spit interval and
// the block's start values, the update and check processes, the timers
// and the Wi-Fi dongle check. Then the main thread runs the event loop: the 400 ms maintenance tick
// (printer status, motor-freeze pause, first-tick network start, Wi-Fi
// station checks, hardware-information saves, firmware updates) and the
// periodic spit share it with the panel port (9999). The host port (9100)
// has a thread of its own, the host thread: whatever a host makes the
// print server do (parse its bytes, build its pages, change settings), the
// panel is answered meanwhile.
//
// Every outside program (lsusb, wpa_cli, killall, the networking script,
// the update scripts, reboot) is started through the process runner. The
// firmware update script runs beside the event loop, within a time limit:
// the ports and the tick go on while it installs.
// After starting a reboot the main thread sits out 60 s through HoldFor(),
// the one wait tests replace.
//
// Limitations: no shutdown sequence; the program ends with the system.
#ifndef TAVOLIN_MAIN_WINDOW_H
#define TAVOLIN_MAIN_WINDOW_H

#include <QObject>
#include <QProcess>
#include <QString>

#include <atomic>
#include <cstdint>

#include "fw_archive.h"
#include "shared_printer_info.h"

class CCounterWatch;
class CIFLocalNetworkServer;
class CHostPortThread;
class CJobParser;
class CUSBPrintThread;
class CUsbIOWorker;
class QTimer;

// The single-instance segment of the print server.
#define PRINTCORED_INSTANCE_KEY     "euwr-guzr-ocfhqp-sxf"
#define PRINTCORED_INSTANCE_SIZE    512

#define SENSOR_TICK_MS              400
#define SPIT_HOUR_MS                3600000
#define SPIT_EXTRA_MS               10000
#define SPIT_HOURS_WHEN_ZERO        10
#define QA_SPIT_HOURS               14      // qa[14], QA byte 75: hours between spits
#define FW_UPDATE_WAIT_TICKS        20
#define MOTOR_FREEZE_SWATHS         1500u   // printed swaths above this pause printing
#define WIFI_CHECK_TICKS            10      // station check every 10 ticks (4 s)
#define WIFI_CHECK_FAILS            15      // station checks before Wi-Fi counts as failed
#define SETTINGS_RETRY_TICKS        10      // settings not stored are tried again every 4 s
#define REBOOT_HOLD_MS              60000
#define USB_FW_SCRIPT_WAIT_MS       5000
#define FW_UPDATE_SCRIPT_LIMIT_MS   600000  // the update script's time; then it is stopped
#define NETWORK_RESTART_WAIT_MS     30000

// service_request values the print server acts on.
#define SVC_REQ_USB_FW_UPDATE       9       // firmware from a USB stick, asked by the USB side
#define SVC_REQ_FW_UPDATE           11      // firmware archive prepared by a channel

#define FW_UPDATE_SCRIPT            "/usr/bin/fwupdate.sh"

// What the check process runs.
#define CHECK_NONE                  -1
#define CHECK_WIFI_DONGLE           1
#define CHECK_WIFI_STATION          2
#define CHECK_WIFI_STATION_RESTART  3       // station check after a network restart

// Wi-Fi setting state.
#define WIFI_SETTING_IDLE           0
#define WIFI_SETTING_CHECKING       1
#define WIFI_SETTING_FAILED         2

class MainWindow : public QObject
{
    Q_OBJECT

public:
    explicit MainWindow(QObject *parent = nullptr);
    ~MainWindow() override;

    // 1 and the path of the stick's update script when a mounted stick holds
    // "usb_fs_copy_cmd.sh" in its folder update (the first such stick, in the
    // mount table's order); 0 when sticks are mounted without one, -1 when
    // none is (or the mount table cannot be read).
    static int FindUpgradeScripFile(QString &path);

    // The spit interval of the block's QA byte, in ms. 0 hours count as 10
    // and are stored as 10: a spit every 10 s would wear the pen out.
    static qint32 SpitIntervalMs(_Printer *p);

    // How the main thread waits after starting a reboot (QThread::msleep
    // unless replaced); null restores it.
    using HoldFunction = void (*)(unsigned long ms);
    static void SetHoldFunction(HoldFunction hold);
    // The update script's time (tests shorten it); 0 restores it.
    void SetUpdateScriptLimitMs(int ms);

    // Both ports listen; a print server that could not bind one ends (main).
    bool PortsListening() const { return m_bPortsListening; }
    qint32 FwUpdateCountdown() const { return m_iFwUpdateCountdown; }
    bool UpdateScriptRunning() const { return m_pUpdateProcess->state() != QProcess::NotRunning; }
    qint32 SpitInterval() const { return m_iSpitInterval; }
    const QTimer *SensorTimer() const { return m_pSensorTimer; }
    const QTimer *SpitTimer() const { return m_pSpitTimer; }
    CJobParser *LocalParser() const { return m_pLocalParser; }
    CJobParser *NetworkParser() const { return m_pNetworkParser; }
    CJobParser *UsbParser() const { return m_pUsbParser; }
    const CUsbIOWorker *UsbIo() const { return m_pUsbIo; }
    const CUSBPrintThread *UsbPrintThread() const { return m_pUsbPrintThread; }

public slots:
    void slot_DoSpit();
    void slot_sensorChkProcess();
    void slot_QProcessMsgFilter();
    void slot_FW_Finish_MSG_Filter();

private:
    void SendFirstPageLoadPos();
    void StartOnDriverBlock();
    static void ClearBlockStartValues(_Printer *p);
    static void DropUpdateOfAnEarlierRun(_Printer *p);
    static void ClearUpdateRequest(_Printer *p);
    void DeviceLinkRule(_Printer *p);
    void DeviceAnswerRule();
    void DeviceGone(_Printer *p);
    void DeviceStarting(_Printer *p);
    void MotorFreezeRule(_Printer *p);
    void WifiStationRule();
    void SettingsRetryRule();
    void UsbFirmwareUpdate(_Printer *p);
    void FirmwareUpdate(_Printer *p);
    void CheckWifiDongle();
    void CheckWifiStation();
    void RebootAndHold();
    void UpdateScriptEnded();
    void UpdateScriptOverdue();

    qint32 m_iFwUpdateCountdown = FW_UPDATE_WAIT_TICKS;
    QTimer *m_pSensorTimer = nullptr;
    QTimer *m_pSpitTimer = nullptr;
    qint32 m_iSpitInterval = 0;
    QProcess m_CheckProcess;
    qint32 m_iCheckPurpose = CHECK_NONE;
    QProcess *m_pUpdateProcess = nullptr;    // runs in a process group of its own
    QTimer *m_pUpdateLimit = nullptr;        // the update script's time
    QByteArray m_UpdateOutput;               // what the running update script printed
    bool m_bUpdateFinished = false;          // it printed its success line
    CJobParser *m_pUsbParser = nullptr;
    CJobParser *m_pLocalParser = nullptr;
    CJobParser *m_pNetworkParser = nullptr;
    CIFLocalNetworkServer *m_pLocalServer = nullptr;
    CHostPortThread *m_pHostPort = nullptr;         // owned
    bool m_bPortsListening = false;                 // both ports bound at start-up
    CUsbIOWorker *m_pUsbIo = nullptr;               // owned; stopped by the window's end (tests)
    CUSBPrintThread *m_pUsbPrintThread = nullptr;   // owned
    CCounterWatch *m_pCounterWatch = nullptr;       // owned; with a driver only
    _Printer m_GoneBlock{};                         // the block of a device that went, as it was left
    bool m_bGoneBlockDue = false;                   // m_GoneBlock is taken until the device is back
    bool m_bDeviceStarting = false;                 // it is back; its driver's loop not yet started
    qint32 m_iWifiCheckCountdown = WIFI_CHECK_TICKS;
    qint32 m_iSettingsRetryCountdown = SETTINGS_RETRY_TICKS;
};

extern std::atomic<int32_t> g_iWiFiSettingStatus;   // WIFI_SETTING_*
extern std::atomic<int32_t> g_iWiFiSettingFailCnt;  // station checks left
extern MainWindow *g_theMainWindow;

#endif  // TAVOLIN_MAIN_WINDOW_H
