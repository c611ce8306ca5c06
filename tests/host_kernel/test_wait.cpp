// wait_event family on the simulated clock, and kernel threads.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "kside.h"
#include "test_util.h"

namespace {
// Sets the condition after delay_ms of simulated time, from another thread.
std::thread wake_later(int delay_ms, bool interruptible_only)
{
    return std::thread([=] {
        hostk_clock_sleep_ns(static_cast<uint64_t>(delay_ms) * 1'000'000);
        ks_wq_set_and_wake(interruptible_only);
    });
}
}  // namespace

TEST(WaitEvent, WakesEarlyWithTheJiffiesLeft)
{
    ClockSpeed cs(1.0);
    ks_wq_reset();
    uint64_t t0 = hostk_clock_now_ns();
    std::thread waker = wake_later(300, false);

    long left = ks_wq_wait_timeout(100);  // 1 s
    waker.join();

    EXPECT_GT(left, 20);
    EXPECT_LT(left, 100);   // some time passed; how much depends on when the waiter began
    EXPECT_LT(sim_ms_since(t0), 900.0);
}

TEST(WaitEvent, TimesOutWithZero)
{
    ClockSpeed cs(10.0);
    ks_wq_reset();
    uint64_t t0 = hostk_clock_now_ns();

    EXPECT_EQ(ks_wq_wait_timeout(20), 0);
    EXPECT_GE(sim_ms_since(t0), 190.0);
}

TEST(WaitEvent, ConditionAlreadyTrueReturnsTheWholeTimeout)
{
    ks_wq_set_and_wake(false);
    EXPECT_EQ(ks_wq_wait_timeout(20), 20);
    EXPECT_EQ(ks_wq_wait_interruptible_timeout(20), 20);
}

// wake_up_interruptible only wakes interruptible sleepers: an uninterruptible
// waiter sees the condition only when its timeout expires, and then reports
// 1 jiffy left (condition true at the deadline), as the kernel does.
TEST(WaitEvent, InterruptibleWakeUpLeavesUninterruptibleSleepers)
{
    ClockSpeed cs(2.0);
    ks_wq_reset();
    uint64_t t0 = hostk_clock_now_ns();
    std::thread waker = wake_later(100, true);

    long left = ks_wq_wait_timeout(100);
    waker.join();
    EXPECT_EQ(left, 1);
    EXPECT_GE(sim_ms_since(t0), 990.0);

    ks_wq_reset();
    t0 = hostk_clock_now_ns();
    waker = wake_later(100, true);
    left = ks_wq_wait_interruptible_timeout(100);
    waker.join();
    EXPECT_GT(left, 40);
    EXPECT_LT(sim_ms_since(t0), 700.0);
}

TEST(Kthread, StopWakesTheThreadAndReturnsItsResult)
{
    ClockSpeed cs(10.0);
    ASSERT_EQ(ks_kthread_counting_run(), 0);
    // a thread stopped before it first runs returns -EINTR, as in the kernel
    ASSERT_TRUE(pollUntil([] { return ks_kthread_counting_started() == 1; }));
    hostk_clock_sleep_ns(100'000'000);
    uint64_t t0 = hostk_clock_now_ns();

    // The thread waits on a queue for kthread_should_stop(); only the stop's
    // wake-up can end that wait before its 10 s timeout.
    int count = ks_kthread_counting_stop();

    EXPECT_EQ(count, 1);
    EXPECT_LT(sim_ms_since(t0), 5000.0);
}

TEST(Kthread, NeverWokenThreadIsStoppedWithoutRunning)
{
    int ran = 0;
    EXPECT_EQ(ks_kthread_never_woken(&ran), -EINTR);
    EXPECT_EQ(ran, 0);
}
