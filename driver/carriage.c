// SPDX-License-Identifier: GPL-2.0
/*
 * carriage.c - the carriage servo: a trapezoidal speed profile to a target
 * encoder position, run by two interrupt routines. The encoder interrupt
 * measures position and speed; the carriage channel's interrupt (once per
 * PWM period) runs the state machine, the stall, jam and time checks and,
 * every 16th period, the PID speed loop.
 *
 * PWM_data holds the servo's 55 words; words 0..14 are the ones user space
 * reads and writes through the ioctls (speeds, gains, positions, busy). Both
 * interrupt routines share it with the loop thread and the ioctls without a
 * lock: a move is started from process context only, and the start writes
 * every word before it enables the channel's interrupt; a stop from process
 * context first switches the channel and its interrupt off.
 *
 * The parameters the QA record and the parameter ioctl set (words 0..10:
 * speeds, gains, positions) are the exception: they arrive from the print
 * server at any time, also while the carriage moves, and the PID loop reads
 * the gains on every run. A set is taken between moves only: at once while
 * the carriage is idle, else it waits and the loop applies it once the move
 * is over. A move start marks the carriage busy under the same lock, so a
 * set is either whole before the move or after it.
 */
#include <linux/kernel.h>
#include <linux/bits.h>
#include <linux/irqflags.h>
#include <linux/spinlock.h>
#include <linux/string.h>

#include "mechdrive.h"
#include "outside.h"

struct PWM_data *g_pwm_data;
struct PWM_data g_enc_pwm_temp_data;

/* the servo's own words, after the ones user space sets */
#define W_TARGET                11
#define W_INTERVAL              13
#define W_BUSY                  14
#define W_LOCK                  15
#define W_POSITION              16
#define W_SPEED_POS             17
#define W_DESIRED               19
#define W_DECEL_DIST            21
#define W_START                 22
#define W_DECEL_START           23
#define W_ACCEL_VALUE           24
#define W_DECEL_VALUE           25
#define W_SPEED                 26
#define W_PREV_SPEED            27
#define W_ISR_COUNT             28
#define W_STATE                 29
#define W_CAPTURE               30
#define W_REF_SPEED             33
#define W_OUTPUT                35
#define W_OFFSET_SPEED          36
#define W_DECEL_PERIODS         37
#define W_APPLIED               40
#define W_RETURN_PASS           41
#define W_PRINT_MODE            42
#define W_WAIT_LIMIT            44
#define W_NO_EDGE               45
#define W_LAST_ERROR            46
#define W_INTEGRAL              47
#define W_START_ERROR           50
#define W_PID_RUNS              53

#define W(n)                    SERVO_WORD(W_##n)
/* STATE, BUSY and NO_EDGE are also written from process context (a stop, a
 * new move) while the timer interrupt runs the servo: they are read and
 * written with READ_ONCE/WRITE_ONCE. */

enum servo_state {
	ST_IDLE, ST_START, ST_ACCEL, ST_STEADY, ST_DECEL, ST_SETTLE, ST_STOP, ST_ERROR,
};

#define SERVO_PERIOD            10000
#define SERVO_START_DUTY        8000
#define SERVO_START_OUTPUT      4000
#define OUTPUT_MAX              4900
#define OUTPUT_MIN              30
#define OUTPUT_KICK             5000
#define OUTPUT_BIAS             800
#define SLEW_PER_PERIOD         50
#define NO_EDGE_STALL           2000
#define DECEL_NO_EDGE           100
#define SETTLE_INTERVAL         18000
#define SETTLE_MIN_OUTPUT       20
#define STOP_SPEED              160
#define SPEED_CONSTANT          2500000
#define JAM_SAMPLES             30
#define JAM_MOVED_MIN           19
#define WAIT_LIMIT              16000
#define WAIT_LIMIT_SLOW         40000
#define PRINT_MODE_SPLIT        1499
#define CAPTURE_LIMIT           8192

static int iIntervalSum;
static int iIntervalCnt;
int g_jamcheck_enc_pos;
int g_jamcheck_enc_arr[JAM_SAMPLES];
int g_gotohome_mode;

#define MOTION_LOG(...)                                 \
	do {                                            \
		if (QA_DBG(QA_DEBUG_MOTION))            \
			pr_info(__VA_ARGS__);           \
	} while (0)
#define CMD_LOG(...)                                    \
	do {                                            \
		if (QA_DBG(QA_DEBUG_CMD))               \
			pr_info(__VA_ARGS__);           \
	} while (0)

/* Resets the controller; without a valid QA block the motion defaults apply. */
void BrushDC_Init(void)
{
	SERVO_WORD(14) = 0;
	SERVO_WORD(15) = 0;
	SERVO_WORD(41) = 0;
	SERVO_WORD(42) = 0;
	if (QA->qa_checksum != QA_CHECKSUM_VALID) {
		SERVO_WORD(0) = 2000;
		SERVO_WORD(1) = 100;
		SERVO_WORD(2) = 700;
		SERVO_WORD(3) = 60;
		SERVO_WORD(4) = 2;
		SERVO_WORD(5) = 0;
		SERVO_WORD(8) = 0;
		SERVO_WORD(9) = 20;
		SERVO_WORD(10) = 3580;
		SERVO_WORD(11) = 0;
	}
	SERVO_WORD(44) = WAIT_LIMIT;
	SERVO_WORD(45) = 0;
}

/* ---- parameters between moves ----------------------------------------- */

static DEFINE_SPINLOCK(cr_params_lock);
static s32 cr_params_pending[CR_PARAM_WORDS];
static u32 cr_params_mask;              /* words waiting in cr_params_pending */

/* The words of a set (bit n of mask: word n) to the same places in to. */
static void cr_params_copy(s32 *to, const s32 *from, u32 mask)
{
	unsigned int i;

	for (i = 0; i < CR_PARAM_WORDS; i++)
		if (mask & BIT(i))
			to[i] = from[i];
}

/* Caller holds cr_params_lock. */
static void cr_params_take(void)
{
	if (!cr_params_mask || READ_ONCE(W(BUSY)))
		return;
	cr_params_copy(&SERVO_WORD(0), cr_params_pending, cr_params_mask);
	cr_params_mask = 0;
}

void cr_params_set(const s32 *words, u32 mask)
{
	unsigned long flags;

	spin_lock_irqsave(&cr_params_lock, flags);
	cr_params_copy(cr_params_pending, words, mask);
	cr_params_mask |= mask & (BIT(CR_PARAM_WORDS) - 1);
	cr_params_take();
	spin_unlock_irqrestore(&cr_params_lock, flags);
}

void cr_params_apply(void)
{
	unsigned long flags;

	spin_lock_irqsave(&cr_params_lock, flags);
	cr_params_take();
	spin_unlock_irqrestore(&cr_params_lock, flags);
}

/* The servo block with a waiting set in place of the words it replaces. */
void cr_params_get(struct PWM_data *out)
{
	unsigned long flags;

	spin_lock_irqsave(&cr_params_lock, flags);
	*out = *g_pwm_data;
	cr_params_copy((s32 *)out, cr_params_pending, cr_params_mask);
	spin_unlock_irqrestore(&cr_params_lock, flags);
}

/* The start of a move: from here on a parameter set waits for its end. */
static void claim_carriage(void)
{
	unsigned long flags;

	spin_lock_irqsave(&cr_params_lock, flags);
	WRITE_ONCE(W(BUSY), 1);
	spin_unlock_irqrestore(&cr_params_lock, flags);
}

static void set_state(int state)
{
	WRITE_ONCE(W(STATE), state);
	MOTION_LOG("S:%d\n", state);
}

void BrushDC_Dir_Set(int negative)
{
	if (negative) {
		WRITE_ONCE(Motor->cr_dir, 1);
		encpwm_line_set(LINE_CR_DIR, 0);
	} else {
		WRITE_ONCE(Motor->cr_dir, 0);
		encpwm_line_set(LINE_CR_DIR, 1);
	}
}

int BrushDC_PwmLimit(int low, int value, int high)
{
	return value < low ? low : value > high ? high : value;
}

/* Applies the output: direction by its sign, duty twice its magnitude. While
 * accelerating the applied output follows at a limited slew. */
void BrushDC_PwmCon(void)
{
	int out = W(OUTPUT);
	int applied = W(APPLIED);

	BrushDC_Dir_Set(out <= 0);
	if (READ_ONCE(W(STATE)) == ST_ACCEL) {
		if (out > applied + SLEW_PER_PERIOD)
			applied += SLEW_PER_PERIOD;
		else if (out < applied - SLEW_PER_PERIOD)
			applied -= SLEW_PER_PERIOD;
		else
			applied = out;
	} else {
		applied = out;
	}
	W(APPLIED) = applied;
	cr_pwm_duty_set(2 * abs(applied));
}

/*
 * Resets the servo's words for a new move. The encoder and servo interrupts
 * read and write them (a previous move may still send encoder edges), so
 * they are reset with interrupts off, as one step.
 */
void BrushDC_VariableInit(void)
{
	static const int cleared[] = { 15, 37, 28, 45, 29, 26, 34, 38, 39, 40, 49, 47, 53, 13 };
	unsigned long flags;
	unsigned int i;

	local_irq_save(flags);
	for (i = 0; i < ARRAY_SIZE(cleared); i++)
		SERVO_WORD(cleared[i]) = 0;
	W(SPEED_POS) = READ_ONCE(W(POSITION));
	W(START) = READ_ONCE(W(POSITION));
	W(START_ERROR) = W(DESIRED);
	iIntervalSum = 0;
	iIntervalCnt = 0;
	local_irq_restore(flags);
	MOTION_LOG("dc_idle1");
}

void BrushDC_StateStop(void)
{
	cr_pwm_disable();
	WRITE_ONCE(W(BUSY), 0);
	W(OUTPUT) = 0;
	BrushDC_PwmCon();
	if (W(RETURN_PASS) && Motor->svc_target == 3) {
		WRITE_ONCE(W(PRINT_MODE), 1);
		W(RETURN_PASS) = 0;
		g_pwm_data->moving_position = enc_positon_get() > PRINT_MODE_SPLIT ?
						      g_pwm_data->start_position :
						      g_pwm_data->end_position;
		MOTION_LOG("cr8");
		carridgeMove();
		return;
	}
	WRITE_ONCE(W(STATE), ST_IDLE);
	W(TARGET) = enc_positon_get();
	if (W(TARGET) < 0)
		W(TARGET) = 0;
	MOTION_LOG("S:%d\n", ST_IDLE);
	MOTION_LOG("dc_idle0");
	MOTION_LOG("stop:%d\n\r", W(TARGET));
}

void BrushDC_StateError(void)
{
	cr_pwm_duty_set(0);
	WRITE_ONCE(W(BUSY), 0);
	W(LOCK) = 1;
	cr_pwm_disable();
	pr_err("[PWM][ERROR] stop_flag 1 in PRINTING\n");
	stop_flag = 1;
	fifo_cancel();
	Status->error_code_bits |= ERR_CARRIAGE;
	WRITE_ONCE(Status->state, PRT_ERROR);
	state_bits_clear(&busy_state, BUSY_CR);
	if (!g_gotohome_mode) {
		pr_err("%s: FHU_STOP!", __func__);
		FHU_STOP();
	}
	pr_err("[PWM][ERROR] %s DC State Error Printer Status = %X \n", __func__,
	       Status->error_code_bits);
}

/* ---- move start ---------------------------------------------------------- */

static int distance_to_target(void)
{
	return abs(READ_ONCE(W(POSITION)) - W(TARGET));
}

void calcAccelDecelDistance(void)
{
	int desired = W(DESIRED);
	int m = min(abs(desired), 600);
	int d = distance_to_target();
	int accel_distance = g_pwm_data->accel_distance ? g_pwm_data->accel_distance : 1;

	if (d > 2 * m) {
		W(DECEL_DIST) = m / 2;
	} else {
		int even = d & ~1;

		W(DECEL_DIST) = d / 4;
		if (even < abs(desired)) {
			int reduced = max(even, W(OFFSET_SPEED));

			desired = desired < 0 ? -reduced : reduced;
			W(DESIRED) = desired;
		}
	}
	if (desired > 0)
		W(ACCEL_VALUE) = (desired - W(OFFSET_SPEED)) * 1024 / accel_distance;
	else
		W(ACCEL_VALUE) = (desired + W(OFFSET_SPEED)) * 1024 / accel_distance;
	if (W(ACCEL_VALUE) == 0) {
		W(ACCEL_VALUE) = 1;
		MOTION_LOG("accel_value == 0\n");
	}
	W(DECEL_VALUE) = W(DECEL_DIST) ? desired * 1024 / W(DECEL_DIST) : desired * 1024;
	if (!READ_ONCE(W(PRINT_MODE)))
		MOTION_LOG("speed:%d,Decel dist:%d,accel_value:%d,decel_value:%d\n\r", desired,
			   W(DECEL_DIST), W(ACCEL_VALUE), W(DECEL_VALUE));
	if (READ_ONCE(W(BUSY)) > 1)
		MOTION_LOG("desired_speed:%d,busy:%d,current_position:%d,moving_position:%d\n",
			   desired, READ_ONCE(W(BUSY)), READ_ONCE(W(POSITION)), W(TARGET));
}

/* accel_distance 0 (a QA value) is taken as 1, as in the normal calculation */
void Slow_calcAccelDecelDistance(void)
{
	int desired = W(DESIRED);
	int accel_distance = g_pwm_data->accel_distance ? g_pwm_data->accel_distance : 1;

	W(DECEL_DIST) = 20;
	if (desired > 0)
		W(ACCEL_VALUE) = (desired - W(OFFSET_SPEED)) * 1024 / accel_distance;
	else
		W(ACCEL_VALUE) = (desired + W(OFFSET_SPEED)) * 1024 / accel_distance;
	/*
	 * A slow move starts at its cruise speed, so the slope is 0; its
	 * stand-in keeps the move's sign. A positive slope on a move towards
	 * home would ramp the set-point from the cruise speed towards zero (and
	 * past it for an acceleration distance above the speed), winding the
	 * integral up until the carriage stops short and the stall check fires.
	 */
	if (W(ACCEL_VALUE) == 0) {
		W(ACCEL_VALUE) = desired < 0 ? -1024 : 1024;
		MOTION_LOG("accel_value == 0\n");
	}
	W(DECEL_VALUE) = desired * 1024 / 20;
}

/* The end of every move start: pins, profile words, the channel running. */
static void start_motor(void)
{
	cr_pwm_int_disable();
	encpwm_line_set(LINE_CR_CTRL_MODE, 0);
	encpwm_line_set(LINE_CR_SLEEP, 1);
}

static void run_motor(void)
{
	int desired = W(DESIRED);

	W(DECEL_START) = desired < 0 ? W(TARGET) + W(DECEL_DIST) : W(TARGET) - W(DECEL_DIST);
	BrushDC_Dir_Set(desired <= 0);
	cr_pwm_period_set(SERVO_PERIOD);
	W(OUTPUT) = desired <= 0 ? -SERVO_START_OUTPUT : SERVO_START_OUTPUT;
	g_jamcheck_enc_pos = 0;
	cr_pwm_duty_set(SERVO_START_DUTY);
	cr_pwm_int_enable();
	cr_pwm_enable();
}

static void set_desired_speed(void)
{
	if (g_pwm_data->moving_speed < W(OFFSET_SPEED))
		g_pwm_data->moving_speed = W(OFFSET_SPEED);
	W(DESIRED) = W(TARGET) < READ_ONCE(W(POSITION)) ? -g_pwm_data->moving_speed :
						 g_pwm_data->moving_speed;
	W(WAIT_LIMIT) = W(OFFSET_SPEED) < 100 ? WAIT_LIMIT_SLOW : WAIT_LIMIT;
}

/*
 * A move refused here runs nothing, so it must not leave the carriage busy:
 * GET_BUSY and the servo screens would wait for a move that never ends.
 */
static void refuse_move(void)
{
	WRITE_ONCE(W(BUSY), 0);
}

void carridgeMove(void)
{
	int d;

	MOTION_LOG("start cr move dir  %d %d\n", READ_ONCE(W(BUSY)), READ_ONCE(W(STATE)));
	if (READ_ONCE(W(BUSY)) == 1 && READ_ONCE(W(STATE)) != ST_IDLE) {
		pr_info("Carriage is busy:%d,%d\n", READ_ONCE(W(BUSY)), READ_ONCE(W(STATE)));
		return;
	}
	claim_carriage();
	Debug_Data_Init();
	W(OFFSET_SPEED) = max(g_pwm_data->moving_speed - 50, 100);
	WRITE_ONCE(W(POSITION), enc_positon_get());
	MOTION_LOG("print mode:%d\n", W(PRINT_MODE));
	MOTION_LOG("carriage move : start_speed:%d,distance:%d,move_speed:%d,destination:%d,curr_position:%d\n",
		   g_pwm_data->accel_speed, g_pwm_data->accel_distance, g_pwm_data->moving_speed,
		   W(TARGET), READ_ONCE(W(POSITION)));
	d = distance_to_target();
	if (d == 0) {
		pr_info("same position\n");
		refuse_move();
		return;
	}
	if (d <= 9) {
		pr_info("%s: distance too small: (CUR:%d, MOV:%d) = %d \n", __func__,
			READ_ONCE(W(POSITION)), W(TARGET), d);
		refuse_move();
		return;
	}
	if (d <= 100) {
		pr_info("In Deadband cur_pos:%d,stop_pos:%d\n\r", READ_ONCE(W(POSITION)), W(TARGET));
		refuse_move();
		return;
	}
	set_desired_speed();
	MOTION_LOG("%s: offset speed = %d", __func__, W(OFFSET_SPEED));
	MOTION_LOG("%s: desired speed = %d", __func__, W(DESIRED));
	calcAccelDecelDistance();
	BrushDC_VariableInit();
	start_motor();
	/* the encoder interrupt writes the position on every edge, moving or not */
	WRITE_ONCE(W(POSITION), enc_positon_get());
	MOTION_LOG("current pos:%d\n", READ_ONCE(W(POSITION)));
	MOTION_LOG("mclk:%d,conv_c:%d,desire_s:%d\n", 100000000, SPEED_CONSTANT, W(DESIRED));
	MOTION_LOG("desired speed:%d,busy:%d\n", W(DESIRED), READ_ONCE(W(BUSY)));
	run_motor();
}

void Slow_PruMove(void)
{
	int d, before;

	MOTION_LOG("start cr move dir  %d %d\n", READ_ONCE(W(BUSY)), READ_ONCE(W(STATE)));
	if (READ_ONCE(W(BUSY)) == 1 && READ_ONCE(W(STATE)) != ST_IDLE) {
		pr_info("%s: Carriage is busy:%d,%d\n", __func__, READ_ONCE(W(BUSY)), READ_ONCE(W(STATE)));
		return;
	}
	claim_carriage();
	Debug_Data_Init();
	W(OFFSET_SPEED) = g_pwm_data->moving_speed;
	WRITE_ONCE(W(POSITION), enc_positon_get());
	MOTION_LOG("print mode:%d\n", W(PRINT_MODE));
	MOTION_LOG("carriage move : start_speed:%d,distance:%d,move_speed:%d,destination:%d,curr_position:%d\n",
		   g_pwm_data->accel_speed, g_pwm_data->accel_distance, g_pwm_data->moving_speed,
		   W(TARGET), READ_ONCE(W(POSITION)));
	d = distance_to_target();
	if (d == 0) {
		pr_info("%s: SAME POSITION!", __func__);
		refuse_move();
		return;
	}
	if (d <= 9) {
		pr_info("%s: distance is too small:%d\n", __func__, d);
		refuse_move();
		return;
	}
	set_desired_speed();
	MOTION_LOG("%s: offset speed = %d", __func__, W(OFFSET_SPEED));
	MOTION_LOG("%s: desired speed = %d", __func__, W(DESIRED));
	Slow_calcAccelDecelDistance();
	BrushDC_VariableInit();
	start_motor();
	/* the encoder interrupt writes the position on every edge, moving or not */
	before = READ_ONCE(W(POSITION));
	WRITE_ONCE(W(POSITION), enc_positon_get());
	if (READ_ONCE(W(POSITION)) != before)
		pr_info("%s:  POSITION is DIFFERENT before dc motor move!! %d != %d", __func__,
			before, READ_ONCE(W(POSITION)));
	MOTION_LOG("current pos:%d\n", READ_ONCE(W(POSITION)));
	MOTION_LOG("mclk:%d,conv_c:%d,desire_s:%d\n", 100000000, SPEED_CONSTANT, W(DESIRED));
	MOTION_LOG("desired speed:%d,busy:%d\n", W(DESIRED), READ_ONCE(W(BUSY)));
	run_motor();
}

/* ---- the controller -------------------------------------------------------- */

static bool moving_positive(void)
{
	return W(DESIRED) > 0;
}

static void state_accel(void)
{
	int pos = READ_ONCE(W(POSITION)), start = W(START);
	int desired = W(DESIRED), offset = W(OFFSET_SPEED);

	if (desired > 0) {
		W(REF_SPEED) = pos > start ? min(desired, offset + ((pos - start) * W(ACCEL_VALUE) >> 10)) :
					     offset;
		if (pos >= start + g_pwm_data->accel_distance)
			WRITE_ONCE(W(STATE), ST_STEADY);
	} else {
		W(REF_SPEED) = pos < start ? max(desired, ((start - pos) * W(ACCEL_VALUE) >> 10) - offset) :
					     -offset;
		if (pos <= start - g_pwm_data->accel_distance)
			WRITE_ONCE(W(STATE), ST_STEADY);
	}
}

static void state_steady(void)
{
	int pos = READ_ONCE(W(POSITION));

	W(REF_SPEED) = W(DESIRED);
	if (moving_positive() ? pos >= W(DECEL_START) : pos <= W(DECEL_START))
		set_state(ST_DECEL);
}

static void settle_now(void)
{
	set_state(ST_SETTLE);
	cr_pwm_duty_set(0);
}

static void state_decel(void)
{
	bool positive = moving_positive();
	int pos = READ_ONCE(W(POSITION));

	if (positive ? pos >= W(TARGET) : pos <= W(TARGET)) {
		W(REF_SPEED) = 0;
		if (abs(W(SPEED)) < STOP_SPEED)
			settle_now();
		return;
	}
	if (positive ? pos > W(DECEL_START) : pos < W(DECEL_START))
		W(REF_SPEED) = W(DESIRED) - (abs(pos - W(DECEL_START)) * W(DECEL_VALUE) >> 10);
	else
		W(REF_SPEED) = W(DESIRED);
	if (READ_ONCE(W(PRINT_MODE)) && abs(W(SPEED)) < STOP_SPEED) {
		settle_now();
		CMD_LOG("@");
		return;
	}
	if (++W(DECEL_PERIODS) > DECEL_NO_EDGE) {
		CMD_LOG("decel stop\n");
		settle_now();
	}
}

static void state_settle(void)
{
	int out = W(OUTPUT);

	/* A carriage that came to rest between two counts sends no edge that
	 * could show a long interval, and the servo would stay busy: no edge
	 * for as long as the deceleration waits for one ends the settling too. */
	if (W(INTERVAL) > SETTLE_INTERVAL || READ_ONCE(W(NO_EDGE)) > DECEL_NO_EDGE) {
		set_state(ST_STOP);
		return;
	}
	if (moving_positive())
		out = min(max(SETTLE_MIN_OUTPUT, out - 50), OUTPUT_MAX);
	else
		out = max(min(-SETTLE_MIN_OUTPUT, out + 50), -OUTPUT_MAX);
	W(OUTPUT) = out;
	cr_pwm_duty_set(2 * abs(out));
	W(APPLIED) = out;
}

static void state_idle(void)
{
	if (!READ_ONCE(W(PRINT_MODE))) {
		MOTION_LOG("idle state:%d,%d\n", READ_ONCE(W(BUSY)), W(LOCK));
		if (READ_ONCE(W(BUSY)) == 0)
			cr_pwm_disable();
	}
	if (READ_ONCE(W(BUSY)) == 1 && W(LOCK) == 0) {
		BrushDC_PwmCon();
		set_state(ST_START);
	}
}

static void run_state(void)
{
	switch (READ_ONCE(W(STATE))) {
	case ST_IDLE:
		state_idle();
		break;
	case ST_START:
		BrushDC_Dir_Set(W(DESIRED) < 0);
		set_state(ST_ACCEL);
		break;
	case ST_ACCEL:
		state_accel();
		break;
	case ST_STEADY:
		state_steady();
		break;
	case ST_DECEL:
		state_decel();
		break;
	case ST_SETTLE:
		state_settle();
		break;
	case ST_STOP:
		BrushDC_StateStop();
		break;
	default:
		pr_err("[PWM][ERROR]state_err2");
		BrushDC_StateError();
		break;
	}
}

void BrushDC_PIDServo(void)
{
	int error, gain, p, i, out, sign;
	int start = W(START), pos = READ_ONCE(W(POSITION));

	W(PID_RUNS)++;
	if (!READ_ONCE(W(BUSY)))
		return;
	sign = moving_positive() ? 1 : -1;
	error = W(REF_SPEED) - W(SPEED);
	gain = g_pwm_data->sKp;
	if (abs(error) > 100)
		gain = gain * 2;
	else if (abs(error) > 50)
		gain = gain * 3 / 2;
	else if (abs(error) <= 14)
		gain = gain / 2;
	p = (error * gain) >> 4;
	W(INTEGRAL) += error;
	W(LAST_ERROR) = error;
	W(START_ERROR) = error;
	i = ((g_pwm_data->sKi * W(INTEGRAL)) >> 8) + sign * OUTPUT_BIAS;
	out = p + i;

	if ((u32)g_pwm_data->moving_speed > (u32)(QA->speedPRU - 100) && abs(pos - start) < 80 &&
	    abs(W(SPEED)) <= 224 && READ_ONCE(W(BUSY)) == 1) {
		W(OUTPUT) = sign * OUTPUT_KICK;
		W(INTEGRAL) = 0;
	} else if (W(PID_RUNS) > 2) {
		W(OUTPUT) = out;
	} else {
		W(INTEGRAL) = 0;
	}
	if (sign > 0)
		W(OUTPUT) = BrushDC_PwmLimit(OUTPUT_MIN, W(OUTPUT), OUTPUT_MAX);
	else
		W(OUTPUT) = BrushDC_PwmLimit(-OUTPUT_MAX, W(OUTPUT), -OUTPUT_MIN);
	BrushDC_PwmCon();
}

/* The pen module's count has hardly moved over the last 30 checks: jammed. */
static bool jam_check(int state)
{
	int pos = (int)get_encoder_pos();
	int oldest;

	if (g_jamcheck_enc_pos < JAM_SAMPLES) {
		g_jamcheck_enc_arr[g_jamcheck_enc_pos++] = pos;
	} else {
		memmove(g_jamcheck_enc_arr, g_jamcheck_enc_arr + 1,
			(JAM_SAMPLES - 1) * sizeof(g_jamcheck_enc_arr[0]));
		g_jamcheck_enc_arr[JAM_SAMPLES - 1] = pos;
	}
	if (g_jamcheck_enc_pos < JAM_SAMPLES)
		return false;
	oldest = g_jamcheck_enc_arr[0];
	if (abs(pos - oldest) > JAM_MOVED_MIN)
		return false;
	pr_err("[PWM][ERROR] Motor JAM:%d %d stage %d \n", pos, oldest, state);
	BrushDC_StateError();
	Status->error_code_bits |= ERR_JAM;
	return true;
}

void BrushDC_Controller_Isr(void)
{
	int state;

	W(ISR_COUNT)++;
	/* homing clears the edge counter from process context meanwhile */
	WRITE_ONCE(W(NO_EDGE), READ_ONCE(W(NO_EDGE)) + 1);
	state = READ_ONCE(W(STATE));
	if (READ_ONCE(W(NO_EDGE)) > NO_EDGE_STALL && READ_ONCE(W(BUSY)) == 1) {
		switch (state) {
		case ST_STEADY:
		case ST_DECEL:
		case ST_STOP:
		case ST_ERROR:
			pr_err("%s: [ERROR] Motor stall:%d,pwm:%d State %x status %d sm = %d \n",
			       __func__, READ_ONCE(W(POSITION)), W(OUTPUT), Status->error_code_bits,
			       READ_ONCE(Status->state), state);
			BrushDC_StateError();
			return;
		case ST_SETTLE:
			W(SPEED) = 30;
			MOTION_LOG("=");
			if (jam_check(state))
				return;
			break;
		default:
			if (jam_check(state))
				return;
			break;
		}
	}
	if (state <= ST_DECEL && W(ISR_COUNT) > W(WAIT_LIMIT)) {
		pr_err("[PWM][ERROR] state_err1 = %d, Isr : %d > wait_limit : %d", state,
		       W(ISR_COUNT), W(WAIT_LIMIT));
		BrushDC_StateError();
		return;
	}
	run_state();
	if (W(ISR_COUNT) % 16 == 0) {
		state = READ_ONCE(W(STATE));
		if (state >= ST_ACCEL && state <= ST_DECEL)
			BrushDC_PIDServo();
		W(PREV_SPEED) = W(SPEED);
	}
}

/* ---- the encoder and the capture ------------------------------------------ */

static void capture(int area, int value)
{
	*debug_ptr[area]++ = (u32)value;
	debugCount[area]++;
}

void BrushDC_DataSave_Get(void)
{
	if (!W(CAPTURE) || debugCount[0] >= CAPTURE_LIMIT)
		return;
	capture(0, W(OUTPUT) / 10);
	capture(1, W(SPEED));
	capture(2, W(REF_SPEED));
	capture(3, W(LAST_ERROR));
	capture(4, W(INTEGRAL));
	capture(5, Sensor->adc16 / 50);
	capture(6, READ_ONCE(W(STATE)));
	capture(7, W(APPLIED));
	capture(8, READ_ONCE(W(POSITION)));
	capture(9, W(INTERVAL));
}

void BrushDC_Encoder_isr(void)
{
	int pos;

	W(DECEL_PERIODS) = 0;
	WRITE_ONCE(W(NO_EDGE), 0);
	W(INTERVAL) = (s32)enc_interval_get();
	pos = enc_positon_get();
	WRITE_ONCE(W(POSITION), pos);
	if (READ_ONCE(W(STATE)) != ST_IDLE) {
		iIntervalSum += W(INTERVAL);
		iIntervalCnt++;
	} else if (!READ_ONCE(W(PRINT_MODE)) && READ_ONCE(busy_state) == 0) {
		MOTION_LOG("Pos:%d\n", pos);
	}
	if (READ_ONCE(W(STATE)) != ST_IDLE && pos % 4 == 0) {
		if (iIntervalCnt)
			W(INTERVAL) = iIntervalSum / iIntervalCnt;
		iIntervalSum = 0;
		iIntervalCnt = 0;
		if (pos != W(SPEED_POS) && W(INTERVAL) > 1024) {
			int speed = SPEED_CONSTANT / W(INTERVAL);

			W(SPEED) = pos < W(SPEED_POS) ? -speed : speed;
			W(SPEED_POS) = pos;
		}
	}
	if (Status->print_type == 0)
		BrushDC_DataSave_Get();
}
