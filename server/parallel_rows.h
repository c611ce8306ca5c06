// parallel_rows.h - runs a loop over rows on the cores this process may use.
//
// The page pipeline splits the work whose rows do not depend on each other
// (the colour transform, the balance and mapping of the diffusion, the
// per-pixel pass) into chunks that a few threads take in turn. The caller is
// one of the threads, so on one core nothing is started at all.
#ifndef TAVOLIN_PARALLEL_ROWS_H
#define TAVOLIN_PARALLEL_ROWS_H

#include <functional>
#include <mutex>
#include <vector>

// Cores the calling thread may run on (its affinity), at least 1.
int UsableCores();

// Calls fn(first, end) for consecutive chunks of `chunk` rows covering
// [0, count), on up to `threads` threads; returns when every chunk is done.
// Chunks are taken in order, not finished in order.
void ParallelRows(int count, int chunk, int threads, const std::function<void(int first, int end)> &fn);

// Opens rows to a gate in order while chunks of them finish out of order:
// row 0 at once, then every row of a chunk once it and the chunks before it
// are finished (the row itself may be in work when the gate sees it: the
// gate's reader only reads the rows below the one it is given).
class RowsInOrder
{
public:
    RowsInOrder(int rows, int chunkRows, const std::function<void(int row)> &gate);
    // The chunk that starts at row first is finished; any thread.
    void Finished(int first);

private:
    std::mutex m_Mutex;
    std::vector<char> m_Done;
    int m_Next = 0;
    int m_Rows;
    int m_Chunk;
    const std::function<void(int row)> &m_Gate;
};

#endif  // TAVOLIN_PARALLEL_ROWS_H
