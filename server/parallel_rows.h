// parallel_rows.h - runs a loop over rows on the cores this process may use.
//
// The page pipeline splits the work whose rows do not depend on each other
// (the colour transform, the balance and mapping of the diffusion, the
// per-pixel pass) into chunks that a few threads take in turn. The caller is
// one of the threads, so on one core nothing is started at all. The other
// threads are helpers started once and kept for the next calls.
#ifndef TAVOLIN_PARALLEL_ROWS_H
#define TAVOLIN_PARALLEL_ROWS_H

#include <functional>

// Cores the calling thread may run on (its affinity), at least 1.
int UsableCores();

// Calls fn(first, end) for consecutive chunks of `chunk` rows covering
// [0, count), on up to `threads` threads; returns when every chunk is done.
// Chunks are taken in order, not finished in order.
void ParallelRows(int count, int chunk, int threads, const std::function<void(int first, int end)> &fn);

#endif  // TAVOLIN_PARALLEL_ROWS_H
