// The carriage servo and moves on the simulated carriage, called as the loop
// thread calls them. The test holds the uncapped clock: simulated time moves
// only while it sleeps, so every move runs the same way on any machine.
#include "board_test_support.h"

#include <algorithm>
#include <vector>

extern "C" {
void carridgeMove(void);
void Slow_PruMove(void);
void pru_go_to_home(int change);
void PRU_HP_check(int cr);
void pru_move_slow(int backward, int distance);
void test_pru_motor1(void);
void test_pru_motor2(void);
int detect_width(void);
int ad8801_write(int channel, int value);
extern int stop_flag;
}

namespace {

const uint32_t CR_OUT = 0x1;

class Carriage : public BoardTest {
public:
    void SetUp() override
    {
        BoardTest::SetUp();
        probeAndStart();
        stopLoop();
        // homing ramps over QA byte 144, which the start-up's defaults set
        // to 87; at that value the simulated carriage moves too little in
        // the homing's first 50 ms and its standstill check ends the move
        qa().accel_distance = 0;
        hostk_clock_hold();
        hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED);
        m_File = hostk_open("enc-pwm");
        ASSERT_NE(m_File, nullptr);
        // the servo parameters init_print gives a printing printer
        servo()->moving_speed = 600;
        servo()->sKp = 120;
        servo()->sKi = 90;
        servo()->accel_distance = 100;
        // the motor powered as every move routine powers it
        ad8801_write(2, qa().cr_current);
        drv_line_set("svc-en", 1);
        hostk_log_clear();
    }
    void TearDown() override
    {
        if (m_File)
            hostk_release(m_File);
        carriage_set_blocked(false);
        hostk_clock_set_speed(1.0);
        hostk_clock_release();
        BoardTest::TearDown();
    }

    static PWM_data *servo() { return drv_servo(); }
    static int32_t word(int n) { return reinterpret_cast<int32_t *>(servo())[n]; }
    static void setWord(int n, int32_t v) { reinterpret_cast<int32_t *>(servo())[n] = v; }

    // Lets simulated time run until the servo is idle (or ms pass); the
    // simulated milliseconds it took.
    static int runUntilIdle(int ms = 3000)
    {
        for (int t = 0; t < ms; t++) {
            if (servo()->busy == 0 && !(drv_busy_state() & 0x2))
                return t;
            hostk_clock_sleep_ns(1'000'000);
        }
        return -1;
    }
    static void runFor(int ms) { hostk_clock_sleep_ns(uint64_t(ms) * 1'000'000); }

    // A move as the loop thread starts one: target, then the start routine.
    static void moveTo(int32_t target, int printMode = 0)
    {
        setWord(42, printMode);
        servo()->moving_position = target;
        carridgeMove();
    }

    uint32_t getBusy()
    {
        uint32_t busy = 99;
        EXPECT_EQ(hostk_ioctl(m_File, 11, reinterpret_cast<unsigned long>(&busy)), 0);
        return busy;
    }

    hostk_file *m_File = nullptr;
};

// Stops within 20 counts (a thirtieth of an inch) of the target: the servo
// cuts the drive once the target is reached below speed 160 and lets the
// carriage settle on friction, which the model takes about 10 counts to do.
const int STOP_TOLERANCE = 20;

TEST_F(Carriage, AMoveEndsIdleAtItsTargetAndItsCaptureFollowsTheProfile)
{
    setWord(30, 1);     // capture on
    moveTo(3000);
    EXPECT_EQ(servo()->busy, 1);
    const int took = runUntilIdle();
    ASSERT_GE(took, 0) << "the move did not end";
    EXPECT_LT(took, 400);       // well inside wait_limit: 16000 periods, 1.6 s
    EXPECT_EQ(word(29), 0);
    EXPECT_EQ(servo()->busy, 0);
    EXPECT_EQ(fpga_ctrl() & (CR_OUT | FPGA_INT_CR), 0u);
    EXPECT_EQ(getBusy(), 0u);
    // the servo's stop position, and where the braked carriage comes to rest
    runFor(50);
    ASSERT_EQ(carriage_speed(), 0.0);
    const int32_t stop = int32_t(fpga_word(FPGA_ENC_SET));
    EXPECT_NEAR(stop, 3000, STOP_TOLERANCE);
    EXPECT_NEAR(servo()->moving_position, stop, 3);

    uint32_t counts[10] = {};
    ASSERT_EQ(hostk_ioctl(m_File, 13, reinterpret_cast<unsigned long>(counts)), 0);
    for (int i = 1; i < 10; i++)
        EXPECT_EQ(counts[i], counts[0]) << "area " << i;
    ASSERT_GT(counts[0], 2500u);
    std::vector<uint32_t> all(10 * 8192);
    ASSERT_EQ(hostk_ioctl(m_File, 14, reinterpret_cast<unsigned long>(all.data())), 0);
    std::vector<int32_t> states;
    for (uint32_t i = 0; i < counts[0]; i++) {
        const int32_t s = int32_t(all[6 * 8192 + i]);
        if (states.empty() || states.back() != s)
            states.push_back(s);
    }
    // edges before the first period (states 0, 1) and after the stop (0)
    while (!states.empty() && states.front() < 2)
        states.erase(states.begin());
    if (!states.empty() && states.back() == 0)
        states.pop_back();
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(states.begin(), states.begin() + 3),
              (std::vector<int32_t>{2, 3, 4}));
    EXPECT_TRUE(std::is_sorted(states.begin(), states.end()));
    EXPECT_LE(states.back(), 5);
    EXPECT_EQ(int32_t(all[8 * 8192 + counts[0] - 1]), stop);
}

TEST_F(Carriage, MoveStartsRefuseSmallMovesAndShapeTheProfile)
{
    // 100 counts is the dead band: refused, and nothing is left busy
    moveTo(100);
    EXPECT_EQ(logged("In Deadband cur_pos:0,stop_pos:100"), 1u);
    EXPECT_EQ(servo()->busy, 0);
    EXPECT_EQ(getBusy(), 0u);
    EXPECT_EQ(fpga_ctrl() & CR_OUT, 0u);
    moveTo(5);
    EXPECT_EQ(logged("distance too small"), 1u);
    EXPECT_EQ(getBusy(), 0u);
    moveTo(0);
    EXPECT_EQ(logged("same position"), 1u);
    EXPECT_EQ(getBusy(), 0u);

    // 101 counts runs; at speed 600 it cruises at no less than the offset
    // speed 550, too fast to stop within its 25 counts of deceleration
    moveTo(101);
    EXPECT_EQ(getBusy(), 1u);
    EXPECT_EQ(word(19), 550);
    EXPECT_NE(fpga_ctrl() & CR_OUT, 0u);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_GT(int32_t(fpga_word(FPGA_ENC_SET)), 101 - STOP_TOLERANCE);

    // a slow speed starts and ends at 100, not 50 below it
    carriage_place(0);
    servo()->moving_speed = 120;
    moveTo(2000);
    EXPECT_EQ(word(36), 100);
    EXPECT_EQ(word(19), 120);
    ASSERT_GE(runUntilIdle(), 0);

    // a short move cruises at its even distance, decelerating over a quarter
    carriage_place(0);
    servo()->moving_speed = 300;
    moveTo(281);
    EXPECT_EQ(word(19), 280);
    EXPECT_EQ(word(21), 70);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_NEAR(int32_t(fpga_word(FPGA_ENC_SET)), 281, STOP_TOLERANCE);

    // backwards at the 600-dpi speed: the sign is the direction
    servo()->moving_speed = 800;
    carriage_place(3500);
    moveTo(500);
    EXPECT_EQ(word(19), -800);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_NEAR(int32_t(fpga_word(FPGA_ENC_SET)), 500, STOP_TOLERANCE);
}

TEST_F(Carriage, ABlockedCarriageStopsWithAnErrorAndTheNextMoveRuns)
{
    // blocked mid-move: no encoder edge for 2000 periods at cruise is a stall
    moveTo(3500);
    for (int t = 0; t < 1000 && word(29) != 3; t++)
        runFor(1);
    ASSERT_EQ(word(29), 3);
    const unsigned cancels = pen_calls(PEN_FIFO_CANCEL);
    carriage_set_blocked(true);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(logged("[ERROR] Motor stall"), 1u);
    EXPECT_EQ(status().error_code_bits & 0x12u, 0x2u);
    EXPECT_EQ(status().state, 4);
    EXPECT_EQ(stop_flag, 1);
    EXPECT_EQ(word(15), 1);     // the error lock
    EXPECT_EQ(fpga_ctrl() & (CR_OUT | FPGA_INT_CR), 0u);
    EXPECT_EQ(pen_calls(PEN_FIFO_CANCEL), cancels + 1);

    // blocked at the start: the pen module's count does not move: a jam
    status().error_code_bits = 0;
    carriage_place(200);
    moveTo(3000);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(logged("[PWM][ERROR] Motor JAM:"), 1u);
    EXPECT_EQ(status().error_code_bits & 0x12u, 0x12u);
    EXPECT_EQ(status().state, 4);

    // freed, the next move clears the lock and runs
    carriage_set_blocked(false);
    moveTo(1500);
    EXPECT_EQ(word(15), 0);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_NEAR(int32_t(fpga_word(FPGA_ENC_SET)), 1500, STOP_TOLERANCE);
}

TEST_F(Carriage, ExtraFrictionIsOvercomeAndFrictionBeyondTheMotorIsAJam)
{
    // friction worth 1000 of the 5000 output: the integral makes up for it
    carriage_set_extra_friction(1000);
    moveTo(3000);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(status().error_code_bits & 0x12u, 0u);
    EXPECT_NEAR(int32_t(fpga_word(FPGA_ENC_SET)), 3000, STOP_TOLERANCE);

    // more than the motor can give: the carriage never leaves
    carriage_set_extra_friction(6000);
    moveTo(500);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(logged("[PWM][ERROR] Motor JAM:"), 1u);
    EXPECT_EQ(status().error_code_bits & 0x12u, 0x12u);
    carriage_set_extra_friction(0);
}

TEST_F(Carriage, HomingStopsAtTheEndStopAndKeepsTheStatus)
{
    carriage_place(2000);
    status().state = 1;
    status().error_code_bits = 0x100;
    pru_go_to_home(0);
    EXPECT_EQ(carriage_position(), double(CARRIAGE_STOP_LOW));
    EXPECT_EQ(board_input("cr-home-sn"), 1);
    EXPECT_EQ(status().state, 1);
    EXPECT_EQ(status().error_code_bits, 0x100u);
    EXPECT_EQ(servo()->busy, 0);
    EXPECT_EQ(fpga_ctrl() & CR_OUT, 0u);
    EXPECT_EQ(servo()->moving_position, 0);
    EXPECT_EQ(servo()->moving_speed, 600);      // restored

    // the home-position check raises a low speedPRU to 200 for good
    qa().speedPRU = 150;
    carriage_place(1000);
    PRU_HP_check(1);
    EXPECT_EQ(qa().speedPRU, 200);
    EXPECT_EQ(servo()->accel_speed, 400);
    EXPECT_EQ(servo()->accel_distance, 75);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(board_input("cr-home-sn"), 1);
}

TEST_F(Carriage, SlowMovesRefuseWhatLeavesTheTravelAndPassesGoByTheirSide)
{
    struct {
        const char *name;
        int32_t from;
        int backward, distance;
        bool moves;
    } slow[] = {
        {"backward past home", 300, 1, 301, false},
        {"backward to home", 300, 1, 300, true},
        {"forward from 1501", 1501, 0, 500, false},
        {"forward from 1500", 1500, 0, 500, true},
    };
    for (const auto &c : slow) {
        SCOPED_TRACE(c.name);
        carriage_place(c.from);
        servo()->moving_position = -7;
        pru_move_slow(c.backward, c.distance);
        EXPECT_EQ(servo()->busy, c.moves ? 1 : 0);
        if (!c.moves) {
            EXPECT_EQ(servo()->moving_position, -7);
            continue;
        }
        EXPECT_EQ(servo()->moving_position, c.from + (c.backward ? -c.distance : c.distance));
        ASSERT_GE(runUntilIdle(), 0);
    }

    // print passes at 600 dpi: outwards to fire 2 + 300, back to fire 1 - 300
    struct {
        int32_t from, target;
    } passes[] = {{1499, qa().fire2_pos + 300}, {1500, qa().fire1_pos - 300}};
    block()->buf_info[0].dpi_mode = 1;
    status().printing_buffer = 0;
    for (const auto &p : passes) {
        SCOPED_TRACE(p.from);
        carriage_place(p.from);
        test_pru_motor1();
        EXPECT_EQ(servo()->moving_position, p.target);
        EXPECT_EQ(servo()->moving_speed, 4 * qa().cr_step_current);
        ASSERT_GE(runUntilIdle(), 0);
        EXPECT_NEAR(int32_t(fpga_word(FPGA_ENC_SET)), p.target, STOP_TOLERANCE);
    }
}

TEST_F(Carriage, TheWidthScanFindsThePaperEdgesWithTheSpotLamp)
{
    uint16_t sensors[10] = {};
    struct {
        const char *name;
        int inkPwr;             // 0: the carriage board powered
        int32_t left;
        int found;
    } cases[] = {
        {"100 mm paper", 0, 300, 2},
        {"lamp unpowered", 1, 300, 0},
        {"left edge past 600 samples", 0, 900, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        carriage_place(0);
        carriage_set_paper(100, c.left);
        drv_line_set("ink-pwr", c.inkPwr);
        status().paper_width = 77;
        status().error_code_bits = 0;
        stop_flag = 0;  // an earlier test's stall leaves it set
        status().state = 1;
        EXPECT_EQ(detect_width(), c.found);
        EXPECT_EQ(board_output("spot-pwr"), 0);
        EXPECT_EQ(status().state, 1);
        // the scan and its way back run without a carriage error
        EXPECT_EQ(status().error_code_bits, 0u);
        EXPECT_EQ(stop_flag, 0);
        ASSERT_EQ(hostk_ioctl(m_File, 16, reinterpret_cast<unsigned long>(sensors)), 0);
        if (c.found == 2) {
            EXPECT_EQ(status().paper_width, 100);
            EXPECT_NEAR(sensors[4], 300, 4);
            EXPECT_NEAR(sensors[5] - sensors[4], 2362, 4);
            // value 9: the pen module's count, which counts the same edges
            EXPECT_EQ(int16_t(sensors[9]), int16_t(fpga_word(FPGA_ENC_SET)));
        } else {
            EXPECT_EQ(status().paper_width, 77);
            EXPECT_EQ(logged("Detect Paper Width : Not Found"), 1u);
        }
        hostk_log_clear();
    }
}

TEST_F(Carriage, TheEncoderInterruptFiresAForwardPassAtItsPositionOnce)
{
    struct {
        const char *name;
        int32_t from, target;
        uint8_t request;
        uint8_t started;
        unsigned fires;
    } cases[] = {
        {"forward pass", 200, 2500, 1, 0, 1},
        {"forward, already started", 200, 2500, 1, 1, 0},
        {"reverse pass: request 2 only cleared", 2500, 200, 2, 0, 0},
        {"forward request on a reverse pass", 2500, 200, 1, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        carriage_place(c.from);
        status().fire_request = c.request;
        status().fire_started = c.started;
        status().fire_position = 1200;
        const unsigned fires = pen_calls(PEN_FPGA_FIRE);
        moveTo(c.target);
        for (int t = 0; t < 20000 && status().fire_request == c.request && servo()->busy; t++)
            hostk_clock_sleep_ns(50'000);      // about a count at speed 600
        const bool passesIt = (c.request == 1) == (c.target > c.from);
        EXPECT_EQ(status().fire_request, passesIt ? 0 : c.request);
        // the trigger is met at the fire position, not before it
        if (passesIt) {
            EXPECT_NEAR(double(fpga_word(FPGA_ENC_SET)), 1200.0, 3.0);
        }
        ASSERT_GE(runUntilIdle(), 0);
        EXPECT_EQ(pen_calls(PEN_FPGA_FIRE), fires + c.fires);
    }
}

}  // namespace
