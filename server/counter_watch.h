// counter_watch.h - the hardware record kept up with the driver's page
// counter.
//
// The driver counts a page when its last pass is done, and cuts its piece
// afterwards (with the next page's first feeds, or at the job's end). A
// thread looks at the page and cut counters every COUNTER_WATCH_MS and has
// the record written (CPrinterStatus::RecordProgress) as soon as one moved,
// so that a print server and a board that both end at once leave a record
// that counts every piece already cut, and knows which counted pages were
// not cut yet. The record is one small file replaced and fsync'ed: two
// writes per printed copy, its count and its cut.
//
// Limitations: a page whose piece is cut within COUNTER_WATCH_MS and one
// record write of its count is not covered; on the board a page ends with
// its feeds and the move to the cutter, far longer than that. A cut within
// that time of the end leaves its page counted but not known to be cut.
#ifndef TAVOLIN_COUNTER_WATCH_H
#define TAVOLIN_COUNTER_WATCH_H

#include <atomic>
#include <thread>

#define COUNTER_WATCH_MS        10

class CCounterWatch
{
public:
    CCounterWatch() = default;
    ~CCounterWatch();   // Stop()

    CCounterWatch(const CCounterWatch &) = delete;
    CCounterWatch &operator=(const CCounterWatch &) = delete;

    void Start();
    // Ends the thread and waits for it (tests; on the printer it runs for
    // the life of the program).
    void Stop();

private:
    void run();

    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

#endif  // TAVOLIN_COUNTER_WATCH_H
