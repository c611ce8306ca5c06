// A character device reached through its file_operations, as the VFS would.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "kside.h"
#include "test_util.h"

namespace {
// The test drivers are loaded once for the whole program, as a module would be.
class Modules : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(hostk_module_init(), 0); }
    void TearDown() override { hostk_module_exit(); }
};
::testing::Environment *const modules = ::testing::AddGlobalTestEnvironment(new Modules);

constexpr unsigned kPollIn = 0x0001 | 0x0040;  // EPOLLIN | EPOLLRDNORM

struct File {
    hostk_file *f;
    explicit File(const char *name) : f(hostk_open(name)) {}
    ~File()
    {
        if (f)
            hostk_release(f);
    }
};
}  // namespace

TEST(Chrdev, OpenOfAnUnknownDeviceFailsWithEnoent)
{
    errno = 0;
    EXPECT_EQ(hostk_open("no-such-device"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST(Chrdev, CallsGoThroughTheDriversFileOperations)
{
    int opens = ks_echo_open_count(), releases = ks_echo_release_count();
    {
        File file("/dev/ks-echo");
        ASSERT_NE(file.f, nullptr);
        EXPECT_EQ(ks_echo_open_count(), opens + 1);

        EXPECT_EQ(hostk_poll(file.f), 0u);
        EXPECT_EQ(hostk_write(file.f, "hello", 5), 5);
        EXPECT_EQ(hostk_poll(file.f), kPollIn);

        char buf[16] = {};
        EXPECT_EQ(hostk_read(file.f, buf, sizeof(buf)), 5);
        EXPECT_EQ(std::string(buf), "hello");
        EXPECT_EQ(hostk_poll(file.f), 0u);

        int v = 21;
        EXPECT_EQ(hostk_ioctl(file.f, KS_IOC_DOUBLE, reinterpret_cast<unsigned long>(&v)), 0);
        EXPECT_EQ(v, 42);
        EXPECT_EQ(hostk_ioctl(file.f, KS_IOC_DOUBLE + 1, 0), -ENOTTY);
    }
    EXPECT_EQ(ks_echo_release_count(), releases + 1);
}

TEST(Chrdev, UserBufferFaultsReachTheDriver)
{
    File file("ks-echo");
    ASSERT_NE(file.f, nullptr);
    char data[8] = "abcdefg";
    hostk_uaccess_set_fault(data + 3, 1);
    EXPECT_EQ(hostk_write(file.f, data, 7), -EFAULT);
    EXPECT_EQ(hostk_ioctl(file.f, KS_IOC_DOUBLE, 0), -EFAULT);  // NULL page
    hostk_uaccess_clear_fault();

    ASSERT_EQ(hostk_write(file.f, data, 7), 7);
    char out[8] = {};
    hostk_uaccess_set_fault(out, 8);
    EXPECT_EQ(hostk_read(file.f, out, 7), -EFAULT);
    hostk_uaccess_clear_fault();
    EXPECT_EQ(hostk_read(file.f, out, 7), 7);  // nothing was consumed by the failed read
    EXPECT_EQ(std::string(out), "abcdefg");
}

TEST(Chrdev, PollWaitSleepsUntilTheDriverWakesTheQueue)
{
    ClockSpeed cs(10.0);
    File file("ks-echo");
    ASSERT_NE(file.f, nullptr);
    // Both sides hold the clock, as a driver's contexts do: simulated time
    // moves only while both wait, not while a loaded machine keeps the
    // writer from a processor.
    hostk_clock_hold();
    uint64_t t0 = hostk_clock_now_ns();
    std::thread writer([&] {
        hostk_clock_hold();
        hostk_clock_sleep_ns(200'000'000);
        hostk_write(file.f, "x", 1);
        hostk_clock_release();
    });

    EXPECT_EQ(hostk_poll_wait(file.f, 5000), kPollIn);
    double waited = sim_ms_since(t0);
    hostk_clock_release();
    writer.join();
    EXPECT_GE(waited, 190.0);
    EXPECT_LT(waited, 4000.0);  // woken, not timed out
    char c;
    EXPECT_EQ(hostk_read(file.f, &c, 1), 1);
}

TEST(Chrdev, PollWaitTimesOutOnSimulatedTime)
{
    ClockSpeed cs(10.0);
    File file("ks-echo");
    ASSERT_NE(file.f, nullptr);
    uint64_t t0 = hostk_clock_now_ns();
    EXPECT_EQ(hostk_poll_wait(file.f, 300), 0u);
    EXPECT_GE(sim_ms_since(t0), 300.0);
    EXPECT_EQ(hostk_poll_wait(file.f, 0), 0u);
}

TEST(Modules, ExitRemovesTheDevicesAndInitRestoresThem)
{
    hostk_module_exit();
    errno = 0;
    EXPECT_EQ(hostk_open("ks-echo"), nullptr);
    EXPECT_EQ(errno, ENOENT);

    ASSERT_EQ(hostk_module_init(), 0);
    File file("ks-echo");
    EXPECT_NE(file.f, nullptr);
}
