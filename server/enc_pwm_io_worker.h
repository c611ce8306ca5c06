// enc_pwm_io_worker.h - the print server's device client of mechdrive.
//
// CEncPwmIOWorker owns "/dev/enc-pwm": it opens and maps it at start-up,
// builds every command record the print server sends (one write() each,
// 64 bytes unless stated: byte 0 0x60, byte 7 the code, multi-byte fields
// big-endian, byte 63 1 except in records 1, 3, 160 and 162), issues the
// ioctls and asks the driver for the media calibration answer. Record
// writes are serialised by one lock; ioctls take none.
//
// Without a driver every record write and ioctl fails with a log line and
// the print server runs on CSharedPrinterInfo's private block.
#ifndef TAVOLIN_ENC_PWM_IO_WORKER_H
#define TAVOLIN_ENC_PWM_IO_WORKER_H

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdint>

#include "enc_pwm_device.h"
#include "protocol_devsub.h"

class CPageSettings;

#define ENC_PWM_DEVICE_PATH     "/dev/enc-pwm"
// A board that has owed the print server an answer this long is not
// answering: the printer is in error until it answers again.
#define DEVICE_NOT_ANSWERING_MS 3000

// What record 161 takes from a page (CPageSettings::PrintRequest).
struct PrintBufferRequest {
    qint32 buf_num;         // m_buf_num: the claimed buffer 0..7
    qint32 dpi_mode;        // m_dpi_mode: 0 300 dpi, 1 600 dpi
    qint32 nozzle_mode;     // m_nozzle_mode
    qint32 last_remain;     // m_LastRemain: rows of the last, partial swath step
    qint32 direction_mode;  // m_direction_mode
    qint32 copy_count;      // m_PrintOpt.CopyCount
    qint32 height;          // m_PrintOpt.Height: rows of the page
    qint32 swath_count;     // m_swath_count
    qint32 multipass_num;   // m_multipass_num
    qint32 seamless_val;    // m_seamless_val: overlap rows between swaths
};

// The media calibration: as the driver answers record 150, or as the
// settings hold it (LABELLEN, LABELGAPLEN, LABELGAPTH).
struct MediaCalibration {
    qint32 length = 0;      // a label's length, or a black-mark page's (feed units)
    qint32 gap = 0;         // the gap's or the mark's width
    qint32 threshold = 0;   // the gap sensor's threshold
};

class CEncPwmIOWorker
{
public:
    CEncPwmIOWorker();
    ~CEncPwmIOWorker();

    CEncPwmIOWorker(const CEncPwmIOWorker &) = delete;
    CEncPwmIOWorker &operator=(const CEncPwmIOWorker &) = delete;

    // Opens and maps the device, loads the QA file and primes the driver.
    bool EncPwmIOInit(const QString &path);
    // One record write under the write lock: write, flush, fsync.
    int EncPwmWriteData(const void *bytes, int length);

    // Records.
    void encpwm_StopPrinting();
    void encpwm_PreparePrint();
    void encpwm_DoEject();
    void encpwm_DoFhuTest();
    void encpwm_DoPruTest();
    void encpwm_SpotLampSet(int on);
    void encpwm_DoCutPaper();
    void encpwm_DoAlignPaper();
    void encpwm_paperForward(int n, int cut);
    void encpwm_papreForwardDetail(int n);
    void encpwm_paperBackwardDetail(int n);
    void encpwm_SetIDBits(quint32 id, int count);
    void encpwm_DoServicing(int mode);
    void encpwm_DoCapping();
    void encpwm_DoUnCapping();
    void encpwm_DoSpit();
    void encpwm_InkPwrOn();
    void encpwm_InkPwrOff();
    // Record 144 from the settings; the second with `gap` in place of the
    // stored gap, which it leaves as it is (request 17).
    void SetMediaInfo();
    void SetMediaInfo(qint32 gap);
    void DoRecoverStatus();
    // Actions 3 and 5 start a paper check: its outcome is then fetched once
    // it ends (CalibrationPending).
    void encpwm_DoActionCommand(int action, int value);
    void encpwm_DoEjectPaperAndCut();
    // Asks the driver for its media calibration: 1 when a valid answer came,
    // else 0. A successful calibration in it (a length and a threshold) is
    // stored; anything else leaves the stored one as it is. *reported gets
    // what the media reply says: the answer's values, none while a check
    // runs, the stored ones when the driver was not asked or did not answer.
    int GetMediaInfo(MediaCalibration *reported = nullptr);
    // A paper check was started through this client and its outcome has not
    // been read yet: the status tick asks for it until it comes.
    bool CalibrationPending() const { return m_bCalibrationPending; }
    void encpwm_loadqa();
    void encpwm_loadFactorySetting();
    void encpwm_machinesleep(int mode);
    void encpwm_DoStartDoc();
    void encpwm_DoEndDoc();
    void encpwm_DoPausePrinting(int p);
    void encpwm_SendCmd(quint32 code, quint8 a, quint8 b, quint8 c);

    // Record 161 for a page (CPageSettings::PrintRequest).
    void encpwm_DoPrint(const CPageSettings *page);
    void encpwm_SendPrintBuffer(const PrintBufferRequest &page);

    // Swaths of buffer index ready to print; a store into the shared block.
    void encpwm_updateswath(int count, int index);

    // Ioctls.
    void encpwm_ioctl_setPos0();
    void encpwm_ioctl_startMotor();
    void encpwm_ioctl_returnMotor();
    void encpwm_ioctl_move2pos();
    void encpwm_ioctl_stopMotor();
    void encpwm_ioctl_SetPosMode(int mode);
    void encpwm_ioctl_getprtparam(_DevSub_MotorParam_ *param);
    void encpwm_ioctl_setprtparam(const _DevSub_MotorParam_ *param);
    void encpwm_ioctl_getDebugCnt(struct debug_count *out);
    void encpwm_ioctl_getDebugInfo(_DevSub_GetDebugInfo_Extra_ *extra);
    void encpwm_ioctl_getSensor(struct sensor_answer *out);
    void encpwm_ioctl_getPrintedSwath(quint32 *out);
    void encpwm_ioctl_getTsrTemp(struct tsr_temp *out);
    int encpwm_ioctl_checkBusy();   // the servo's busy word, or -1

    CEncPwmDevice *Device() const { return m_pDevice; }

    // The device opened at start-up has hung up (the simulator ended): true
    // from the check that finds it until RestoreLink() succeeds.
    bool CheckLink();
    bool IsLinkLost() const { return m_bLinkLost; }
    // Connects to the device again, puts its new block and print area where
    // the old ones were mapped and primes it as start-up does; false while
    // it is not back.
    bool RestoreLink();

    // Takes the board's late answers and asks it something when nothing is
    // outstanding, without waiting (the maintenance tick, every 400 ms).
    void ProbeDevice();
    // How long the board has owed an answer (0 when it owes none).
    qint64 SilentForMs() const;
    // Moves the not-answering state on from SilentForMs(): 1 when the board
    // has just become one that does not answer, -1 when it has just answered
    // again, 0 when nothing changed. The maintenance tick calls it.
    int UpdateAnswering();
    // The board does not answer, or its device has gone: the printer is in
    // error and takes no page (STATUS_ERR_NOT_ANSWERING). Any thread.
    bool IsNotAnswering() const { return m_bNotAnswering || m_bLinkLost; }

private:
    void PrimeDriver(struct printer_info *shared, quint8 *area);
    void SendMediaRecord(const MediaCalibration &calibration);
    int SendRecord(const struct PwmCmdRecord &record, int length);
    int Ioctl(unsigned number, uintptr_t arg);

    quint32 m_uReserved = 0;
    CEncPwmDevice *m_pDevice = nullptr;     // created by EncPwmIOInit; closed only with the worker
    QMutex m_WriteMutex;
    // One media request and its answer at a time: the answers of two
    // threads' requests would come to whichever read first.
    QMutex m_MediaMutex;
    bool m_bOpened = false;                 // EncPwmIOInit mapped the device
    std::atomic<bool> m_bLinkLost{false};
    std::atomic<bool> m_bNotAnswering{false};
    std::atomic<bool> m_bCalibrationPending{false};
    // A stop refused while the mechanism did not answer, to send once it does.
    std::atomic<bool> m_bStopOwed{false};
};

extern CEncPwmIOWorker &g_PwmIoWorker;

#endif  // TAVOLIN_ENC_PWM_IO_WORKER_H
