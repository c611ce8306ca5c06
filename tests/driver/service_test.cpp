// The service station and the pen's heating on the simulated board, called
// as the loop thread calls them. The test holds the uncapped clock: simulated
// time moves only while it sleeps (or the driver sleeps in its call), so a
// move of thousands of steps runs the same way on any machine.
#include "board_test_support.h"

#include <string>
#include <vector>

extern "C" {
int svc_move(int target);
void encpwm_do_cap(void);
void do_change_ink(void);
void do_svc_open(void);
void do_svc_close(int mode);
void do_capping(void);
void do_wiping(void);
void do_wiping_v1(int count);
int encpwm_do_servicing(int mode);
int encpwm_prepare_doheating(int temperature);
void asic_power_reset(void);
void pru_move_slow(int backward, int distance);
int ad8801_write(int channel, int value);
void DoSpit(void);
void do_svc(void);
extern int g_iTestFirePulseWidth;
extern int g_bSide_fan;
extern int g_iSideFanTick;
}

namespace {

const uint32_t BUSY_CR = 0x2;
const uint32_t BUSY_SVC = 0x4;
const uint32_t SVC_OUT = 0x4;
const char *const LEFT_CAPPED = "carriage-left-home-while-capped";

// QA bytes of the general area (qa[] starts at QA byte 61)
const int kTwoStep = 65 - 61;
const int kSvcOff = 84 - 61;
const int kPrepareTemp = 121 - 61;
const int kServiceTemp = 131 - 61;
const int kServiceWipe = 132 - 61;
const int kServiceRepeat = 133 - 61;

class Station : public BoardTest {
public:
    void SetUp() override
    {
        BoardTest::SetUp();
        probeAndStart();
        stopLoop();
        // at home, as the start-up's parking left it (the sled stops a few
        // steps past the sensor; the driver counts from the sensor)
        station_place(0);
        hostk_clock_hold();
        hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED);
        // the servo parameters init_print gives a printing printer
        drv_servo()->moving_speed = 600;
        drv_servo()->sKp = 120;
        drv_servo()->sKi = 90;
        drv_servo()->accel_distance = 100;
        ad8801_write(2, qa().cr_current);
        qa().qa[0] |= 0x40;     // motion log
        station_events_clear();
        hostk_log_clear();
    }
    void TearDown() override
    {
        station_set_blocked(false);
        station_set_home_never(false);
        hostk_clock_set_speed(1.0);
        hostk_clock_release();
        BoardTest::TearDown();
    }

    static int motor(const char *field) { return drv_motor_field(field); }
    static bool svcBusy() { return drv_busy_state() & BUSY_SVC; }

    // Lets simulated time run until the station is idle; the simulated
    // milliseconds it took, -1 when it still moves after ms.
    static int runUntilIdle(int ms = 10000)
    {
        for (int t = 0; t < ms; t++) {
            if (!svcBusy())
                return t;
            hostk_clock_sleep_ns(1'000'000);
        }
        return -1;
    }

    static void moveAndWait(int target)
    {
        ASSERT_EQ(svc_move(target), 0);
        ASSERT_GE(runUntilIdle(), 0) << "move to " << target << " did not end";
    }

    // The station's events that start with one of the prefixes.
    static std::vector<std::string> events(std::initializer_list<const char *> prefixes)
    {
        static char all[STATION_EVENTS][40];
        const size_t n = station_events(all, STATION_EVENTS);
        std::vector<std::string> out;
        for (size_t i = 0; i < n; i++)
            for (const char *p : prefixes)
                if (std::strncmp(all[i], p, std::strlen(p)) == 0)
                    out.emplace_back(all[i]);
        return out;
    }

    // Spits and wipes in order: the spit counts, "wipe" for each wipe.
    static std::vector<std::string> spitsAndWipes()
    {
        std::vector<std::string> out;
        for (const std::string &e : events({"hpinkjet_do_spit=", "wipe="})) {
            if (e.rfind("wipe=", 0) == 0)
                out.push_back("wipe");
            else
                out.push_back(e.substr(e.find('=') + 1, e.find('@') - e.find('=') - 1));
        }
        return out;
    }

    static void clearErrors()
    {
        status().error_code_bits = 0;
        status().state = 1;
    }
};

TEST_F(Station, AMoveOpenCountsToItsPositionAndRampsDownAfterArriving)
{
    ASSERT_EQ(svc_move(3), 0);
    EXPECT_TRUE(svcBusy());
    EXPECT_EQ(board_output("svc-en"), 0);
    EXPECT_EQ(board_output("svc-dir"), 1);
    EXPECT_EQ(motor("svc_dir"), 0);
    EXPECT_EQ(motor("svc_top"), 9 << 12);       // (6 + 3) << 12
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(motor("svc_pos"), 1430);
    EXPECT_EQ(motor("svc_target"), 3);
    EXPECT_EQ(motor("svc_err"), 0);
    EXPECT_EQ(logged("arrive print pos:1430"), 1u);
    EXPECT_EQ(logged("service stop 1430,3"), 1u);
    EXPECT_EQ(fpga_ctrl() & (SVC_OUT | FPGA_INT_SVC), 0u);
    EXPECT_EQ(board_output("svc-en"), 1);
    // 1430 counted steps, the step that finds the target, 39 ramp steps and
    // the one that ends the move; the sled carried on by the last 41
    EXPECT_EQ(motor("svc_irq_cnt"), 1430 + 1 + 39 + 1);
    EXPECT_EQ(station_position(), 1430 + 41);
    EXPECT_FALSE(station_capped());
    EXPECT_EQ(events({"svc-stop="}), std::vector<std::string>{"svc-stop=1471"});

    // at the target already: only the log line
    const uint32_t pulses = fpga_channel_pulses(2);
    hostk_log_clear();
    EXPECT_EQ(svc_move(3), 0);
    EXPECT_EQ(logged("service same mode 3"), 1u);
    EXPECT_FALSE(svcBusy());
    EXPECT_EQ(fpga_channel_pulses(2), pulses);
    EXPECT_EQ(motor("svc_pos"), 1430);

    // and home again: the sensor ends the move, the ramp carries on past it
    moveAndWait(0);
    EXPECT_EQ(motor("svc_pos"), 0);
    EXPECT_EQ(logged("svc home"), 1u);
    EXPECT_TRUE(station_capped());
}

TEST_F(Station, AHomeMoveWithTheSensorAtHomeOnlySetsTheOrigin)
{
    drv_set_motor_field("svc_pos", 77);
    drv_set_motor_field("svc_target", 5);
    EXPECT_EQ(svc_move(0), 0);
    EXPECT_FALSE(svcBusy());
    EXPECT_EQ(fpga_ctrl() & SVC_OUT, 0u);
    EXPECT_EQ(motor("svc_pos"), 0);
    EXPECT_EQ(motor("svc_target"), 0);
    EXPECT_EQ(logged("service home return"), 1u);
    EXPECT_EQ(station_position(), 0);
}

TEST_F(Station, FromTheWipeEndToTheWipeStartItCountsDownTowardsHome)
{
    moveAndWait(4);
    ASSERT_EQ(motor("svc_pos"), 1500);
    const int from = station_position();
    ASSERT_EQ(svc_move(2), 0);
    EXPECT_EQ(motor("svc_dir"), 1);
    EXPECT_EQ(board_output("svc-dir"), 0);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(motor("svc_pos"), 260);
    EXPECT_EQ(motor("svc_irq_cnt"), 1240 + 41);
    EXPECT_EQ(station_position(), from - 1240 - 41);
    EXPECT_EQ(logged("arrive wipe pos"), 1u);
}

TEST_F(Station, FromOpenToTheFirstClosingPositionTheSledGoesTowardsHome)
{
    // code 5 is above code 3 but its position lies below
    moveAndWait(3);
    const int from = station_position();
    ASSERT_EQ(svc_move(5), 0);
    EXPECT_EQ(motor("svc_dir"), 1);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(motor("svc_pos"), 440);
    EXPECT_EQ(station_position(), from - (1430 - 440) - 41);
}

TEST_F(Station, RefusedAndSwitchedOffMovesLeaveTheChannelStill)
{
    const uint32_t pulses = fpga_channel_pulses(2);     // the start-up's parking
    // station switched off: the target is recorded, nothing moves
    qa().qa[kSvcOff] = 1;
    EXPECT_EQ(svc_move(3), 0);
    EXPECT_EQ(motor("svc_target"), 3);
    EXPECT_EQ(logged("svc off"), 1u);
    EXPECT_FALSE(svcBusy());
    qa().qa[kSvcOff] = 0;

    // mechanism disabled: a defined 0, nothing moves (request 1 finishes on it)
    drv_set_motor_field("svc_target", 0);
    qa().mechaDisable = 1;
    EXPECT_EQ(svc_move(3), 0);
    EXPECT_EQ(motor("svc_target"), 0);
    EXPECT_FALSE(svcBusy());
    qa().mechaDisable = 0;

    // the carriage running, or the station itself
    drv_set_busy_state(BUSY_CR);
    EXPECT_EQ(svc_move(3), 1);
    EXPECT_EQ(logged("svc wait for pru work!"), 1u);
    drv_set_busy_state(BUSY_SVC);
    EXPECT_EQ(svc_move(3), 1);
    EXPECT_EQ(logged("svc busy!"), 1u);
    drv_set_busy_state(0);
    EXPECT_EQ(fpga_channel_pulses(2), pulses);
    EXPECT_EQ(fpga_ctrl() & SVC_OUT, 0u);
    EXPECT_EQ(station_position(), 0);
}

TEST_F(Station, WiredToTheCarriageLinesWithTheSideFanOn)
{
    qa().qa[29] = 1;    // QA byte 90: the station on cr-dir and cr-sleep
    qa().qa[10] = 1;    // QA byte 71: the side fan runs for station moves
    station_set_carriage_wiring(true);
    const unsigned dirChanges = board_output_changes("svc-dir");
    moveAndWait(3);
    EXPECT_EQ(board_output("cr-dir"), 1);
    EXPECT_EQ(board_output("cr-sleep"), 1);
    EXPECT_EQ(board_output_changes("svc-dir"), dirChanges);
    EXPECT_EQ(board_output("svc-ms1"), 1);
    EXPECT_EQ(g_bSide_fan, 1);
    EXPECT_EQ(station_position(), 1430 + 41);
    moveAndWait(0);
    EXPECT_EQ(board_output("cr-dir"), 0);
    EXPECT_EQ(g_iSideFanTick, 100);     // the fan runs on a while after the move home
    EXPECT_TRUE(station_capped());
    station_set_carriage_wiring(false);
}

TEST_F(Station, SlowSpeedsAreClampedToTheLongestPeriodAndTheMoveEnds)
{
    // (11 + 5) << 12 and 16 << 12 are 65536: cut to 16 bits they were 0
    qa().svcSpeed = 11;
    qa().svcStartSpeed = 16;
    ASSERT_EQ(svc_move(3), 0);
    EXPECT_EQ(motor("svc_top"), 0xFFFF);
    EXPECT_EQ(fpga_word(FPGA_PWM0 + 8) & 0xFFFF, 0xFFFFu);
    ASSERT_GE(runUntilIdle(), 0) << "a period of 0 never steps";
    EXPECT_EQ(motor("svc_pos"), 1430);
}

TEST_F(Station, AHomeSensorThatNeverReadsHomeEndsTheSearchWithAnError)
{
    moveAndWait(3);
    station_set_home_never(true);
    ASSERT_EQ(svc_move(0), 0);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(motor("svc_home_cnt"), 5721);
    EXPECT_EQ(motor("svc_err"), 1);
    EXPECT_EQ(motor("svc_pos"), 0);
    EXPECT_EQ(status().error_code_bits & 0x4, 0x4u);
    EXPECT_EQ(status().state, 4);
    EXPECT_EQ(logged("svc hp check error"), 1u);
    EXPECT_EQ(motor("svc_irq_cnt"), 5721 + 40);
    EXPECT_EQ(fpga_ctrl() & SVC_OUT, 0u);
    // the sled went to its end stop behind home
    EXPECT_EQ(station_position(), STATION_STOP_LOW);
}

TEST_F(Station, TheHomeSensorSeenFarFromHomeIsASlipOfItsTarget)
{
    const struct {
        int target;
        int err;
        const char *message;
    } cases[] = {
        {1, 6, "svc jam:0"}, {2, 2, "svc wipe jam"}, {3, 3, "svc jam:0"},
        {6, 3, "svc jam:0"}, {5, 5, "svc jam:0"},    {4, 4, "svc wipe_e jam"},
    };
    // the sled held at home: the sensor keeps reading home while steps count
    station_set_blocked(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        drv_set_motor_field("svc_target", 0);
        drv_set_motor_field("svc_err", 0);
        clearErrors();
        hostk_log_clear();
        ASSERT_EQ(svc_move(c.target), 0);
        ASSERT_GE(runUntilIdle(), 0);
        EXPECT_EQ(motor("svc_err"), c.err);
        EXPECT_EQ(motor("svc_pos"), 0);
        EXPECT_EQ(status().error_code_bits & 0x4, 0x4u);
        EXPECT_EQ(status().state, 4);
        EXPECT_EQ(logged(c.message), 1u);
        // 201 steps out, the step that sees home, then the ramp
        EXPECT_EQ(motor("svc_irq_cnt"), 201 + 1 + 40);
        EXPECT_EQ(fpga_ctrl() & SVC_OUT, 0u);
        EXPECT_EQ(board_output("svc-en"), 1);
    }
    EXPECT_EQ(station_position(), 0);
}

// ---- sequences ---------------------------------------------------------------

class StationSequence : public Station {
public:
    void SetUp() override
    {
        Station::SetUp();
        // the carriage's first homing zeroes the encoder at the end stop
        carriage_place(CARRIAGE_STOP_LOW);
        // homing ramps over QA byte 144; at the default 87 the simulated
        // carriage moves too little in its first 50 ms and the homing's
        // standstill check ends the move at once
        qa().accel_distance = 0;
        drv_line_set("ink-pwr", 1);
        station_events_clear();
    }
    static bool carriageHome() { return carriage_position() < CARRIAGE_HOME_SENSOR; }
};

TEST_F(StationSequence, OpeningLeavesTheStationOpenAndTheCarriageHome)
{
    do_svc_open();
    EXPECT_EQ(motor("svc_target"), 6);
    EXPECT_EQ(motor("svc_pos"), 1430);
    EXPECT_TRUE(carriageHome());
    EXPECT_FALSE(svcBusy());
    EXPECT_FALSE(station_capped());
    EXPECT_EQ(logged("PREPRINT: DONE SVC_POS=440"), 1u);
    EXPECT_EQ(logged("PRINT: DONE SVC_POS=1430"), 1u);
    EXPECT_TRUE(events({LEFT_CAPPED}).empty());
}

TEST_F(StationSequence, ClosingAndCappingPutBothHomeAndSwitchThePenOff)
{
    const struct {
        const char *name;
        void (*run)();
    } cases[] = {
        {"do_svc_close(1)", [] { do_svc_close(1); }},
        {"do_capping", [] { do_capping(); }},
        {"do_svc_close(0)", [] { do_svc_close(0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // open, the carriage out over the paper
        moveAndWait(3);
        pru_move_slow(0, 1000);
        for (int i = 0; i < 3000 && (drv_busy_state() & BUSY_CR); i++)
            hostk_clock_sleep_ns(1'000'000);
        ASSERT_FALSE(carriageHome());
        station_events_clear();

        c.run();
        EXPECT_TRUE(carriageHome());
        EXPECT_EQ(motor("svc_target"), 0);
        EXPECT_EQ(motor("svc_pos"), 0);
        EXPECT_TRUE(station_capped());
        EXPECT_EQ(board_output("ink-pwr"), 1) << "pen 3.3 V left on";
        EXPECT_TRUE(events({LEFT_CAPPED}).empty());
    }
    // from home, closing goes out to 440 first so that the carriage can leave
    station_events_clear();
    do_svc_close(1);
    EXPECT_EQ(logged("arrive print pos:440"), 1u);
    EXPECT_TRUE(station_capped());
    EXPECT_TRUE(events({LEFT_CAPPED}).empty());
}

TEST_F(StationSequence, WipingDrawsTheSledUnderTheHomedCarriageAtLeastOnce)
{
    for (int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        qa().svcWipeCnt = uint8_t(count);
        station_events_clear();
        do_wiping();
        EXPECT_EQ(events({"wipe="}).size(), size_t(count ? count : 1));
        EXPECT_EQ(motor("svc_target"), 4);
        EXPECT_TRUE(carriageHome());
    }
    station_events_clear();
    do_wiping_v1(0);
    EXPECT_EQ(events({"wipe="}).size(), 1u);
    EXPECT_TRUE(events({LEFT_CAPPED}).empty());
}

TEST_F(StationSequence, ChangingInkOpensTheStation)
{
    do_change_ink();
    EXPECT_EQ(motor("svc_target"), 3);
    EXPECT_EQ(motor("svc_pos"), 1430);
    EXPECT_TRUE(carriageHome());
    moveAndWait(0);

    // with the two-step sequences it opens through the first position
    qa().qa[kTwoStep] = 1;
    hostk_log_clear();
    do_change_ink();
    EXPECT_EQ(motor("svc_target"), 6);
    EXPECT_EQ(logged("PREPRINT: DONE SVC_POS=440"), 1u);
    EXPECT_TRUE(carriageHome());
    EXPECT_TRUE(events({LEFT_CAPPED}).empty());
}

TEST_F(StationSequence, TheSpitStepAndTheFullServiceRun)
{
    qa().spitAmount1 = 11;
    qa().spitAmount2 = 22;
    DoSpit();
    EXPECT_EQ(pen_last(PEN_TEST_SPIT).spit_amount, 22);
    EXPECT_EQ(qa().spitAmount1, 11);

    qa().svcWipeCnt = 1;
    qa().svcReturn = 1;
    status().state = 1;
    drv_line_set("ink-pwr", 0);
    station_events_clear();
    do_svc();
    EXPECT_EQ(status().state, 1);
    std::vector<std::string> seen;
    for (const std::string &e : events({"test_spit=", "wipe="}))
        seen.push_back(e.substr(0, e.find('=')));
    EXPECT_EQ(seen, (std::vector<std::string>{"test_spit", "wipe", "test_spit"}));
    EXPECT_EQ(pen_last(PEN_TEST_SPIT).spit_amount, 22);
    // with svcReturn set it ends on its way home
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_TRUE(station_capped());
    EXPECT_TRUE(events({LEFT_CAPPED}).empty());
}

TEST_F(StationSequence, TheModelReportsACarriageLeavingACappedPen)
{
    ASSERT_TRUE(station_capped());
    pru_move_slow(0, 1000);
    for (int i = 0; i < 3000 && (drv_busy_state() & BUSY_CR); i++)
        hostk_clock_sleep_ns(1'000'000);
    EXPECT_EQ(events({LEFT_CAPPED}).size(), 1u);
}

// ---- servicing -----------------------------------------------------------------

TEST_F(StationSequence, ServicingProgrammesHeatSpitWipeAndPark)
{
    const struct {
        int mode;
        int serviceTemp;        // QA byte 131
        int repeat;             // QA byte 133
        int heat;               // the target the pen was heated to
        std::vector<std::string> spits;
        int endTarget;
    } cases[] = {
        {1, 0, 1, 50, {"1000", "wipe", "500", "1000", "wipe", "1000"}, 0},
        {1, 60, 0, 60, {"1000", "wipe", "500"}, 0},
        {3, 0, 0, 45, {"300", "wipe"}, 4},
        {6, 0, 0, 50, {"200", "wipe", "200"}, 0},
        {8, 0, 0, 80, {"1000", "wipe", "1000"}, 0},
        {8, 55, 1, 55, {"1000", "wipe", "1000", "1000", "wipe", "1000"}, 0},
    };
    qa().qa[kPrepareTemp] = 45;
    qa().qa[kServiceWipe] = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " temp " << c.serviceTemp);
        qa().qa[kServiceTemp] = uint8_t(c.serviceTemp);
        qa().qa[kServiceRepeat] = uint8_t(c.repeat);
        drv_line_set("ink-pwr", 0);     // mode 3 and 6 run with the pen powered
        station_events_clear();
        // busy while the programme runs (the loop sets it and, after the
        // programme, the state from the errors): its heating keeps it so
        clearErrors();
        status().state = 12;
        EXPECT_EQ(encpwm_do_servicing(c.mode), 0);
        EXPECT_EQ(status().state, 12);
        EXPECT_EQ(pen_last(PEN_CONFIG_THERMAL).arg[1], c.heat);
        EXPECT_EQ(spitsAndWipes(), c.spits);
        EXPECT_EQ(motor("svc_target"), c.endTarget);
        EXPECT_FALSE(svcBusy());
        EXPECT_TRUE(carriageHome());
        EXPECT_TRUE(events({LEFT_CAPPED}).empty());
        if (c.mode == 1 || c.mode == 8) {
            EXPECT_EQ(board_output("ink-pwr"), 1);
        }
        // after opening, the spits land with the station open or at the wipe
        // end (mode 6 spits into the cap first)
        for (const std::string &e : events({"hpinkjet_do_spit="}))
            if (c.mode != 6) {
                EXPECT_GE(std::stoi(e.substr(e.find('@') + 1)), 1430) << e;
            }
        moveAndWait(0);
    }
}

TEST_F(StationSequence, TheCleaningTestSpitsWithEachWidthDownTo18)
{
    const unsigned heats = pen_calls(PEN_CONFIG_THERMAL);
    EXPECT_EQ(encpwm_do_servicing(7), 0);
    EXPECT_EQ(pen_calls(PEN_CONFIG_THERMAL) - heats, 31u);
    EXPECT_EQ(pen_last(PEN_CONFIG_THERMAL).arg[1], 70);
    const auto spits = events({"hpinkjet_do_spit="});
    ASSERT_EQ(spits.size(), 31u);
    EXPECT_EQ(spits.front(), "hpinkjet_do_spit=400@1471");
    EXPECT_EQ(pen_last(PEN_DO_SPIT).arg[1], 1680);
    EXPECT_EQ(logged("FPW = 78,"), 1u);
    EXPECT_EQ(logged("FPW = 18,"), 1u);
    EXPECT_EQ(logged("FPW = "), 31u);
    EXPECT_EQ(qa().firePulseWidth, 18);
    EXPECT_EQ(motor("svc_target"), 0);
    EXPECT_TRUE(station_capped());
    EXPECT_EQ(board_output("ink-pwr"), 1);
}

TEST_F(StationSequence, AFailedHeatingEndsTheProgrammeWhereTheStationIs)
{
    moveAndWait(3);
    for (int mode : {1, 3, 6, 7, 8}) {
        SCOPED_TRACE(mode);
        pen_set_heat_misses(-1);
        drv_line_set("ink-pwr", 0);
        clearErrors();
        station_events_clear();
        const uint32_t pulses = fpga_channel_pulses(2);
        EXPECT_EQ(encpwm_do_servicing(mode), 1);
        EXPECT_EQ(fpga_channel_pulses(2), pulses);
        EXPECT_EQ(motor("svc_target"), 3);
        EXPECT_TRUE(spitsAndWipes().empty());
    }
    EXPECT_EQ(logged("Failed to heat 1 !!"), 1u);
    EXPECT_EQ(logged("Failed to heat 7 !!"), 1u);
}

// ---- heating and power lines ----------------------------------------------------

TEST_F(Station, HeatingReportsThePenAndClearsTheCommunicationError)
{
    const struct {
        const char *name;
        enum pen_presence presence;
        int misses;
        int result;
        uint32_t bits;
        int state;
        bool idKept;
    } cases[] = {
        {"no pen", PEN_ABSENT, 0, 1, 0x100, 1, true},
        {"rejected", PEN_REJECTED, 0, 2, 0x300, 1, true},
        {"missed twice", PEN_PRESENT, 2, 1, 0x800, 4, false},
        {"missed once", PEN_PRESENT, 1, 0, 0, 1, true},
        {"heated", PEN_PRESENT, 0, 0, 0, 1, true},
        // heated as a step of a servicing: the printer stays busy
        {"heated while servicing", PEN_PRESENT, 0, 0, 0, 12, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        drv_line_set("ink-pwr", 0);
        pen_set_presence(c.presence);
        pen_set_heat_misses(c.misses);
        block()->pen.pen_id = 0x1234;
        // a communication error left from before, in a ready printer
        // (in one that services, no error)
        const bool servicing = c.state == 12;
        status().error_code_bits = c.result == 0 && !servicing ? 0x800 : 0;
        status().state = servicing ? 12 : c.result == 0 ? 4 : 1;
        const uint64_t t0 = hostk_clock_now_ns();
        EXPECT_EQ(encpwm_prepare_doheating(60), c.result);
        EXPECT_EQ(status().error_code_bits, c.bits);
        EXPECT_EQ(status().state, c.state);
        EXPECT_EQ(block()->pen.pen_id, c.idKept ? 0x1234u : 0u);
        EXPECT_EQ(qa().firePulseWidth, qa().qa[52]);
        // a second try follows the ASIC reset
        const bool retried = c.result != 0 || c.misses == 1;
        EXPECT_EQ(logged("ASIC RESET"), retried ? 1u : 0u);
        if (c.presence == PEN_PRESENT) {
            EXPECT_NEAR(double(hostk_clock_now_ns() - t0), (retried ? 2 * 300 + 220 : 300) * 1e6,
                        50e6);
        }
        hostk_log_clear();
    }
    pen_set_presence(PEN_PRESENT);

    // the fire-pulse test mode heats with its own width
    EXPECT_EQ(g_iTestFirePulseWidth, 24);
    qa().qa[7] = 1;
    EXPECT_EQ(encpwm_prepare_doheating(60), 0);
    EXPECT_EQ(qa().firePulseWidth, 24);
    qa().qa[7] = 0;
}

TEST_F(Station, TheAsicResetPulsesThePenSupplyWithTheResetLine)
{
    drv_line_set("ink-pwr", 0);
    board_events_clear();
    const uint64_t t0 = hostk_clock_now_ns();
    asic_power_reset();
    // 100 and 120 ms, each rounded up to the next tick as msleep does
    EXPECT_NEAR(double(hostk_clock_now_ns() - t0), 220e6, 20e6);
    char all[16][40];
    const size_t n = board_events(all, 16);
    std::vector<std::string> lines(all, all + n);
    EXPECT_EQ(lines, (std::vector<std::string>{"ink-pwr=1", "svc-ms3=1", "ink-pwr=0",
                                               "svc-ms3=0"}));
}

} // namespace
