// Interrupt delivery under the irq lock, threaded handlers, masking, and the
// rule that interrupt context must not sleep.
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kside.h"
#include "test_util.h"

namespace {
// Scoped ownership of one interrupt line: the constructor requests it and records a test failure
// unless the request returns 0, and the destructor always frees line n, so the line is released on
// every exit from the test, including after a failed expectation.
struct Irq {
    unsigned int n;
    explicit Irq(unsigned int irq, bool threaded = false) : n(irq)
    {
        EXPECT_EQ(ks_irq_request(irq, threaded), 0);
    }
    ~Irq() { ks_irq_free(n); }
};
}  // namespace

// The handler has already run when hostk_irq_raise returns, so the count can be checked at once;
// ks_irq_hard_saw_irq reports that the handler saw itself in interrupt context.
TEST(Irq, HandlerRunsInHardirqContextWhenRaised)
{
    Irq irq(10);
    hostk_irq_raise(10);
    EXPECT_EQ(ks_irq_hard_count(), 1);
    EXPECT_TRUE(ks_irq_hard_saw_irq());
}

TEST(Irq, SecondNonSharedRequestIsBusy)
{
    Irq irq(12);
    EXPECT_EQ(ks_irq_request(12, false), -EBUSY);
}

// With threaded set, the hard half counts at once when the line is raised, but the thread half
// runs later and elsewhere, so the test polls for it before checking that it ran outside interrupt
// context.
TEST(Irq, ThreadedHandlerRunsOutsideInterruptContext)
{
    Irq irq(11, true);
    hostk_irq_raise(11);
    EXPECT_EQ(ks_irq_hard_count(), 1);
    ASSERT_TRUE(pollUntil([] { return ks_irq_thread_count() == 1; }));
    EXPECT_FALSE(ks_irq_thread_saw_interrupt());
}

// A raise on a line with no handler is not remembered: requesting the line afterwards delivers
// nothing, so the count stays 0.
TEST(Irq, RaisedWithoutHandlerIsDropped)
{
    hostk_irq_raise(13);
    Irq irq(13);
    EXPECT_EQ(ks_irq_hard_count(), 0);
}

// One way of turning interrupts off. name labels the instantiated test, and enter and leave must
// be called as a pair from the same thread.
struct IrqOffSection {
    const char *name;
    void (*enter)();
    void (*leave)();
};

class IrqOff : public ::testing::TestWithParam<IrqOffSection> {};

// The holder thread enters the section and parks on the condition variable; the main thread raises
// the line from a third thread while the section is held, checks that nothing was delivered, then
// releases the holder and expects exactly one delivery.
TEST_P(IrqOff, InterruptFromAnotherThreadWaitsUntilRestore)
{
    Irq irq(14);
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, leave = false;

    std::thread holder([&] {
        GetParam().enter();
        {
            std::unique_lock<std::mutex> lk(m);
            entered = true;
            cv.notify_all();
            cv.wait(lk, [&] { return leave; });
        }
        GetParam().leave();
    });
    {
        std::unique_lock<std::mutex> lk(m);
        // Waiting for entered guarantees the raise below is issued only after the section has been
        // entered.
        cv.wait(lk, [&] { return entered; });
    }
    std::thread raiser([] { hostk_irq_raise(14); });
    // This gives the raiser 50 ms of real time to reach the raise while the holder still keeps
    // interrupts off.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ks_irq_hard_count(), 0);
    {
        std::lock_guard<std::mutex> lk(m);
        leave = true;
        cv.notify_all();
    }
    // The raiser can only finish once the holder has left the section, so both joins must come
    // before the final count is read.
    raiser.join();
    holder.join();
    EXPECT_EQ(ks_irq_hard_count(), 1);
}

// A raise from the thread that has interrupts off must not block it. Instead the interrupt stays
// pending and is delivered by leave(), so the count moves from 0 to 1 only across that call.
TEST_P(IrqOff, InterruptRaisedInTheSameThreadIsDeliveredAtRestore)
{
    Irq irq(15);
    GetParam().enter();
    hostk_irq_raise(15);
    EXPECT_EQ(ks_irq_hard_count(), 0);
    GetParam().leave();
    EXPECT_EQ(ks_irq_hard_count(), 1);
}

// The lambda names each instance after the struct's name field, giving test names such as
// Sections/IrqOff.InterruptRaisedInTheSameThreadIsDeliveredAtRestore/local_irq_save.
INSTANTIATE_TEST_SUITE_P(
    Sections, IrqOff,
    ::testing::Values(IrqOffSection{"local_irq_save", ks_local_irq_save, ks_local_irq_restore},
                      IrqOffSection{"spin_lock_irqsave", ks_spin_lock_irqsave,
                                    ks_spin_unlock_irqrestore}),
    [](const auto &info) { return std::string(info.param.name); });

// A masked line keeps a single pending flag rather than a count, so enabling it delivers one
// interrupt for the two raises; after that the line delivers normally.
TEST(Irq, DisabledLineKeepsItPendingUntilEnabled)
{
    Irq irq(16);
    ks_irq_disable(16);
    hostk_irq_raise(16);
    hostk_irq_raise(16);
    EXPECT_EQ(ks_irq_hard_count(), 0);
    ks_irq_enable(16);
    EXPECT_EQ(ks_irq_hard_count(), 1);  // an edge: two raises while masked are one
    hostk_irq_raise(16);
    EXPECT_EQ(ks_irq_hard_count(), 2);
}

// The atomic allocation is the one allocation action here that does not die, and the handler still
// counts once.
TEST(Irq, AtomicAllocationIsFineInAHandler)
{
    Irq irq(17);
    ks_irq_set_action(KS_IRQ_KMALLOC_ATOMIC);
    hostk_irq_raise(17);
    EXPECT_EQ(ks_irq_hard_count(), 1);
}

class IrqSleepDeathTest : public ::testing::TestWithParam<int> {};

TEST_P(IrqSleepDeathTest, SleepingInAHandlerIsABug)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ks_irq_request(18, false);
            ks_irq_set_action(GetParam());
            hostk_irq_raise(18);
        },
        "sleeping function called from invalid context");
}

INSTANTIATE_TEST_SUITE_P(Sleepers, IrqSleepDeathTest,
                         ::testing::Values(KS_IRQ_MSLEEP, KS_IRQ_MUTEX, KS_IRQ_KMALLOC_KERNEL,
                                           KS_IRQ_COPY_TO_USER, KS_IRQ_WAIT_EVENT));

// Holding a spinlock counts as atomic context too, so sleeping there triggers the same report as
// sleeping in a handler.
TEST(IrqDeathTest, SleepingUnderASpinlockIsABug)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ks_spin_lock_then_msleep(), "sleeping function called from invalid context");
}

// Starting other at -1 separates "the thread never ran" from the expected 0, which the trylock
// returns because this thread already holds the mutex.
TEST(Mutex, StaticMutexLocksAndReportsItsState)
{
    EXPECT_FALSE(ks_mutex_is_locked());
    EXPECT_TRUE(ks_mutex_trylock());
    EXPECT_TRUE(ks_mutex_is_locked());
    int other = -1;
    std::thread([&] { other = ks_mutex_trylock(); }).join();
    EXPECT_EQ(other, 0);
    ks_mutex_unlock();
    EXPECT_FALSE(ks_mutex_is_locked());
}

// The mutex has an owner: a thread that does not hold it and calls unlock aborts with this
// message.
TEST(MutexDeathTest, UnlockByAnotherThreadIsABug)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ks_mutex_lock();
            std::thread(ks_mutex_unlock).join();
        },
        "mutex_unlock of a mutex this thread does not hold");
}
