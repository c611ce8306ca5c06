#include "parallel_rows.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Helper threads kept for the whole run. The print data thread shares
// every swath's overlap in a few chunks; starting and ending threads for
// each swath cost more processor time than a small share itself (a kernel
// stack set up and torn down for every thread, the stacks' mappings
// unmapped). Helpers that wait between calls only cost a wake-up.
//
// A call posts a job that up to `wanted` idle helpers join; the caller
// works on it too, so it is finished even when every helper is busy with
// another caller's job. Once the caller's own loop ends no chunk is left:
// it takes the job back from the queue and waits only for the helpers
// already inside it.
class HelperPool
{
public:
    // Never destroyed: helpers wait on it until the process ends.
    static HelperPool &Instance()
    {
        static HelperPool *pool = new HelperPool;
        return *pool;
    }

    void Run(int wanted, const std::function<void()> &work)
    {
        Job job{&work, wanted};
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            while (m_Helpers < wanted) {
                std::thread(&HelperPool::Serve, this).detach();
                ++m_Helpers;
            }
            m_Queue.push_back(&job);
        }
        for (int i = 0; i < wanted; ++i)
            m_Posted.notify_one();
        work();
        std::unique_lock<std::mutex> lock(m_Mutex);
        const auto it = std::find(m_Queue.begin(), m_Queue.end(), &job);
        if (it != m_Queue.end())
            m_Queue.erase(it);
        m_Left.wait(lock, [&] { return job.inside == 0; });
    }

private:
    struct Job {
        const std::function<void()> *work;
        int wanted;         // helpers it may still take
        int inside = 0;     // helpers working on it
    };

    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;) {
            m_Posted.wait(lock, [this] { return !m_Queue.empty(); });
            Job *job = m_Queue.front();
            if (--job->wanted == 0)
                m_Queue.pop_front();
            ++job->inside;
            lock.unlock();
            (*job->work)();
            lock.lock();
            if (--job->inside == 0)
                m_Left.notify_all();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Posted;   // a job was queued
    std::condition_variable m_Left;     // a helper left a job
    std::deque<Job *> m_Queue;          // jobs that may take more helpers
    int m_Helpers = 0;
};

}  // namespace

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
    const std::function<void()> work = [&] {
        for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1))
            fn(c * chunk, std::min(count, (c + 1) * chunk));
    };
    if (threads == 1)
        work();
    else
        HelperPool::Instance().Run(threads - 1, work);
}
