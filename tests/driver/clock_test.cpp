// The driver on the simulated clock: an idle driver costs next to nothing in
// real time, since simulated time jumps from one loop sleep to the next.
#include "board_test_support.h"

#include <chrono>

extern "C" unsigned long g_tick_count;

namespace {

class DriverClock : public BoardTest {};

TEST_F(DriverClock, AnIdleDriverRunsAMinuteOfSimulatedTimeInUnderTwoSeconds)
{
    probeAndStart();
    // idle from here: the first pass's pen check (the start-up asks for it) is over
    ASSERT_TRUE(waitLogged("test pwr 1"));
    hostk_clock_hold();     // time moves only while this thread sleeps
    hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED);
    // off the jiffy grid, where the loop's sleeps end, so no wake-up ties
    hostk_clock_sleep_until_ns((hostk_clock_now_ns() / 10'000'000 + 1) * 10'000'000 + 5'000'000);
    const unsigned long ticks0 = __atomic_load_n(&g_tick_count, __ATOMIC_RELAXED);
    const uint64_t sim0 = hostk_clock_now_ns();
    const auto real0 = std::chrono::steady_clock::now();

    hostk_clock_sleep_ns(60'000'000'000ull);

    const double realS =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - real0).count();
    const unsigned long ticks = __atomic_load_n(&g_tick_count, __ATOMIC_RELAXED) - ticks0;
    EXPECT_EQ(hostk_clock_now_ns() - sim0, 60'000'000'000ull);
    hostk_clock_set_speed(1.0);
    hostk_clock_release();
    EXPECT_LT(realS, 2.0);
    // msleep(10) is two jiffies: the loop turns 50 times a simulated second
    EXPECT_EQ(ticks, 3000u);
}

}  // namespace
