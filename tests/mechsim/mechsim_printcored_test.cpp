// The print server over the simulated mechanism: mechsim and printcored
// started side by side under one root. printcored opens the root's
// "/dev/enc-pwm", maps the driver's real block (its signature shows the
// server's start-up in the very memory the driver allocated) and primes the
// driver with the factory record and then the QA record, whose motion values
// the driver takes into its carriage servo block.
//
// printcored listens on the fixed ports, so this program holds their locks;
// its single-instance segment lives under a TMPDIR of the test's own, is
// prepared before the start and removed at the end (printcored_segment.h).
#include "enc_pwm_device.h"
#include "main_window.h"
#include "printer_info.h"
#include "printcored_segment.h"
#include "program_runner.h"
#include "shared_printer_info.h"
#include "tavo_test_support.h"


#ifndef MECHSIM_PATH
#error "MECHSIM_PATH names the simulator"
#endif
#ifndef PRINTCORED_PATH
#error "PRINTCORED_PATH names the print server"
#endif

namespace {

class MechsimPrintcored : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_Server) {
            m_Server->stop(SIGKILL);
            m_Server.reset();
        }
        if (m_Sim) {
            m_Sim->stop(SIGKILL);
            m_Sim.reset();
        }
        m_Segment.release();
    }

    static QByteArray qaFile()
    {
        qa_block qa{};
        qa.load_pos = 760;
        qa.cut_pos = 1200;
        qa.fire1_pos = 823;
        qa.fire2_pos = 3454;
        qa.speedPRU = 600;
        qa.fhuMoveStep = 529;
        // the feed's tuning, as every QA file carries it: without a speed
        // the feed cannot move
        qa.fhuSpeed = 0x7000;
        qa.fhuStartSpeed = 0xE000;
        qa.fhuAccel = 10;
        qa.fhuCurrent2 = 120;
        qa.fhu_motor_mode = 2;
        qa.qa_checksum = QA_CHECKSUM_VALID;
        qa.accel_speed = 700;
        qa.accel_distance = 90;
        qa.moving_speed = 800;
        qa.sKp = 123;
        qa.sKi = 45;
        qa.sKd = 67;
        qa.pwm_period = 5000;
        qa.position_mode = 1;
        qa.StartPos = 20;
        qa.EndPos = 3500;
        return QByteArray(reinterpret_cast<const char *>(&qa), sizeof(qa));
    }

    std::string file(const char *name) const { return m_Root.file(name).toStdString(); }

    // mechsim serving, the test's own view of the block, then printcored
    // started until it sent the QA record
    void startBoth()
    {
        ASSERT_TRUE(m_Segment.prepare());
        m_Sim.reset(new ProgramRunner(
            MECHSIM_PATH, {{"TAVOLIN_ROOT", m_Root.dir().toStdString()}, {"HOSTK_ECHO_PRINTK", "1"}},
            file("/mechsim.out"), file("/mechsim.err")));
        ASSERT_TRUE(m_Sim->waitFor(false, "mechsim: serving ")) << m_Sim->err();
        ASSERT_TRUE(m_Sim->waitFor(true, "Start Thread loop...")) << m_Sim->err();
        ASSERT_TRUE(m_Probe.open());
        m_Block = static_cast<printer_info *>(m_Probe.map(0, PI_BLOCK_SIZE));
        ASSERT_NE(m_Block, nullptr);
        EXPECT_STREQ(m_Block->signature, PI_SIGNATURE_DRIVER);
        m_Server.reset(new ProgramRunner(PRINTCORED_PATH,
                                         {{"TAVOLIN_ROOT", m_Root.dir().toStdString()},
                                          {"TMPDIR", m_Tmp.path().toStdString()},
                                          {"QT_FORCE_STDERR_LOGGING", "1"}},
                                         file("/printcored.out"), file("/printcored.err")));
        ASSERT_TRUE(pollUntil(
            [&] { return std::strcmp(m_Block->signature, PI_SIGNATURE_SERVER) == 0; }, 30000,
            kPollStepMs))
            << m_Server->err() << m_Sim->err();
        ASSERT_TRUE(m_Sim->waitFor(true, "mechsim: record 0x97 (192 bytes)")) << m_Sim->err();
    }

    void stopBoth()
    {
        EXPECT_GE(m_Server->stop(SIGTERM), 0);
        m_Server.reset();
        EXPECT_EQ(m_Sim->stop(SIGTERM), 0) << m_Sim->err();
        m_Sim.reset();
    }

    CTempRoot m_Root;
    QTemporaryDir m_Tmp;
    CPrintcoredSegment m_Segment{m_Tmp.path()};
    std::unique_ptr<ProgramRunner> m_Server;
    std::unique_ptr<ProgramRunner> m_Sim;
    CEncPwmDevice m_Probe{QStringLiteral("/dev/enc-pwm")};
    printer_info *m_Block = nullptr;
};

TEST_F(MechsimPrintcored, ThePrintServerMapsTheDriversBlockAndSendsItsStartUpRecords)
{
    m_Root.write(QStringLiteral(QA_FILE_PATH), qaFile());
    startBoth();
    if (HasFatalFailure())
        return;

    const std::string simLog = m_Sim->err();
    const size_t factory = simLog.find("mechsim: record 0x98 (37 bytes)");
    ASSERT_NE(factory, std::string::npos) << simLog;
    EXPECT_LT(factory, simLog.find("mechsim: record 0x97 (192 bytes)"));
    EXPECT_EQ(m_Server->err().find("ENC PWM Driver did NOT loaded"), std::string::npos);

    // the QA file is in the driver's block, and record 151 put its motion
    // values into the driver's carriage servo block
    EXPECT_EQ(m_Block->qa.qa_checksum, QA_CHECKSUM_VALID);
    EXPECT_EQ(m_Block->qa.sKp, 123);
    PWM_data servo{};
    ASSERT_EQ(m_Probe.ioctl(GET_PRT_PARAM, &servo), 0);
    EXPECT_EQ(servo.accel_speed, 700);
    EXPECT_EQ(servo.moving_speed, 800);
    EXPECT_EQ(servo.sKp, 123);
    EXPECT_EQ(servo.sKd, 67);
    EXPECT_EQ(servo.end_position, 3500);
    stopBoth();
}

// Without a QA file the server saves the driver's QA block as the file and
// sends it back with record 151: the block must carry the servo defaults, or
// the servo would be loaded with zero gains, speed and end position.
TEST_F(MechsimPrintcored, WithoutAQaFileTheServoKeepsItsDefaults)
{
    startBoth();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_Block->qa.qa_checksum, QA_CHECKSUM_VALID);
    EXPECT_EQ(m_Block->qa.sKp, 120);
    PWM_data servo{};
    ASSERT_EQ(m_Probe.ioctl(GET_PRT_PARAM, &servo), 0);
    EXPECT_EQ(servo.sKp, 120);
    EXPECT_EQ(servo.sKi, 90);
    EXPECT_EQ(servo.moving_speed, 600);
    EXPECT_EQ(servo.end_position, 3580);
    stopBoth();
}

}  // namespace
