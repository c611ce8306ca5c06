#include "parallel_rows.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

void ParallelRows(int count, int chunk, int threads, const std::function<void(int first, int end)> &fn)
{
    if (count <= 0)
        return;
    chunk = std::max(1, chunk);
    const int chunks = (count + chunk - 1) / chunk;
    threads = std::max(1, std::min(threads, chunks));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1))
            fn(c * chunk, std::min(count, (c + 1) * chunk));
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &t : helpers)
        t.join();
}

RowsInOrder::RowsInOrder(int rows, int chunkRows, const std::function<void(int row)> &gate)
    : m_Done(size_t(rows > 0 ? (rows + chunkRows - 1) / chunkRows : 0), 0), m_Rows(rows), m_Chunk(chunkRows),
      m_Gate(gate)
{
    if (rows > 0)
        gate(0);
}

void RowsInOrder::Finished(int first)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Done[size_t(first / m_Chunk)] = 1;
    while (m_Next < int(m_Done.size()) && m_Done[size_t(m_Next)]) {
        const int end = std::min(m_Rows, (m_Next + 1) * m_Chunk);
        for (int r = m_Next * m_Chunk + 1; r <= end && r < m_Rows; ++r)
            m_Gate(r);
        ++m_Next;
    }
}
