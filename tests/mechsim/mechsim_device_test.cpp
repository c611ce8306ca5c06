// mechsim serves the driver's device: under a root of its own it loads the
// driver over the simulated board, and the print server's device seam, over
// the root's "/dev/enc-pwm" socket, maps the driver's real block, writes
// records, reads the answer, polls and issues ioctls; stopped, it removes the
// driver and its socket.
#include "enc_pwm_device.h"
#include "printer_info.h"
#include "program_runner.h"
#include "tavo_test_support.h"

#include <poll.h>

#ifndef MECHSIM_PATH
#error "MECHSIM_PATH names the program under test"
#endif

namespace {

class MechsimDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Sim.reset(new ProgramRunner(MECHSIM_PATH,
                                      {{"TAVOLIN_ROOT", m_Root.dir().toStdString()},
                                       {"HOSTK_ECHO_PRINTK", "1"}},
                                      m_Root.file("/mechsim.out").toStdString(),
                                      m_Root.file("/mechsim.err").toStdString()));
        ASSERT_TRUE(m_Sim->started());
        ASSERT_TRUE(m_Sim->waitFor(false, "mechsim: serving ")) << m_Sim->err();
        ASSERT_TRUE(m_Sim->waitFor(true, "Start Thread loop...")) << m_Sim->err();
    }

    CTempRoot m_Root;
    std::unique_ptr<ProgramRunner> m_Sim;
};

TEST_F(MechsimDevice, TheDeviceClientReachesTheDriverThroughTheSocket)
{
    CEncPwmDevice dev(QStringLiteral("/dev/enc-pwm"));
    ASSERT_TRUE(dev.exists());
    ASSERT_TRUE(dev.open());
    EXPECT_EQ(dev.kind(), CEncPwmDevice::KIND_SOCKET);

    auto *block = static_cast<printer_info *>(dev.map(0, PI_BLOCK_SIZE));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->signature, PI_SIGNATURE_DRIVER);
    EXPECT_EQ(block->cma_size, PI_REGION_SIZE);
    EXPECT_EQ(block->capture_buf, block->cma_addr + PI_CAPTURE_OFFSET);
    EXPECT_EQ(block->buf_info[3].buf, block->cma_addr + 3 * PI_BUFFER_STRIDE + PI_PRINT_AREA_OFFSET);
    auto *area = static_cast<uint8_t *>(dev.map(PI_PRINT_AREA_OFFSET, PI_PRINT_AREA_SIZE));
    ASSERT_NE(area, nullptr);
    area[PI_PRINT_AREA_SIZE - 1] = 0x5A;     // the whole area is there and writable

    // record 0 asks for the region's addresses; read() returns them
    uint8_t record[PWMCMD_LEN] = {PWMCMD_MAGIC};
    record[7] = PWMCMD_CMA_INFO;
    record[63] = PWMCMD_TAIL;
    EXPECT_EQ(dev.write(record, sizeof(record)), int(sizeof(record)));
    EXPECT_NE(dev.poll(1000) & POLLIN, 0);
    uint32_t answer[3] = {};
    EXPECT_EQ(dev.read(answer, sizeof(answer)), int(sizeof(answer)));
    EXPECT_EQ(answer[0], block->p_addr);
    EXPECT_EQ(answer[1], PI_REGION_SIZE);
    EXPECT_EQ(answer[2], block->cma_addr);
    EXPECT_EQ(block->response_ready, PI_RESPONSE_NONE);
    EXPECT_EQ(dev.poll(0), 0);

    // a value ioctl reaches the carriage register; block ioctls come back filled
    EXPECT_EQ(dev.ioctl(PWM_DUTY_SET, uintptr_t(1234)), 0);
    EXPECT_EQ(dev.ioctl(GET_PWM_STATE, uintptr_t(0)), 0);
    PWM_data servo{};
    EXPECT_EQ(dev.ioctl(GET_PRT_PARAM, &servo), 0);
    EXPECT_EQ(servo.pwm_duty, 1234);
    EXPECT_EQ(servo.moving_speed, 600);      // the defaults of a QA block without values
    sensor_answer sensors{};
    EXPECT_EQ(dev.ioctl(GET_SENSOR, &sensors), 0);
    EXPECT_EQ(sensors.cr_home, 1);            // the board at rest: carriage home, paper in
    EXPECT_EQ(sensors.gap_adc, 8000);
    errno = 0;
    EXPECT_EQ(dev.ioctl(22, uintptr_t(0)), -1);
    EXPECT_EQ(errno, ENOTTY);

    EXPECT_EQ(m_Sim->stop(SIGTERM), 0) << m_Sim->err();
    EXPECT_FALSE(m_Root.exists("/dev/enc-pwm"));
    const std::string log = m_Sim->err();
    EXPECT_NE(log.find("mechsim: record 0x00 (64 bytes)"), std::string::npos);
    const size_t stopped = log.find("loop_thread stop");
    const size_t removed = log.find("enc_pwm remove");
    ASSERT_NE(removed, std::string::npos) << log;
    EXPECT_LT(stopped, removed);
    EXPECT_NE(log.find("mechsim: stopped"), std::string::npos);
    // the views stay usable after the driver has gone, as mmap()ed memory does
    EXPECT_STREQ(block->signature, PI_SIGNATURE_DRIVER);
}

TEST_F(MechsimDevice, AClientThatLeavesReleasesTheDeviceForTheNext)
{
    for (int round = 0; round < 3; ++round) {
        CEncPwmDevice dev(QStringLiteral("/dev/enc-pwm"));
        ASSERT_TRUE(dev.open());
        auto *block = static_cast<printer_info *>(dev.map(0, PI_BLOCK_SIZE));
        ASSERT_NE(block, nullptr);
        block->status.print_selected = uint8_t(1u << round);
        uint32_t busy = 99;
        EXPECT_EQ(dev.ioctl(GET_BUSY, &busy), 0);
    }
    EXPECT_TRUE(m_Sim->waitFor(true, "enc_pwm release", 5000));
    EXPECT_EQ(m_Sim->stop(SIGTERM), 0) << m_Sim->err();

    // each client's file was released before the next one was opened
    const std::string log = m_Sim->err();
    std::string order;
    for (size_t at = 0;; ++at) {
        const size_t open = log.find("enc_pwm open", at);
        const size_t release = log.find("enc_pwm release", at);
        if (open == std::string::npos && release == std::string::npos)
            break;
        order += open < release ? 'o' : 'r';
        at = std::min(open, release);
    }
    EXPECT_EQ(order, "ororor") << log;
}

// Stopped while its loop is in the middle of an action that lasts long in
// simulated time (the start-up homing and capping, at a fiftieth of real
// speed: the better part of a minute), mechsim still ends: removing the
// driver waits for the loop, whose action then no longer keeps to real time.
TEST(MechsimStop, AStopDuringALongActionOfTheLoopEnds)
{
    CTempRoot root;
    ProgramRunner sim(MECHSIM_PATH,
                      {{"TAVOLIN_ROOT", root.dir().toStdString()}, {"HOSTK_ECHO_PRINTK", "1"}},
                      root.file("/mechsim.out").toStdString(),
                      root.file("/mechsim.err").toStdString(), {"--speed", "0.02"});
    ASSERT_TRUE(sim.waitFor(false, "mechsim: serving ")) << sim.err();
    ASSERT_TRUE(sim.waitFor(true, "init_print:  Start (mode:1)")) << sim.err();
    EXPECT_EQ(sim.stop(SIGTERM), 0) << sim.err();
    const std::string log = sim.err();
    EXPECT_NE(log.find("enc_pwm remove"), std::string::npos) << log;
    EXPECT_NE(log.find("mechsim: stopped"), std::string::npos) << log;
}

TEST_F(MechsimDevice, WithoutARootItRefusesToServe)
{
    ProgramRunner bare(MECHSIM_PATH, {{"TAVOLIN_ROOT", ""}}, m_Root.file("/bare.out").toStdString(),
                       m_Root.file("/bare.err").toStdString());
    EXPECT_EQ(bare.stop(0), 2);
    EXPECT_NE(bare.err().find("set TAVOLIN_ROOT"), std::string::npos);
}

}  // namespace
