// The PWM interrupt and the channel accessors on the simulated FPGA block:
// the order in which pending channels are served, the sensor poll on every
// tenth interrupt, encoder zeroing and the feed's stop-position correction.
#include "board_test_support.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

class PwmIrq : public BoardTest {
public:
    void SetUp() override
    {
        BoardTest::SetUp();
        probeAndStart();
        stopLoop();
        // the start-up's parking moves left the interrupt count anywhere:
        // run it up to its next sensor poll, where it starts again at 0
        xadc_reads_clear();
        for (int i = 0; i < 10 && xadc_reads(XADC_DIE_TEMP) == 0; i++)
            fpga_raise_pending(1u << 4);
        xadc_reads_clear();
        fpga_accesses_clear();
        hostk_log_clear();
    }

    static std::vector<fpga_access> accesses()
    {
        std::vector<fpga_access> all(4096);
        all.resize(fpga_accesses(all.data(), all.size()));
        return all;
    }

    // Interrupt acknowledgements written to the clear port, in order.
    static std::vector<uint32_t> acks(const std::vector<fpga_access> &all)
    {
        std::vector<uint32_t> out;
        for (const fpga_access &a : all)
            if (a.write && a.offset == FPGA_ENC_CLR && (a.value & 0x1F0000u))
                out.push_back(a.value);
        return out;
    }

    static size_t countWrites(const std::vector<fpga_access> &all, uint32_t offset, uint32_t value)
    {
        size_t n = 0;
        for (const fpga_access &a : all)
            n += a.write && a.offset == offset && a.value == value;
        return n;
    }
};

TEST_F(PwmIrq, PendingChannelsAreServedInChannelOrderBeforeTheStatusIsReadAgain)
{
    const struct {
        uint32_t channels;
        std::vector<uint32_t> acks;
    } cases[] = {
        {0x1F, {0x10000, 0x20000, 0x40000, 0x40000, 0x80000, 0x100000}},
        {0x0A, {0x20000, 0x80000}},
        {0x11, {0x10000, 0x100000}},
        {0x04, {0x40000, 0x40000}},     // the station's step handler acknowledges too
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.channels);
        fpga_accesses_clear();
        fpga_raise_pending(c.channels);
        const std::vector<fpga_access> all = accesses();
        ASSERT_GE(all.size(), 5u);
        for (int i = 0; i < 4; i++) {
            EXPECT_FALSE(all[i].write);
            EXPECT_EQ(all[i].offset, uint32_t(FPGA_ENC_REG));
        }
        EXPECT_EQ(acks(all), c.acks);
        // one more status read, after the last acknowledgement, ends the handler
        size_t lastAck = 0;
        for (size_t i = 0; i < all.size(); i++)
            if (all[i].write && all[i].offset == FPGA_ENC_CLR && (all[i].value & 0x1F0000u))
                lastAck = i;
        for (size_t i = 4; i < lastAck; i++)
            EXPECT_FALSE(!all[i].write && all[i].offset == FPGA_ENC_REG) << "read at " << i;
        EXPECT_FALSE(all.back().write);
        EXPECT_EQ(all.back().offset, uint32_t(FPGA_ENC_REG));
        EXPECT_EQ(fpga_pending(), 0u);
    }
}

TEST_F(PwmIrq, SensorsArePolledOnEveryTenthInterruptOfAnyChannel)
{
    // the feed's own handler samples the gap sensor on every pulse: its
    // channel is left out here
    for (unsigned k = 1; k <= 25; k++) {
        const unsigned channel = k % 4 == 1 ? 4 : k % 4;
        fpga_raise_pending(1u << channel);
        EXPECT_EQ(xadc_reads(XADC_DIE_TEMP), k / 10) << "after interrupt " << k;
        EXPECT_EQ(xadc_reads(XADC_GAP), k / 10) << "after interrupt " << k;
    }
}

TEST_F(PwmIrq, Channel16IsRefreshedOnlyByTheCarriageChannelAtCountFive)
{
    xadc_set(XADC_AUX16, 1111);
    const struct {
        unsigned channel;
        unsigned reads;         // of XADC channel 16 after the interrupt
    } steps[] = {
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
        {0, 1},                 // counter 5
        {0, 1}, {0, 1}, {0, 1},
        {0, 2},                 // the tenth: the sensor poll reads it
        {3, 2}, {3, 2}, {3, 2}, {3, 2}, {3, 2},
        {3, 2},                 // counter 5, but not the carriage channel
        {0, 2},
    };
    unsigned k = 0;
    for (const auto &s : steps) {
        fpga_raise_pending(1u << s.channel);
        EXPECT_EQ(xadc_reads(XADC_AUX16), s.reads) << "after interrupt " << ++k;
        if (k == 6) {
            EXPECT_EQ(drv_sensor_field("adc16"), 1111);
        }
    }
}

TEST_F(PwmIrq, AStepOfTheStationAfterItsMoveSwitchesTheStationOff)
{
    // enabled without a period: the channel makes no steps of its own
    svc_pwm_period_set(0);
    svc_pwm_int_enable();
    svc_pwm_enable();
    const int before = drv_motor_field("svc_irq_cnt");
    fpga_raise_pending(1u << 2);
    EXPECT_EQ(fpga_ctrl() & (FPGA_OUT(2) | FPGA_INT_SVC), 0u);
    EXPECT_EQ(board_output("svc-en"), 1);
    EXPECT_EQ(drv_motor_field("svc_irq_cnt"), before + 1);
}

TEST_F(PwmIrq, ARunningFeedChannelInterruptsUntilItsPulsesAreUsedUp)
{
    fhu_pwm_period_set(2000);
    fhu_pwm_duty_set(1000);
    fhu_pwm_pulse_set(4, 25);
    fhu_pwm_int_enable();
    fhu_pwm_enable();
    ASSERT_TRUE(pollUntil([] { return fpga_channel_pulses(1) >= 25; }));
    // the last burst's interrupt is raised just after its pulses are counted
    EXPECT_TRUE(pollUntil([] { return fpga_pending() == 0; }));
    EXPECT_EQ(fpga_channel_pulses(1), 25u);
    EXPECT_EQ(fpga_word(FPGA_PULSE), 0x40000000u);     // mode kept, no pulse left
    EXPECT_EQ(fpga_word(FPGA_PWM0_CNT + 4) >> 16, 25u);
    EXPECT_GE(countWrites(accesses(), FPGA_ENC_CLR, 0x20000), 1u);
}

TEST_F(PwmIrq, EncoderZeroingRetriesUntilThePositionReadsZero)
{
    fpga_set_encoder(1234, 0);
    enc_positon_zero_set();
    std::vector<fpga_access> all = accesses();
    EXPECT_EQ(countWrites(all, FPGA_ENC_SET, 0x400), 1u);
    EXPECT_EQ(countWrites(all, FPGA_ENC_CLR, 0x400), 1u);
    EXPECT_EQ(logged("enc_positon_zero_set:  position set 0:0"), 1u);
    EXPECT_EQ(int32_t(fpga_word(FPGA_ENC_SET)), 0);

    // an encoder that ignores its reset: the driver gives up after 100 rounds
    fpga_set_encoder(77, 0);
    fpga_set_encoder_stuck(true);
    fpga_accesses_clear();
    hostk_log_clear();
    enc_positon_zero_set();
    all = accesses();
    EXPECT_EQ(countWrites(all, FPGA_ENC_SET, 0x400), 100u);
    EXPECT_EQ(countWrites(all, FPGA_ENC_CLR, 0x400), 100u);
    EXPECT_EQ(logged("enc_positon_zero_set:  position set 0:77"), 100u);
}

TEST_F(PwmIrq, StoppingTheFeedMovesTheEndPositionBackByThePulsesNotEmitted)
{
    const struct {
        const char *name;
        bool moving;
        int direction;
        uint32_t left;
        int stopPos;
    } cases[] = {
        {"all pulses emitted", true, 0, 0, 500},
        {"forward, stopped early", true, 0, 30, 470},
        {"backward, stopped early", true, 1, 30, 530},
        {"not moving", false, 0, 30, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        drv_set_var("fhu_stop_pos", 500);
        drv_set_motor_field("fhu_dir", c.direction);
        drv_set_busy_state(c.moving ? 0x1u : 0u);
        fhu_pwm_pulse_set(4, c.left);     // output off: the count stays as set
        fhu_pwm_int_enable();
        fhu_pwm_disable();
        EXPECT_EQ(drv_var("fhu_stop_pos"), c.stopPos);
        EXPECT_EQ(drv_busy_state() & 0x1u, 0u);
        EXPECT_EQ(fpga_ctrl() & (FPGA_OUT(1) | FPGA_INT_FHU), 0u);
        EXPECT_EQ(fpga_word(FPGA_PULSE), 0x40000000u);
    }
}

// The carriage's busy bit is set and cleared by one thread while another,
// as the feed's start and its interrupt do on the other core, sets and
// clears the feed's bit in the same word: neither may write back a stale
// copy of the other's bit (a feed bit put back is a feed waited on for ever).
TEST_F(PwmIrq, ChangesToOneMotorsBusyBitNeverUndoAnotherMotorsChange)
{
    constexpr int rounds = 20000;
    std::atomic<int> carriageLost{0};
    std::thread carriage([&] {
        for (int i = 0; i < rounds; i++) {
            cr_pwm_enable();
            if (!(drv_busy_state() & 0x2u))
                carriageLost++;
            cr_pwm_disable();
        }
    });
    int feedLost = 0;
    for (int i = 0; i < rounds; i++) {
        drv_busy_bits_set(0x1u);
        if (!(drv_busy_state() & 0x1u))
            feedLost++;
        fhu_pwm_disable();
    }
    carriage.join();
    EXPECT_EQ(carriageLost.load(), 0);
    EXPECT_EQ(feedLost, 0);
    EXPECT_EQ(drv_busy_state(), 0u);
}

}  // namespace
