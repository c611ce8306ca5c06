// Sensors, status tests and LEDs on the simulated board: the LEDs' active-low
// lines, the fan rule, the cover, the roll latch, empty paper, the printer
// state from the error bits, the pen check and the feed hold current.
#include "board_test_support.h"

#include <vector>

namespace {


// Fixture for the sensor tests. Each test starts from a probed and started driver with the loop
// stopped, so only the test's own calls sample sensors, set LEDs or change the status block. State
// is READY with no error bits and no service or paper request.
class Sensors : public BoardTest {
public:
    void SetUp() override
    {
        BoardTest::SetUp();
        probeAndStart();
        // With the loop stopped, no loop pass can change the state, the error bits or the log
        // between a test's steps. Every count the tests check then comes from calls the test made
        // itself.
        stopLoop();
        status().state = PRT_READY;
        status().error_code_bits = 0;
        status().service_request = 0;
        status().paper_request = 0;
        // Cleared after probe and start, so logged() and hostk_log_count() see only the test's own
        // lines; the LED test relies on exactly three lines from its first pass.
        hostk_log_clear();
    }

    // One sampling pass with the paper, cover and roll as the board has them.
    static void passes(int n)
    {
        // The roll latch test counts these passes exactly: ten sampling passes do not latch, and
        // the eleventh does.
        for (int i = 0; i < n; i++)
            check_sensor();
    }
};

TEST_F(Sensors, TheLedsAreActiveLowAndFollowTheErrorBits)
{
    const struct {
        uint32_t bits;
        // With no error bits, the ink and paper LEDs are lit (0) and the status LED dark (1). Each
        // error row lights the status LED; the pen bits and 0x400 darken the ink LED, and paper
        // empty or jam darken the paper LED.
        int ink, status, paper;         // line levels: 0 lights the LED
    } cases[] = {
        {0, 0, 1, 0},
        {ERR_NO_PEN, 1, 0, 0},
        {ERR_NO_PEN | ERR_PEN_REJECTED, 1, 0, 0},
        {0x400, 1, 0, 0},               // ink drop count over
        {0x800, 0, 0, 0},               // pen communication: not an ink LED error
        {ERR_PAPER_EMPTY, 0, 0, 1},
        {ERR_JAM | 0x20 | 0x40, 0, 0, 1},
        {ERR_COVER_OPEN, 0, 0, 0},
        {ERR_CARRIAGE | ERR_NO_PEN | ERR_PAPER_EMPTY, 1, 0, 1},
    };
    // Starting at -1 makes the first check treat every LED as unknown. Because the values are
    // passed by pointer, each later row is compared with the levels the row before it left.
    int statusLed = -1, paperLed = -1, inkLed = -1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits);
        status().error_code_bits = c.bits;
        check_led_status(&statusLed, &paperLed, &inkLed);
        // The columns map to the lines as ink to led-r, status to led-y and paper to led-g.
        EXPECT_EQ(board_output("led-r"), c.ink);
        EXPECT_EQ(board_output("led-y"), c.status);
        EXPECT_EQ(board_output("led-g"), c.paper);
    }
}

TEST_F(Sensors, TheFirstLedPassSetsAllThreeAndLaterPassesOnlyChanges)
{
    int statusLed = -1, paperLed = -1, inkLed = -1;
    drv_line_set("led-y", 0);   // as probe requested it, before the loop's first pass
    // Change counts are taken before the first check, so each later comparison counts only what
    // the checks themselves drove.
    const unsigned r0 = board_output_changes("led-r"), y0 = board_output_changes("led-y"),
                   g0 = board_output_changes("led-g");
    status().error_code_bits = 0;
    check_led_status(&statusLed, &paperLed, &inkLed);
    EXPECT_EQ(logged("[PWM]LED INK OK ON "), 1u);
    EXPECT_EQ(logged("[PWM]LED STATUS OFF 2"), 1u);
    EXPECT_EQ(logged("[PWM]LED PAPER ON"), 1u);
    // The first pass logs one line for each of the three LEDs.
    EXPECT_EQ(hostk_log_count(), 3u);
    EXPECT_EQ(board_output("led-y"), 1);

    check_led_status(&statusLed, &paperLed, &inkLed);
    // The same bits a second time log nothing. Only led-y was driven to a new level (0 to 1), so
    // it alone gains one change; led-r and led-g already sat at the levels the pass wrote.
    EXPECT_EQ(hostk_log_count(), 3u);
    EXPECT_EQ(board_output_changes("led-r"), r0);       // requested low at probe: no change
    EXPECT_EQ(board_output_changes("led-y"), y0 + 1);
    EXPECT_EQ(board_output_changes("led-g"), g0);

    // Paper empty in the error state lights the status LED and darkens the paper LED, which adds
    // two lines for a total of five. The ink line is untouched.
    status().state = PRT_ERROR;
    status().error_code_bits = ERR_PAPER_EMPTY;
    check_led_status(&statusLed, &paperLed, &inkLed);
    EXPECT_EQ(logged("[PWM]LED STATUS ON 2 : ERROR 4 "), 1u);
    EXPECT_EQ(logged("[PWM]LED PAPER OFF : 128 "), 1u);
    EXPECT_EQ(hostk_log_count(), 5u);
    EXPECT_EQ(board_output_changes("led-r"), r0);
}

// The fan switches on only above 44500: 44500 leaves it off and 44501 turns it on.
TEST_F(Sensors, TheFanFollowsTheDieTemperatureAbove44500)
{
    const struct {
        uint8_t mode;
        uint16_t die;
        int fan;
    } cases[] = {
        {0, 44500, 0}, {0, 44501, 1}, {0, 30000, 0}, {0, 60000, 1},
        {1, 60000, 0},          // fan mode 1: the die temperature does not drive it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.die);
        // The fan line is reset before each row, so a 1 can only come from that row's own pass.
        drv_line_set("svc-ms1", 0);
        qa().qa[QA_FAN_MODE] = c.mode;
        board_set_die_temperature(c.die);
        check_sensor();
        EXPECT_EQ(board_output("svc-ms1"), c.fan);
        // The pass reports the die temperature it read even in fan mode 1, where the reading does
        // not drive the fan.
        EXPECT_EQ(drv_zynq_temp(), c.die);
    }
}

TEST_F(Sensors, TheCoverIsWatchedOnlyWhenTheQaSaysSo)
{
    // The device file is opened so the GET_SENSOR ioctl can report the cover as the driver sees
    // it. It is released at the end of the test.
    hostk_file *file = hostk_open("enc-pwm");
    ASSERT_NE(file, nullptr);
    sensor_answer answer{};

    // With watching off, an open cover sets no bit, leaves the state alone and reads back as
    // closed through GET_SENSOR, not as the raw line.
    qa().qa[QA_WATCH_COVER] = 0;
    board_set_cover_open(true);
    passes(3);
    EXPECT_EQ(status().error_code_bits, 0u);
    EXPECT_EQ(status().state, PRT_READY);
    ASSERT_EQ(hostk_ioctl(file, GET_SENSOR, reinterpret_cast<unsigned long>(&answer)), 0);
    EXPECT_EQ(answer.cover, 0);

    // Turning watching on with the cover still open is enough: the next passes set the cover bit,
    // enter ERROR and log the opening once.
    qa().qa[QA_WATCH_COVER] = 1;
    passes(3);
    EXPECT_EQ(status().error_code_bits, ERR_COVER_OPEN);
    EXPECT_EQ(status().state, PRT_ERROR);
    EXPECT_EQ(logged("status_check_cover: COVER OPENDED!"), 1u);
    ASSERT_EQ(hostk_ioctl(file, GET_SENSOR, reinterpret_cast<unsigned long>(&answer)), 0);
    EXPECT_EQ(answer.cover, 1);

    // Once the cover closes, the bit clears, the state returns to READY and the closing asks for
    // the cover-closed service request.
    board_set_cover_open(false);
    passes(2);
    EXPECT_EQ(status().error_code_bits, 0u);
    EXPECT_EQ(status().state, PRT_READY);
    EXPECT_EQ(status().service_request, SVC_REQ_COVER_CLOSED);
    EXPECT_EQ(logged("status_check_cover: COVER CLOSED!"), 1u);
    hostk_release(file);
}

// For example, with a jam the bits after opening are the jam bit plus the cover bit. After closing
// only the jam bit is left, the state stays ERROR and no service request is made.
TEST_F(Sensors, ClosingTheCoverAsksForTheCheckOnlyWhenTheCarriageCanMove)
{
    const struct {
        uint32_t other;
        uint8_t state;
        uint8_t request;
    } cases[] = {
        {0, PRT_READY, SVC_REQ_COVER_CLOSED},
        {ERR_JAM, PRT_ERROR, 0},
        {ERR_CARRIAGE, PRT_ERROR, 0},
        {ERR_PAPER_EMPTY, PRT_ERROR, SVC_REQ_COVER_CLOSED},
    };
    qa().qa[QA_WATCH_COVER] = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        // Cleared each row, so a request can only come from that row's closing.
        status().service_request = 0;
        status().error_code_bits = c.other;
        board_set_cover_open(true);
        check_sensor();
        EXPECT_EQ(status().error_code_bits, c.other | ERR_COVER_OPEN);
        board_set_cover_open(false);
        check_sensor();
        EXPECT_EQ(status().error_code_bits, c.other);
        EXPECT_EQ(status().state, c.state);
        EXPECT_EQ(status().service_request, c.request);
    }
}

TEST_F(Sensors, TheRollEndLatchesAfterElevenPrintingPassesAndReleasesAfterTwentyOne)
{
    // Enables the roll check; the test that follows shows that with 0 the roll is never watched.
    drv_set_var("g_bStartRollChk", 1);
    status().roll_low = 0;
    board_set_roll_end(true);

    status().state = PRT_READY;         // not printing: never believed
    passes(30);
    EXPECT_EQ(drv_sensor_field("roll_latch"), 0);

    status().state = PRT_PRINTING;
    // Ten printing passes with the roll end seen are not enough; the eleventh latches and sets
    // roll_low.
    passes(10);
    EXPECT_EQ(drv_sensor_field("roll_latch"), 0);
    EXPECT_EQ(status().roll_low, 0u);
    passes(1);
    EXPECT_EQ(drv_sensor_field("roll_latch"), 1);
    EXPECT_EQ(status().roll_low, 1u);

    board_set_roll_end(false);
    // After the sensor clears, the latch holds for twenty passes and drops on the twenty-first.
    passes(20);
    EXPECT_EQ(drv_sensor_field("roll_latch"), 1);
    passes(1);
    EXPECT_EQ(drv_sensor_field("roll_latch"), 0);

    // released, it needs eleven readings again, not one
    board_set_roll_end(true);
    // Reset so a new latch shows. The count starts over, so one pass after the release does not
    // latch again.
    status().roll_low = 0;
    passes(10);
    EXPECT_EQ(drv_sensor_field("roll_latch"), 0);
    EXPECT_EQ(status().roll_low, 0u);
    passes(1);
    EXPECT_EQ(status().roll_low, 1u);
}

TEST_F(Sensors, TheRollIsNotWatchedBeforeTheQaRecordArrived)
{
    // With this off, even thirty printing passes with the roll end seen leave the latch and
    // roll_low at zero.
    drv_set_var("g_bStartRollChk", 0);
    status().state = PRT_PRINTING;
    board_set_roll_end(true);
    passes(30);
    EXPECT_EQ(drv_sensor_field("roll_latch"), 0);
    EXPECT_EQ(status().roll_low, 0u);
}

TEST_F(Sensors, EmptyPaperDependsOnThePaperType)
{
    const struct {
        const char *name;
        uint8_t paperType;
        int blackMarkLine;
        uint16_t gap;
        bool whilePrinting;     // status_is_paper_empty_in_printing
        // Both checks get the threshold 15000, and a gap reading above it counts as no paper.
        // While printing, a dark sensor alone is enough for labels and continuous paper, but black
        // mark paper also needs the gap above 15000, since 15000 itself is only a mark. The feed
        // check needs the gap above 15000 for every type.
        bool forFeed;           // status_is_paper_empty
    } cases[] = {
        {"labels, sensor dark", PAPER_GAP_LABEL, 1, 8000, true, false},
        {"labels, sensor dark, gap open", PAPER_GAP_LABEL, 1, 15001, true, true},
        {"labels, paper seen", PAPER_GAP_LABEL, 0, 30000, false, false},
        {"continuous, sensor dark", PAPER_CONTINUOUS, 1, 100, true, false},
        {"black mark, mark only", PAPER_BLACK_MARK, 1, 15000, false, false},
        {"black mark, no paper", PAPER_BLACK_MARK, 1, 15001, true, true},
        {"black mark, paper seen", PAPER_BLACK_MARK, 0, 40000, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qa().qa[QA_PAPER_TYPE] = c.paperType;
        board_set_input("black-mark-sn", c.blackMarkLine);
        xadc_set(XADC_GAP, c.gap);

        // The bits, state, paper request and log are reset each row, so every effect checked
        // belongs to that row.
        uint32_t bits = 0;
        uint8_t state = PRT_READY;
        status().paper_request = 0;
        hostk_log_clear();
        // An empty result while printing sets the paper-empty bit, enters ERROR, raises the paper
        // request and logs once.
        EXPECT_EQ(status_is_paper_empty_in_printing(15000, &bits, &state), c.whilePrinting);
        EXPECT_EQ(bits, c.whilePrinting ? ERR_PAPER_EMPTY : 0u);
        EXPECT_EQ(state, c.whilePrinting ? PRT_ERROR : PRT_READY);
        EXPECT_EQ(status().paper_request, c.whilePrinting ? 1u : 0u);
        EXPECT_EQ(logged("[PWM] ERROR : Paper is empty!"), c.whilePrinting ? 1u : 0u);

        bits = 0;
        state = PRT_READY;
        // The feed check is checked only for its result and the bit it sets.
        EXPECT_EQ(status_is_paper_empty(15000, &bits, &state), c.forFeed);
        EXPECT_EQ(bits, c.forFeed ? ERR_PAPER_EMPTY : 0u);
    }
}

TEST_F(Sensors, EmptyPaperIsReportedOnceAndFinishesALowRoll)
{
    board_set_paper(false);
    status().roll_low = 1;
    drv_set_sensor_field("roll_latch", 1);
    uint32_t bits = 0;
    uint8_t state = PRT_PRINTING;
    // The first empty result while a low roll is latched ends the low roll: roll_low and the latch
    // clear, and a save of the hardware information and a new paper check are requested.
    EXPECT_EQ(status_is_paper_empty_in_printing(15000, &bits, &state), 1);
    EXPECT_EQ(status().roll_low, 0u);
    EXPECT_EQ(status().save_hw_info_request, 1u);
    EXPECT_EQ(drv_sensor_field("roll_latch"), 0);
    EXPECT_EQ(drv_var("g_iNewPaperCheck"), 1);

    // The bits still carry paper empty from the first call, so the second call reports empty again
    // without changing the state or logging a second time.
    state = PRT_READY;
    EXPECT_EQ(status_is_paper_empty_in_printing(15000, &bits, &state), 1);
    EXPECT_EQ(state, PRT_READY);        // the bit was set: nothing changes but the request
    EXPECT_EQ(logged("[PWM] ERROR : Paper is empty!"), 1u);
}

TEST_F(Sensors, TheBlackMarkSensorIsReadThroughTheAdcWhenTheFactorySaysSo)
{
    board_set_input("black-mark-sn", 0);
    // With the ADC mode on, the digital line is ignored: a reading of 40000 is no mark and 40001
    // is a mark. Off again, the line's own level is returned.
    drv_set_var("g_bBlackMarkAdc", 1);
    xadc_set(XADC_BLACK_MARK, 40000);
    EXPECT_EQ(get_black_mark_sn(), 0);
    xadc_set(XADC_BLACK_MARK, 40001);
    EXPECT_EQ(get_black_mark_sn(), 1);
    drv_set_var("g_bBlackMarkAdc", 0);
    EXPECT_EQ(get_black_mark_sn(), 0);
    board_set_input("black-mark-sn", 1);
    EXPECT_EQ(get_black_mark_sn(), 1);
}

TEST_F(Sensors, PrintingStopsOnAnErrorOrAnUnexpectedState)
{
    const struct {
        uint8_t state;
        uint32_t bits;
        int stop;
    } cases[] = {
        {PRT_READY, 0, 0},      {PRT_PRINTING, ERR_PAPER_EMPTY, 0}, {PRT_ERROR, ERR_PAPER_EMPTY, 1},
        {PRT_ERROR, 0x200, 1},  {PRT_ERROR, 0x400, 0},       {PRT_ERROR, 0x800, 0},
        {PRT_CHECKING, 0, 1},   {PRT_SERVICING, 0, 1},
    };
    for (const auto &c : cases) {
        // Bits stay below 10000 here (at most 0x800, which is 2048), so state*10000+bits names
        // each row without overlap.
        SCOPED_TRACE(int(c.state) * 10000 + int(c.bits));
        status().state = c.state;
        status().error_code_bits = c.bits;
        // Stopping takes the ERROR state with paper empty or 0x200. 0x400 or 0x800 alone do not
        // stop; paper empty while still printing does not stop; checking and servicing always
        // stop.
        EXPECT_EQ(status_is_stop_printing(), c.stop);
    }
}

TEST_F(Sensors, TheStateFollowsTheErrorBitsAndTheWidthSensor)
{
    const struct {
        int failed;
        uint32_t before;
        uint8_t state;
        uint32_t bitsAfter;
        uint8_t stateAfter;
    } cases[] = {
        {1, 0, PRT_READY, 0x8, PRT_ERROR},
        {0, 0x8, PRT_ERROR, 0, PRT_READY},
        {0, 0x8 | ERR_PAPER_EMPTY, PRT_ERROR, ERR_PAPER_EMPTY, PRT_ERROR},
        {0, 0, PRT_PRINTING, 0, PRT_PRINTING},
        {0, 0, PRT_CHECKING, 0, PRT_READY},
    };
    for (const auto &c : cases) {
        uint32_t bits = c.before;
        uint8_t state = c.state;
        // A failed sensor adds 0x8 and enters ERROR. A good one clears 0x8 and returns to READY
        // only when no other bit is left. Printing stays printing, and checking becomes READY.
        status_check_paperwidth_sensor(c.failed, &bits, &state);
        EXPECT_EQ(bits, c.bitsAfter);
        EXPECT_EQ(state, c.stateAfter);
    }
}

TEST_F(Sensors, ThePenCheckPowersThePenAndAlwaysSwitchesItOffAgain)
{
    const struct {
        const char *name;
        int fpgaTest;
        pen_presence presence;
        int cartridge;
        uint32_t before;
        uint32_t after;
        bool identityCleared;
        unsigned cartridgeChecks;
    } cases[] = {
        {"good pen", 0, PEN_PRESENT, 0, ERR_NO_PEN | 0x400 | ERR_PAPER_EMPTY, ERR_PAPER_EMPTY, false, 1},
        {"no pen", 0, PEN_ABSENT, 0, 0, ERR_NO_PEN, true, 0},
        {"rejected pen", 0, PEN_REJECTED, 0, 0, ERR_NO_PEN | ERR_PEN_REJECTED, true, 0},
        {"cartridge rejected", 0, PEN_PRESENT, 2, 0, ERR_NO_PEN | ERR_PEN_REJECTED, true, 1},
        {"cartridge not accepted", 0, PEN_PRESENT, 3, 0, ERR_NO_PEN, true, 1},
        {"pen FPGA does not answer", 1, PEN_PRESENT, 0, ERR_NO_PEN, ERR_NO_PEN, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset each row, so the call counts and last-call records checked below belong to this
        // row's check alone.
        pen_reset();
        pen_set_fpga_test(c.fpgaTest);
        pen_set_presence(c.presence);
        pen_set_cartridge_result(c.cartridge);
        // 0x1234 marks the old identity. It survives only a check that ends early, is replaced by
        // pen_id() when a cartridge check accepts the pen, and is cleared for no pen or a rejected
        // one.
        block()->pen.pen_id = 0x1234;
        uint32_t bits = c.before;

        status_check_ink_status(&bits);

        // For example, the good pen starts with no pen, 0x400 and paper empty; the check clears
        // the two pen bits and leaves paper empty.
        EXPECT_EQ(bits, c.after);
        // an accepted pen reports its own identity; a check that ends early keeps the old one
        EXPECT_EQ(block()->pen.pen_id, c.identityCleared ? 0u : c.cartridgeChecks ? pen_id() : 0x1234u);
        EXPECT_EQ(board_output("ink-pwr"), 1) << "the pen is left powered";
        // The power request is back at zero whichever way the check ended, even though the
        // cartridge check ran with it set.
        EXPECT_EQ(status().pen_power_request, 0u);
        EXPECT_EQ(pen_calls(PEN_CHECK_CARTRIDGE), c.cartridgeChecks);
        // When the pen FPGA answers, the ID bits are read with the pen powered and the last MCLK
        // setting is 0. When it does not answer, no ID bit is read at all.
        if (c.fpgaTest == 0) {
            EXPECT_TRUE(pen_last(PEN_READ_ID_BIT).powered);
            EXPECT_EQ(pen_last(PEN_SET_MCLK).arg[0], 0);
        } else {
            EXPECT_EQ(pen_calls(PEN_READ_ID_BIT), 0u);
        }
        if (c.cartridgeChecks) {
            EXPECT_TRUE(pen_last(PEN_CHECK_CARTRIDGE).powered);
            EXPECT_EQ(pen_last(PEN_CHECK_CARTRIDGE).power_request, 1u);
        }
    }
}

TEST_F(Sensors, TheFullCheckReplacesStateAndBitsButKeepsThePenBits)
{
    qa().qa[QA_WATCH_COVER] = 1;
    board_set_cover_open(true);
    board_set_paper(false);
    board_set_die_temperature(41000);
    // The pen bits, the jam bit and 0x8 are present before the check; only the pen bits survive.
    status().error_code_bits = ERR_NO_PEN | ERR_PEN_REJECTED | ERR_JAM | 0x8;
    status().state = PRT_ERROR;

    EXPECT_EQ(status_check_status(0), 0);
    // The cover and paper bits are found again from the board, and the die temperature is logged
    // as read.
    EXPECT_EQ(status().error_code_bits, ERR_NO_PEN | ERR_PEN_REJECTED | ERR_COVER_OPEN | ERR_PAPER_EMPTY);
    EXPECT_EQ(status().state, PRT_ERROR);
    EXPECT_EQ(logged("status_check_status: Printer Cover Opened"), 1u);
    EXPECT_EQ(logged("status_check_status: Temperature is 41000"), 1u);
    EXPECT_EQ(logged("status_check_status: Result Error code bits = 381"), 1u);

    board_set_cover_open(false);
    board_set_paper(true);
    // With the cover closed and paper present, a second check drops the jam and paper bits it was
    // given and returns to READY.
    status().error_code_bits = ERR_JAM | ERR_PAPER_EMPTY;
    EXPECT_EQ(status_check_status(0), 0);
    EXPECT_EQ(status().error_code_bits, 0u);
    EXPECT_EQ(status().state, PRT_READY);
}

TEST_F(Sensors, TheFullCheckFindsAStationThatDidNotOpenAndACarriageThatDidNotLeave)
{
    const struct {
        const char *name;
        int level;
        int stationAway;        // station home sensor after opening: 1 = left home
        int carriageHome;       // carriage home sensor after the slow move
        uint32_t bits;
    } cases[] = {
        {"alignment check, station opened", 1, 1, 1, 0},
        {"alignment check, station stuck", 1, 0, 1, ERR_SERVICE_STATION},
        {"full check, all moved", 15, 1, 0, 0},
        {"full check, carriage stuck at home", 15, 1, 1, ERR_CARRIAGE},
        {"full check, station stuck", 15, 0, 0, ERR_SERVICE_STATION},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostk_log_clear();
        // the station model drives its home sensor: a station that cannot
        // leave home is a blocked one, capped at the start
        station_place(0);
        drv_set_motor_field("svc_target", 0);
        drv_set_motor_field("svc_pos", 0);
        station_set_blocked(!c.stationAway);
        // the carriage model drives the home sensor: a carriage that cannot
        // leave home is a blocked one
        carriage_place(0);
        // At level 1 the carriage is never blocked, so the alignment check rows test the station
        // alone.
        carriage_set_blocked(c.carriageHome && c.level > 1);
        status().error_code_bits = 0;
        status_check_status(c.level);
        // Unblocked after each row so the next row, and later tests, start with free models.
        carriage_set_blocked(false);
        station_set_blocked(false);
        EXPECT_EQ(status().error_code_bits, c.bits);
        EXPECT_EQ(status().state, c.bits ? PRT_ERROR : PRT_READY);
        EXPECT_EQ(logged("SVC can not move to uncap position!"), c.bits == ERR_SERVICE_STATION ? 1u : 0u);
        // The carriage move after homing is logged only in a full check whose station left home. A
        // stuck station reports only the station error and the carriage is never moved.
        EXPECT_EQ(logged("PRU(MOVE) after Home"), c.level > 1 && c.stationAway ? 1u : 0u);
    }
}

TEST_F(Sensors, AMarkedFeedMotorDropsToItsHoldCurrent)
{
    qa().fhuHoldCurrent = 4;
    drv_line_set("fhu-en", 1);
    drv_set_motor_field("hold_mode", 1);
    drv_set_motor_field("hold_current_mark", 1);
    drv_set_motor_field("vref", 120);
    uint32_t last = 0;

    // A marked motor whose vref (120) differs from the hold current (4) gets 4 written to the feed
    // DAC, its line driven to 0, vref set to 4 and the mark cleared.
    check_fhu_hold(&last);
    EXPECT_EQ(dac_value(DAC_FEED), 4);
    EXPECT_EQ(board_output("fhu-en"), 0);
    EXPECT_EQ(drv_motor_field("vref"), 4);
    EXPECT_EQ(drv_motor_field("hold_current_mark"), 0);
    EXPECT_EQ(drv_motor_field("hold_mode"), 1) << "the motor is still energised";
    EXPECT_EQ(logged("loop_thread : Set Hold Current"), 1u);

    // The mark was cleared, so a second call writes nothing.
    check_fhu_hold(&last);                      // once only
    EXPECT_EQ(dac_writes(DAC_FEED), 1u);

    drv_set_motor_field("hold_current_mark", 1);  // already at the hold current
    drv_set_motor_field("vref", 4);
    // With the mark set again but vref already at the hold current, no DAC write is made.
    check_fhu_hold(&last);
    EXPECT_EQ(dac_writes(DAC_FEED), 1u);
}

// A motor left energised after its move keeps its run current and its
// energised mark until something asks for the hold current.
TEST_F(Sensors, AnEnergisedFeedMotorWithoutTheMarkIsLeftAlone)
{
    qa().fhuHoldCurrent = 4;
    drv_line_set("fhu-en", 1);
    drv_set_motor_field("hold_current_mark", 0);
    drv_set_motor_field("vref", 120);
    uint32_t last = 0;

    // Without the mark, neither hold mode changes the DAC, vref or the line.
    for (int hold : {1, 0}) {
        drv_set_motor_field("hold_mode", hold);
        check_fhu_hold(&last);
        EXPECT_EQ(dac_writes(DAC_FEED), 0u) << hold;
        EXPECT_EQ(drv_motor_field("vref"), 120) << hold;
        EXPECT_EQ(drv_motor_field("hold_mode"), hold);
        EXPECT_EQ(board_output("fhu-en"), 1) << hold;
    }
}

TEST_F(Sensors, AJamOrCarriageErrorReleasesTheFeedMotorOnce)
{
    // The feed PWM is set up and enabled so that its FPGA output bit is set before any error.
    fhu_pwm_period_set(40000);
    fhu_pwm_pulse_set(4, 60000);
    fhu_pwm_enable();
    drv_line_set("fhu-en", 0);
    uint32_t last = 0;

    // Paper empty alone releases nothing: the line stays 0 and the PWM output stays on.
    status().error_code_bits = ERR_PAPER_EMPTY;
    check_fhu_hold(&last);
    EXPECT_EQ(board_output("fhu-en"), 0);
    EXPECT_NE(fpga_ctrl() & FPGA_OUT(1), 0u);

    status().error_code_bits = ERR_PAPER_EMPTY | ERR_JAM;
    drv_set_motor_field("hold_mode", 1);
    drv_set_motor_field("hold_current_mark", 1);
    drv_set_motor_field("vref", 120);
    // Adding a jam releases the motor: the line goes to 1, hold mode and the mark clear, the PWM
    // output goes off and one line is logged.
    check_fhu_hold(&last);
    EXPECT_EQ(board_output("fhu-en"), 1);
    EXPECT_EQ(drv_motor_field("hold_mode"), 0);
    EXPECT_EQ(drv_motor_field("hold_current_mark"), 0) << "a pending mark would energise it again";
    EXPECT_EQ(fpga_ctrl() & FPGA_OUT(1), 0u);
    EXPECT_EQ(logged("check_fhu_hold:  90 Fhu motor hold to remove paper !"), 1u);

    // The same variable carries across the calls, and the same bits again bring no second release.
    // The line forced back to 0 stays at 0, the log still holds one line, and the DAC is never
    // written.
    check_fhu_hold(&last);                      // the same error again: no second release
    EXPECT_EQ(board_output("fhu-en"), 1);
    EXPECT_EQ(dac_writes(DAC_FEED), 0u);
    drv_line_set("fhu-en", 0);
    check_fhu_hold(&last);
    EXPECT_EQ(board_output("fhu-en"), 0);
    EXPECT_EQ(logged("Fhu motor hold to remove paper"), 1u);
}

TEST_F(Sensors, TheCutTimerSwitchesTheCutterOffButKeepsItsMode)
{
    for (const char *line : {"cut", "cutter-dir", "cutter-sleep", "cutter-ctrl-mode"})
        drv_line_set(line, 1);
    // Every cutter line starts at 1 so each one that drops shows the handler's work.
    drv_cut_timer_arm(50);
    // the timer is no longer pending once its handler starts, so wait for
    // what the handler does
    ASSERT_TRUE(pollUntil([] {
        return !drv_cut_timer_pending() && board_output("cut") == 0 &&
               board_output("cutter-dir") == 0 && board_output("cutter-sleep") == 0;
    }));
    // The handler drops cut, direction and sleep but leaves the control mode line at 1.
    EXPECT_EQ(board_output("cutter-ctrl-mode"), 1);
}

}  // namespace
