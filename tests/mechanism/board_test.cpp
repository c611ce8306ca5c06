// The simulated board without the driver: the FPGA block answers register
// accesses as the hardware does, runs its channels on simulated time and
// raises its interrupt lines; the scenario controls set what the sensors
// read; the outside modules record what they are asked.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "board.h"
#include "hostk.h"
#include "kside_regs.h"
#include "poll_until.h"

namespace {

// SET and CLR are the two ports of one control word: a write ORs the value into the control bits
// or clears them, while a read returns the encoder's two words instead.
const uint32_t SET = FPGA_ENC_SET, CLR = FPGA_ENC_CLR;

// A fresh board, with the kernel-side window mapped over the FPGA, for each test. The clock runs
// at 20 times real time, so the tests that poll in real time see pulses quickly.
class Board : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostk_clock_set_speed(20.0);
        ASSERT_EQ(board_create(), 0);
        ASSERT_EQ(kside_map(BOARD_FPGA_PHYS, BOARD_FPGA_SIZE), 0);
    }
    void TearDown() override
    {
        kside_unmap();
        board_destroy();
    }
};

// Traced: 0x23 | 0x90 = 0xB3, then clearing 0x21 from 0xB3 (1011 0011 with 0010 0001 taken out)
// leaves 0x92.
TEST_F(Board, ControlBitsAreSetAndClearedThroughTheirTwoPorts)
{
    kside_writel(0x23, SET);
    EXPECT_EQ(fpga_ctrl(), 0x23u);
    kside_writel(0x90, SET);
    EXPECT_EQ(fpga_ctrl(), 0xB3u);
    kside_writel(0x21, CLR);
    EXPECT_EQ(fpga_ctrl(), 0x92u);
    // the same words read the encoder, not the control bits
    fpga_set_encoder(-25, 4096);
    // The position comes back as a signed 32-bit value, so -25 must be cast to be compared.
    EXPECT_EQ(int32_t(kside_readl(SET)), -25);
    EXPECT_EQ(kside_readl(CLR), 4096u);
}

TEST_F(Board, ChannelWordsHoldDutyAndPeriodAsWritten)
{
    for (uint32_t ch = 0; ch < 5; ch++) {
        // Channel ch sits at byte offset 4*ch, with one half in the high 16 bits and one in the
        // low. For ch = 2 the test writes 3 << 16 | 1002 = 0x303EA and expects the same word back.
        kside_writel((ch + 1) << 16 | (1000 + ch), 4 * ch);
        EXPECT_EQ(kside_readl(4 * ch), (ch + 1) << 16 | (1000 + ch));
    }
    // With the feed channel not running, the pulse register reads back exactly as written, flag
    // bit and count alike.
    kside_writel(0x40000123, FPGA_PULSE);
    EXPECT_EQ(kside_readl(FPGA_PULSE), 0x40000123u);
}

// Held and uncapped, the clock moves only when the test sleeps: pulses are
// counted exactly, each at its own time.
class HeldBoard : public Board {
protected:
    // The clock is released and set back to 1.0 in TearDown, so that Board::TearDown runs on a
    // clock that moves again.
    void SetUp() override
    {
        Board::SetUp();
        hostk_clock_set_speed(HOSTK_CLOCK_UNCAPPED);
        hostk_clock_hold();
    }
    void TearDown() override
    {
        hostk_clock_release();
        hostk_clock_set_speed(1.0);
        Board::TearDown();
    }
};

TEST_F(HeldBoard, ARunningChannelCountsOnePulsePerPeriodExactly)
{
    const uint32_t period = 10000;      // 100 us at 100 MHz
    // Channel 3 is at offset 0x0C (4 * 3), with period/2 = 5000 in the high half and 10000 in the
    // low half.
    kside_writel(period / 2 << 16 | period, 0x0C);
    kside_writel(FPGA_OUT(3), SET);
    // 1 s / 100 us gives 10000 whole periods, and the extra 37000 ns at 10 ns a count is 3700
    // counts into the next one.
    hostk_clock_sleep_ns(1'000'000'000 + 37'000);    // one second and 3700 counts
    EXPECT_EQ(fpga_channel_pulses(3), 10000u);
    const uint32_t counter = kside_readl(FPGA_PWM0_CNT + 12);
    // The high half of the counter word holds the pulse count modulo 65536, so 10000 is shown as
    // 10000 & 0xFFFF.
    EXPECT_EQ(counter >> 16, 10000u & 0xFFFF);
    EXPECT_EQ(counter & 0xFFFFu, 3700u);

    // a new period applies from the next pulse: 6300 counts to it, then 2000
    kside_writel(2000, 0x0C);
    // The old period still has 10000 - 3700 = 6300 counts (63000 ns) to run, and its end is pulse
    // 10001.
    hostk_clock_sleep_ns(63'000);
    EXPECT_EQ(fpga_channel_pulses(3), 10001u);
    // The new period is 2000 counts, or 20000 ns, so 10 ns short of it no pulse has come yet.
    hostk_clock_sleep_ns(19'990);
    EXPECT_EQ(fpga_channel_pulses(3), 10001u);
    // One more count (10 ns) completes the 2000-count period.
    hostk_clock_sleep_ns(10);
    EXPECT_EQ(fpga_channel_pulses(3), 10002u);

    // a stopped channel counts nothing; a restarted one counts from 0
    kside_writel(FPGA_OUT(3), CLR);
    hostk_clock_sleep_ns(1'000'000);
    EXPECT_EQ(fpga_channel_pulses(3), 10002u);
    kside_writel(FPGA_OUT(3), SET);
    // Setting the output bit again restarts the count at 0 right away, before any time passes.
    EXPECT_EQ(fpga_channel_pulses(3), 0u);
    hostk_clock_sleep_ns(100'000);
    // 100 us at the 20 us period now in the word gives 5 pulses.
    EXPECT_EQ(fpga_channel_pulses(3), 5u);
    kside_writel(FPGA_OUT(3), CLR);
}

TEST_F(HeldBoard, AChannelWithItsInterruptOnRaisesOnePerPulse)
{
    // the handler acknowledges, as the driver's does: 10,000 a simulated second
    ASSERT_EQ(kside_irq_attach(BOARD_IRQ_PWM, CLR, FPGA_PENDING(0)), 0);
    // Channel 0 has a 10000-count period, so a simulated second holds 10000 pulses; the 8000 in
    // the high half does not change that count.
    kside_writel(8000 << 16 | 10000, 0x00);
    kside_writel(FPGA_OUT(0) | FPGA_INT_CR, SET);
    hostk_clock_sleep_ns(1'000'000'000);
    EXPECT_EQ(kside_irq_count(BOARD_IRQ_PWM), 10000u);
    // Each call of the handler wrote FPGA_PENDING(0) to the clear port, so nothing is left
    // pending.
    EXPECT_EQ(fpga_pending(), 0u);
    // The channel is stopped before its handler is detached.
    kside_writel(FPGA_OUT(0) | FPGA_INT_CR, CLR);
    kside_irq_detach(BOARD_IRQ_PWM);
}

TEST_F(Board, TheFeedChannelEmitsOnlyThePulsesOfItsPulseRegister)
{
    // Channel 1 is at offset 0x04, with a 1000-count period.
    kside_writel(500 << 16 | 1000, 0x04);
    // Bit 30 with a count of 7 asks the feed channel for exactly seven pulses.
    kside_writel(0x40000000 | 7, FPGA_PULSE);
    kside_writel(FPGA_OUT(1), SET);
    // The clock is not held here, so the test polls in real time until the seven have come.
    ASSERT_TRUE(pollUntil([] { return fpga_channel_pulses(1) >= 7; }));
    // A further 10 ms of waiting shows that no eighth pulse follows.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fpga_channel_pulses(1), 7u);
    // The count field has run down to 0, while bit 30 stays set.
    EXPECT_EQ(kside_readl(FPGA_PULSE), 0x40000000u);
    EXPECT_NE(fpga_ctrl() & FPGA_OUT(1), 0u);      // the output stays on, idle
}

TEST_F(Board, TheInterruptLineRisesOnceUntilEveryPendingBitIsAcknowledged)
{
    // With ack 0, count_irq writes nothing, so the pending bit stays set and the line stays up.
    ASSERT_EQ(kside_irq_attach(BOARD_IRQ_PWM, 0, 0), 0);    // a handler that does not acknowledge
    kside_writel(10000, 0x08);
    kside_writel(FPGA_OUT(2) | FPGA_INT_SVC, SET);
    // the line is raised by the clock thread just after it counts the pulses
    ASSERT_TRUE(pollUntil([] { return kside_irq_count(BOARD_IRQ_PWM) >= 1; }));
    const uint32_t seen = fpga_channel_pulses(2);
    // Five more pulses while the bit is pending must not add a second interrupt.
    ASSERT_TRUE(pollUntil([seen] { return fpga_channel_pulses(2) >= seen + 5; }));
    EXPECT_EQ(kside_irq_count(BOARD_IRQ_PWM), 1u);
    // Reading FPGA_ENC_REG returns the pending bits.
    EXPECT_EQ(kside_readl(FPGA_ENC_REG), FPGA_PENDING(2));
    // A further pending bit, raised while the line is already up, gives no new rising edge.
    fpga_raise_pending(1u << 4);
    EXPECT_EQ(kside_irq_count(BOARD_IRQ_PWM), 1u);
    EXPECT_EQ(kside_readl(FPGA_ENC_REG), FPGA_PENDING(2) | FPGA_PENDING(4));

    // The channel is stopped before it is acknowledged, so that no new pulse sets the bit again
    // between the two writes.
    kside_writel(FPGA_OUT(2) | FPGA_INT_SVC, CLR);
    // Writing the pending bits to the clear port acknowledges them; the register reads 0 only once
    // both are cleared.
    kside_writel(FPGA_PENDING(2) | FPGA_PENDING(4), CLR);
    EXPECT_EQ(kside_readl(FPGA_ENC_REG), 0u);
    // acknowledged, the next pulse raises the line again
    kside_writel(FPGA_OUT(2) | FPGA_INT_SVC, SET);
    ASSERT_TRUE(pollUntil([] { return kside_irq_count(BOARD_IRQ_PWM) >= 2; }));
    kside_writel(FPGA_OUT(2) | FPGA_INT_SVC, CLR);
    kside_irq_detach(BOARD_IRQ_PWM);

    // without its enable bit a channel never becomes pending
    kside_writel(FPGA_PENDING(2), CLR);
    kside_writel(0, FPGA_ENC_REG);
    // Only the output bit is set: without an interrupt-enable bit, channel 0 pulses but never
    // becomes pending.
    kside_writel(FPGA_OUT(0), SET);
    kside_writel(5000, 0x00);
    ASSERT_TRUE(pollUntil([] { return fpga_channel_pulses(0) >= 5; }));
    EXPECT_EQ(fpga_pending(), 0u);
}

TEST_F(HeldBoard, AHandlerThatAcknowledgesGetsAnInterruptPerFeedPulse)
{
    ASSERT_EQ(kside_irq_attach(BOARD_IRQ_PWM, CLR, FPGA_PENDING(1)), 0);
    // A 1000-count period is 10 us, so 1 ms spans 100 periods, of which only the 40 requested
    // pulse.
    kside_writel(1000, 0x04);
    kside_writel(0x40000000 | 40, FPGA_PULSE);
    kside_writel(FPGA_OUT(1) | FPGA_INT_FHU, SET);
    hostk_clock_sleep_ns(1'000'000);   // 100 periods: the 40 pulses and silence
    EXPECT_EQ(fpga_channel_pulses(1), 40u);
    // One interrupt for each pulse, because each was acknowledged before the next one came.
    EXPECT_EQ(kside_irq_count(BOARD_IRQ_PWM), 40u);
    EXPECT_EQ(fpga_pending(), 0u);
    kside_writel(FPGA_OUT(1) | FPGA_INT_FHU, CLR);
    kside_irq_detach(BOARD_IRQ_PWM);
}

TEST_F(Board, TheEncoderResetZeroesThePositionUnlessTheEncoderIsStuck)
{
    // This sets position 1234; the second word, 77, is left untouched by the reset.
    fpga_set_encoder(1234, 77);
    // The reset bit is set and then cleared, and the position reads 0 after it.
    kside_writel(FPGA_ENC_RESET, SET);
    kside_writel(FPGA_ENC_RESET, CLR);
    EXPECT_EQ(kside_readl(SET), 0u);
    EXPECT_EQ(kside_readl(CLR), 77u);

    fpga_set_encoder(-5, 0);
    // Once the encoder is stuck, a reset leaves the position at -5.
    fpga_set_encoder_stuck(true);
    kside_writel(FPGA_ENC_RESET, SET);
    EXPECT_EQ(int32_t(kside_readl(SET)), -5);

    ASSERT_EQ(kside_irq_attach(BOARD_IRQ_ENC, 0, 0), 0);
    // Two edges give two counted interrupts with nothing acknowledged.
    fpga_encoder_edge();
    fpga_encoder_edge();
    EXPECT_EQ(kside_irq_count(BOARD_IRQ_ENC), 2u);
    kside_irq_detach(BOARD_IRQ_ENC);
}

TEST_F(Board, EveryRegisterAccessIsRecordedInOrder)
{
    // The log is emptied so that only the three accesses below are counted.
    fpga_accesses_clear();
    kside_writel(0x10, SET);
    kside_readl(FPGA_ENC_REG);
    kside_writel(0x10, CLR);
    fpga_access a[8];
    // The buffer has room for 8 entries, and the return value is the number recorded, 3.
    ASSERT_EQ(fpga_accesses(a, 8), 3u);
    EXPECT_TRUE(a[0].write);
    EXPECT_EQ(a[0].offset, uint32_t(SET));
    EXPECT_EQ(a[0].value, 0x10u);
    EXPECT_FALSE(a[1].write);
    EXPECT_EQ(a[1].offset, uint32_t(FPGA_ENC_REG));
    EXPECT_EQ(a[2].offset, uint32_t(CLR));
}

TEST_F(Board, AtRestThePrinterHasPaperAClosedCoverAndEverythingHome)
{
    // At rest the carriage home input reads 1, and every other input listed reads 0.
    EXPECT_EQ(board_input("cr-home-sn"), 1);
    EXPECT_EQ(board_input("svc-home-sn"), 0);
    EXPECT_EQ(board_input("cov-sn"), 0);
    EXPECT_EQ(board_input("roll-sn"), 0);
    EXPECT_EQ(board_input("black-mark-sn"), 0);
    EXPECT_LT(xadc_value(XADC_GAP), 15000);
    EXPECT_LE(xadc_value(XADC_BLACK_MARK), 40000);
    // The die temperature reading equals the counts that board_die_counts gives for 40.0 C.
    EXPECT_EQ(xadc_value(XADC_DIE_TEMP), board_die_counts(40.0));
    EXPECT_LT(xadc_value(XADC_DIE_TEMP), 44500);
}

TEST_F(Board, ScenarioControlsSetWhatTheSensorsRead)
{
    // Only button 2 is pressed, so btn1 still reads 0.
    board_press_button(2, true);
    EXPECT_EQ(board_input("btn2"), 1);
    EXPECT_EQ(board_input("btn1"), 0);
    board_set_cover_open(true);
    EXPECT_EQ(board_input("cov-sn"), 1);
    board_set_roll_end(true);
    EXPECT_EQ(board_input("roll-sn"), 1);
    // Without paper, the black-mark input reads 1 and both XADC levels rise above the paper
    // thresholds.
    board_set_paper(false);
    EXPECT_EQ(board_input("black-mark-sn"), 1);
    EXPECT_GT(xadc_value(XADC_GAP), 15000);
    EXPECT_GT(xadc_value(XADC_BLACK_MARK), 40000);
    // 0 C is 35520 counts of the XADC temperature transfer; 70 C is above the fan limit
    EXPECT_NEAR(board_die_counts(0.0), 35520, 2);
    // Traced the same way, (273.15 + 70) × 65536 / 503.975 ≈ 44623, which is above 44500.
    EXPECT_GT(board_die_counts(70.0), 44500);
}

TEST_F(Board, TheOutsideModulesRecordWhatTheyAreAsked)
{
    // A DAC that has never been written reads -1.
    EXPECT_EQ(dac_value(DAC_FEED), -1);
    ad8801_write(DAC_FEED, 4);
    ad8801_write(DAC_CARRIAGE, 200);
    ad8801_write(DAC_FEED, 120);
    EXPECT_EQ(dac_value(DAC_FEED), 120);
    // Two writes went to the feed DAC; the carriage write is counted separately.
    EXPECT_EQ(dac_writes(DAC_FEED), 2u);
    EXPECT_EQ(dac_value(DAC_CARRIAGE), 200);
    // Channel 9 is refused with -1.
    EXPECT_EQ(ad8801_write(9, 1), -1);

    uint16_t v = 1;
    xadc_set(XADC_AUX18, 777);
    EXPECT_EQ(xadc_axi_read_reg(XADC_AUX18, &v), 0);
    EXPECT_EQ(v, 777);
    EXPECT_EQ(xadc_reads(XADC_AUX18), 1u);
    // Register 40 is refused with -1, and v is set to 0.
    EXPECT_EQ(xadc_axi_read_reg(40, &v), -1);
    EXPECT_EQ(v, 0);
}

}  // namespace

// The pen module's functions, with the driver's signatures.
extern "C" {
// C linkage, so that these names match the pen module's unmangled symbols.
int read_id_bit(void);
int hp_check_cartridge(void);
int read_pen_temperature(void);
int test_fpga(void);
int prepare_spit(void);
void fifo_write(uint32_t position);
void fifo_cancel(void);
int hpinkjet_do_spit(int count, int value);
uint32_t get_fpga_ver(void);
}

namespace {

TEST_F(Board, AnUnpoweredPenDoesNotAnswerButItsFpgaDoes)
{
    ASSERT_FALSE(pen_powered());        // nobody drives "ink-pwr"
    // Unpowered, the pen answers the same for either presence: both calls return 1.
    for (pen_presence p : {PEN_PRESENT, PEN_REJECTED}) {
        pen_set_presence(p);
        EXPECT_EQ(read_id_bit(), 1);
        EXPECT_EQ(hp_check_cartridge(), 1);
    }
    pen_set_temperature(60);
    // A pen temperature set to 60 still reads 0 while the pen is unpowered.
    EXPECT_EQ(read_pen_temperature(), 0);
    EXPECT_LT(prepare_spit(), 0);
    // The pen FPGA answers whether or not the pen is powered: its test value and version come back
    // as set.
    EXPECT_EQ(test_fpga(), 0);
    pen_set_fpga_test(1);
    EXPECT_EQ(test_fpga(), 1);
    pen_set_fpga_version(0x20210218u);
    EXPECT_EQ(get_fpga_ver(), 0x20210218u);
    // The record of the last read_id_bit call keeps the power state at the time of that call; the
    // loop made two such calls.
    EXPECT_FALSE(pen_last(PEN_READ_ID_BIT).powered);
    EXPECT_EQ(pen_calls(PEN_READ_ID_BIT), 2u);
}

TEST_F(Board, ThePenRecordsItsFireFifoAndSpits)
{
    for (uint32_t p = 100; p < 110; p++)
        fifo_write(p);
    EXPECT_EQ(pen_fifo_count(), 10u);
    // The last fifo write carried 109, the final value of the loop over 100 to 109.
    EXPECT_EQ(pen_last(PEN_FIFO_WRITE).arg[0], 109);
    // Cancelling empties the fifo, and its count reads 0.
    fifo_cancel();
    EXPECT_EQ(pen_fifo_count(), 0u);
    hpinkjet_do_spit(400, 1680);
    EXPECT_EQ(pen_last(PEN_DO_SPIT).arg[0], 400);
    EXPECT_EQ(pen_last(PEN_DO_SPIT).arg[1], 1680);
    // pen_reset clears the recorded calls, so the spit count returns to 0.
    pen_reset();
    EXPECT_EQ(pen_calls(PEN_DO_SPIT), 0u);
}

}  // namespace
