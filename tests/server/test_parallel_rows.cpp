#include "parallel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The chunks one call hands out, in the order they are taken apart, sorted.
std::vector<std::pair<int, int>> ChunksOf(int count, int chunk, int threads)
{
    std::mutex mutex;
    std::vector<std::pair<int, int>> seen;
    ParallelRows(count, chunk, threads, [&](int first, int end) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(first, end);
    });
    std::sort(seen.begin(), seen.end());
    return seen;
}

}  // namespace

TEST(ParallelRows, EveryChunkOnceWhateverTheThreads)
{
    struct Case {
        int count, chunk, threads;
        std::vector<std::pair<int, int>> chunks;
    };
    const Case cases[] = {
        {0, 16, 4, {}},
        {-3, 16, 4, {}},
        {1, 16, 8, {{0, 1}}},
        {10, 4, 8, {{0, 4}, {4, 8}, {8, 10}}},
        {5, 0, 2, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},     // a chunk of at least one row
        {6, 3, 0, {{0, 3}, {3, 6}}},                            // at least the caller
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " rows by " << c.chunk << " on " << c.threads);
        EXPECT_EQ(ChunksOf(c.count, c.chunk, c.threads), c.chunks);
    }
}

// Several callers at once, some from inside a chunk of another call, each
// many times: the helpers are shared, and every call returns only once
// each of its chunks is done, with no chunk left to a later call.
TEST(ParallelRows, CallersAtOnceAndNestedEachGetTheirOwnChunksDone)
{
    const int kCallers = 4, kCalls = 150, kRows = 37;
    std::atomic<int> failures{0};
    auto call = [&](int threads) {
        std::vector<std::atomic<int>> done(kRows);
        ParallelRows(kRows, 3, threads, [&](int first, int end) {
            // A chunk that takes a while, so that a call returning before
            // a helper's chunk is done shows.
            for (int r = first; r < end; ++r) {
                std::this_thread::yield();
                done[size_t(r)].fetch_add(1);
            }
        });
        for (const std::atomic<int> &d : done) {
            if (d.load() != 1)
                failures.fetch_add(1);
        }
    };
    std::vector<std::thread> callers;
    for (int t = 0; t < kCallers; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                if (i % 10 == 0) {
                    ParallelRows(4, 1, 3, [&](int, int) { call(2 + t); });
                } else {
                    call(1 + (i + t) % 6);
                }
            }
        });
    }
    for (std::thread &t : callers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}
