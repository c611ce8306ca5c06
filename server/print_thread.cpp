#include "print_thread.h"

#include "convert_print.h"
#include "drop_tables.h"
#include "enc_pwm_io_worker.h"
#include "nozzle_table.h"
#include "page_settings.h"
#include "pass_split.h"
#include "parallel_rows.h"
#include "settings_app.h"
#include "tavo_path.h"

#include <QDebug>
#include <QImage>
#include <QTime>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const int kMaxWidth300 = 1252;
const int kMaxWidth600 = 2504;
const int kSplitSelectQa = 58;      // qa[58] 1: the sharing that writes preview greys
const int kSaveImageQa = 33;        // qa[33] bit 1: save the converted image
const quint8 kSaveImageBit = 0x02;
const int kEditionPlainSplit = 5;   // this edition always shares with split_data
const int kHighNozzleModes = 3;     // nozzle modes above this take split_data_v3
const int kShareChunkRows = 8;      // overlap rows a thread shares in one go
// Draws below which an overlap is shared on this thread alone: starting
// threads would cost more (white pixels draw nothing).
const quint64 kShareParallelDraws = 200000;

uint timeSeed()
{
    return static_cast<uint>(QTime::currentTime().msec());
}

}  // namespace

SwathPlan PlanSwaths(int height, int dpiMode, int overlap)
{
    SwathPlan plan;
    plan.swath_height = dpiMode == PAGE_DPI_600 ? PS_SWATH_HEIGHT_600 : PS_SWATH_HEIGHT_300;
    if (overlap < 0 || overlap >= plan.swath_height)
        overlap = 0;
    plan.step = plan.swath_height - overlap;
    if (height <= 0)
        return plan;
    const int T = plan.step;
    const int before = height / T + (height % T ? 1 : 0);
    plan.count = before;
    plan.remain = height - T * (before - 1);
    // A last step no longer than the overlap is printed by the swath before
    // it; a page of one swath has no swath before it and keeps its rows.
    if (before >= 2 && overlap >= plan.remain) {
        plan.remain += T;
        plan.count = before - 1;
        plan.merged = true;
    }
    plan.total_rows = plan.remain + (before - 1) * plan.swath_height;
    return plan;
}

PrintThread::PrintThread()
    : m_pIoWorker(&g_PwmIoWorker), m_seedSource(timeSeed)
{
}

void PrintThread::start()
{
    if (m_Thread.joinable())
        return;
    m_running.store(true, std::memory_order_release);
    m_Thread = std::thread([this] {
        run();
        m_running.store(false, std::memory_order_release);
    });
}

PrintThread::~PrintThread()
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_quit = true;
    }
    m_Wake.notify_all();
    m_window.Finish();
    qDebug("PrintThread quit\n");
    if (m_Thread.joinable())
        m_Thread.join();
}

void PrintThread::BeginPage()
{
    m_window.Start(m_held_rows);
    m_permit_flag.store(1, std::memory_order_relaxed);
    m_permit.store(1, std::memory_order_relaxed);
    m_diffusion_line.store(0, std::memory_order_relaxed);
    m_diffusion_end.store(false, std::memory_order_relaxed);
    m_PageTimer.start();
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_start.store(1, std::memory_order_release);
    }
    m_Wake.notify_all();
}

void PrintThread::SetDiffusionLine(int row)
{
    // The diffusion calls this before every row: the print data thread is
    // woken only when it waits for a row this one passes, not to look at
    // every row. Either this load sees the row the waiter has stored or
    // the waiter's check sees this line (both are sequentially consistent).
    m_diffusion_line.store(row, std::memory_order_seq_cst);
    if (m_waiting_row.load(std::memory_order_seq_cst) >= row)
        return;
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
    }
    m_Wake.notify_all();
}

void PrintThread::EndDiffusion()
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_diffusion_end.store(true, std::memory_order_release);
    }
    m_Wake.notify_all();
}

void PrintThread::WaitPermit(int row, int swathHeight)
{
    std::unique_lock<std::mutex> lock(m_WakeMutex);
    m_Wake.wait(lock, [&] { return m_quit || row / swathHeight < m_permit.load(std::memory_order_acquire); });
}

void PrintThread::WaitPageDone()
{
    std::unique_lock<std::mutex> lock(m_WakeMutex);
    m_Wake.wait(lock, [this] { return m_start.load(std::memory_order_acquire) == 0 || m_quit; });
}

void PrintThread::run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_WakeMutex);
            m_Wake.wait(lock, [this] { return m_quit || m_start.load(std::memory_order_acquire) != 0; });
        }
        if (m_quit)
            break;
        if (m_start.load(std::memory_order_acquire) == 0)
            continue;
        ProcessPage();
        // Whatever became of the page, the converter lays out its last rows.
        m_window.Finish();
        {
            std::lock_guard<std::mutex> lock(m_WakeMutex);
            m_start.store(0, std::memory_order_release);
        }
        m_Wake.notify_all();
    }
}

void PrintThread::RaisePermit(int lastIndex)
{
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        const int permit = m_permit.fetch_add(1, std::memory_order_acq_rel) + 1;
        if (permit >= lastIndex) {
            m_permit_flag.store(0, std::memory_order_release);
            m_permit.store(PRINT_PERMIT_FREE, std::memory_order_release);
        }
    }
    m_Wake.notify_all();
}

// Waits until the diffusion has finished row lastRow (or the whole page);
// false when the thread is to quit. A paced diffusion that this thread is
// waiting for is let go at once: raising the permit one step per check
// without sleeping ends with the permit free anyway.
bool PrintThread::RowsReady(int lastRow, bool wholePage) const
{
    return m_quit || m_diffusion_end.load(std::memory_order_acquire)
        || (!wholePage && m_diffusion_line.load(std::memory_order_seq_cst) > lastRow);
}

bool PrintThread::WaitRows(int lastRow, bool wholePage, int lastIndex)
{
    auto ready = [&] { return RowsReady(lastRow, wholePage); };
    if (!ready()) {
        while (m_permit_flag.load(std::memory_order_acquire))
            RaisePermit(lastIndex);
        std::unique_lock<std::mutex> lock(m_WakeMutex);
        // The whole page waits for the diffusion's end, which always wakes.
        m_waiting_row.store(wholePage ? kNoRowWaited : lastRow, std::memory_order_seq_cst);
        m_Wake.wait(lock, ready);
        m_waiting_row.store(kNoRowWaited, std::memory_order_relaxed);
    }
    return !m_quit;
}

void PrintThread::ShareOverlap(int swath, const SwathPlan &plan)
{
    const int S = plan.swath_height;
    const int P = m_seamles_val;
    const int W = m_width;
    const int dropLine = W * 3;
    SplitFunction share = split_data;
    if (m_pQa->qa[kSplitSelectQa] == 1 && g_AppConfig.m_iVendor != kEditionPlainSplit)
        share = m_nozzle_mode > kHighNozzleModes ? split_data_v3 : split_data_v2;

    auto ratioOf = [P](int k) { return float(k + 1) / float(P + 1); };
    auto earlyRow = [&](int k) { return swath * S + plan.step + k; };
    // Each row shares apart from the others: with the draws of the rows
    // before it known, its own start in the random sequence is known, and
    // the rows are shared on every core as this thread would share them.
    std::vector<quint64> draws(size_t(P), 0), firstDraw(size_t(P) + 1, 0);
    for (int k = 0; k < P; ++k) {
        draws[size_t(k)] = ShareRowDraws(share, m_nozzle_mode, m_drop_buf + Slot(earlyRow(k)) * dropLine, W,
                                         ratioOf(k));
        firstDraw[size_t(k) + 1] = firstDraw[size_t(k)] + draws[size_t(k)];
    }
    const quint32 start = SplitState();
    const int threads = firstDraw[size_t(P)] < kShareParallelDraws ? 1 : UsableCores();
    ParallelRows(P, kShareChunkRows, threads, [&](int first, int end) {
        SetSplitState(SplitStateAfter(start, firstDraw[size_t(first)]));
        std::vector<ShareRowCopies> rows;
        rows.reserve(size_t(end - first));
        for (int k = first; k < end; ++k) {
            const int early = earlyRow(k);
            const int late = (swath + 1) * S + k;
            rows.push_back({m_conv_img + Slot(early) * m_bytes_per_line, m_conv_img + Slot(late) * m_bytes_per_line,
                            m_drop_buf + Slot(early) * dropLine, m_drop_buf + Slot(late) * dropLine, bool(k & 1),
                            ratioOf(k)});
        }
        ShareRows(share, m_nozzle_mode, rows.data(), int(rows.size()), W, draws.data() + first);
    });
    SetSplitState(SplitStateAfter(start, firstDraw[size_t(P)]));
}

void PrintThread::WriteRows(int from, int to, int claimedRows, quint32 sums[3])
{
    const int maxWidth = m_dpi ? kMaxWidth600 : kMaxWidth300;
    const int Wp = std::min(m_width, maxWidth);
    const int dropLine = m_width * 3;
    to = std::min(to, claimedRows);
    // In a ring the rows are written in the stretches that lie one after
    // the other in the buffer.
    while (from < to) {
        const int end = m_held_rows > 0 ? std::min(to, (from / m_held_rows + 1) * m_held_rows) : to;
        m_Writer.WriteRows(m_prt_buf, from, end, m_drop_buf + Slot(from) * dropLine, dropLine, Wp, m_channel_order,
                           sums);
        from = end;
    }
}

void PrintThread::ProcessPage()
{
    CPageSettings *page = m_pPage;
    if (page == nullptr || m_prt_buf == nullptr || m_drop_buf == nullptr || m_pPrinter == nullptr
        || m_pQa == nullptr || m_pStatus == nullptr || page->BufferIndex() < 0
        || page->BufferIndex() >= PI_BUFFER_COUNT) {
        qDebug("[RIR][ERROR]%s: page without print buffer or work buffers: not written", __FUNCTION__);
        return;
    }
    const int buf = page->BufferIndex();
    const int P = m_seamles_val;
    m_plan = PlanSwaths(m_height, m_dpi, P);
    const SwathPlan &plan = m_plan;
    const int S = plan.swath_height;
    if (plan.merged)
        qDebug("[RIR][INFO]%s:  remain %d <= m_seamles_val = %d", __FUNCTION__,
               plan.remain - plan.step, P);
    m_remain = plan.remain;
    const int n = plan.count;
    const int L = n - 1;
    const int R = plan.total_rows;

    // Only swaths inside the claim are cleared and written. Each swath is
    // cleared just before its rows are written (a pixel's bits never leave
    // its swath), so swath 0 does not wait for the whole buffer to be
    // cleared; the rows written reach every swath of the R rows.
    const qint64 swathBytes = page->Mode().m_swath_bytes;
    int claimed = 0;
    if (swathBytes > 0)
        claimed = static_cast<int>(page->ClaimedBytes() / swathBytes);
    const int oldCount = (R + S - 1) / S;
    qDebug("[RIR][INFO]%s: OLD Swath Count = %d ", __FUNCTION__, oldCount);
    const int cleared = std::min(oldCount, claimed);
    auto clearSwaths = [&](int fromRow, int toRow) {
        const int first = std::min(fromRow / S, cleared);
        const int end = std::min((toRow + S - 1) / S, cleared);
        if (end > first)
            std::memset(m_prt_buf + first * swathBytes, 0, static_cast<size_t>(swathBytes * (end - first)));
    };
    const int claimedRows = claimed * S;

    SetColourOffsets(m_pen_kind);
    make_nozzle_table();
    m_Writer.Setup(m_dpi, page_mode_decode(m_dpi, m_nozzle_mode).draft, m_high_quality, m_direction);
    if (m_permit.load(std::memory_order_acquire) >= L) {
        {
            std::lock_guard<std::mutex> lock(m_WakeMutex);
            m_permit_flag.store(0, std::memory_order_release);
            m_permit.store(PRINT_PERMIT_FREE, std::memory_order_release);
        }
        m_Wake.notify_all();
    }
    SplitSeed(m_seedSource ? m_seedSource() : timeSeed());

    quint32 pageSums[3] = {0, 0, 0};
    auto addDrops = [&](const quint32 sums[3]) {
        for (int c = 0; c < 3; ++c) {
            __atomic_fetch_add(&m_pPrinter->buf_info[buf].drop_count[c], sums[c], __ATOMIC_RELAXED);
            pageSums[c] += sums[c];
        }
    };

    if (L >= 1) {
        // Swaths are written, counted and published in turn on a thread of
        // their own while this one shares the next overlap: writing swath s
        // reads only its rows, sharing s + 1 only those of swaths s + 1 and
        // s + 2. When the next rows are not there yet this thread lets the
        // writer catch up first, so that a swath waiting for the diffusion
        // finds the ones before it published.
        struct Swath {
            int index, from, to;
        };
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Swath> queue;
        bool closing = false;
        std::thread writer([&] {
            for (;;) {
                Swath w;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return !queue.empty() || closing; });
                    if (queue.empty())
                        return;
                    w = queue.front();
                }
                quint32 sums[3] = {0, 0, 0};
                clearSwaths(w.from, w.to);
                WriteRows(w.from, w.to, claimedRows, sums);
                addDrops(sums);
                if (w.index == 0)
                    sendprt(0);
                m_pIoWorker->encpwm_updateswath(w.index, buf);
                m_window.Release(w.to);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    queue.pop_front();
                }
                changed.notify_all();
            }
        });
        auto drain = [&] {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return queue.empty(); });
        };
        auto close = [&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                closing = true;
            }
            changed.notify_all();
            writer.join();
        };
        int written = 0;
        for (int s = 0; s <= n - 2; ++s) {
            const bool last = s == n - 2;
            const int lastRow = (s + 1) * S + P - 1;
            if (!RowsReady(lastRow, last))
                drain();
            __atomic_store_n(&m_pStatus->convert_swath, quint8(s + 1), __ATOMIC_RELAXED);
            if (!WaitRows(lastRow, last, L)) {
                close();
                return;
            }
            const bool raise = m_permit_flag.load(std::memory_order_acquire)
                && m_permit.load(std::memory_order_acquire) <= s + PRINT_PERMIT_AHEAD;
            if (P != 0)
                ShareOverlap(s, plan);
            if (raise)
                RaisePermit(L);
            const int to = last ? R : (s + 1) * S;
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(Swath{s, written, to});
            }
            changed.notify_all();
            written = to;
        }
        close();
    } else if (n == 1) {
        if (!WaitRows(R - 1, true, L))
            return;
        quint32 sums[3] = {0, 0, 0};
        clearSwaths(0, R);
        WriteRows(0, R, claimedRows, sums);
        addDrops(sums);
        qDebug("[RIR][INFO]%s:  Start Sendprt 2", __FUNCTION__);
        sendprt(0);
    }

    if (m_pQa->qa[QA_DEBUG] & QA_DEBUG_PRINT)
        qDebug("ED_end:%d,drop c:%d,m:%d,y:%d\n", buf, pageSums[0], pageSums[1], pageSums[2]);
    m_pIoWorker->encpwm_updateswath(n, buf);
    m_diffusion_line.store(0, std::memory_order_release);
    if (m_pQa->qa[kSaveImageQa] & kSaveImageBit)
        SaveConvertedImage();
    qDebug("[RIR][INFO]%s: IMG END Proc : %d", __FUNCTION__, static_cast<int>(m_PageTimer.elapsed()));
}

void PrintThread::SaveConvertedImage()
{
    static int s_iSaved = 0;
    if (m_conv_img == nullptr || m_bytes_per_line <= 0)
        return;
    qDebug("[RIR][INFO]%s:  CONV RESULT Width = %d, Height %d", __FUNCTION__, m_width,
           m_plan.total_rows);
    const QImage image(m_conv_img, m_width, m_plan.total_rows, m_bytes_per_line, QImage::Format_BGR888);
    const QString name = QStringLiteral("/tmp/convimg%1.bmp").arg(s_iSaved++);
    image.save(tavo::path(name));
}

void PrintThread::sendprt(int)
{
    CPageSettings *page = m_pPage;
    qDebug("[RIR][INFO]%s:  pPage->m_LastRemain = %d, Old remain = %d buf_num = %d", __FUNCTION__,
           page->LastRemain(), m_remain, page->BufferIndex());
    if (m_plan.merged)
        qDebug("[RIR][INFO]%s: LastRemain %d -> (remain) %d, seamless %d, swath count -1 %d",
               __FUNCTION__, page->LastRemain(), m_remain, m_seamles_val, m_plan.count);
    else
        qDebug("[RIR][INFO]%s: LastRemain %d -> (remain) %d (seamless %d)", __FUNCTION__,
               page->LastRemain(), m_remain, m_seamles_val);
    // The swath count and the last rows agree with the swaths written:
    // (count - 1) x step + last rows = page height.
    page->SetSwaths(m_plan.count, m_remain);
    if (!page->ConvertOnly() && !m_hold)
        m_pIoWorker->encpwm_DoPrint(page);
}
