// The simulated clock: speed factor, jiffies, sleeps, busy-waits, tick listeners.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <climits>
#include <vector>

#include "kside.h"
#include "test_util.h"

class ClockAtSpeed : public ::testing::TestWithParam<double> {};

// The cap: simulated time runs at most `speed` times real time, plus the
// 50 ms of real time it may catch up at once after standing still. How much
// longer than that a sleep takes in real time is the machine's load, which
// the tests leave alone.
static double SimulatedAtMost(double real_ms, double speed)
{
    return (real_ms + 50.0) * speed + 0.01;
}

TEST_P(ClockAtSpeed, MsleepTakesSimulatedTimeScaledToRealTime)
{
    const double speed = GetParam();
    ClockSpeed cs(speed);
    // Real time brackets the simulated readings. The clock is held as a
    // kernel thread holds it, so that simulated time moves only while the
    // sleep waits, not while this thread waits for a processor.
    auto real0 = std::chrono::steady_clock::now();
    hostk_clock_hold();
    uint64_t sim0 = hostk_clock_now_ns();
    unsigned long j0 = ks_jiffies();

    ks_msleep(200);

    double sim_ms = sim_ms_since(sim0);
    unsigned long jiffies = ks_jiffies() - j0;
    hostk_clock_release();
    double real_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - real0).count();
    // As the kernel: msleep(200) sleeps 20 jiffies + 1, ending on a jiffy edge.
    EXPECT_GE(sim_ms, 200.0);
    EXPECT_LE(sim_ms, 220.0);
    EXPECT_GE(jiffies, 20u);
    EXPECT_LE(jiffies, 21u);
    EXPECT_LE(sim_ms, SimulatedAtMost(real_ms, speed));
}

TEST_P(ClockAtSpeed, MdelayBusyWaitsOnSimulatedTime)
{
    const double speed = GetParam();
    ClockSpeed cs(speed);
    auto real0 = std::chrono::steady_clock::now();
    uint64_t sim0 = hostk_clock_now_ns();

    ks_mdelay(100);

    double sim_ms = sim_ms_since(sim0);
    double real_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - real0).count();
    EXPECT_GE(sim_ms, 100.0);
    EXPECT_LE(sim_ms, SimulatedAtMost(real_ms, speed));
}

INSTANTIATE_TEST_SUITE_P(Speeds, ClockAtSpeed, ::testing::Values(1.0, 10.0));

TEST(Clock, SpeedChangeNeverMakesTimeJump)
{
    // The clock has run at speed 1 for a while before the change.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto real0 = std::chrono::steady_clock::now();
    uint64_t before = hostk_clock_now_ns();
    hostk_clock_set_speed(1000.0);
    uint64_t after = hostk_clock_now_ns();
    const double realNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - real0).count();
    hostk_clock_set_speed(1.0);
    uint64_t back = hostk_clock_now_ns();

    EXPECT_GE(after, before);
    // At most 1000 ns a real ns between the readings, however slow the
    // machine; restarting from the clock's start at the new speed would add
    // its whole run before them (at least 20 ms) times 1000.
    EXPECT_LE(after - before, uint64_t(realNs * 1000.0) + 1'000'000u);
    EXPECT_GE(back, after);
    EXPECT_EQ(hostk_clock_speed(), 1.0);
}

TEST(Clock, NonPositiveSpeedIsIgnored)
{
    hostk_clock_set_speed(0.0);
    hostk_clock_set_speed(-3.0);
    EXPECT_EQ(hostk_clock_speed(), 1.0);
}

TEST(Clock, JiffiesAndKtimeFollowTheSameClock)
{
    // Like the kernel, jiffies start five minutes before the 32-bit wrap.
    EXPECT_EQ(ks_initial_jiffies(), 4294937296ul);
    // held: no time passes between the three readings
    hostk_clock_hold();
    uint64_t now = hostk_clock_now_ns();
    unsigned long j = ks_jiffies();
    long long kt = ks_ktime_get();
    hostk_clock_release();
    EXPECT_NEAR(static_cast<double>(j - ks_initial_jiffies()), now / 10e6, 1.0);
    EXPECT_GE(static_cast<uint64_t>(kt), now);
    EXPECT_LT(static_cast<uint64_t>(kt) - now, 10'000'000u);
}

TEST(Clock, ConversionsRoundUpLikeTheKernel)
{
    struct {
        unsigned int ms;
        unsigned long jiffies;
    } ms_cases[] = {{0, 0}, {1, 1}, {10, 1}, {11, 2}, {999, 100}, {1000, 100},
                    {UINT_MAX, (LONG_MAX >> 1) - 1}};
    for (auto c : ms_cases)
        EXPECT_EQ(ks_msecs_to_jiffies(c.ms), c.jiffies) << c.ms << " ms";

    struct {
        unsigned int us;
        unsigned long jiffies;
    } us_cases[] = {{0, 0}, {1, 1}, {10000, 1}, {10001, 2}};
    for (auto c : us_cases)
        EXPECT_EQ(ks_usecs_to_jiffies(c.us), c.jiffies) << c.us << " us";

    EXPECT_EQ(ks_jiffies_to_msecs(7), 70u);
}

TEST(Clock, TimeAfterSurvivesWrap)
{
    unsigned long a = ULONG_MAX - 5, b = a + 10;  // b wrapped past zero
    EXPECT_TRUE(ks_time_after(b, a));
    EXPECT_FALSE(ks_time_after(a, b));
    EXPECT_FALSE(ks_time_after(a, a));
}

TEST(Clock, TickListenerRunsEverySimulatedPeriodUntilRemoved)
{
    ClockSpeed cs(1.0);     // 10 ms real periods: a loaded host still meets most
    struct Rec {
        std::atomic<int> calls{0};
        std::atomic<uint64_t> last{0};
        std::atomic<bool> monotonic{true};
    } rec;
    auto cb = [](void *opaque, uint64_t now) {
        auto *r = static_cast<Rec *>(opaque);
        if (now < r->last.load())
            r->monotonic = false;
        r->last = now;
        r->calls++;
    };
    uint64_t start = hostk_clock_now_ns();
    hostk_tick_listener *l = hostk_clock_add_tick_listener(cb, &rec, 10'000'000);
    ASSERT_NE(l, nullptr);

    hostk_clock_sleep_ns(500'000'000);  // 50 periods of simulated time
    int calls = rec.calls.load();
    uint64_t periods = (hostk_clock_now_ns() - start) / 10'000'000;
    hostk_clock_remove_tick_listener(l);
    int after_remove = rec.calls.load();
    hostk_clock_sleep_ns(100'000'000);

    EXPECT_GE(calls, 10);  // fewer only when a loaded host merges periods
    EXPECT_LE(calls, static_cast<int>(periods));  // never more than one per period
    EXPECT_GE(rec.last.load(), start + 10'000'000);
    EXPECT_TRUE(rec.monotonic.load());
    EXPECT_EQ(rec.calls.load(), after_remove);
}

TEST(Clock, TickListenerRejectsZeroPeriod)
{
    EXPECT_EQ(hostk_clock_add_tick_listener([](void *, uint64_t) {}, nullptr, 0), nullptr);
}

// Virtual time: held, it stands still; released or slept, it jumps to the
// earliest deadline; a clock source runs at its exact times, one at a time.
class Uncapped : public ::testing::Test {
protected:
    void SetUp() override { hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED); }
    void TearDown() override { hostk_clock_set_speed(1.0); }
};

TEST_F(Uncapped, HeldClockStandsStillAndSleepsAdvanceItExactly)
{
    struct Rec {
        std::vector<uint64_t> at;
        hostk_clock_source *src = nullptr;
        uint64_t period = 0;
    } rec;
    rec.period = 100'000;  // 100 us
    rec.src = hostk_clock_add_source(
        [](void *opaque, uint64_t now) {
            auto *r = static_cast<Rec *>(opaque);
            r->at.push_back(now);
            hostk_clock_source_at(r->src, now + r->period);
        },
        &rec);
    ASSERT_NE(rec.src, nullptr);

    hostk_clock_hold();
    const uint64_t t0 = hostk_clock_now_ns();
    hostk_clock_source_at(rec.src, t0 + rec.period);
    for (int i = 0; i < 2000; i++)
        std::this_thread::yield();
    EXPECT_EQ(hostk_clock_now_ns(), t0);  // held: nothing ran, no time passed
    EXPECT_TRUE(rec.at.empty());

    hostk_clock_sleep_ns(1'000'000'000);
    EXPECT_EQ(hostk_clock_now_ns(), t0 + 1'000'000'000);
    ASSERT_EQ(rec.at.size(), 10'000u);  // one event per 100 us, none merged
    for (size_t i = 0; i < rec.at.size(); i++)
        ASSERT_EQ(rec.at[i], t0 + (i + 1) * rec.period) << i;
    hostk_clock_remove_source(rec.src);
    hostk_clock_release();
}

TEST_F(Uncapped, AnUnheldSleepJumpsWithoutWaitingRealTime)
{
    auto real0 = std::chrono::steady_clock::now();
    uint64_t t0 = hostk_clock_now_ns();
    ks_msleep(60'000);  // a minute
    double real_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - real0).count();
    EXPECT_GE(hostk_clock_now_ns() - t0, 60'000'000'000u);
    EXPECT_LT(real_ms, 2000.0);
}

TEST(Clock, CapKeepsSimulatedTimeAtTheSpeedTimesRealTime)
{
    ClockSpeed cs(5.0);
    auto real0 = std::chrono::steady_clock::now();
    hostk_clock_sleep_ns(500'000'000);
    double real_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - real0).count();
    EXPECT_GE(real_ms, 95.0);  // 500 ms at five times real time, never faster
}
