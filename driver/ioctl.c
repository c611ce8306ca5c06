// SPDX-License-Identifier: GPL-2.0
/*
 * ioctl.c - motor, encoder, sensor, capture and counter requests.
 *
 * The numbers are plain 1..21, not encoded request codes: the print server
 * has always used them so. Each request acts or answers at once, in the
 * caller's thread, concurrently with the loop thread.
 */
#include <linux/kernel.h>
#include <linux/bits.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "mechdrive.h"

// word indexes the caller's block read as s32 words. min and max are inclusive. replacement is
// used for an out-of-range value.
struct prt_param_limit {
	int word;
	s32 min;
	s32 max;
	s32 replacement;
};

/* Checked in this order; a value outside its range is replaced. */
static const struct prt_param_limit prt_param_limits[] = {
	{ 2, 0, 1500, 600 },            /* moving speed */
	{ 0, 0, 5000, 2000 },           /* accel speed */
	{ 1, 0, 1000, 100 },            /* accel distance */
	{ 9, -100, 400, 0 },            /* start position */
	{ 10, 400, 3580, 3580 },        /* end position */
	{ 3, 0, 400, 100 },             /* sKp */
	{ 4, 0, 400, 20 },              /* sKi */
	{ 5, 50, 400, 110 },            /* sKd */
};

// These words are copied and flagged in the mask, which comes to 0x73F. Words 6 and 7 are never
// sent, and word 8 has no range check.
static const int prt_param_words[] = { 0, 1, 2, 3, 4, 5, 8, 9, 10 };

static long ioctl_pwm_disable(void)
{
	if (QA_DBG(QA_DEBUG_CMD))
		pr_info("pwm_disable:%d\n", cr_pwm_period_get());
	cr_pwm_disable();
	fhu_pwm_disable();
	encpwm_line_set(LINE_FHU_EN, 1);
	stop_flag = 1;
	WRITE_ONCE(busy_state, 0);
	WRITE_ONCE(Status->print_selected, 0);
	pr_info("JAM CANCEL \n");
	g_pwm_data->busy = 0;
	return 0;
}

// Only refreshes g_pwm_data; nothing is copied to the caller.
static long ioctl_pwm_state(void)
{
	g_pwm_data->pwm_period = cr_pwm_period_get();
	g_pwm_data->pwm_duty = cr_pwm_duty_get();
	g_pwm_data->enc_position = enc_positon_get();
	g_pwm_data->enc_interval = enc_interval_get();
	if (QA_DBG(QA_DEBUG_CMD)) {
		pr_info("pwm_duty:%d\n", g_pwm_data->pwm_duty);
		pr_info("pwm_period:%d\n", g_pwm_data->pwm_period);
		pr_info("enc_position:%d\n", g_pwm_data->enc_position);
		pr_info("enc_interval:%d\n", g_pwm_data->enc_interval);
	}
	return 0;
}

// Compares the new values with g_pwm_data only for the log; g_pwm_data is not updated here.
static long ioctl_start_carriage_move(void __user *argp)
{
	struct PWM_data block;

	if (copy_from_user(&block, argp, sizeof(block)))
		return -EFAULT;
	if (QA_DBG(QA_DEBUG_CMD)) {
		pr_info("accel_speed:%d->%d\n", g_pwm_data->accel_speed, block.accel_speed);
		pr_info("accel_distance:%d->%d\n", g_pwm_data->accel_distance,
			block.accel_distance);
		pr_info("moving_speed:%d->%d\n", g_pwm_data->moving_speed, block.moving_speed);
		pr_info("moving_position:%d->%d\n", g_pwm_data->moving_position,
			block.moving_position);
	}
	carriage_test_post(&block);
	return 0;
}

// Only position_mode is taken from the caller's block.
static long ioctl_stop_carriage_move(void __user *argp)
{
	struct PWM_data block;

	if (copy_from_user(&block, argp, sizeof(block)))
		return -EFAULT;
	g_pwm_data->position_mode = block.position_mode;
	BrushDC_StateStop();
	return 0;
}

/* The servo takes the words between moves (cr_params_set). */
static long ioctl_set_prt_param(void __user *argp)
{
	struct PWM_data block;
	s32 words[CR_PARAM_WORDS] = { 0 };
	// Reads the block as an array of s32 words, indexed by prt_param_words.
	const s32 *in = (const s32 *)&block;
	bool error = false;
	u32 mask = 0;
	unsigned int i;

	if (copy_from_user(&block, argp, sizeof(block)))
		return -EFAULT;
	if (QA_DBG(QA_DEBUG_CMD)) {
		pr_info("accel_speed:%d->%d\n", g_pwm_data->accel_speed, block.accel_speed);
		pr_info("accel_distance:%d->%d\n", g_pwm_data->accel_distance,
			block.accel_distance);
		pr_info("moving_speed:%d->%d\n", g_pwm_data->moving_speed, block.moving_speed);
		pr_info("start_position:%d->%d\n", g_pwm_data->start_position,
			block.start_position);
		pr_info("end_position:%d->%d\n", g_pwm_data->end_position, block.end_position);
	}
	for (i = 0; i < ARRAY_SIZE(prt_param_words); i++) {
		words[prt_param_words[i]] = in[prt_param_words[i]];
		mask |= BIT(prt_param_words[i]);
	}
	for (i = 0; i < ARRAY_SIZE(prt_param_limits); i++) {
		const struct prt_param_limit *l = &prt_param_limits[i];

		// For example, a moving speed of 2000 becomes 600. An out-of-range value is only logged,
		// and the request still returns 0.
		if (words[l->word] < l->min || words[l->word] > l->max) {
			words[l->word] = l->replacement;
			error = true;
		}
	}
	if (error)
		pr_info("set param error!!!\n");
	cr_params_set(words, mask);
	return 0;
}

/*
 * A parameter set that waits for the end of the running move shows in place
 * of the words it will replace: the print server changes one parameter by
 * reading the block, changing the word and setting the block again, which
 * would otherwise set the old words over the waiting ones.
 */
static long ioctl_get_prt_param(void __user *argp)
{
	struct PWM_data block;

	g_pwm_data->enc_position = enc_positon_get();
	cr_params_get(&block);
	return copy_to_user(argp, &block, sizeof(block)) ? -EFAULT : 0;
}

static long ioctl_debug_count(void __user *argp)
{
	struct debug_count counts;
	int i;

	// One count per capture area.
	for (i = 0; i < PI_CAPTURE_AREAS; i++) {
		counts.count[i] = debugCount[i];
		if (QA_DBG(QA_DEBUG_CMD))
			pr_info("buf_cnt[%d]:%d\n", i, debugCount[i]);
	}
	return copy_to_user(argp, &counts, sizeof(counts)) ? -EFAULT : 0;
}

static long ioctl_debug_info(void __user *argp)
{
	int i;

	if (QA_DBG(QA_DEBUG_CMD)) {
		pr_info("mod at 2019/2/12\n");
		for (i = 0; i < PI_CAPTURE_AREAS; i++)
			pr_info("buf[%d]:%d\n", i, debug_buffer[i * PI_CAPTURE_AREA_WORDS]);
	}
	// Copies the whole capture buffer, PI_CAPTURE_SIZE bytes.
	return copy_to_user(argp, debug_buffer, PI_CAPTURE_SIZE) ? -EFAULT : 0;
}

static long ioctl_feed_and_cut(void __user *argp)
{
	u32 amount;

	// Amounts above INT_MAX become negative when cast to int.
	if (copy_from_user(&amount, argp, sizeof(amount)))
		return -EFAULT;
	pr_info("CMDACTION_FEEDPAPERFEEDCUT : FHU AMOUNT :%d\n", (int)amount);
	feed_cut_post((int)amount);
	return 0;
}

static long put_u32(void __user *argp, u32 value)
{
	return copy_to_user(argp, &value, sizeof(value)) ? -EFAULT : 0;
}

static long enc_pwm_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	void __user *argp = (void __user *)arg;
	struct sensor_answer sensors;
	u8 spare[SPARE_INFO_LEN];

	if (QA_DBG(QA_DEBUG_CMD))
		pr_info("enc_pwm ioctl cmd:%d\n", cmd);

	// PWM_DUTY_SET takes its value in arg itself, not through a pointer. Requests 4 and 12 are
	// accepted and do nothing, and unknown numbers get -ENOTTY.
	switch (cmd) {
	case PWM_DISABLE:
		return ioctl_pwm_disable();
	case PWM_DUTY_SET:
		if (QA_DBG(QA_DEBUG_CMD))
			pr_info("pwm_duty_set:%d\n", (int)arg);
		cr_pwm_duty_set((u32)arg);
		return 0;
	case GET_PWM_STATE:
	case GET_PWM_STATE_5:
	case GET_PWM_STATE_7:
	case GET_PWM_STATE_8:
		return ioctl_pwm_state();
	case 4:
	case 12:
		return 0;
	case ENC_POSITION_ZERO:
		pr_notice("%s:  NNN  pwm_position_zero_set:%d\n", __func__, enc_positon_get());
		enc_positon_zero_set();
		return 0;
	case START_CARRIAGE_MOVE:
		return ioctl_start_carriage_move(argp);
	case STOP_CARRIAGE_MOVE:
		return ioctl_stop_carriage_move(argp);
	case GET_BUSY:
		if (QA_DBG(QA_DEBUG_CMD))
			pr_info("busy:%d\n", g_pwm_data->busy);
		return put_u32(argp, (u32)g_pwm_data->busy);
	case GET_DEBUG_COUNT:
		return ioctl_debug_count(argp);
	case GET_DEBUG_INFO:
		return ioctl_debug_info(argp);
	case SET_PRT_PARAM:
		return ioctl_set_prt_param(argp);
	case GET_SENSOR:
		sensor_answer_fill(&sensors);
		return copy_to_user(argp, &sensors, sizeof(sensors)) ? -EFAULT : 0;
	case GET_PRT_PARAM:
		return ioctl_get_prt_param(argp);
	case GET_SPARE_INFO:
		// The spare info is always all zeros.
		memset(spare, 0, sizeof(spare));
		return copy_to_user(argp, spare, sizeof(spare)) ? -EFAULT : 0;
	case FEED_AND_CUT:
		return ioctl_feed_and_cut(argp);
	case GET_PRINTED_SWATH:
		return put_u32(argp, (u32)g_iCollectSwath);
	case GET_TSR_TEMP:
		return copy_to_user(argp, g_tsrtemp, sizeof(g_tsrtemp)) ? -EFAULT : 0;
	default:
		return -ENOTTY;
	}
}

long dev_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	long ret;

	// The enter/leave pair makes removal wait until this request has finished.
	if (!encpwm_dev_enter())
		return -ENODEV;
	ret = enc_pwm_ioctl(file, cmd, arg);
	encpwm_dev_leave();
	return ret;
}
