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

    CTempRoot m_Root;
    QTemporaryDir m_Tmp;
    CPrintcoredSegment m_Segment{m_Tmp.path()};
    std::unique_ptr<ProgramRunner> m_Server;
};

TEST_F(MechsimPrintcored, ThePrintServerMapsTheDriversBlockAndSendsItsStartUpRecords)
{
    m_Root.write(QStringLiteral(QA_FILE_PATH), qaFile());
    ASSERT_TRUE(m_Segment.prepare());
    ProgramRunner sim(MECHSIM_PATH,
                      {{"TAVOLIN_ROOT", m_Root.dir().toStdString()}, {"HOSTK_ECHO_PRINTK", "1"}},
                      file("/mechsim.out"), file("/mechsim.err"));
    ASSERT_TRUE(sim.waitFor(false, "mechsim: serving ")) << sim.err();
    ASSERT_TRUE(sim.waitFor(true, "Start Thread loop...")) << sim.err();

    // the test's own view of the driver's block, through the same socket
    CEncPwmDevice probe(QStringLiteral("/dev/enc-pwm"));
    ASSERT_TRUE(probe.open());
    auto *block = static_cast<printer_info *>(probe.map(0, PI_BLOCK_SIZE));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->signature, PI_SIGNATURE_DRIVER);

    m_Server.reset(new ProgramRunner(PRINTCORED_PATH,
                                     {{"TAVOLIN_ROOT", m_Root.dir().toStdString()},
                                      {"TMPDIR", m_Tmp.path().toStdString()},
                                      {"QT_FORCE_STDERR_LOGGING", "1"}},
                                     file("/printcored.out"), file("/printcored.err")));
    ASSERT_TRUE(pollUntil(
        [&] { return std::strcmp(block->signature, PI_SIGNATURE_SERVER) == 0; }, 30000, kPollStepMs))
        << m_Server->err() << sim.err();
    ASSERT_TRUE(sim.waitFor(true, "mechsim: record 0x97 (192 bytes)")) << sim.err();

    const std::string simLog = sim.err();
    const size_t factory = simLog.find("mechsim: record 0x98 (37 bytes)");
    ASSERT_NE(factory, std::string::npos) << simLog;
    EXPECT_LT(factory, simLog.find("mechsim: record 0x97 (192 bytes)"));
    EXPECT_EQ(m_Server->err().find("ENC PWM Driver did NOT loaded"), std::string::npos);

    // the QA file is in the driver's block, and record 151 put its motion
    // values into the driver's carriage servo block
    EXPECT_EQ(block->qa.qa_checksum, QA_CHECKSUM_VALID);
    EXPECT_EQ(block->qa.sKp, 123);
    PWM_data servo{};
    ASSERT_EQ(probe.ioctl(GET_PRT_PARAM, &servo), 0);
    EXPECT_EQ(servo.accel_speed, 700);
    EXPECT_EQ(servo.moving_speed, 800);
    EXPECT_EQ(servo.sKp, 123);
    EXPECT_EQ(servo.sKd, 67);
    EXPECT_EQ(servo.end_position, 3500);

    EXPECT_GE(m_Server->stop(SIGTERM), 0);
    m_Server.reset();
    EXPECT_EQ(sim.stop(SIGTERM), 0) << sim.err();
}

}  // namespace
