// timer_list and hrtimer on the simulated clock.
#include <gtest/gtest.h>

#include "kside.h"
#include "test_util.h"

TEST(Timer, FiresAtItsJiffyInSoftirqContext)
{
    ClockSpeed cs(1.0);     // real time: the upper bound must survive a loaded machine
    unsigned long start = ks_jiffies();

    EXPECT_EQ(ks_timer_start(30), 0);  // was not pending
    EXPECT_TRUE(ks_timer_pending());
    ASSERT_TRUE(pollUntil([] { return ks_timer_fired() == 1; }));

    EXPECT_GE(ks_timer_fired_jiffies() - start, 30u);
    EXPECT_LE(ks_timer_fired_jiffies() - start, 50u);
    EXPECT_FALSE(ks_timer_pending());
    EXPECT_TRUE(ks_timer_saw_interrupt());
    EXPECT_FALSE(ks_timer_saw_irq());  // softirq, not a hard interrupt
}

TEST(Timer, ModOnPendingReportsItAndDelPreventsFiring)
{
    ClockSpeed cs(10.0);
    EXPECT_EQ(ks_timer_start(20), 0);
    EXPECT_EQ(ks_timer_start(20), 1);  // re-armed while pending
    EXPECT_EQ(ks_timer_del(), 1);
    EXPECT_EQ(ks_timer_del(), 0);

    hostk_clock_sleep_ns(400'000'000);
    EXPECT_EQ(ks_timer_fired(), 0);
}

TEST(Timer, DelTimerSyncWaitsForTheRunningCallback)
{
    ClockSpeed cs(4.0);
    uint64_t t0 = hostk_clock_now_ns();
    ks_slow_timer_start(1, 200);  // callback busy-waits 200 ms
    ASSERT_TRUE(pollUntil([] { return ks_slow_timer_started() == 1; }));

    EXPECT_EQ(ks_slow_timer_del_sync(), 0);  // no longer pending: it is running

    EXPECT_EQ(ks_slow_timer_finished(), 1);
    // A busy-wait with interrupts off moves the clock by its length at once.
    EXPECT_GE(sim_ms_since(t0), 200.0);
}

TEST(Timer, PeriodicHrtimerForwardsUntilItStops)
{
    ClockSpeed cs(10.0);
    uint64_t t0 = hostk_clock_now_ns();
    ks_hr_start(10'000'000, 5);

    ASSERT_TRUE(pollUntil([] { return ks_hr_ticks() == 5; }));
    EXPECT_GE(sim_ms_since(t0), 50.0);
    hostk_clock_sleep_ns(100'000'000);
    EXPECT_EQ(ks_hr_ticks(), 5);  // HRTIMER_NORESTART ended it
    EXPECT_EQ(ks_hr_cancel(), 0);
}

TEST(Timer, HrtimerCancelStopsARestartingTimer)
{
    ClockSpeed cs(10.0);
    ks_hr_start(10'000'000, 1000000);
    ASSERT_TRUE(pollUntil([] { return ks_hr_ticks() >= 3; }));

    EXPECT_EQ(ks_hr_cancel(), 1);
    int ticks = ks_hr_ticks();
    hostk_clock_sleep_ns(100'000'000);
    EXPECT_EQ(ks_hr_ticks(), ticks);
}

TEST(TimerDeathTest, SleepingInACallbackIsABug)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ks_timer_sleeping_callback(), "sleeping function called from invalid context");
}
