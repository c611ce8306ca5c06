/*
 * Shrinks panel waits by a shared divisor and gives a monotonic millisecond clock that tests can
 * stop and move by hand; both values are atomics because other threads read them too.
 */
#include "cpaneltime.h"

#include <QElapsedTimer>

#include <atomic>
#include <climits>

namespace {
// Read by the link thread too (its Wi-Fi record wait).
std::atomic<int> s_iDivisor{1};
// The stopped clock's value; below 0 while the clock runs.
std::atomic<qint64> s_iStoppedAt{-1};

qint64 MonotonicMs()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}
}  // namespace

int CPanelTime::Ms(qint64 ms)
{
    if (ms <= 0)
        return 0;
    // With divisor 1000, a 1000 ms poll becomes 1; a 500 ms wait gives 0 and is raised to 1.
    qint64 scaled = ms / s_iDivisor.load();
    if (scaled < 1)
        scaled = 1;
    return scaled > INT_MAX ? INT_MAX : static_cast<int>(scaled);
}

void CPanelTime::SetDivisor(int divisor)
{
    s_iDivisor.store(divisor < 1 ? 1 : divisor);
}

int CPanelTime::Divisor()
{
    return s_iDivisor.load();
}

qint64 CPanelTime::NowMs()
{
    const qint64 stopped = s_iStoppedAt.load();
    return stopped >= 0 ? stopped : MonotonicMs();
}

void CPanelTime::StopClock()
{
    s_iStoppedAt.store(MonotonicMs());
}

void CPanelTime::MoveClock(qint64 ms)
{
    qint64 stopped = s_iStoppedAt.load();
    // Retries until the addition is stored; stops if the clock runs again (value below 0).
    while (stopped >= 0 && !s_iStoppedAt.compare_exchange_weak(stopped, stopped + ms)) {
    }
}

void CPanelTime::RunClock()
{
    s_iStoppedAt.store(-1);
}
