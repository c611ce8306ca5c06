// The feed stepper on the simulated paper path: moves as the loop thread
// starts them, the strip they move and the sensor samples they take.
#include "feed_support.h"

namespace {

using Feed = FeedTest;

TEST_F(Feed, ForwardThenBackLeavesThePositionShortByTheBacklashAndTheStripWhereItWas)
{
    qa().fhuBackrashOffset = 6;
    setMotor("fhu_pos", 1000);
    setMotor("fhu_dir", 0);
    const int64_t moved = paper_moved_sixteenths();

    fhu_move(0, 500);
    ASSERT_TRUE(feedBusy());
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(motor("fhu_pos"), 1500);
    EXPECT_EQ(paper_moved_sixteenths() - moved, 500 * 16);

    fhu_move(1, 500);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(motor("fhu_pos"), 1000 - 6);
    EXPECT_EQ(paper_moved_sixteenths(), moved);
    EXPECT_EQ(board_output("fhu-dir"), 1);

    // the next forward move gives the offset back before it starts
    fhu_move(0, 100);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(motor("fhu_pos"), 1000 + 100);
    // released after the move (no hold mode, no print)
    EXPECT_EQ(motor("hold_mode"), 0);
    EXPECT_EQ(board_output("fhu-en"), 1);
    EXPECT_EQ(fpga_ctrl() & (FPGA_OUT(1) | FPGA_INT_FHU), 0u);
}

TEST_F(Feed, EveryMicrostepModeMovesTheStripByTheDistanceInItsPulseCount)
{
    const struct {
        int mode;
        int m0, m1, m2;
        uint32_t pulses;        // for 64 units
    } modes[] = {
        {0, 0, 0, 0, 16}, {1, 1, 0, 0, 32}, {2, 0, 1, 0, 64}, {3, 1, 1, 0, 128},
        {4, 0, 0, 1, 256}, {5, 1, 0, 1, 1024}, {6, 0, 1, 1, 1024}, {7, 1, 1, 1, 1024},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(m.mode);
        qa().fhu_motor_mode = uint8_t(m.mode);
        const int64_t moved = paper_moved_sixteenths();
        const unsigned pulses = paper_pulses();
        fhu_move(0, 64);
        ASSERT_GE(runUntilIdle(), 0);
        EXPECT_EQ(board_output("fhu-mode0"), m.m0);
        EXPECT_EQ(board_output("fhu-mode1"), m.m1);
        EXPECT_EQ(board_output("fhu-mode2"), m.m2);
        EXPECT_EQ(paper_pulses() - pulses, m.pulses);
        EXPECT_EQ(paper_moved_sixteenths() - moved, 64 * 16);
    }
}

TEST_F(Feed, OneUnitEndsOnTheFirstInterruptAndTwentyPulsesRampDownFromTheFirst)
{
    fhu_move(0, 1);
    EXPECT_EQ(int_end_state & 1u, 1u);
    EXPECT_EQ(motor("fhu_stop_flag"), 32);
    ASSERT_TRUE(runUntilPulses(1));
    runFor(1);
    EXPECT_FALSE(feedBusy());
    EXPECT_EQ(int_end_state & 1u, 0u);
    EXPECT_EQ(fpga_channel_pulses(1), 1u);
    EXPECT_EQ(paper_pulses(), 1u);

    const uint32_t start = 0xE000 / 2;
    fhu_move(0, 20);
    EXPECT_EQ(feedPeriod(), start);
    ASSERT_TRUE(runUntilPulses(1));
    // the first interrupt still shortens the period once, then finds 19 left
    // and starts the stop ramp, which lengthens it by a sixteenth a pulse
    EXPECT_EQ(motor("fhu_stop_flag"), 19);
    const uint32_t first = feedPeriod();
    EXPECT_EQ(first, (start - (((start - 0x7000 / 2) * 10) >> 8)) & ~1u);
    ASSERT_TRUE(runUntilPulses(2));
    EXPECT_EQ(feedPeriod(), first + (first >> 4));
    EXPECT_EQ(motor("fhu_stop_flag"), 18);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(fpga_ctrl() & FPGA_OUT(1), 0u);

    // a longer move accelerates first
    fhu_move(0, 200);
    ASSERT_TRUE(runUntilPulses(2));
    EXPECT_LT(feedPeriod(), start);
    EXPECT_EQ(motor("fhu_stop_flag"), 0);
    ASSERT_GE(runUntilIdle(), 0);
}

TEST_F(Feed, ALoadMoveStopsOnTheFourthNoPaperSampleInARow)
{
    // a sheet of no length 4 units behind the gap sensor: forward, the sensor
    // reads no paper 3 times, paper once, then no paper until the stop
    paper_insert_front(-4, 0);
    setMotor("load_paper_flag", 1);
    g_ifhu_load_gap_cnt = 0;
    fhu_move(0, 8000);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(paper_pulses(), 8u);
    EXPECT_EQ(motor("load_paper_flag"), 0);
    EXPECT_EQ(g_ifhu_load_gap_cnt, 4);
    // the stop snaps the position to what the channel really emitted
    EXPECT_EQ(motor("fhu_pos"), 8);
    // held by the edge stop, then released: the paper is out
    EXPECT_EQ(motor("hold_mode"), 0);
}

TEST_F(Feed, SpeedModeTwoRunsAtTheSlowestConstantPeriod)
{
    g_fhuspeedmode = 2;
    fhu_move(0, 100);
    EXPECT_EQ(motor("fhu_top"), 0xFFFF);
    for (uint32_t n = 1; n <= 60; n += 20) {
        ASSERT_TRUE(runUntilPulses(n, 2'000'000));
        EXPECT_EQ(feedPeriod(), 0xFFFFu) << n;
    }
    ASSERT_GE(runUntilIdle(), 0);
}

TEST_F(Feed, ACountBeyondSixteenBitsIsClampedAndNoneAtAllLeavesTheFeedFree)
{
    qa().fhu_motor_mode = 4;            // 4 pulses a unit
    fhu_move(0, 20000);
    EXPECT_EQ(motor("fhu_dist"), 0xFFFF);
    EXPECT_EQ(fpga_word(FPGA_PULSE) & 0xFFFFu, 0xFFFFu);
    EXPECT_EQ(logged("clamped to 65535"), 1u);
    FHU_STOP();
    EXPECT_FALSE(feedBusy());

    qa().fhu_motor_mode = 0;            // a quarter pulse a unit
    hostk_log_clear();
    fhu_move(0, 3);
    EXPECT_FALSE(feedBusy());
    EXPECT_EQ(logged("dist=0"), 1u);
    // the next move starts without waiting for a busy bit nobody clears
    fhu_move(0, 40);
    EXPECT_TRUE(feedBusy());
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(motor("fhu_pos"), 10);     // pulses, as the handler counts them
}

TEST_F(Feed, AMoveRefusedOrZeroLeavesEverythingIdle)
{
    fhu_move(0, 0);
    EXPECT_EQ(logged("dist=0"), 1u);
    // only bit 0 disables the mechanism
    qa().mechaDisable = 2;
    fhu_move(0, 40);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(paper_pulses(), 40u);
    qa().mechaDisable = 3;
    fhu_move(0, 100);
    EXPECT_FALSE(feedBusy());
    EXPECT_EQ(paper_pulses(), 40u);
    qa().mechaDisable = 1;
    fhu_move(0, 100);
    EXPECT_FALSE(feedBusy());
    EXPECT_EQ(paper_pulses(), 40u);
}

// A feed period of 0 never pulses: a move started with it would hold busy
// bit 0, and with it the loop's waits and the driver's removal, for ever.
TEST_F(Feed, WithoutAFeedSpeedTheMoveIsRefusedAndTheFeedStaysFree)
{
    struct Case {
        uint16_t speed;
        uint8_t mode;
        int speedMode;
        bool moves;
    } const cases[] = {
        {0, 2, 0, false},
        {8, 5, 0, false},       // a sixteenth of 8 is no period either
        {16, 5, 0, true},
        {0, 2, 2, true},        // the slowest constant period is a period
    };
    for (const Case &c : cases) {
        qa().fhuSpeed = c.speed;
        qa().fhu_motor_mode = c.mode;
        g_fhuspeedmode = c.speedMode;
        const uint32_t before = paper_pulses();
        hostk_log_clear();
        fhu_move(0, 4);
        EXPECT_EQ(feedBusy(), c.moves) << c.speed << " mode " << int(c.mode);
        EXPECT_EQ(logged("fhu move refused: no feed speed"), c.moves ? 0u : 1u) << c.speed;
        ASSERT_GE(runUntilIdle(), 0);
        EXPECT_EQ(paper_pulses() > before, c.moves) << c.speed;
    }
}

TEST_F(Feed, TheRingsTakeOneSampleAPulseAndAJammedStripDoesNotMove)
{
    loadStock(PAPER_MEDIA_LABELS, 200, 100, PAPER_PRINT_LINE_AT, PAPER_PRINT_LINE_AT + 50);
    g_iGapDataPos = 0;
    fhu_move(0, 500);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(g_iGapDataPos, 500);
    // sample i is taken after pulse i+1; the gap passes the sensor after 50 pulses
    for (int i = 0; i < 500; i++) {
        const int behind = i + 1 - 50;
        const bool gap = behind >= 0 && behind % 300 < 100;
        ASSERT_EQ(g_pGapSensorData[i], gap ? PAPER_LEVEL_GAP : PAPER_LEVEL_LABEL) << i;
    }
    paper_set_jammed(true);
    const int front = paper_front();
    fhu_move(0, 100);
    ASSERT_GE(runUntilIdle(), 0);
    EXPECT_EQ(paper_front(), front);
}

TEST_F(Feed, TheWaitEndsWithTheMoveOrReportsItsTimeOut)
{
    fhu_move(0, 200);
    PAPER_FHU_Wait(2000);
    EXPECT_FALSE(feedBusy());
    EXPECT_EQ(logged("Timeout"), 0u);

    g_fhuspeedmode = 2;
    fhu_move(0, 2000);
    PAPER_FHU_Wait(20);
    EXPECT_TRUE(feedBusy());
    EXPECT_EQ(logged("[PWM]PAPER_FHU_Wait: Timeout 20"), 1u);
    FHU_STOP();
}

} // namespace
