// The ioctls: servo parameters and their limits, moves, sensors, capture.
#include "device_test_support.h"

#include <algorithm>

namespace {

// Passes the user pointer as the ioctl's unsigned long argument, the way the driver expects it.
long ioctl_ptr(hostk_file *f, unsigned cmd, void *p)
{
    return hostk_ioctl(f, cmd, reinterpret_cast<unsigned long>(p));
}

// Every range-checked field lies inside its limits, so each case below alters exactly one field.
PWM_data valid_params()
{
    PWM_data p{};
    p.accel_speed = 600;
    p.accel_distance = 87;
    p.moving_speed = 600;
    p.sKp = 120;
    p.sKi = 90;
    p.sKd = 110;
    p.position_mode = 1;
    p.start_position = 20;
    p.end_position = 3580;
    return p;
}

}  // namespace

TEST_F(DeviceTest, SetPrtParamReplacesValuesOutsideTheirRange)
{
    struct Case {
        int32_t PWM_data::*field;
        int32_t value;
        int32_t stored;
        bool error;
    };
    // Each case holds a member pointer, the value sent, the value the driver must keep and whether
    // the error line is logged. An out-of-range value is replaced by a fixed fallback rather than
    // clamped: moving_speed 1501 becomes 600, not 1500, and end_position 399 becomes 3580. The
    // accepted cases sit on the limits (1500, -100, 3580, 50, 400).
    const Case cases[] = {
        {&PWM_data::moving_speed, 1501, 600, true},
        {&PWM_data::moving_speed, 1500, 1500, false},
        {&PWM_data::moving_speed, -1, 600, true},
        {&PWM_data::accel_speed, 5001, 2000, true},
        {&PWM_data::accel_speed, 0, 0, false},
        {&PWM_data::accel_distance, 1001, 100, true},
        {&PWM_data::start_position, -101, 0, true},
        {&PWM_data::start_position, -100, -100, false},
        {&PWM_data::start_position, 401, 0, true},
        {&PWM_data::end_position, 399, 3580, true},
        {&PWM_data::end_position, 3580, 3580, false},
        {&PWM_data::end_position, 3581, 3580, true},
        {&PWM_data::sKp, 401, 100, true},
        {&PWM_data::sKi, -5, 20, true},
        {&PWM_data::sKd, 49, 110, true},
        {&PWM_data::sKd, 50, 50, false},
        {&PWM_data::sKd, 400, 400, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        // Cleared for each case, so that the count of error lines belongs to this value alone.
        hostk_log_clear();
        PWM_data p = valid_params();
        p.*c.field = c.value;
        ASSERT_EQ(ioctl_ptr(m_file, SET_PRT_PARAM, &p), 0);
        EXPECT_EQ(drv_servo()->*c.field, c.stored);
        EXPECT_EQ(logged("set param error!!!"), c.error ? 1u : 0u);
    }
}

// Only the parameter words are copied in; pwm_period, moving_position and busy keep their zeroed
// driver values.
TEST_F(DeviceTest, SetPrtParamTakesOnlyTheParameterWords)
{
    PWM_data p = valid_params();
    p.pwm_period = 777;
    p.moving_position = 1234;
    p.busy = 1;
    p.position_mode = 3;
    ASSERT_EQ(ioctl_ptr(m_file, SET_PRT_PARAM, &p), 0);
    EXPECT_EQ(drv_servo()->position_mode, 3);
    EXPECT_EQ(drv_servo()->pwm_period, 0);
    EXPECT_EQ(drv_servo()->moving_position, 0);
    EXPECT_EQ(drv_servo()->busy, 0);
}

TEST_F(DeviceTest, CarriageMoveBlockAndFaultingCopies)
{
    PWM_data p = valid_params();
    p.moving_position = 2000;
    ASSERT_EQ(ioctl_ptr(m_file, START_CARRIAGE_MOVE, &p), 0);
    EXPECT_EQ(status().carriage_test_request, 1);

    // Reset first, so that a 0 after the faulting call shows that no move was requested.
    status().carriage_test_request = 0;
    // Makes 16 bytes starting 100 bytes into the block fault, so the copy-in of the whole block
    // fails.
    hostk_uaccess_set_fault(reinterpret_cast<char *>(&p) + 100, 16);
    EXPECT_EQ(ioctl_ptr(m_file, START_CARRIAGE_MOVE, &p), -EFAULT);
    EXPECT_EQ(status().carriage_test_request, 0) << "a damaged block starts no move";

    sensor_answer s;
    // The faulting range covers the whole answer, so the copy-out fails.
    hostk_uaccess_set_fault(&s, sizeof(s));
    EXPECT_EQ(ioctl_ptr(m_file, GET_SENSOR, &s), -EFAULT);
    // Later tests must see working user copies again.
    hostk_uaccess_clear_fault();
}

TEST_F(DeviceTest, UnknownIoctlsAreRefusedAndReservedOnesDoNothing)
{
    EXPECT_EQ(hostk_ioctl(m_file, 0, 0), -ENOTTY);
    EXPECT_EQ(hostk_ioctl(m_file, 22, 0), -ENOTTY);
    // This number also carries direction and size bits, and it is still refused.
    EXPECT_EQ(hostk_ioctl(m_file, 0x80044D01u, 0), -ENOTTY);
    // Numbers 4 and 12 are accepted and return 0 with no other effect checked.
    EXPECT_EQ(hostk_ioctl(m_file, 4, 0), 0);
    EXPECT_EQ(hostk_ioctl(m_file, 12, 0), 0);
}

TEST_F(DeviceTest, PwmDisableStopsEverything)
{
    status().print_selected = 0x81;
    drv_servo()->busy = 1;
    drv_reg_set_word(0x34, 0x00000020);
    ASSERT_EQ(hostk_ioctl(m_file, PWM_DISABLE, 0), 0);
    EXPECT_EQ(status().print_selected, 0);
    EXPECT_EQ(drv_servo()->busy, 0);
    EXPECT_EQ(drv_var("stop_flag"), 1);
    // The low two control bits end cleared, and word 0x34 goes from 0x20 to 0x40000000.
    EXPECT_EQ(drv_ctrl_bits() & 0x3u, 0u);
    EXPECT_EQ(drv_reg_word(0x34), 0x40000000u);
    EXPECT_EQ(logged("JAM CANCEL"), 1u);
}

TEST_F(DeviceTest, StateIoctlReadsTheCarriageRegisters)
{
    // Word 0 packs the duty in its high half and the period in its low half: (300<<16)|5000 reads
    // as period 5000 and duty 300. Word 0x14 is stored raw, so uint32_t(-25) reads back as -25.
    drv_reg_set_word(0x00, (300u << 16) | 5000u);
    drv_reg_set_word(0x14, uint32_t(-25));
    drv_reg_set_word(0x18, 4096);
    ASSERT_EQ(hostk_ioctl(m_file, GET_PWM_STATE_7, 0), 0);
    EXPECT_EQ(drv_servo()->pwm_period, 5000);
    EXPECT_EQ(drv_servo()->pwm_duty, 300);
    EXPECT_EQ(drv_servo()->enc_position, -25);
    EXPECT_EQ(drv_servo()->enc_interval, 4096);

    // Only the high half changes; the period 5000 in the low half survives.
    ASSERT_EQ(hostk_ioctl(m_file, PWM_DUTY_SET, 1234), 0);
    EXPECT_EQ(drv_reg_word(0x00), (1234u << 16) | 5000u);

    PWM_data out{};
    drv_reg_set_word(0x14, 77);
    // The encoder is read afresh (77), while the duty stays at the last state read's 300, not the
    // 1234 just written.
    ASSERT_EQ(ioctl_ptr(m_file, GET_PRT_PARAM, &out), 0);
    EXPECT_EQ(out.enc_position, 77);
    EXPECT_EQ(out.pwm_duty, 300);

    // Starts at 9, so a result of 1 proves the ioctl wrote it.
    uint32_t busy = 9;
    drv_servo()->busy = 1;
    ASSERT_EQ(ioctl_ptr(m_file, GET_BUSY, &busy), 0);
    EXPECT_EQ(busy, 1u);
}

TEST_F(DeviceTest, SensorAnswerOrder)
{
    // Set to 0x12345; the answer keeps only the low 16 bits, 0x2345.
    outside_set_encoder_pos(0x12345);
    ASSERT_EQ(write(record(PWMCMD_FACTORY, {}, 0, PWMCMD_FACTORY_LEN)), 37);   // sensor, not ADC
    sensor_answer s{};
    ASSERT_EQ(ioctl_ptr(m_file, GET_SENSOR, &s), 0);
    EXPECT_EQ(s.encoder_pos, 0x2345) << "low 16 bits of the pen module's position";

    auto adc = record(PWMCMD_FACTORY, {}, 0, PWMCMD_FACTORY_LEN);
    // Byte 35 set to 1 selects the ADC path, so black_mark comes from channel 19.
    adc[35] = 1;
    write(adc);
    outside_set_xadc(19, 3210);
    ASSERT_EQ(ioctl_ptr(m_file, GET_SENSOR, &s), 0);
    EXPECT_EQ(s.black_mark, 3210) << "black mark through the ADC";
}

TEST_F(DeviceTest, FeedAndCutTakesTheAmount)
{
    uint32_t amount = 2500;
    ASSERT_EQ(ioctl_ptr(m_file, FEED_AND_CUT, &amount), 0);
    EXPECT_EQ(drv_var("g_cmd_fhu_move_amount"), 2500);
    EXPECT_EQ(drv_var("g_cmd_action_flag"), 3);
}

TEST_F(DeviceTest, CaptureAreaAndCounters)
{
    // Filled with 0xEE, so a count of all zeros proves that every byte was overwritten.
    std::vector<uint8_t> capture(PI_CAPTURE_SIZE, 0xEE);
    ASSERT_EQ(ioctl_ptr(m_file, GET_DEBUG_INFO, capture.data()), 0);
    EXPECT_EQ(std::count(capture.begin(), capture.end(), 0), ptrdiff_t(PI_CAPTURE_SIZE));

    debug_count counts;
    std::memset(&counts, 0xEE, sizeof(counts));
    ASSERT_EQ(ioctl_ptr(m_file, GET_DEBUG_COUNT, &counts), 0);
    for (uint32_t c : counts.count)
        EXPECT_EQ(c, 0u);

    // The swath count comes straight from g_iCollectSwath.
    drv_set_var("g_iCollectSwath", 17);
    uint32_t swaths = 0;
    ASSERT_EQ(ioctl_ptr(m_file, GET_PRINTED_SWATH, &swaths), 0);
    EXPECT_EQ(swaths, 17u);
}
