/*
 * Takes the pages the USB gadget has downloaded into the print area and turns them into print
 * jobs. A std::thread runs RunCycle every USB_PAGE_CYCLE_MS until m_bStop is set. Each cycle reads
 * the count usb_status and the mask downloaded_mask from the shared block and lets ChooseBuffer
 * pick a buffer. TakePage then copies that buffer's header, checks it, queues a CPrintJob, clears
 * the buffer's bit and counts usb_status down. Other threads and the driver change these bytes
 * too, so each one is read and written with one atomic byte operation.
 */
#include "usb_print_thread.h"

#include "job_parser.h"
#include "lost_copies.h"
#include "print_job.h"
#include "print_job_worker.h"
#include "settings_app.h"
#include "shared_printer_info.h"

#include <QDateTime>
#include <QDebug>

#include <chrono>
#include <cstring>

namespace {

const char *const kFn = "run";

quint8 loadByte(const quint8 &byte)
{
    return __atomic_load_n(&byte, __ATOMIC_ACQUIRE);
}

// usb_status - 1 when it is non-zero; its value before, so 0 says nothing
// was counted down.
quint8 countDown(quint8 &status)
{
    // Compare-exchange rather than a subtraction: when another writer changed the byte in between,
    // the loop retries with the value it found, and a byte already at 0 stays 0 instead of
    // wrapping to 255.
    quint8 seen = loadByte(status);
    while (seen != 0
           && !__atomic_compare_exchange_n(&status, &seen, quint8(seen - 1), false, __ATOMIC_ACQ_REL,
                                           __ATOMIC_ACQUIRE)) {
    }
    return seen;
}

}  // namespace

CUSBPrintThread::CUSBPrintThread() = default;

CUSBPrintThread::~CUSBPrintThread()
{
    RequestStop();
    wait();
}

void CUSBPrintThread::start()
{
    if (!m_Thread.joinable())
        m_Thread = std::thread(&CUSBPrintThread::run, this);
}

void CUSBPrintThread::wait()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

void CUSBPrintThread::run()
{
    qDebug("[RIR][INFO]%s: Start USB Image Wait Thread!!", kFn);
    while (!m_bStop) {
        RunCycle();
        std::this_thread::sleep_for(std::chrono::milliseconds(USB_PAGE_CYCLE_MS));
    }
}

// Returns the first set bit, unless the set bits form more than one run and the last run reaches
// the top buffer; then it returns that run's first bit. Over eight buffers, 0x81 gives 7 and 0xC3
// gives 6, while 0x05 gives 0 (a clear bit after its second run resets wrap to -2), and 0 gives
// -1.
int CUSBPrintThread::ChooseBuffer(quint8 mask, bool debug)
{
    int first = -1;
    int wrap = -1;
    for (int bit = 0; bit < PI_BUFFER_COUNT; ++bit) {
        const bool set = mask & (1u << bit);
        if (set && first == -1) {
            first = bit;
            if (debug)
                qDebug("[RIR][INFO]%s: Find iVal1 is %d %02X", kFn, bit, mask);
        } else if (!set && first != -1) {
            wrap = -2;
        } else if (set && wrap == -2) {
            wrap = bit;
            if (debug)
                qDebug("[RIR][INFO]%s: Find iVal2 is %d %02X", kFn, bit, mask);
        }
    }
    if (wrap >= 0) {
        if (debug)
            qDebug("[RIR][INFO]%s: USE usb_r_pos is iVal2 = %d", kFn, wrap);
        return wrap;
    }
    if (first >= 0 && debug)
        qDebug("[RIR][INFO]%s: USE usb_r_pos is iVal1 = %d", kFn, first);
    if (first < 0 && debug)
        qDebug("[RIR][ERROR]%s: iVal1, iVAl2 are invalied (%d), (%d)", kFn, first, wrap);
    return first;
}

void CUSBPrintThread::RunCycle()
{
    struct printer_info *p = g_SharedPrinterInfo->m_pPrinter;
    struct status_area &st = p->status;
    m_pUsbHeaders = p->usb_header;
    const bool debug = p->qa.qa[QA_DEBUG] & QA_DEBUG_PRINT;

    // Zero means no downloaded page waits. The counters below start over only when the idle-reset
    // hold bit is clear and no buffer is marked downloaded.
    const quint8 status = loadByte(st.usb_status);
    if (status == 0) {
        if (!(loadByte(st.hold_bits) & USB_HOLD_IDLE_RESET) && loadByte(st.downloaded_mask) == 0) {
            if (m_iLastIndex != 0)
                qDebug("[RIR][INFO]%s: TCPS:INIT usb_r_pos = %d, old_usb_status = %d\n", kFn, m_iLastIndex,
                       m_ucOldStatus);
            m_iLastIndex = 0;
            m_iPageCount = 0;
            m_ucOldStatus = 0;
        }
        return;
    }

    // While printing is held the page stays with the gadget, downloaded and
    // not taken: its host waits, as for a busy printer.
    if (g_LostCopies.HoldsPrinting())
        return;
    qDebug("[RIR][INFO]%s:  USB Print Start : %d , %d\n", kFn, status, m_ucOldStatus);
    if (status != m_ucOldStatus) {
        if (debug) {
            qDebug("[RIR][INFO]%s: USB Print Data ready%d,%d\n", kFn, status, m_ucOldStatus);
            if (m_ucOldStatus == 0 && m_iLastIndex == 0 && status == 1)
                qDebug("TCPS: usb print start\n");
        }
        m_ucOldStatus = status;
    }
    const quint8 mask = loadByte(st.downloaded_mask);
    if (mask == 0)
        qDebug("[RIR][INFO]%s:  [FATAL] buffer_downloaded can not be Zero !! %02X", kFn, mask);

    const int index = ChooseBuffer(mask, debug);
    // A count with no downloaded buffer: both bytes are zeroed, so the next cycle sees an idle
    // gadget instead of the same state again.
    if (index < 0) {
        if (debug)
            qDebug("[RIR][ERROR]%s: Status->usb_status %d, Status->buffer_downloaded %02X", kFn, status, mask);
        __atomic_store_n(&st.usb_status, quint8(0), __ATOMIC_RELEASE);
        __atomic_store_n(&st.downloaded_mask, quint8(0), __ATOMIC_RELEASE);
        return;
    }
    TakePage(p, index, debug);
}

void CUSBPrintThread::TakePage(struct printer_info *p, int index, bool debug)
{
    struct status_area &st = p->status;
    _ImagePrintHeader_ header;
    static_assert(sizeof(header) == sizeof(m_pUsbHeaders[0]), "USB page header is a page header");
    // The header is copied out of the shared block once, so the checks, the edits below and the
    // job all use the same values even if the block changes meanwhile.
    std::memcpy(&header, &m_pUsbHeaders[index], sizeof(header));
    if (debug) {
        qDebug("usb print start Time %s",
               qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))));
        qDebug("[RIR][INFO]%s: USB Header w:%d,h:%d,s:%d,c:%d,b:%d,q:%d\n", kFn, int(header.Width),
               int(header.Height), int(header.Size), int(header.CopyCount), int(header.BytePerPixel),
               int(header.PrintQuality));
        qDebug("[RIR][INFO]%s:  imgOptHeader CutMode = %d", kFn, int(header.CutMode));
        qDebug("[RIR][INFO]%s:  imgOptHeader PaperKinds = %d", kFn, int(header.PaperKinds));
        qDebug("[RIR][INFO]%s: USB Start Image Create JOB from Index = %d \n", kFn, index);
        qDebug("[RIR][INFO]%s: {B4:%x,%d\n", kFn, loadByte(st.print_selected), index);
    }

    if (g_AppConfig.m_iVendor == VENDOR_FIXED_QUALITY) {
        if (header.PrintQuality != 1)
            qDebug("ERROR : PrintQuality Changed %d ", int(header.PrintQuality));
        header.PrintQuality = 1;
    }
    // A non-zero QA byte is always logged, but only 1 to 3 replaces the page's quality.
    const quint8 forced = p->qa.qa[QA_FORCE_QUALITY];
    if (forced != 0) {
        qDebug("[RIR][INFO]%s:  Quality Mode force set to %d", kFn, forced);
        if (forced >= 1 && forced <= 3)
            header.PrintQuality = forced;
    }

    // The header comes from outside the print server: the same check as a
    // page of the TCP channels, and pixels inside the print area.
    const quint8 *pixels = nullptr;
    // A refused page still has its bit cleared and usb_status counted down below, so the next
    // cycle does not pick it again.
    if (CJobParser::IsAcceptableImage(header.Width, header.Height, header.Size))
        pixels = g_SharedPrinterInfo->KernAddrToUserAddr(header.DataAddr, header.Size);
    if (pixels == nullptr) {
        qDebug("[RIR][ERROR]%s: USB page %d refused: w:%u,h:%u,s:%u at %x", kFn, index, header.Width,
               header.Height, header.Size, header.DataAddr);
    } else {
        CPrintJob *job = new CPrintJob(pixels, header, false, false);
        if (!DeleteUnclaimedPageJob(job)) {
            if (g_PrintJobMgr)
                g_PrintJobMgr->PutJob(job);
            else
                delete job;
        }
        ++m_iPageCount;
    }

    // fetch_and clears only this buffer's bit and keeps bits another writer set meanwhile; index 3
    // ands the mask with 0xF7.
    __atomic_fetch_and(&st.downloaded_mask, quint8(~(1u << index)), __ATOMIC_ACQ_REL);
    // countDown returns 0 only when usb_status was already 0, cleared while this page was taken;
    // the byte is then zeroed and the last index forgotten.
    if (countDown(st.usb_status) != 0) {
        m_iLastIndex = index;
    } else {
        qDebug("[RIR][ERROR]%s: FATAL CONDITION usb_status why %d", kFn, 0);
        __atomic_store_n(&st.usb_status, quint8(0), __ATOMIC_RELEASE);
        m_iLastIndex = 0;
    }
    qDebug("[RIR][INFO]%s: End USB Received %d,%d DBG %d", kFn, loadByte(st.usb_status), m_ucOldStatus,
           m_iPageCount);
}
