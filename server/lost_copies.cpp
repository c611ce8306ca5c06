#include "lost_copies.h"

#include "enc_pwm_io_worker.h"
#include "job_parser_globals.h"
#include "shared_printer_info.h"

#include <QDebug>

#include <mutex>

CLostCopies g_LostCopies;

namespace {

quint8 loadByte(const quint8 &byte)
{
    return __atomic_load_n(&byte, __ATOMIC_ACQUIRE);
}

// Buffer n is the page the driver prints, and every swath of it is written:
// the driver can finish it although its converted bit never came.
bool allSwathsWritten(const struct printer_info *p, int n)
{
    const quint8 swaths = p->buf_info[n].swath_count;
    return loadByte(p->status.printing_buffer) == n && swaths != 0
           && __atomic_load_n(&p->status.swath_ready[n], __ATOMIC_ACQUIRE) >= swaths;
}

}  // namespace

bool CLostCopies::HoldsPrinting() const
{
    return Shown() || m_bEarlierJob.load() || m_bDeviceAway.load() || g_PwmIoWorker.IsLinkLost();
}

const char *CLostCopies::HoldReason() const
{
    if (Shown())
        return "lost copies are shown";
    if (m_bEarlierJob.load())
        return "the driver prints an earlier print server's job";
    if (m_bDeviceAway.load() || g_PwmIoWorker.IsLinkLost())
        return "the mechanism's device is not back";
    return "";
}

quint32 CLostCopies::OwedCopies(quint32 printedPages)
{
    std::lock_guard<std::mutex> lock(g_JobCountMutex);
    const qint64 queued = g_iJobCurrentCnt.load();
    const qint64 printed = qint32(printedPages - quint32(g_iJobStartCnt.load()));
    return queued > printed ? quint32(queued - qMax<qint64>(printed, 0)) : 0u;
}

quint32 CLostCopies::UncountPages(quint32 printedPages, quint32 pages)
{
    std::lock_guard<std::mutex> lock(g_JobCountMutex);
    const qint32 inJob = qint32(printedPages - quint32(g_iJobStartCnt.load()));
    const quint32 n = qMin(pages, quint32(qMax(inJob, 0)));
    g_iJobStartCnt = g_iJobStartCnt + qint32(n);
    return n;
}

void CLostCopies::RestartJobCounters(quint32 printedPages, quint32 keep)
{
    std::lock_guard<std::mutex> lock(g_JobCountMutex);
    g_iJobCurrentCnt = qint32(keep);
    g_iJobStartCnt = qint32(printedPages);
}

void CLostCopies::Reckon(quint32 printedPages, quint32 queuedCopies, const char *why)
{
    qint32 queued, start;
    {
        std::lock_guard<std::mutex> lock(g_JobCountMutex);
        queued = g_iJobCurrentCnt;
        start = g_iJobStartCnt;
    }
    const quint32 owed = OwedCopies(printedPages);
    if (owed <= queuedCopies)
        return;
    // Copies shown earlier are still owed (the counters keep them until they
    // are cleared): the count shown is all of them, not a sum of reckonings.
    const quint32 lost = owed - queuedCopies;
    quint32 shown = m_uLost.load();
    while (shown < lost && !m_uLost.compare_exchange_weak(shown, lost)) {
    }
    if (shown >= lost)
        return;
    qDebug("[RIR][ERROR]%s: %u of the %d copies of the job that began at page count %d will not be "
           "printed (%s): printing is held until they are cleared",
           "Reckon", lost, queued, start, why);
}

void CLostCopies::Clear()
{
    const quint32 was = m_uLost.exchange(0);
    if (was != 0)
        qDebug("[RIR][INFO]%s: the %u lost copies are cleared: printing goes on", "Clear", was);
}

void CLostCopies::Reset()
{
    m_uLost = 0;
    m_bEarlierJob = false;
    m_bDeviceAway = false;
    m_ucStuck = 0;
    m_bStopSent = false;
}

void CLostCopies::FollowEarlierJob()
{
    m_ucStuck = 0;
    m_bStopSent = false;
    m_bEarlierJob = true;
    qDebug("[RIR][INFO]%s: the driver holds an earlier print server's job: it prints what it can of "
           "it before anything else", "FollowEarlierJob");
}

void CLostCopies::Follow(struct printer_info *p)
{
    if (!m_bEarlierJob.load())
        return;
    const struct status_area &st = p->status;
    const quint8 busy = loadByte(st.print_selected);
    if (busy != 0) {
        // Pages whose print data the earlier server did not finish: nobody
        // writes their swaths now, and the driver would wait for them.
        const quint8 converted = loadByte(st.image_cnt);
        quint8 stuck = 0;
        for (int n = 0; n < PI_BUFFER_COUNT; ++n) {
            const quint8 bit = quint8(1u << n);
            if ((busy & bit) && !(converted & bit) && !allSwathsWritten(p, n))
                stuck |= bit;
        }
        if (stuck != busy || m_bStopSent) {
            m_ucStuck = 0;
            return;
        }
        // The same pages on two ticks: the driver has come to them and
        // waits (it takes a queued page at once once the one before ends).
        if (stuck != m_ucStuck) {
            m_ucStuck = stuck;
            return;
        }
        qDebug("[RIR][ERROR]%s: the earlier print server did not finish the print data of the pages in "
               "buffers %02X: they are taken out", "Follow", stuck);
        g_PwmIoWorker.encpwm_StopPrinting();
        m_bStopSent = true;
        return;
    }
    if (PrinterState(st) == PRT_PRINTING)
        return;     // the driver ends the job: the last cut, the carriage home
    Reckon(__atomic_load_n(&st.printed_pages, __ATOMIC_ACQUIRE), 0,
           "the print server was started again");
    m_ucStuck = 0;
    m_bStopSent = false;
    m_bEarlierJob = false;
    qDebug("[RIR][INFO]%s: the driver is done with the earlier print server's job", "Follow");
}
