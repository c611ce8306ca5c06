#include "shared_printer_info.h"

#include "record_file.h"
#include "settings_app.h"
#include "stop_flag.h"
#include "tavo_path.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QThread>

#include <cstring>
#include <mutex>

CSharedPrinterInfo *g_SharedPrinterInfo = new CSharedPrinterInfo();

namespace {

const quint32 kMegabyte = 0x100000;
const unsigned long kClaimStepMs = 100;
const int kWaitLogEvery = 101;

}  // namespace

CSharedPrinterInfo::CSharedPrinterInfo()
{
    m_pPrivate = new _Printer;
    std::memset(m_pPrivate, 0, sizeof(*m_pPrivate));
    // The pen the page pipeline assumes until the driver reports one.
    m_pPrivate->pen.param1 = 0;
    m_pPrivate->pen.param2 = 4;
    m_pPrinter = m_pPrivate;
}

CSharedPrinterInfo::CSharedPrinterInfo(_Printer *block, quint8 *area)
    : m_pPrinter(block), m_cached_buffer(area)
{
}

CSharedPrinterInfo::~CSharedPrinterInfo()
{
    delete m_pPrivate;
}

void CSharedPrinterInfo::SetDriverShareMemoryAddr(_Printer *block, quint8 *area)
{
    m_pPrinter = block;
    m_cached_buffer = area;
    qDebug("[RIR][INFO]%s:  m_cached_buffer %llx", __FUNCTION__,
           static_cast<unsigned long long>(reinterpret_cast<quintptr>(area)));
    for (int i = 0; i < 7; ++i)
        qDebug("[RIR][INFO]%s:  USBMOD buf:%d,addr:0x%x,base:0x%x \n", __FUNCTION__, i,
               m_pPrinter->buf_info[i].buf, m_pPrinter->cma_addr);
}

quint8 CSharedPrinterInfo::BusyMask() const
{
    return __atomic_load_n(&m_pPrinter->status.print_selected, __ATOMIC_ACQUIRE);
}

// Sleeps in 100 ms steps while any buffer of mask is busy; false when a stop
// request ended the wait. A stop that came while waiting ends it even when
// the worker has cleared the flag again in between.
bool CSharedPrinterInfo::WaitWhileBusy(quint8 mask, int index)
{
    const quint32 stops = g_bStopPrint.Count();
    ++m_iClaimWaits;
    struct Waited {
        std::atomic<int> &waits;
        ~Waited() { --waits; }
    } waited{m_iClaimWaits};
    for (int sleeps = 0; ClaimMask() & mask; ++sleeps) {
        QThread::msleep(kClaimStepMs);
        if (g_bStopPrint.StoppedSince(stops)) {
            qDebug("[RIR][ERROR]%s:  StopPrint Flag is TRUE!!", __FUNCTION__);
            return false;
        }
        if (sleeps % kWaitLogEvery == 0)
            qDebug("[RIR][INFO]%s: Wait Clear Flag %02X (%d) ", __FUNCTION__, ClaimMask(), index);
    }
    return true;
}

// Busy or held buffers other than index whose bytes meet [address of index, + size).
quint8 CSharedPrinterInfo::OverlappingBusy(int index, quint32 size) const
{
    const quint64 start = m_pPrinter->buf_info[index].buf;
    const quint64 end = start + size;
    const quint8 busy = ClaimMask();
    quint8 mask = 0;
    for (int i = 0; i < PI_BUFFER_COUNT; ++i) {
        if (i == index || !(busy & (1u << i)))
            continue;
        const quint64 otherStart = m_pPrinter->buf_info[i].buf;
        const quint64 otherEnd = otherStart + m_pPrinter->buf_info[i].size;
        if (otherStart < end && start < otherEnd)
            mask |= quint8(1u << i);
    }
    return mask;
}

// The buffers of mask are free, or become free while it waits (when it may).
bool CSharedPrinterInfo::Free(quint8 mask, int index, ClaimWait wait)
{
    if (!(ClaimMask() & mask))
        return true;
    if (wait == CLAIM_WAITS)
        return WaitWhileBusy(mask, index);
    qDebug("[RIR][INFO]%s: no print buffer is free for the page (buffer %d, busy %02X): refused, "
           "not waited for", "GetPrinterBufferAddr", index, ClaimMask());
    return false;
}

quint8 *CSharedPrinterInfo::GetPrinterBufferAddr(quint32 size, int *index, int swathCount, int rows,
                                                 bool forPage, ClaimWait wait)
{
    if (!m_cached_buffer) {
        qDebug("[RIR][ERROR]%s: no print area mapped", __FUNCTION__);
        return nullptr;
    }
    std::unique_lock<QMutex> claim(m_ClaimMutex, std::defer_lock);
    if (wait == CLAIM_WAITS) {
        claim.lock();
    } else {
        // Another claim being made takes no time and is waited for (a host's
        // and the panel's page may come at once); one that waits for the
        // driver to free a buffer is not.
        while (!claim.try_lock()) {
            if (m_iClaimWaits > 0) {
                qDebug("[RIR][INFO]%s: another claim waits for a print buffer: the page is refused, "
                       "not waited for", __FUNCTION__);
                return nullptr;
            }
            QThread::yieldCurrentThread();
        }
    }
    struct status_area &st = m_pPrinter->status;
    struct buf_info *bufs = m_pPrinter->buf_info;
    const quint64 limit = quint64(m_pPrinter->cma_addr) + PRINT_CLAIM_REGION;

    // The driver keeps a page's swath count in a byte and its height in 16
    // bits, and even buffer 0 ends inside the first 128 MB: a page beyond
    // that would be printed wrong or run into the capture area.
    if (swathCount < 0 || swathCount > PRINT_MAX_SWATHS || rows < 0 || rows > PRINT_MAX_ROWS
        || quint64(bufs[0].buf) + size > limit) {
        qDebug("[RIR][ERROR]%s: page refused: %u bytes, %d swaths, %d rows", __FUNCTION__,
               size, swathCount, rows);
        return nullptr;
    }

    int idx = ClaimMask() == 0 ? 0 : m_ucNextBuffer % PI_BUFFER_COUNT;

    if (ClaimMask() & (1u << idx)) {
        qDebug("[RIR][INFO]%s:  SELECTED = %02X ", __FUNCTION__, BusyMask());
        if (!Free(quint8(1u << idx), idx, wait))
            return nullptr;
    }

    if (idx != 0) {
        qDebug("[RIR][INFO]%s:  start_addr = %X, idx 0 buf %X", __FUNCTION__,
               m_pPrinter->cma_addr, bufs[0].buf);
        const struct buf_info &prev = bufs[idx - 1];
        // The next megabyte boundary above the predecessor's last byte.
        const quint64 place = ((quint64(prev.buf) + prev.size) & ~quint64(kMegabyte - 1)) + kMegabyte;
        if (place + size > limit) {
            qDebug("[RIR][INFO]%s: Buffer exceed size %X < %x ", __FUNCTION__,
                   quint32(place + size), quint32(limit));
            if (ClaimMask() & 1u) {
                qDebug("[RIR][INFO]%s:  TOO BIG Image Printing....!!! %02X", __FUNCTION__, ClaimMask());
                if (!Free(1u, 0, wait))
                    return nullptr;
            }
            idx = 0;
        } else if (bufs[idx].buf != quint32(place)) {
            qDebug("[RIR][INFO]%s: Update buf_info buf %x->%x", __FUNCTION__, bufs[idx].buf,
                   quint32(place));
            bufs[idx].buf = quint32(place);
        }
    }

    if (!KernAddrToUserAddr(bufs[idx].buf, size))
        return nullptr;

    // A buffer of the previous round may still be printing where this one
    // now lies: its bytes must not be cleared under the pen.
    const quint8 overlap = OverlappingBusy(idx, size);
    if (overlap) {
        qDebug("[RIR][INFO]%s: Buffer %d waits for busy buffers %02X", __FUNCTION__, idx, overlap);
        if (!Free(overlap, idx, wait))
            return nullptr;
    }

    // The swath count of the page printed last in this buffer goes before
    // the buffer shows busy: a server started after this one ended between
    // the claim and the page's first swath would take the old count for
    // this page's, find its print data complete and wait for the driver to
    // print a page the driver never got (lost_copies.h).
    __atomic_store_n(&st.swath_ready[idx], quint32(0), __ATOMIC_RELAXED);
    const quint8 before = __atomic_fetch_or(&st.print_selected, quint8(1u << idx), __ATOMIC_ACQ_REL);
    bufs[idx].size = size;
    qDebug("[RIR][INFO]%s:  SELECTED %02X to %02X, Buffer Index = %d", __FUNCTION__, before,
           BusyMask(), idx);
    m_ucNextBuffer = quint8(idx + 1);
    *index = idx;
    quint8 *user = ConvertKernAddrToUserAddr(idx);
    if (user != nullptr && forPage)
        m_HeldMask.fetch_or(quint8(1u << idx), std::memory_order_acq_rel);
    return user;
}

void CSharedPrinterInfo::ReleasePageBuffer(int index)
{
    if (index >= 0 && index < PI_BUFFER_COUNT)
        m_HeldMask.fetch_and(quint8(~(1u << index)), std::memory_order_acq_rel);
}

void CSharedPrinterInfo::KeepHeldBuffers(const _Printer &gone)
{
    QMutexLocker claim(&m_ClaimMutex);
    const quint8 held = HeldMask();
    for (int i = 0; i < PI_BUFFER_COUNT; ++i) {
        if (!(held & (1u << i)))
            continue;
        struct buf_info &b = m_pPrinter->buf_info[i];
        b.buf = gone.buf_info[i].buf - gone.cma_addr + m_pPrinter->cma_addr;
        b.size = gone.buf_info[i].size;
    }
    __atomic_fetch_or(&m_pPrinter->status.print_selected, held, __ATOMIC_ACQ_REL);
    if (held)
        qDebug("[RIR][INFO]%s: the queued pages keep their print buffers %02X", __FUNCTION__, held);
}

quint8 *CSharedPrinterInfo::KernAddrToUserAddr(quint32 kernAddr, quint32 length)
{
    if (!m_cached_buffer)
        return nullptr;
    const qint64 offset = qint64(kernAddr) - qint64(m_pPrinter->cma_addr) - PI_PRINT_AREA_OFFSET;
    if (offset < 0 || quint64(offset) + length > PI_PRINT_AREA_SIZE) {
        qDebug("[RIR][ERROR]%s: address %x (+%u) is outside the print area (base %x)", __FUNCTION__,
               kernAddr, length, m_pPrinter->cma_addr);
        return nullptr;
    }
    return m_cached_buffer + offset;
}

quint8 *CSharedPrinterInfo::ConvertKernAddrToUserAddr(int n)
{
    if (n < 0 || n >= PI_BUFFER_SLOTS) {
        qDebug("[RIR][ERROR]%s: invalid buffer %d", __FUNCTION__, n);
        return nullptr;
    }
    const quint32 addr = m_pPrinter->buf_info[n].buf;
    const quint32 offset = addr - m_pPrinter->cma_addr - PI_PRINT_AREA_OFFSET;
    qDebug("[RIR][INFO]%s:  USBMOD buf:%d,addr:0x%x,base:0x%x,offset:0x%x\n", __FUNCTION__, n, addr,
           m_pPrinter->cma_addr, offset);
    quint8 *user = KernAddrToUserAddr(addr, 0);
    if (m_pPrinter->qa.qa[QA_DEBUG] & QA_DEBUG_PRINT)
        qDebug("[RIR][INFO]%s: buf:%d,addr:0x%llx <-> %x \n", __FUNCTION__, n,
               static_cast<unsigned long long>(reinterpret_cast<quintptr>(user)), addr);
    return user;
}

int CSharedPrinterInfo::loadQaValue()
{
    struct qa_block &qa = m_pPrinter->qa;
    // Without the driver the block's QA bytes are zeros: they must never
    // replace a QA file, whatever the file holds.
    const bool ownsQa = !IsPrivateBlock();

    QFile file(tavo::path(QStringLiteral(QA_FILE_PATH)));
    int result = 1;
    if (!file.open(ownsQa ? QIODevice::ReadWrite : QIODevice::ReadOnly)) {
        // The block keeps the driver's values; the settings' positions still
        // go on top of them, or every page would print off its place.
        qDebug("[RIR][ERROR]%s: Failed to load tavolinQA (%s): the driver's values are used",
               __FUNCTION__, qPrintable(file.errorString()));
        result = -1;
    }

    struct qa_block record;
    std::memset(&record, 0, sizeof(record));
    const qint64 n = result < 0 ? 0 : file.read(reinterpret_cast<char *>(&record), QA_BLOCK_SIZE);
    const qint64 fileSize = result < 0 ? 0 : file.size();
    file.close();
    if (result < 0) {
        // Nothing read: the bases are those of the last load, if any; the
        // block's fire positions already carry the settings' offsets then.
        if (m_bQaLoaded) {
            qa.fire1_pos = quint16(m_iFire1Base);
            qa.fire2_pos = quint16(m_iFire2Base);
            qa.load_pos = quint16(m_iLoadPosBase);
        }
    } else if (n == QA_BLOCK_SIZE && record.qa_checksum == QA_CHECKSUM_VALID) {
        qa = record;
        if (qa.fire1_pos < QA_FIRE1_POS_MIN)
            qa.fire1_pos = QA_FIRE1_POS_MIN;
    } else if (ownsQa) {
        // The file is missing its values: it takes the driver's, which the
        // block keeps also when the file cannot take them.
        if (fileSize != 0)
            qDebug("[RIR][ERROR]%s: tavolinQA is not valid (%lld of %d bytes, checksum %d): "
                   "the driver's values are written to it",
                   __FUNCTION__, static_cast<long long>(fileSize), int(QA_BLOCK_SIZE),
                   n == QA_BLOCK_SIZE ? int(record.qa_checksum) : -1);
        const QByteArray values(reinterpret_cast<const char *>(&qa), QA_BLOCK_SIZE);
        if (!tavo::replaceFileHead(QStringLiteral(QA_FILE_PATH), values)) {
            qDebug("[RIR][ERROR]%s: Failed to write tavolinQA", __FUNCTION__);
            result = -1;
        }
    } else {
        qDebug("[RIR][ERROR]%s: tavolinQA is not valid; no driver to take the values from",
               __FUNCTION__);
        result = 0;
    }

    m_iFire1Base = qa.fire1_pos;
    m_iFire2Base = qa.fire2_pos;
    m_iLoadPosBase = qa.load_pos;
    m_bQaLoaded = true;

    if (qa.qa[16] > 20) {
        qa.qa[15] = 5;
        qa.qa[16] = 0;
    }
    if (qa.qa[51] <= 49) {
        qa.qa[51] = 100;
        qa.qa[52] = 100;
    }

    // Positions tuned in the settings ride on top of the file's.
    qa.fire1_pos = quint16(m_iFire1Base + g_AppConfig.m_iLeftFsPos + g_AppConfig.m_iStartPrintingPos);
    qa.fire2_pos = quint16(m_iFire2Base + g_AppConfig.m_iRightFsPos + g_AppConfig.m_iStartPrintingPos);
    qa.load_pos = quint16(g_AppConfig.m_LoadPos_offset);
    qa.cut_pos = quint16(g_AppConfig.m_iCutPos);
    qa.qa[QA_PAPER_TYPE] = quint8(g_AppConfig.m_iPaperType);
    qa.fhuMoveStep = quint16(g_AppConfig.m_iFeedAmount);
    qa.qa[17] = g_AppConfig.m_FactoryFlash.driver_ic;
    return result;
}

bool CSharedPrinterInfo::IsPrinterHasErr()
{
    const quint32 bits = m_pPrinter->status.error_code_bits;
    if (bits == 0)
        return false;
    qDebug("[TCPS] IsPrinterHasErr return 1 err code bit %X \n", bits);
    return true;
}

void CSharedPrinterInfo::clear_buf_info()
{
    qDebug("[RIR][INFO]%s:  Clear All Buffer Information. Current Status = %d", __FUNCTION__,
           PrinterState(m_pPrinter->status));
    for (int i = 0; i < PI_BUFFER_COUNT; ++i) {
        m_pPrinter->buf_info[i].swath_count = 0;
        m_pPrinter->buf_info[i].image_height = 0;
        m_pPrinter->buf_info[i].rsv16 = 0;
    }
}
