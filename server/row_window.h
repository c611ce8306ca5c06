// row_window.h - the extended rows of a page that its work buffers hold at
// once.
//
// A page whose extended image is larger than the work buffers are kept at
// (a tall page, or quality 4 with three times the rows) takes them as a
// ring: extended row e lives in slot e mod held, and a row is laid out only
// once the print data thread has written the swath whose row held rows
// before it took that slot. The buffers then stay at a standard page's
// size, and no page grows them by a hundred megabytes and brings that in
// while the pen waits for it.
//
// The print data thread releases rows as its swaths are written; the
// converter's tasks ask whether a row may be written and are woken when
// that may have changed. A window that is not started, or finished, holds
// back nothing.
#ifndef TAVOLIN_ROW_WINDOW_H
#define TAVOLIN_ROW_WINDOW_H

#include <atomic>
#include <climits>
#include <functional>
#include <mutex>

class RowWindow
{
public:
    // A page whose buffers hold `held` rows; 0: every row of the page.
    void Start(int held);
    // Rows before `rows` are no longer read or written by the print data
    // thread.
    void Release(int rows);
    // The page is over, or was given up: nothing is held back any more.
    void Finish();
    // Whether row `row` may be laid out now.
    bool Writable(int row) const { return row < m_limit.load(std::memory_order_acquire); }
    // Called after every change that may let a row be written (once
    // Release or Finish has stored it); null: nobody listens.
    void Listen(std::function<void()> wake);

private:
    void Moved(int limit);  // under m_Mutex

    std::atomic<int> m_limit{INT_MAX};
    int m_held = 0;
    std::mutex m_Mutex;             // the listener and its calls
    std::function<void()> m_Wake;
};

#endif  // TAVOLIN_ROW_WINDOW_H
