/*
 * Builds the command records and ioctls that drive the print mechanism through one device, and
 * tracks whether that device is linked and answering. EncPwmIOInit creates the device, maps its
 * shared block and print area, hands both to g_SharedPrinterInfo and primes the driver;
 * RestoreLink primes it again after a reopen. Each record method fills a zero-filled PwmCmdRecord
 * through makeRecord and the byte helpers, then passes it through SendRecord to EncPwmWriteData,
 * which serialises writes on m_WriteMutex. GetMediaInfo writes and reads under m_MediaMutex
 * instead. The ioctl wrappers share Ioctl, take no lock and fail with -1 while the device is
 * absent or closed.
 */
#include "enc_pwm_io_worker.h"

#include "page_prepare.h"
#include "page_settings.h"
#include "settings_app.h"
#include "settings_saver.h"
#include "shared_printer_info.h"

#include <QDebug>
#include <QMutexLocker>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>

// Created once and never destroyed: threads may still use the mapped block
// while the program exits.
CEncPwmIOWorker &g_PwmIoWorker = *new CEncPwmIOWorker;

namespace {

// Byte index of the record's closing byte, the last of the 64 bytes the header gives as the usual
// record length.
const int kRecordTail = 63;

// A zero-filled record: 0x60, the code, and the closing 1 unless told not to.
PwmCmdRecord makeRecord(quint8 code, bool tail = true)
{
    PwmCmdRecord r;
    // Zeroing the whole struct, padding included, makes every byte a caller does not set go out as
    // 0, because the record is written byte for byte.
    std::memset(&r, 0, sizeof(r));
    r.magic = PWMCMD_MAGIC;
    r.code = code;
    if (tail)
        reinterpret_cast<quint8 *>(&r)[kRecordTail] = PWMCMD_TAIL;
    return r;
}

// A raw byte view of the record, so the put helpers can place fields at byte offsets whatever the
// struct's declared members are.
quint8 *bytes(PwmCmdRecord &r)
{
    return reinterpret_cast<quint8 *>(&r);
}

// Only the low 16 bits of v are written, high byte first: 0x12345 goes out as 0x23 0x45.
void putBe16(PwmCmdRecord &r, int at, quint32 v)
{
    bytes(r)[at] = quint8(v >> 8);
    bytes(r)[at + 1] = quint8(v);
}

// High byte first: 0x01020304 at offset 8 gives bytes 8 to 11 as 01 02 03 04.
void putBe32(PwmCmdRecord &r, int at, quint32 v)
{
    bytes(r)[at] = quint8(v >> 24);
    bytes(r)[at + 1] = quint8(v >> 16);
    bytes(r)[at + 2] = quint8(v >> 8);
    bytes(r)[at + 3] = quint8(v);
}

// Low byte first, used only for the print-buffer words: 0x01020304 gives 04 03 02 01.
void putLe32(PwmCmdRecord &r, int at, quint32 v)
{
    bytes(r)[at] = quint8(v);
    bytes(r)[at + 1] = quint8(v >> 8);
    bytes(r)[at + 2] = quint8(v >> 16);
    bytes(r)[at + 3] = quint8(v >> 24);
}

// Reads the pointer on every call instead of caching it, so records and stores use whichever block
// g_SharedPrinterInfo holds at that moment.
_Printer *block()
{
    return g_SharedPrinterInfo->m_pPrinter;
}

}  // namespace

CEncPwmIOWorker::CEncPwmIOWorker() = default;

// m_pDevice starts as nullptr, so destroying a worker whose init never ran deletes nothing.
CEncPwmIOWorker::~CEncPwmIOWorker()
{
    delete m_pDevice;
}

bool CEncPwmIOWorker::EncPwmIOInit(const QString &path)
{
    // A repeated init replaces the earlier device, and both flags are reset, so a failed init
    // leaves the worker unopened and not marked link-lost.
    delete m_pDevice;
    m_pDevice = new CEncPwmDevice(path);
    m_bOpened = false;
    m_bLinkLost = false;

    // An early return leaves m_pDevice allocated but m_bOpened false, so SilentForMs returns 0 and
    // CheckLink reports no lost link.
    if (!m_pDevice->exists()) {
        qDebug("[RIR][ERROR]%s: EncPwm File does not Exsited!!!", __FUNCTION__);
        return false;
    }
    if (!m_pDevice->open()) {
        qDebug("[RIR][ERROR]%s: enc-pwm open error", __FUNCTION__);
        return false;
    }

    qDebug(" sizeof(Printer) = %d", int(sizeof(_Printer)));
    auto *shared = static_cast<_Printer *>(m_pDevice->map(0, PI_BLOCK_SIZE));
    if (!shared) {
        qDebug("[RIR][ERROR]%s: enc-pwm memory allocation error", __FUNCTION__);
        return false;
    }
    // A failed print-area map is only logged: the block is still handed over, with a null area
    // pointer.
    auto *area = static_cast<quint8 *>(m_pDevice->map(PI_PRINT_AREA_OFFSET, PI_PRINT_AREA_SIZE));
    if (!area)
        qDebug("[RIR][ERROR]%s: enc-pwm print area map error (%d)", __FUNCTION__, errno);
    // From here on, block() in this file and g_SharedPrinterInfo point into the driver's memory,
    // which encpwm_loadqa reads while priming.
    g_SharedPrinterInfo->SetDriverShareMemoryAddr(shared, area);

    qDebug("cma_buf addr:0x%llx\n",
           static_cast<unsigned long long>(reinterpret_cast<quintptr>(&shared->cma_size)));
    qDebug("cma_addr:0x%x,size:%d,p_addr:0x%x\n", shared->cma_addr, int(shared->cma_size),
           shared->p_addr);
    // m_bOpened is set only after priming, so CheckLink and SilentForMs still treat the device as
    // unopened while PrimeDriver's records are written.
    PrimeDriver(shared, area);
    m_bOpened = true;
    return true;
}

// The factory bytes and the QA values to the driver, then the signature
// and the answer flag into its block.
void CEncPwmIOWorker::PrimeDriver(_Printer *shared, quint8 *area)
{
    // encpwm_loadqa copies block()->qa into its record, so it must run after
    // g_SharedPrinterInfo->loadQaValue().
    encpwm_loadFactorySetting();
    g_SharedPrinterInfo->loadQaValue();
    encpwm_loadqa();
    qDebug("mmap cached buf addr: %llx,%d,%x",
           static_cast<unsigned long long>(reinterpret_cast<quintptr>(area)), PI_BLOCK_SIZE,
           PI_PRINT_AREA_SIZE);

    // Clearing the whole field first leaves the copied text zero-terminated and padded, because
    // the sizeof - 1 copy drops the literal's terminator; the %s log below relies on that
    // terminator.
    std::memset(shared->signature, 0, sizeof(shared->signature));
    std::memcpy(shared->signature, PI_SIGNATURE_SERVER, sizeof(PI_SIGNATURE_SERVER) - 1);
    qDebug("mmap addr: %llx", static_cast<unsigned long long>(reinterpret_cast<quintptr>(shared)));
    qDebug("%s", shared->signature);

    shared->response_ready = PI_RESPONSE_CMA;
}

// Reports a lost link once: the first call that finds peerGone() sets m_bLinkLost and returns
// true, and later calls return false until RestoreLink clears it.
bool CEncPwmIOWorker::CheckLink()
{
    if (!m_bOpened || m_bLinkLost || !m_pDevice || !m_pDevice->peerGone())
        return false;
    m_bLinkLost = true;
    return true;
}

bool CEncPwmIOWorker::RestoreLink()
{
    // Does nothing unless CheckLink has marked the link lost; a failed reopen keeps m_bLinkLost
    // set, so the caller can try again.
    if (!m_bLinkLost || !m_pDevice || !m_pDevice->reopen())
        return false;
    // The views lie where they lay: the block and the area are the same
    // addresses, now over the new region.
    _Printer *shared = g_SharedPrinterInfo->m_pPrinter;
    qDebug("[RIR][INFO]%s: cma_addr:0x%x,size:%d,p_addr:0x%x", __FUNCTION__, shared->cma_addr,
           int(shared->cma_size), shared->p_addr);
    // m_bLinkLost clears only after priming, so IsNotAnswering stays true until the driver has its
    // factory, QA and signature data again.
    PrimeDriver(shared, g_SharedPrinterInfo->m_cached_buffer);
    m_bLinkLost = false;
    return true;
}

void CEncPwmIOWorker::ProbeDevice()
{
    // Only an opened device with a live link is pinged.
    if (m_bOpened && !m_bLinkLost && m_pDevice)
        m_pDevice->ping();
    // An owed stop is retried only when the board owes no answer; encpwm_StopPrinting then clears
    // m_bStopOwed unless this send fails with EAGAIN again.
    if (m_bStopOwed && !m_bLinkLost && SilentForMs() == 0) {
        qDebug("[RIR][INFO]%s: the mechanism answers: the stop asked while it did not is sent now",
               __FUNCTION__);
        encpwm_StopPrinting();
    }
}

qint64 CEncPwmIOWorker::SilentForMs() const
{
    // Returns 0 while the device is unopened or missing, which UpdateAnswering treats as
    // answering.
    return m_bOpened && m_pDevice ? m_pDevice->SilentForMs() : 0;
}

// The change is reported only on its edge. With DEVICE_NOT_ANSWERING_MS at 3000, readings of 2999
// and then 3000 ms return 0 and then 1, a second reading of 3000 or more returns 0, and a later
// reading under 3000 returns -1.
int CEncPwmIOWorker::UpdateAnswering()
{
    const bool silent = SilentForMs() >= DEVICE_NOT_ANSWERING_MS;
    if (silent == m_bNotAnswering)
        return 0;
    m_bNotAnswering = silent;
    return silent ? 1 : -1;
}

int CEncPwmIOWorker::EncPwmWriteData(const void *data, int length)
{
    // Byte 7 holds the record's code, used here only in log lines; it is -1 when the buffer is too
    // short to contain one.
    const int code = length > 7 ? static_cast<const quint8 *>(data)[7] : -1;
    // A thread that serves a port waits for another thread's record only as
    // long as it would wait for the mechanism: that record may be waiting
    // for a mechanism that does not answer. The workers wait their turn.
    const int wait = CEncPwmDevice::ThreadWaitMs();
    // A lock timeout returns -1 with errno EAGAIN, the same value a mechanism that does not answer
    // gives, so encpwm_StopPrinting treats both as a stop still owed.
    if (wait <= DEVICE_PORT_WAIT_MS) {
        if (!m_WriteMutex.tryLock(wait)) {
            qDebug("[RIR][ERROR]%s: enc-pwm record %d not sent: another record waits for the mechanism",
                   __FUNCTION__, code);
            errno = EAGAIN;
            return -1;
        }
    } else {
        m_WriteMutex.lock();
    }
    // adopt_lock hands the lock taken above to unique_lock, which releases it on every return
    // below.
    std::unique_lock<QMutex> lock(m_WriteMutex, std::adopt_lock);
    if (!m_pDevice || !m_pDevice->isOpen()) {
        qDebug("[RIR][ERROR]%s: enc-pwm is not open, record %d not sent", __FUNCTION__, code);
        errno = ENODEV;
        return -1;
    }
    const int written = m_pDevice->write(data, size_t(length));
    // errno is saved right after the write because the logging and fsync below may change it.
    const int error = errno;
    if (written < 0 && error == ETIMEDOUT)
        qDebug("[RIR][ERROR]%s: enc-pwm record %d sent but not answered in time: the mechanism "
               "takes it when it answers", __FUNCTION__, code);
    else if (written < 0 && error == EAGAIN)
        qDebug("[RIR][ERROR]%s: enc-pwm record %d not sent: the mechanism is not answering",
               __FUNCTION__, code);
    else if (written < 0)
        qDebug("[RIR][ERROR]%s: enc-pwm write error %d", __FUNCTION__, error);
    m_pDevice->fsync();     // the character device has nothing to sync; harmless
    // The caller may tell a record not sent (EAGAIN) from one sent.
    errno = error;
    return written;
}

int CEncPwmIOWorker::SendRecord(const PwmCmdRecord &record, int length)
{
    // Each record method goes through here; the return value and errno are those of
    // EncPwmWriteData.
    return EncPwmWriteData(&record, length);
}

void CEncPwmIOWorker::encpwm_StopPrinting()
{
    // A stop that could not be sent while the mechanism did not answer is
    // sent once it does (ProbeDevice): the job it stops goes on there.
    const bool sent = SendRecord(makeRecord(PWMCMD_STOPPRINT, false), PWMCMD_LEN) >= 0 || errno != EAGAIN;
    if (!sent)
        qDebug("[RIR][ERROR]%s: the stop is sent once the mechanism answers", __FUNCTION__);
    m_bStopOwed = !sent;
}

void CEncPwmIOWorker::encpwm_PreparePrint()
{
    SendRecord(makeRecord(PWMCMD_PREPAREPRINT, false), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoEject()
{
    SendRecord(makeRecord(PWMCMD_EJECT), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoFhuTest()
{
    SendRecord(makeRecord(PWMCMD_FHUTEST_2), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoPruTest()
{
    SendRecord(makeRecord(PWMCMD_PRUTEST), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_SpotLampSet(int on)
{
    SendRecord(makeRecord(on ? PWMCMD_SPOT_ON : PWMCMD_SPOT_OFF), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoCutPaper()
{
    SendRecord(makeRecord(PWMCMD_CUT), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoAlignPaper()
{
    SendRecord(makeRecord(PWMCMD_ALIGNPAPER), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_paperForward(int n, int cut)
{
    if (n == 0) {
        qDebug("[RIR][INFO]%s: iFeed is Zero!", __FUNCTION__);
        return;
    }
    // Negating in unsigned arithmetic gives the magnitude even for INT_MIN: -5 gives 5, and
    // INT_MIN gives 2147483648, which the limit below refuses.
    const quint32 magnitude = n < 0 ? 0u - quint32(n) : quint32(n);
    // The record carries 16 bits: a longer feed would go out as its low
    // bits and move some other distance.
    if (magnitude > PWMCMD_FEED_MAX) {
        qDebug("[RIR][ERROR]%s: a feed of %d steps is longer than one feed (%d steps): refused",
               __FUNCTION__, n, PWMCMD_FEED_MAX);
        return;
    }
    PwmCmdRecord r = makeRecord(PWMCMD_FEED);
    // The distance goes big-endian into bytes 5 and 6, the direction into data[0] (1 for a
    // negative n) and the cut flag into data[1]: n = -300 with cut = 1 sends 01 2C, data[0] 1,
    // data[1] 1.
    putBe16(r, 5, magnitude);
    r.data[0] = n < 0 ? 1 : 0;
    r.data[1] = quint8(cut);
    SendRecord(r, PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_papreForwardDetail(int n)
{
    PwmCmdRecord r = makeRecord(PWMCMD_FEED);
    // A zero count sends 100 steps, and any count is written as its low 16 bits, so 70000 goes out
    // as 4464.
    putBe16(r, 5, quint32(n == 0 ? 100 : n));
    r.data[0] = 0;
    SendRecord(r, PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_paperBackwardDetail(int n)
{
    // This is the same record as the forward detail, with data[0] set to 1, the flag
    // encpwm_paperForward uses for negative counts.
    PwmCmdRecord r = makeRecord(PWMCMD_FEED);
    putBe16(r, 5, quint32(n == 0 ? 100 : n));
    r.data[0] = 1;
    SendRecord(r, PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_SetIDBits(quint32 id, int count)
{
    // The id and the count are stored in the shared block before the range check, so out-of-range
    // values are kept there even when no record goes out.
    block()->pen.id_bits = id;
    block()->pen.id_bit_count = quint32(count);
    // A record is sent only for 1 to 8 bits and an id from 0x10100 to 0x808000 inclusive; a count
    // of 9 or an id of 0x10000 is stored but not sent.
    if (count < 1 || count > 8 || id < 0x10100 || id > 0x808000)
        return;
    PwmCmdRecord r = makeRecord(PWMCMD_SETIDBIT);
    putBe32(r, 8, id);
    r.data[4] = quint8(count);
    SendRecord(r, PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoServicing(int mode)
{
    PwmCmdRecord r = makeRecord(PWMCMD_SVC_SERVICING);
    r.data[0] = quint8(mode);
    SendRecord(r, PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoCapping()
{
    SendRecord(makeRecord(PWMCMD_SVC_CAP), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoUnCapping()
{
    SendRecord(makeRecord(PWMCMD_SVC_UNCAP), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoSpit()
{
    PwmCmdRecord r = makeRecord(PWMCMD_SPIT);
    // The spit code appears twice: once as the record code and again in data[0].
    r.data[0] = PWMCMD_SPIT;
    SendRecord(r, PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_InkPwrOn()
{
    SendRecord(makeRecord(PWMCMD_INKPWR_ON), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_InkPwrOff()
{
    SendRecord(makeRecord(PWMCMD_INKPWR_OFF), PWMCMD_LEN);
}

namespace {

MediaCalibration StoredCalibration()
{
    // The store lock is held across all three reads, so length, gap and threshold come from the
    // same settings state.
    std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
    MediaCalibration c;
    c.length = g_AppConfig.m_iLabelLen;
    c.gap = g_AppConfig.m_iLabelGapLen;
    c.threshold = g_AppConfig.m_iLabelGapTh;
    return c;
}

}  // namespace

void CEncPwmIOWorker::SetMediaInfo()
{
    SendMediaRecord(StoredCalibration());
}

void CEncPwmIOWorker::SetMediaInfo(qint32 gap)
{
    MediaCalibration c = StoredCalibration();
    // Only the local copy changes; the stored gap is not written back.
    c.gap = gap;
    SendMediaRecord(c);
}

void CEncPwmIOWorker::SendMediaRecord(const MediaCalibration &calibration)
{
    PwmCmdRecord r = makeRecord(PWMCMD_PRINTER_SETTINGS);
    {
        // The start-up and the device's return send it from the main
        // thread, a settings request from its channel's thread.
        std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
        putBe32(r, 8, quint32(g_AppConfig.m_iCuttingOpt));
        r.data[4] = quint8(g_AppConfig.m_iPaperType);
        r.data[5] = quint8(g_AppConfig.m_iPaperMaterial);
    }
    // The calibration fields come from the argument, so they are written outside the store lock;
    // the gap is cut to 16 bits, while threshold and length take 4 bytes each.
    putBe16(r, 14, quint32(calibration.gap));
    putBe32(r, 16, quint32(calibration.threshold));
    putBe32(r, 20, quint32(calibration.length));
    SendRecord(r, PWMCMD_LEN);
}

void CEncPwmIOWorker::DoRecoverStatus()
{
    SendRecord(makeRecord(PWMCMD_STATUS_CHECK), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoActionCommand(int action, int value)
{
    PwmCmdRecord r = makeRecord(CMD_DO_ACTION);
    r.data[0] = quint8(action);
    putBe16(r, 9, quint32(value));
    // Once the record is written the driver's media answer says the check
    // is pending, until the check has ended.
    if (SendRecord(r, PWMCMD_LEN) >= 0 && (action == DO_ACTION_5 || action == DO_ACTION_CHECK_PAPER))
        m_bCalibrationPending = true;
}

void CEncPwmIOWorker::encpwm_DoEjectPaperAndCut()
{
    SendRecord(makeRecord(PWMCMD_FEEDCUT_CURL), PWMCMD_LEN);
}

int CEncPwmIOWorker::GetMediaInfo(MediaCalibration *reported)
{
    const MediaCalibration stored = StoredCalibration();
    if (reported)
        *reported = stored;
    // Continuous paper has no calibration to fetch, so any pending check is dropped and 0 is
    // returned without asking the driver.
    if (g_AppConfig.m_iPaperType == PAPER_CONTINUOUS) {
        m_bCalibrationPending = false;
        return 0;
    }

    // The request and its answer go without the write lock: the answer is
    // read right behind the request, from the same thread.
    PwmCmdRecord r = makeRecord(CMD_MEDIA_INFO);
    quint8 answer[32];
    std::memset(answer, 0, sizeof(answer));
    // length stays -1 when the device is missing or closed, which fails the length test below.
    int length = -1;
    {
        QMutexLocker exchange(&m_MediaMutex);
        if (m_pDevice && m_pDevice->isOpen()) {
            m_pDevice->write(&r, PWMCMD_LEN);
            m_pDevice->fsync();
            length = m_pDevice->read(answer, sizeof(answer));
        }
    }
    qDebug("[RIR][INFO]%s:  GetMediaInfo Read Len = %d\n", __FUNCTION__, length);
    // Any other length, including a failed read's negative value, returns 0 and leaves *reported
    // holding the stored calibration.
    if (length != MEDIA_ANSWER_LEN_LONG)
        return 0;
    // No check pending: what a check started through this client found (or
    // did not) is in this answer.
    if (answer[1] == 0)
        m_bCalibrationPending = false;

    const quint8 paperType = answer[2];
    // Byte 0 is the answer code, byte 1 is non-zero while a check runs, byte 2 is the paper type,
    // and three little-endian 32-bit values follow at 3, 7 and 11.
    if (answer[0] != MEDIA_ANSWER_CODE || answer[1] != 0
        || (paperType != PAPER_GAP_LABEL && paperType != PAPER_BLACK_MARK)) {
        qDebug("[RIR][INFO]%s:  Cmd = %02X, Flag =%d, PaperType = %d \n", __FUNCTION__, answer[0],
               answer[1], answer[2]);
        // Nothing to report yet; the stored calibration stays.
        if (reported)
            *reported = MediaCalibration();
        return 0;
    }
    // Bytes 10 01 00 00 at index 3 decode to a length of 0x0110, which is 272.
    auto le32 = [&answer](int at) {
        return qint32(quint32(answer[at]) | quint32(answer[at + 1]) << 8 | quint32(answer[at + 2]) << 16
                      | quint32(answer[at + 3]) << 24);
    };
    MediaCalibration measured;
    measured.length = le32(3);
    measured.gap = le32(7);
    measured.threshold = le32(11);
    if (reported)
        *reported = measured;
    qDebug("[RIR][INFO]%s: Label Height = %d, GapWidth = %d, Th = %d\n", __FUNCTION__, measured.length,
           measured.gap, measured.threshold);
    // A calibration that measured nothing (it failed, or none was made)
    // leaves the stored one: the last that succeeded.
    if (measured.length == 0 || measured.threshold == 0) {
        qDebug("[RIR][ERROR]%s: Failed to GetMediaInfo!", __FUNCTION__);
        return 1;
    }
    qDebug("[RIR][INFO]%s: Save Calibration Information!", __FUNCTION__);
    // The settings are written only when a value differs, so repeating the same calibration saves
    // nothing, though 1 is still returned.
    if (measured.length != stored.length || measured.gap != stored.gap || measured.threshold != stored.threshold) {
        // A request's change: the panel may have saved keys since this
        // program last loaded them.
        settingsave::Update([measured](settings_app &s) {
            s.m_iLabelLen = measured.length;
            s.m_iLabelGapLen = measured.gap;
            s.m_iLabelGapTh = measured.threshold;
        });
    }
    return 1;
}

void CEncPwmIOWorker::encpwm_loadqa()
{
    PwmCmdRecord r = makeRecord(PWMCMD_QA_MOTION, false);
    // QA_BLOCK_SIZE bytes of the shared block's QA values go into data, and the record is sent
    // with PWMCMD_QA_LEN, not the 64-byte length.
    std::memcpy(r.data, &block()->qa, QA_BLOCK_SIZE);
    SendRecord(r, PWMCMD_QA_LEN);
}

void CEncPwmIOWorker::encpwm_loadFactorySetting()
{
    PwmCmdRecord r = makeRecord(PWMCMD_FACTORY, false);
    // The first FACTORY_FLASH_HEAD_LEN bytes of the stored factory flash go into data, and the
    // record is sent with PWMCMD_FACTORY_LEN.
    std::memcpy(r.data, &g_AppConfig.m_FactoryFlash, FACTORY_FLASH_HEAD_LEN);
    SendRecord(r, PWMCMD_FACTORY_LEN);
}

void CEncPwmIOWorker::encpwm_machinesleep(int mode)
{
    PwmCmdRecord r = makeRecord(PWMCMD_SLEEP);
    r.data[0] = quint8(mode);
    SendRecord(r, PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoStartDoc()
{
    SendRecord(makeRecord(PWMCMD_STARTDOC, false), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoEndDoc()
{
    SendRecord(makeRecord(PWMCMD_ENDDOC, false), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoPausePrinting(int p)
{
    // Only p == 1 pauses; any other value, 0 or 2 alike, resumes.
    SendRecord(makeRecord(p == 1 ? PWMCMD_PAUSE : PWMCMD_RESUME), PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_SendCmd(quint32 code, quint8 a, quint8 b, quint8 c)
{
    // The 32-bit word is split up: the top byte becomes the code, the next byte goes to data[0],
    // and the low 16 bits go big-endian into bytes 9 and 10. For example, 0x91020304 gives code
    // 0x91, data[0] 0x02, and bytes 03 04.
    PwmCmdRecord r = makeRecord(quint8(code >> 24));
    r.data[0] = quint8(code >> 16);
    putBe16(r, 9, code & 0xFFFF);
    r.data[3] = a;
    r.data[4] = b;
    r.data[5] = c;
    SendRecord(r, PWMCMD_LEN);
}

void CEncPwmIOWorker::encpwm_DoPrint(const CPageSettings *page)
{
    encpwm_SendPrintBuffer(page->PrintRequest());
}

void CEncPwmIOWorker::encpwm_SendPrintBuffer(const PrintBufferRequest &page)
{
    const int n = page.buf_num;
    // buf_num indexes shared->buf_info below, so it is checked against 0 to PI_BUFFER_COUNT - 1
    // before any read.
    if (n < 0 || n >= PI_BUFFER_COUNT) {
        qDebug("[RIR][ERROR]%s: FATAL : buf_num is invalid  !! %d", __FUNCTION__, n);
        return;
    }
    // The driver keeps these in a byte and in 16 bits: larger values would
    // print a different page than the one converted.
    if (page.swath_count < 0 || page.swath_count > 255 || page.height < 0 || page.height > 65535) {
        qDebug("[RIR][ERROR]%s: page refused: %d swaths, %d rows", __FUNCTION__, page.swath_count,
               page.height);
        return;
    }
    _Printer *shared = block();
    qDebug("[RIR][INFO]%s:  buf_num = %d, buf = %x ", __FUNCTION__, n, shared->buf_info[n].buf);
    qDebug("[RIR][INFO]%s:  pPage->m_dpi_mode  = %d", __FUNCTION__, page.dpi_mode);
    qDebug("[RIR][INFO]%s:  pPage->m_nozzle_mode = %d", __FUNCTION__, page.nozzle_mode);
    qDebug("[RIR][INFO]%s:  pPage->m_LastRemain = %d", __FUNCTION__, page.last_remain);
    qDebug("[RIR][INFO]%s:  pPage->m_direction_mode = %d", __FUNCTION__, page.direction_mode);
    qDebug("[RIR][INFO]%s:  pPage->m_PrintOpt.CopyCount = %d", __FUNCTION__, page.copy_count);
    qDebug("[RIR][INFO]%s:  pPage->m_swath_count = %d", __FUNCTION__, page.swath_count);
    qDebug("[RIR][INFO]%s:  pPage->m_multipass_num = %d", __FUNCTION__, page.multipass_num);

    // The cut move is the QA cut position plus 341 when last_remain is 0, and otherwise the cut
    // position plus that buffer's last_move.
    const quint32 cutMove = page.last_remain == 0
        ? quint32(shared->qa.cut_pos) + 341
        : quint32(shared->qa.cut_pos) + shared->buf_info[n].last_move;

    // The paper advance of a pass: the rows of a step, or of the overlap
    // for three passes; its fraction of a unit goes beside it for the
    // driver to carry (page_prepare.h).
    const int swath = page.dpi_mode == PAGE_DPI_300 ? PS_SWATH_HEIGHT_300 : PS_SWATH_HEIGHT_600;
    // With three passes the overlap itself is the advance; otherwise the advance is the swath
    // height less the overlap.
    const SeamlessFeed move = SeamlessPassFeed(page.multipass_num == 3 ? page.seamless_val
                                                                       : swath - page.seamless_val,
                                               page.dpi_mode);
    qDebug("[RIR][INFO]%s: iSeamlessVal = %d, iSeamlessMove = %d", __FUNCTION__, page.seamless_val,
           move.whole);

    PwmCmdRecord r = makeRecord(PWMCMD_PRINTBUF);
    // Seventeen words are written little-endian, word k at PRTOPT_RECORD_OFFSET + 4k; last_remain
    // is cut to 16 bits first.
    const quint32 words[17] = {
        0, quint32(n), quint32(page.copy_count), quint32(page.swath_count),
        quint32(page.dpi_mode), move.fraction, 0, quint32(page.height), move.whole, 4,
        quint32(page.nozzle_mode), quint32(page.direction_mode), cutMove,
        quint16(page.last_remain), 0, 0, 0,
    };
    for (int k = 0; k < 17; ++k)
        putLe32(r, PRTOPT_RECORD_OFFSET + 4 * k, words[k]);
    SendRecord(r, PWMCMD_PRINTBUF_LEN);
}

void CEncPwmIOWorker::encpwm_updateswath(int count, int index)
{
    // index selects one of the PI_BUFFER_COUNT swath_ready slots; an index out of range is logged
    // and dropped.
    if (index < 0 || index >= PI_BUFFER_COUNT) {
        qDebug("[RIR][ERROR]%s: invalid buffer %d", __FUNCTION__, index);
        return;
    }
    // Release: the swath's bytes in the print area are seen before its count.
    __atomic_store_n(&block()->status.swath_ready[index], quint32(count), __ATOMIC_RELEASE);
}

int CEncPwmIOWorker::Ioctl(unsigned number, uintptr_t arg)
{
    // Every ioctl wrapper below comes through here: without a device, or while it is closed, the
    // result is -1 and no ioctl is made.
    if (!m_pDevice || !m_pDevice->isOpen())
        return -1;
    return m_pDevice->ioctl(number, arg);
}

namespace {

uintptr_t arg(void *p)
{
    return reinterpret_cast<uintptr_t>(p);
}

}  // namespace

void CEncPwmIOWorker::encpwm_ioctl_setPos0()
{
    // Both steps are attempted even if the first fails; each failure is only logged.
    if (Ioctl(PWM_DISABLE, 0) < 0)
        qDebug("[RIR][ERROR]%s: pwm disable error", __FUNCTION__);
    if (Ioctl(ENC_POSITION_ZERO, 0) < 0)
        qDebug("[RIR][ERROR]%s: encoder position set 0 error", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_startMotor()
{
    PWM_data data;
    std::memset(&data, 0, sizeof(data));
    // Read-modify-write: the current parameters are fetched so that only moving_position changes
    // before the move starts.
    if (Ioctl(GET_PRT_PARAM, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: GET_PRT_PARAM error", __FUNCTION__);
    data.moving_position = data.end_position;
    if (Ioctl(START_CARRIAGE_MOVE, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: start carridge move error", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_returnMotor()
{
    PWM_data data;
    std::memset(&data, 0, sizeof(data));
    if (Ioctl(GET_PRT_PARAM, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: GET_PRT_PARAM error\n", __FUNCTION__);
    // Same as encpwm_ioctl_startMotor, except the target is start_position.
    data.moving_position = data.start_position;
    if (Ioctl(START_CARRIAGE_MOVE, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: start carridge move error\n", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_move2pos()
{
    PWM_data data;
    std::memset(&data, 0, sizeof(data));
    if (Ioctl(GET_PRT_PARAM, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: GET_PRT_PARAM error\n", __FUNCTION__);
    // Apart from position_mode set to 1, the fetched parameters go back unchanged.
    data.position_mode = 1;
    if (Ioctl(START_CARRIAGE_MOVE, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: start carridge move error\n", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_stopMotor()
{
    PWM_data data;
    std::memset(&data, 0, sizeof(data));
    if (Ioctl(GET_PRT_PARAM, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: GET_PRT_PARAM error", __FUNCTION__);
    data.position_mode = 0;
    // The move is stopped first, then the PWM is disabled, and each step is logged on its own.
    if (Ioctl(STOP_CARRIAGE_MOVE, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: stop carridge move error\n", __FUNCTION__);
    if (Ioctl(PWM_DISABLE, 0) < 0)
        qDebug("[RIR][ERROR]%s: pwm disable error\n", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_SetPosMode(int mode)
{
    PWM_data data;
    std::memset(&data, 0, sizeof(data));
    if (Ioctl(GET_PRT_PARAM, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: GET_PRT_PARAM error\n", __FUNCTION__);
    // Any non-zero mode becomes 1.
    data.position_mode = mode ? 1 : 0;
    if (Ioctl(SET_PRT_PARAM, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: SET_PRT_PARAM error\n", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_getprtparam(_DevSub_MotorParam_ *param)
{
    PWM_data data;
    std::memset(&data, 0, sizeof(data));
    // A failed fetch returns before anything is copied, so *param stays as it was.
    if (Ioctl(GET_PRT_PARAM, arg(&data)) < 0) {
        qDebug("[RIR][ERROR]%s: GET_PRT_PARAM error", __FUNCTION__);
        return;
    }
    qint32 words[PWM_DATA_WORDS];
    std::memcpy(words, &data, sizeof(words));
    qint32 values[11];
    // Eleven words are picked from PWM_data by the DEVSUB_MOTORPARAM_PWM_WORD table and copied as
    // one block starting at Busy, so _DevSub_MotorParam_ must hold eleven consecutive qint32 from
    // that field.
    for (int i = 0; i < 11; ++i)
        values[i] = words[DEVSUB_MOTORPARAM_PWM_WORD[i]];
    std::memcpy(reinterpret_cast<char *>(param) + offsetof(_DevSub_MotorParam_, Busy), values,
                sizeof(values));
}

void CEncPwmIOWorker::encpwm_ioctl_setprtparam(const _DevSub_MotorParam_ *param)
{
    PWM_data data;
    std::memset(&data, 0, sizeof(data));
    if (Ioctl(GET_PRT_PARAM, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: GET_PRT_PARAM error", __FUNCTION__);
    qint32 values[11];
    std::memcpy(values, reinterpret_cast<const char *>(param) + offsetof(_DevSub_MotorParam_, Busy),
                sizeof(values));
    qint32 words[PWM_DATA_WORDS];
    std::memcpy(words, &data, sizeof(words));
    // This is the inverse mapping: the fetched words are overwritten only at the table's indexes,
    // and every other PWM_data word keeps the value the driver reported.
    for (int i = 0; i < 11; ++i)
        words[DEVSUB_MOTORPARAM_PWM_WORD[i]] = values[i];
    std::memcpy(&data, words, sizeof(words));
    if (Ioctl(SET_PRT_PARAM, arg(&data)) < 0)
        qDebug("[RIR][ERROR]%s: SET_PRT_PARAM error", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_getDebugCnt(struct debug_count *out)
{
    if (Ioctl(GET_DEBUG_COUNT, arg(out)) < 0)
        qDebug("[RIR][ERROR]%s: get buffer count erro\n", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_getDebugInfo(_DevSub_GetDebugInfo_Extra_ *extra)
{
    // Only the Capture part of the struct, at its offset, is passed to the driver.
    char *capture = reinterpret_cast<char *>(extra) + offsetof(_DevSub_GetDebugInfo_Extra_, Capture);
    if (Ioctl(GET_DEBUG_INFO, arg(capture)) < 0)
        qDebug("[RIR][ERROR]%s: get buffer count erro\n", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_getSensor(struct sensor_answer *out)
{
    if (Ioctl(GET_SENSOR, arg(out)) < 0)
        qDebug("[RIR][ERROR]%s: get buffer count erro\n", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_getPrintedSwath(quint32 *out)
{
    if (Ioctl(GET_PRINTED_SWATH, arg(out)) < 0)
        qDebug("[RIR][ERROR]%s: get Printed Swath Cnt error", __FUNCTION__);
}

void CEncPwmIOWorker::encpwm_ioctl_getTsrTemp(struct tsr_temp *out)
{
    if (Ioctl(GET_TSR_TEMP, arg(out)) < 0)
        qDebug("[RIR][ERROR]%s: get Printed TSR TEMP error", __FUNCTION__);
}

int CEncPwmIOWorker::encpwm_ioctl_checkBusy()
{
    quint32 busy = 0;
    // A failure returns -1, so callers can tell it apart from a busy word of 0.
    if (Ioctl(GET_BUSY, arg(&busy)) < 0) {
        qDebug("[RIR][ERROR]%s: get busy error", __FUNCTION__);
        return -1;
    }
    return int(busy);
}
