// print_thread.h - the print data thread: it follows the error diffusion of a
// page swath by swath, shares the overlap rows between two swaths, writes the
// nozzle bits into the page's print buffer, counts the drops and publishes
// how many swaths are ready, so that the driver prints the page while later
// swaths are still being converted. The print-buffer request (record 161)
// leaves once, after swath 0 has been written.
//
// Hand-over with the converter (the job worker thread):
//   1. the converter lays out the extended image and the drop code buffer
//      (S rows per swath, swath k from image row k x (S - overlap)), fills the
//      page fields below and calls BeginPage();
//      buffers that hold fewer rows than the page are a ring (m_held_rows):
//      the converter lays a row out only when m_window lets it, and this
//      thread gives the rows of each swath back once it is written;
//   2. before each extended row i the diffusion calls WaitPermit(i, S) (float
//      pass only) and SetDiffusionLine(i); after its last row, EndDiffusion();
//   3. the converter waits for IsPageRunning() to turn false (WaitPageDone()).
// The page fields are written before BeginPage and only read by this thread
// until the page ends; the flags both threads touch are atomics with
// release/acquire order, so a row the diffusion has published is complete
// when this thread reads it.
#ifndef TAVOLIN_PRINT_THREAD_H
#define TAVOLIN_PRINT_THREAD_H

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "nozzle_table.h"
#include "printer_info.h"
#include "row_window.h"

class CPageSettings;
class CEncPwmIOWorker;

#define PRINT_PERMIT_FREE       10000   // the diffusion no longer waits for the permit
#define PRINT_PERMIT_AHEAD      7       // swaths the permit may run ahead of the writer

// Swaths of a page as the print data thread writes them.
struct SwathPlan {
    int swath_height = 0;   // S
    int step = 0;           // T = S - overlap
    int count = 0;          // n: swaths written
    int remain = 0;         // rows of the last swath
    int total_rows = 0;     // R: extended rows the converter lays out
    bool merged = false;    // the last step was folded into the swath before it
};
// Height H rows at dpi with overlap P (below the swath height). The last
// step is folded into the swath before it when it is not longer than P;
// a page of one swath keeps its H rows.
SwathPlan PlanSwaths(int height, int dpiMode, int overlap);

// The thread is a std::thread rather than a QThread: QThread ends with
// bookkeeping inside Qt that the thread sanitizer cannot see, so a QThread
// deleted right after its loop ended shows as a race in every checked run.
class PrintThread
{
public:
    PrintThread();
    // Sets the quit flag and waits for the loop to end.
    ~PrintThread();

    PrintThread(const PrintThread &) = delete;
    PrintThread &operator=(const PrintThread &) = delete;

    // Starts the loop (once), with the creator's priority.
    void start();
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

    // The converter's side of the hand-over.
    void BeginPage();
    void SetDiffusionLine(int row);
    void EndDiffusion();
    // Float diffusion pacing: waits while row / S is not below the permit.
    void WaitPermit(int row, int swathHeight);
    bool IsPageRunning() const { return m_start.load(std::memory_order_acquire) != 0; }
    void WaitPageDone();

    // Record 161 for the page, with its swath count and last rows made to
    // agree with the swaths written.
    void sendprt(int unused);

    // Page fields, filled by the converter before BeginPage.
    CPageSettings *m_pPage = nullptr;
    quint8 m_hold = 0;                      // non-zero: no print request
    struct printer_info *m_pPrinter = nullptr;
    struct qa_block *m_pQa = nullptr;
    struct status_area *m_pStatus = nullptr;
    int m_remain = 0;                       // rows of the page's last swath (set by the page plan)
    quint8 m_pen_kind = 0;                  // pen data byte 2
    quint8 m_channel_order = 0;             // pen data byte 1
    int m_bytes_per_line = 0;               // of the converted image
    quint16 m_seamles_val = 0;              // overlap rows P
    int m_width = 0;                        // page image width and height
    int m_height = 0;
    quint8 *m_conv_img = nullptr;           // extended converted image (RGB888 rows)
    quint8 *m_drop_buf = nullptr;           // drop codes, width x 3 bytes per extended row
    quint8 *m_prt_buf = nullptr;            // the page's print buffer
    int m_held_rows = 0;                    // rows the two buffers hold: row e in slot e mod this; 0 all
    quint8 m_direction = 0;                 // copies for set_prt_data
    quint8 m_dpi = 0;
    quint8 m_nozzle_mode = 0;
    quint8 m_high_quality = 0;

    // Shared with the diffusion.
    std::atomic<int> m_start{0};            // a page is handed over; cleared at its end
    std::atomic<int> m_permit_flag{0};      // the float diffusion is paced
    std::atomic<int> m_permit{1};           // swaths the diffusion may work on
    std::atomic<int> m_diffusion_line{0};   // row the diffusion works on
    std::atomic<bool> m_diffusion_end{false};  // set after the page's last row
    RowWindow m_window;                     // the rows the converter may lay out

    // Where records and swath counts go; the program's device client unless
    // a test gives its own.
    CEncPwmIOWorker *m_pIoWorker;
    // The per-page seed of the sharing's random source: the current time's
    // milliseconds unless a test sets its own.
    std::function<uint()> m_seedSource;

private:
    void run();
    void ProcessPage();
    bool RowsReady(int lastRow, bool wholePage) const;
    bool WaitRows(int lastRow, bool wholePage, int lastIndex);
    void RaisePermit(int lastIndex);
    void ShareOverlap(int swath, const SwathPlan &plan);
    size_t Slot(int row) const { return size_t(m_held_rows > 0 ? row % m_held_rows : row); }
    void WriteRows(int from, int to, int claimedRows, quint32 sums[3]);
    void SaveConvertedImage();

    // The row the print data thread waits for the diffusion to pass, or
    // kNoRowWaited; SetDiffusionLine wakes it only past that row.
    static constexpr int kNoRowWaited = 0x7fffffff;
    std::atomic<int> m_waiting_row{kNoRowWaited};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_running{false};
    std::thread m_Thread;
    std::mutex m_WakeMutex;
    std::condition_variable m_Wake;
    SwathPlan m_plan;
    SwathWriter m_Writer;   // set_prt_data for the page's mode
    QElapsedTimer m_PageTimer;
};

#endif  // TAVOLIN_PRINT_THREAD_H
