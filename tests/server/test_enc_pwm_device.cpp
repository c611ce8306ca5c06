// The device seam: the same calls over the simulator's socket, over a
// character device, and with nothing at the path.
#include "enc_pwm_device.h"

#include "devsock_protocol.h"
#include "fake_enc_pwm_peer.h"
#include "mapped_pages.h"
#include "poll_until.h"
#include "tavo_test_support.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <utility>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A call made on a thread of its own, whose calls wait waitMs for the board:
// whether it ended within the bound, its result and its errno. A call that
// would wait for ever is ended by letting the peer go on, so that the test
// fails instead of hanging.
struct CallResult {
    bool ended;
    int result;
    int error;
};

template <typename Call>
CallResult callWithin(CFakeEncPwmPeer &peer, int waitMs, Call call)
{
    auto done = std::async(std::launch::async, [waitMs, &call] {
        CEncPwmDevice::SetThreadWaitMs(waitMs);
        errno = 0;
        const int result = call();
        return std::make_pair(result, errno);
    });
    const bool ended = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!ended)
        peer.setStopped(false);
    const std::pair<int, int> r = done.get();
    return CallResult{ended, r.first, r.second};
}

QByteArray spitRecord()
{
    QByteArray record(64, 0);
    record[0] = 0x60;
    record[7] = char(PWMCMD_SPIT);
    return record;
}

class DeviceSeam : public ::testing::Test
{
protected:
    void SetUp() override { m_Root.mkdir("/dev"); }

    CTempRoot m_Root;
};

TEST_F(DeviceSeam, NothingAtThePathNeitherExistsNorOpens)
{
    CEncPwmDevice dev("/dev/enc-pwm");
    EXPECT_FALSE(dev.exists());
    EXPECT_FALSE(dev.open());
    EXPECT_EQ(dev.kind(), CEncPwmDevice::KIND_NONE);
    const char record[64] = {0x60};
    EXPECT_EQ(dev.write(record, sizeof(record)), -1);
    EXPECT_EQ(dev.ioctl(PWM_DISABLE, uintptr_t(0)), -1);
    EXPECT_EQ(dev.map(0, PI_BLOCK_SIZE), nullptr);
}

TEST_F(DeviceSeam, EachCallCrossesTheSocketAsItsArgumentSays)
{
    CFakeEncPwmPeer peer;
    ASSERT_TRUE(peer.listen(m_Root.file("/dev/enc-pwm")));
    CEncPwmDevice dev("/dev/enc-pwm");
    ASSERT_TRUE(dev.open());
    EXPECT_EQ(dev.kind(), CEncPwmDevice::KIND_SOCKET);

    QByteArray record(64, 0);
    record[0] = 0x60;
    record[7] = char(PWMCMD_SPIT);
    EXPECT_EQ(dev.write(record.constData(), size_t(record.size())), 64);
    EXPECT_EQ(dev.fsync(), 0);
    ASSERT_EQ(peer.writes().size(), 1);
    EXPECT_EQ(peer.writes()[0], record);

    // By value, block in, block out, nothing.
    EXPECT_EQ(dev.ioctl(PWM_DUTY_SET, uintptr_t(1234)), 0);
    PWM_data in;
    std::memset(&in, 0, sizeof(in));
    in.moving_position = 3580;
    EXPECT_EQ(dev.ioctl(START_CARRIAGE_MOVE, &in), 0);
    QByteArray sensors(sizeof(sensor_answer), 0);
    for (int i = 0; i < sensors.size(); ++i)
        sensors[i] = char(i + 1);
    peer.setIoctlAnswer(GET_SENSOR, sensors);
    sensor_answer answer;
    std::memset(&answer, 0xAA, sizeof(answer));
    EXPECT_EQ(dev.ioctl(GET_SENSOR, &answer), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&answer), sizeof(answer)), sensors);
    EXPECT_EQ(dev.ioctl(ENC_POSITION_ZERO, uintptr_t(0)), 0);

    const QList<CFakeEncPwmPeer::IoctlCall> calls = peer.ioctls();
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[0].number, unsigned(PWM_DUTY_SET));
    EXPECT_EQ(calls[0].value, 1234u);
    EXPECT_TRUE(calls[0].in.isEmpty());
    EXPECT_EQ(calls[1].number, unsigned(START_CARRIAGE_MOVE));
    EXPECT_EQ(calls[1].in, QByteArray(reinterpret_cast<const char *>(&in), sizeof(in)));
    EXPECT_TRUE(calls[2].in.isEmpty());
    EXPECT_EQ(calls[3].number, unsigned(ENC_POSITION_ZERO));
    EXPECT_TRUE(calls[3].in.isEmpty());

    // A driver failure comes back as -1 and errno, and fills nothing.
    peer.setIoctlAnswer(GET_PRT_PARAM, QByteArray(), -EFAULT);
    PWM_data out;
    std::memset(&out, 0x5A, sizeof(out));
    errno = 0;
    EXPECT_EQ(dev.ioctl(GET_PRT_PARAM, &out), -1);
    EXPECT_EQ(errno, EFAULT);
    EXPECT_EQ(out.accel_speed, 0x5A5A5A5A);
    EXPECT_EQ(dev.ioctl(GET_SENSOR, static_cast<void *>(nullptr)), -1);
    EXPECT_EQ(errno, EFAULT);

    // read() gives what the answer holds, at most count bytes.
    peer.setReadAnswer(QByteArray("\x96\x00\x01" "abcdefghijkl", 15));
    char buffer[32];
    EXPECT_EQ(dev.read(buffer, 8), 8);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray("\x96\x00\x01", 3));
    EXPECT_EQ(dev.read(buffer, sizeof(buffer)), 0);
    EXPECT_EQ(peer.readCounts(), (QList<quint32>{8, 32}));

    peer.setPollMask(POLLIN | POLLRDNORM);
    EXPECT_EQ(dev.poll(10), POLLIN | POLLRDNORM);
}

TEST_F(DeviceSeam, MappedViewsShareTheRegionWithThePeer)
{
    CFakeEncPwmPeer peer;
    ASSERT_TRUE(peer.listen(m_Root.file("/dev/enc-pwm")));
    CEncPwmDevice dev("/dev/enc-pwm");
    ASSERT_TRUE(dev.open());

    auto *block = static_cast<printer_info *>(dev.map(0, PI_BLOCK_SIZE));
    auto *area = static_cast<quint8 *>(dev.map(PI_PRINT_AREA_OFFSET, PI_PRINT_AREA_SIZE));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(area, nullptr);
    // As the driver's mapping: every page is there before the first touch,
    // so writing the print area takes no page fault.
    const long pages = long(PI_PRINT_AREA_SIZE / 4096);
    EXPECT_EQ(presentPages(block, PI_BLOCK_SIZE), 1);
    EXPECT_EQ(presentPages(area, PI_PRINT_AREA_SIZE), pages);

    EXPECT_EQ(block->cma_addr, peer.block()->cma_addr);
    block->status.swath_ready[3] = 17;
    EXPECT_EQ(peer.block()->status.swath_ready[3], 17u);
    peer.block()->status.state = PRT_READY;
    EXPECT_EQ(block->status.state, PRT_READY);
    area[10] = 0x42;
    area[PI_PRINT_AREA_SIZE - 1] = 0x24;
    EXPECT_EQ(peer.region()[PI_PRINT_AREA_OFFSET + 10], 0x42);
    EXPECT_EQ(peer.region()[PI_REGION_SIZE - 1], 0x24);

    EXPECT_EQ(dev.map(PI_PRINT_AREA_OFFSET, PI_PRINT_AREA_SIZE + 1), nullptr);
    EXPECT_EQ(dev.map(PI_REGION_SIZE, 4096), nullptr);
}

TEST_F(DeviceSeam, PeerThatGoesAwayFailsTheCallsWithoutHanging)
{
    CEncPwmDevice dev("/dev/enc-pwm");
    {
        CFakeEncPwmPeer peer;
        ASSERT_TRUE(peer.listen(m_Root.file("/dev/enc-pwm")));
        ASSERT_TRUE(dev.open());
        const char record[64] = {0x60};
        EXPECT_EQ(dev.write(record, sizeof(record)), 64);
    }
    const char record[64] = {0x60};
    EXPECT_EQ(dev.write(record, sizeof(record)), -1);
    EXPECT_FALSE(dev.isOpen());
    EXPECT_EQ(dev.ioctl(GET_BUSY, static_cast<void *>(nullptr)), -1);
}

// The simulator ending under the client and starting again: the hang-up is
// seen without a call, and reopening puts the new region under the views
// mapped before, at the same addresses.
TEST_F(DeviceSeam, APeerThatHangsUpIsSeenAndTheNextOneTakesTheSameViews)
{
    CEncPwmDevice dev("/dev/enc-pwm");
    printer_info *block = nullptr;
    quint8 *area = nullptr;
    {
        CFakeEncPwmPeer first;
        ASSERT_TRUE(first.listen(m_Root.file("/dev/enc-pwm")));
        ASSERT_TRUE(dev.open());
        block = static_cast<printer_info *>(dev.map(0, PI_BLOCK_SIZE));
        area = static_cast<quint8 *>(dev.map(PI_PRINT_AREA_OFFSET, PI_PRINT_AREA_SIZE));
        ASSERT_NE(block, nullptr);
        ASSERT_NE(area, nullptr);
        EXPECT_FALSE(dev.peerGone());
    }
    EXPECT_TRUE(dev.peerGone());
    EXPECT_FALSE(dev.reopen());     // its socket file is left, nobody listens

    QFile::remove(m_Root.file("/dev/enc-pwm"));
    CFakeEncPwmPeer second(0x38000000u);
    ASSERT_TRUE(second.listen(m_Root.file("/dev/enc-pwm")));
    ASSERT_TRUE(dev.reopen());
    EXPECT_FALSE(dev.peerGone());
    EXPECT_EQ(presentPages(area, PI_PRINT_AREA_SIZE), long(PI_PRINT_AREA_SIZE / 4096));
    EXPECT_EQ(block->cma_addr, 0x38000000u);
    block->status.swath_ready[2] = 5;
    EXPECT_EQ(second.block()->status.swath_ready[2], 5u);
    area[7] = 0x11;
    EXPECT_EQ(second.region()[PI_PRINT_AREA_OFFSET + 7], 0x11);
    const char record[64] = {0x60};
    EXPECT_EQ(dev.write(record, sizeof(record)), 64);
    EXPECT_EQ(second.writes().size(), 1);
}

// The simulator stopped, not ended: the calls end within their wait, the
// commands sent meanwhile reach the board once it goes on, in their order,
// and no question is piled up behind them; the late answers are read away,
// so that the next call gets its own.
TEST_F(DeviceSeam, ABoardThatStopsAnsweringFailsTheCallsInTimeAndGetsTheCommandsWhenItGoesOn)
{
    CFakeEncPwmPeer peer;
    ASSERT_TRUE(peer.listen(m_Root.file("/dev/enc-pwm")));
    CEncPwmDevice dev("/dev/enc-pwm");
    ASSERT_TRUE(dev.open());
    const QByteArray sensors(sizeof(sensor_answer), 0x11);
    peer.setIoctlAnswer(GET_SENSOR, sensors);
    const QByteArray record = spitRecord();
    PWM_data move;
    std::memset(&move, 0, sizeof(move));
    move.moving_position = 77;
    sensor_answer answer;
    EXPECT_EQ(dev.SilentForMs(), 0);

    peer.setStopped(true);
    struct Step {
        const char *what;
        std::function<int()> call;
        int error;
    } const steps[] = {
        {"a command", [&] { return dev.write(record.constData(), size_t(record.size())); }, ETIMEDOUT},
        {"a question behind it", [&] { return dev.ioctl(GET_SENSOR, &answer); }, EAGAIN},
        {"a read behind it", [&] { char b[32]; return dev.read(b, sizeof(b)); }, EAGAIN},
        {"a second command", [&] { return dev.ioctl(START_CARRIAGE_MOVE, &move); }, ETIMEDOUT},
    };
    for (const Step &s : steps) {
        const CallResult r = callWithin(peer, 50, s.call);
        ASSERT_TRUE(r.ended) << s.what << " waited for the stopped board";
        EXPECT_EQ(r.result, -1) << s.what;
        EXPECT_EQ(r.error, s.error) << s.what;
    }
    EXPECT_GE(dev.SilentForMs(), 50);
    EXPECT_TRUE(dev.isOpen());
    EXPECT_FALSE(dev.peerGone());
    // A ping waits for nothing, and asks nothing of a board that owes answers.
    for (int i = 0; i < 3; ++i) {
        const CallResult ping = callWithin(peer, 600000, [&] {
            dev.ping();
            return 0;
        });
        ASSERT_TRUE(ping.ended);
    }

    peer.setStopped(false);
    std::memset(&answer, 0, sizeof(answer));
    const CallResult r = callWithin(peer, DEVICE_WAIT_MS, [&] { return dev.ioctl(GET_SENSOR, &answer); });
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&answer), sizeof(answer)), sensors);
    EXPECT_EQ(dev.SilentForMs(), 0);
    EXPECT_EQ(peer.writes(), QList<QByteArray>{record});
    const QList<CFakeEncPwmPeer::IoctlCall> calls = peer.ioctls();
    ASSERT_EQ(calls.size(), 2) << "the questions refused meanwhile were never asked";
    EXPECT_EQ(calls[0].number, unsigned(START_CARRIAGE_MOVE));
    EXPECT_EQ(calls[0].in, QByteArray(reinterpret_cast<const char *>(&move), sizeof(move)));
    EXPECT_EQ(calls[1].number, unsigned(GET_SENSOR));
    EXPECT_TRUE(peer.readCounts().isEmpty());
}

// A port's thread waits its own short time for the connection, not the
// time of a worker's call that waits for the stopped board, and a ping
// waits for neither.
TEST_F(DeviceSeam, AShortWaitIsNotHeldByALongOne)
{
    CFakeEncPwmPeer peer;
    ASSERT_TRUE(peer.listen(m_Root.file("/dev/enc-pwm")));
    CEncPwmDevice dev("/dev/enc-pwm");
    ASSERT_TRUE(dev.open());
    peer.setStopped(true);
    const QByteArray record = spitRecord();
    auto worker = std::async(std::launch::async, [&] {
        CEncPwmDevice::SetThreadWaitMs(600000);
        return dev.write(record.constData(), size_t(record.size()));
    });
    // The worker's record has gone out and waits for its answer.
    ASSERT_TRUE(pollUntil([&] { return dev.SilentForMs() > 0; }, 20000));
    const CallResult port = callWithin(peer, 50, [&] { return dev.write(record.constData(), 64); });
    ASSERT_TRUE(port.ended);
    EXPECT_EQ(port.result, -1);
    EXPECT_EQ(port.error, EAGAIN) << "not sent: the connection was the worker's";
    const CallResult ping = callWithin(peer, 600000, [&] {
        dev.ping();
        return 0;
    });
    ASSERT_TRUE(ping.ended);
    EXPECT_NE(worker.wait_for(std::chrono::seconds(0)), std::future_status::ready);

    peer.setStopped(false);
    EXPECT_EQ(worker.get(), 64);
    EXPECT_EQ(peer.writes().size(), 1);
    EXPECT_TRUE(peer.ioctls().isEmpty());

    // Answered, a ping asks the busy word, and the next call takes its answer.
    dev.ping();
    ASSERT_TRUE(pollUntil([&] { return peer.ioctls().size() == 1; }, 20000));
    EXPECT_EQ(peer.ioctls()[0].number, unsigned(GET_BUSY));
    CEncPwmDevice::SetThreadWaitMs(DEVICE_WAIT_MS);
    EXPECT_EQ(dev.write(record.constData(), 64), 64);
    EXPECT_EQ(dev.SilentForMs(), 0);
}

TEST_F(DeviceSeam, SocketWithoutListenerDoesNotOpen)
{
    const QByteArray path = QFile::encodeName(m_Root.file("/dev/enc-pwm"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un addr;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)), 0);
    ::close(fd);    // the socket file stays, nobody listens

    CEncPwmDevice dev("/dev/enc-pwm");
    EXPECT_TRUE(dev.exists());
    EXPECT_FALSE(dev.open());
}

TEST_F(DeviceSeam, CharacterDeviceIsUsedWithPlainCalls)
{
    // /dev/zero takes writes, reads zeros and maps shared memory: enough of
    // a character device to show the plain calls are used.
    ASSERT_TRUE(QFile::link("/dev/zero", m_Root.file("/dev/enc-pwm")));
    CEncPwmDevice dev("/dev/enc-pwm");
    ASSERT_TRUE(dev.open());
    EXPECT_EQ(dev.kind(), CEncPwmDevice::KIND_CHARDEV);
    const char record[64] = {0x60, 0, 0, 0, 0, 0, 0, char(PWMCMD_STATUS_CHECK)};
    EXPECT_EQ(dev.write(record, sizeof(record)), 64);
    char answer[32];
    std::memset(answer, 1, sizeof(answer));
    EXPECT_EQ(dev.read(answer, sizeof(answer)), 32);
    EXPECT_EQ(answer[31], 0);
    EXPECT_NE(dev.map(0, PI_BLOCK_SIZE), nullptr);
    EXPECT_NE(dev.map(PI_PRINT_AREA_OFFSET, PI_PRINT_AREA_SIZE), nullptr);
}

TEST_F(DeviceSeam, RegularFileIsNoDevice)
{
    m_Root.write("/dev/enc-pwm", QByteArray(4096, 0));
    CEncPwmDevice dev("/dev/enc-pwm");
    EXPECT_TRUE(dev.exists());
    EXPECT_FALSE(dev.open());
}

}  // namespace
