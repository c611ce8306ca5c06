// SPDX-License-Identifier: GPL-2.0
/*
 * carriage_moves.c - the carriage moves other parts ask for by purpose:
 * homing against the end stop, the slow moves of the service station, the
 * print passes and the paper-width scan with the spot sensor. Each powers the
 * motor, fills the servo's parameter and target words and starts the move;
 * the servo (carriage.c) runs it under interrupts.
 *
 * Positions are encoder counts, home at the low end; 1500 divides the travel:
 * moves starting below it go outwards, moves from it or above come back.
 */
#include <linux/delay.h>
#include <linux/kernel.h>
#include <linux/string.h>

#include "mechdrive.h"
#include "outside.h"

#define HALF_TRAVEL             1500
#define HOMING_TRAVEL           4000
#define HOMING_SPEED            100
#define HP_CHECK_VREF           220
#define SPEED_PRU_MIN_HOMING    200
#define SPEED_PRU_MIN_PRINT     50
#define FIRE_MARGIN             300
#define SLOW_ACCEL_DISTANCE     87
#define SCAN_SAMPLES            4000
#define SCAN_LEFT_WITHIN        600
#define SCAN_RIGHT_LAST         3899
#define SCAN_RIGHT_NONE         3900
#define SCAN_EDGE_GAP           500
#define WIDTH_COUNTS_PER_M      23622   /* 600 counts per inch */
#define ERR_SCAN_REFUSED        0xF2

/* QA bytes of the general area used here (qa[] starts at QA byte 61) */
#define QA_DEBUG_SCAN           3       /* byte 64: width-scan dumps */
#define QA_SPEED_REDUCTION_300  8       /* byte 69 */
#define QA_FIRE_CORR_FAR        11      /* byte 72 */
#define QA_FIRE_CORR_HOME       12      /* byte 73 */
#define QA_PEN_IDLE_FORCE       QA_PEN_HOT      /* byte 103, forced for set_idle_temp */

#define MOTION_LOG(...)                                 \
	do {                                            \
		if (QA_DBG(QA_DEBUG_MOTION))            \
			pr_info(__VA_ARGS__);           \
	} while (0)

static s32 position(void)
{
	return READ_ONCE(SERVO_WORD(SERVO_POSITION));
}

static void set_target(s32 target)
{
	g_pwm_data->moving_position = target;
}

/* The QA record's carriage acceleration distance (QA bytes 144..147). */
static s32 qa_accel_distance(void)
{
	return QA->accel_distance;
}

/* Every move powers the motor the same way before its target is set. */
static void power_up(u32 vref)
{
	Motor->cr_vref = vref;
	cr_pwm_int_disable();
	ad8801_write(2, Motor->cr_vref);
	encpwm_line_set(LINE_SVC_EN, 1);
	encpwm_line_set(LINE_CR_CTRL_MODE, 0);
	encpwm_line_set(LINE_CR_SLEEP, 1);
	WRITE_ONCE(SERVO_WORD(SERVO_POSITION), enc_positon_get());
	MOTION_LOG("current pos:%d\n", position());
}

static bool carriage_running(void)
{
	return READ_ONCE(busy_state) & BUSY_CR;
}

static int cr_home(void)
{
	Sensor->cr_home_sn = (u8)encpwm_line_get(LINE_CR_HOME_SN);
	return Sensor->cr_home_sn;
}

static int svc_home(void)
{
	Sensor->svc_home_sn = (u8)encpwm_line_get(LINE_SVC_HOME_SN);
	return Sensor->svc_home_sn;
}

void pru_go_home(int change)
{
	s32 saved_speed, saved_mode, prev, now;
	int i;

	/* the station reads 0 at home: it must move clear of the carriage */
	if (change && svc_home() == 0)
		do_change_ink();
	power_up(QA->cr_current);

	saved_speed = g_pwm_data->moving_speed;
	saved_mode = g_pwm_data->position_mode;
	WRITE_ONCE(SERVO_WORD(SERVO_PRINT_MODE), 0);
	set_target(position() - HOMING_TRAVEL);
	g_pwm_data->moving_speed = HOMING_SPEED;
	g_pwm_data->position_mode = 0;
	SERVO_WORD(SERVO_RETURN_PASS) = 0;
	g_pwm_data->accel_distance = qa_accel_distance();
	Slow_PruMove();

	/* the end stop ends the move: wait until the carriage no longer moves,
	 * keeping the servo's stall check from calling it an error */
	prev = enc_positon_get();
	msleep(50);
	for (i = 0; i < 80 && !encpwm_removing(); i++) {
		WRITE_ONCE(SERVO_WORD(SERVO_NO_EDGE), 0);
		now = enc_positon_get();
		if (abs(now - prev) <= 3)
			break;
		prev = now;
		msleep(10);
	}
	if (carriage_running())
		BrushDC_StateStop();
	g_pwm_data->moving_speed = saved_speed;
	g_pwm_data->position_mode = saved_mode;
	set_target(0);
}

void pru_go_to_home(int change)
{
	u8 state = READ_ONCE(Status->state);
	u32 errors = Status->error_code_bits;

	g_gotohome_mode = 1;
	pr_info("[PWM] %s : sts = %d \n", __func__, state);
	pru_go_home(change);
	/* errors raised while homing are not the printer's */
	WRITE_ONCE(Status->state, state);
	Status->error_code_bits = errors;
	g_gotohome_mode = 0;
	pr_info("[PWM] %s : after sts = %d err %X \n", __func__, READ_ONCE(Status->state),
		Status->error_code_bits);
}

void PRU_HP_check(int cr)
{
	if (QA->mechaDisable & 0x1)
		return;
	MOTION_LOG("CR:%d\n", cr);
	power_up(HP_CHECK_VREF);
	if (QA->speedPRU < SPEED_PRU_MIN_HOMING)
		QA->speedPRU = SPEED_PRU_MIN_HOMING;
	g_pwm_data->accel_speed = 2 * QA->speedPRU;
	g_pwm_data->accel_distance = QA->speedPRU / 8 + 50;
	g_pwm_data->moving_speed = 300;
	if (cr) {
		set_target(position() - HOMING_TRAVEL);
		g_pwm_data->position_mode = 0;
		WRITE_ONCE(SERVO_WORD(SERVO_PRINT_MODE), 0);
		SERVO_WORD(SERVO_RETURN_PASS) = 0;
		MOTION_LOG("curr:%d,dest:%d", position(), g_pwm_data->moving_position);
	} else {
		g_pwm_data->position_mode = 1;
		set_target(0);
		WRITE_ONCE(SERVO_WORD(SERVO_PRINT_MODE), 1);
		MOTION_LOG("cr3");
	}
	carridgeMove();
}

void DoPruInitPosition(void)
{
	u8 saved = QA->qa[QA_PEN_IDLE_FORCE];

	QA->qa[QA_PEN_IDLE_FORCE] = 255;
	set_idle_temp();
	QA->qa[QA_PEN_IDLE_FORCE] = saved;
	Motor->vref = QA->fhuHoldCurrent;
	ad8801_write(0, Motor->vref);
	if (cr_home() == 0) {
		PRU_HP_check(0);
		while (carriage_running())
			msleep(10);
	}
	svc_move(0);
}

void pru_move_slow(int backward, int distance)
{
	if (carriage_running()) {
		pr_info("%s:  PRU move stop!", __func__);
		BrushDC_StateStop();
	}
	power_up(QA->cr_current);
	pr_info("%s:  current pos:%d\n", __func__, position());
	if (backward) {
		if (position() - distance < 0) {
			pr_info("%s:  iDistance (%d) is invalid.  current position (%d)", __func__,
				distance, position());
			return;
		}
		set_target(position() - distance);
	} else {
		if (position() > HALF_TRAVEL) {
			pr_info("%s:  current position is too much (%d)", __func__, position());
			return;
		}
		set_target(position() + distance);
	}
	g_pwm_data->moving_speed = HOMING_SPEED;
	WRITE_ONCE(SERVO_WORD(SERVO_PRINT_MODE), 1);
	g_pwm_data->position_mode = 1;
	g_pwm_data->accel_distance = qa_accel_distance();
	SERVO_WORD(SERVO_RETURN_PASS) = 0;
	carridgeMove();
}

/*
 * A slow pass across the paper, a margin past the fire position of the far
 * side (the width scan, the mechanism check). Fire positions come from the
 * print positions a user saves: the pass goes at most the same margin past
 * the ends of the carriage's travel, which large offsets would take it
 * beyond, into the end stop.
 */
void slow_pru_motor(void)
{
	s32 target;

	if (Motor->svc_target == 0)
		do_change_ink();
	if (carriage_running()) {
		pr_info("%s:  StateStop", __func__);
		BrushDC_StateStop();
	}
	power_up(QA->cr_current);
	g_pwm_data->accel_distance = SLOW_ACCEL_DISTANCE;
	g_pwm_data->moving_speed = HOMING_SPEED;
	WRITE_ONCE(SERVO_WORD(SERVO_PRINT_MODE), 1);
	g_pwm_data->position_mode = 1;
	target = position() < HALF_TRAVEL ? QA->fire2_pos + FIRE_MARGIN : QA->fire1_pos - FIRE_MARGIN;
	set_target(clamp_t(s32, target, g_pwm_data->start_position - FIRE_MARGIN,
			   g_pwm_data->end_position + FIRE_MARGIN));
	Slow_PruMove();
}

/* One print pass across the paper; pass is 1 or 2. */
static void print_pass(int pass)
{
	const struct buf_info *info = &printer_info->buf_info[Status->printing_buffer %
							       PI_BUFFER_SLOTS];
	const struct page_mode mode = page_mode_decode(info->dpi_mode, info->nozzle_mode);
	int o = g_dynamic_fire_pos_offset;
	s32 base, corrected, target;
	bool outwards;

	if (Motor->svc_target != 3 && Motor->svc_target != 6) {
		if (pass == 1)
			pr_info("%s: svc_mode = %d", __func__, Motor->svc_target);
		else
			pr_info("%s: 2svc_mode = %d", __func__, Motor->svc_target);
		do_change_ink();
	}
	if (carriage_running())
		BrushDC_StateStop();
	power_up(QA->cr_current);
	WRITE_ONCE(SERVO_WORD(SERVO_PRINT_MODE), 1);

	if (QA->speedPRU >= SPEED_PRU_MIN_PRINT) {
		g_pwm_data->accel_speed = 2 * QA->speedPRU;
		g_pwm_data->accel_distance = QA->speedPRU / 8 + 50;
	} else {
		QA->speedPRU = SPEED_PRU_MIN_PRINT;
		g_pwm_data->accel_distance = qa_accel_distance();
	}

	outwards = position() < HALF_TRAVEL;
	if (outwards) {
		base = QA->fire2_pos + FIRE_MARGIN - o;
		corrected = QA->fire2_pos + QA->qa[QA_FIRE_CORR_HOME] - o + FIRE_MARGIN;
	} else {
		base = QA->fire1_pos - o - FIRE_MARGIN;
		corrected = QA->fire1_pos - o - QA->qa[QA_FIRE_CORR_FAR] - FIRE_MARGIN;
	}

	if (mode.dpi600) {
		MOTION_LOG("600dpi mode\n");
		g_pwm_data->moving_speed = 4 * QA->cr_step_current;
		target = pass == 1 ? base : corrected;
	} else if (mode.high) {
		MOTION_LOG("600dpi mode2\n");
		g_pwm_data->moving_speed = 4 * QA->cr_step_current;
		target = pass == 1 ? base : corrected;
	} else if (mode.draft) {
		if (pass == 1)
			MOTION_LOG("300dpi draft mode\n");
		else
			MOTION_LOG("300dpi mode\n");
		g_pwm_data->moving_speed = QA->speedPRU;
		target = corrected;
	} else {
		MOTION_LOG("300dpi normal mode\n");
		g_pwm_data->moving_speed = QA->speedPRU - QA->qa[QA_SPEED_REDUCTION_300];
		target = corrected;
	}
	set_target(target);
	MOTION_LOG("test_pru%d,%d\n", position(), target);
	g_pwm_data->position_mode = 1;
	MOTION_LOG("cr%d", pass == 1 ? 4 : 5);
	carridgeMove();
}

void test_pru_motor1(void)
{
	if (cr_home()) {
		MOTION_LOG("pru home stat2 = 1\n");
		return;
	}
	print_pass(1);
}

void test_pru_motor2(void)
{
	print_pass(2);
}

/* ---- the paper-width scan ------------------------------------------------- */

static u32 *area(int n)
{
	return debug_buffer + n * PI_CAPTURE_AREA_WORDS;
}

static void clear_scan_areas(void)
{
	int n;

	for (n = 0; n <= 5; n++)
		memset(area(n), 0, SCAN_SAMPLES * sizeof(u32));
}

static void wait_scan(int polls)
{
	while (carriage_running()) {
		if (polls-- <= 0) {
			pr_info("*");
			return;
		}
		msleep(10);
	}
}

static void dump_scan(int spot_bit, int every)
{
	int i;

	if (QA->qa[QA_DEBUG_SCAN] & 0x10)
		for (i = 0; i < SCAN_SAMPLES; i += 2)
			pr_info("pos[%d]:enc pos:%d,pwm:%d,ref_speed:%d,speed:%d,StateMachine:%d\n", i,
				area(3)[i], area(0)[i], area(5)[i], area(6)[i], 0);
	if (QA->qa[QA_DEBUG_SCAN] & spot_bit)
		for (i = 0; i < SCAN_SAMPLES; i += every)
			pr_info("spot pos[%d]:enc pos:%d,spot:%d\n", i, area(3)[i], area(4)[i]);
}

static bool spot_pattern(const u32 *spot, int k, u32 first, u32 then)
{
	return spot[k] == first && spot[k + 1] == first && spot[k + 2] == first &&
	       spot[k + 3] == then && spot[k + 4] == then && spot[k + 5] == then;
}

int detect_width(void)
{
	const u32 *spot = area(4);
	int left = 0, right = SCAN_RIGHT_NONE, found = 0, k;
	u32 left_enc = 0, right_enc = 0;
	s32 capture_switch;

	if (Status->error_code_bits & ERR_SCAN_REFUSED) {
		pr_info("%s: Printer Has Error! %X", __func__, Status->error_code_bits);
		return 0;
	}
	WRITE_ONCE(Status->state, PRT_MEASURING);
	enc_irq_int = 0;
	encpwm_line_set(LINE_SPOT_PWR, 1);
	clear_scan_areas();
	capture_switch = SERVO_WORD(SERVO_CAPTURE);
	SERVO_WORD(SERVO_CAPTURE) = 0;

	slow_pru_motor();
	wait_scan(302);
	dump_scan(0x4, 2);

	for (k = 0; k < SCAN_LEFT_WITHIN; k++) {
		if (spot_pattern(spot, k, 1, 0)) {
			left = k + 3;
			left_enc = area(2)[left];
			pr_info("[PWM]s_left_enc found = %x", left_enc);
			found = 1;
			break;
		}
	}
	for (k = left + SCAN_EDGE_GAP; found && k <= SCAN_RIGHT_LAST; k++) {
		if (spot_pattern(spot, k, 0, 1)) {
			right = k + 2;
			right_enc = area(2)[right];
			found = 2;
			break;
		}
	}
	MOTION_LOG("spot1 left:%d,right:%d,width:%d\n", left, right, (right - left) / 24 + 1);

	enc_irq_int = 0;
	clear_scan_areas();
	SERVO_WORD(SERVO_CAPTURE) = 0;
	slow_pru_motor();
	wait_scan(202);
	dump_scan(0x8, 1);
	MOTION_LOG("spot2 left:%d,right:%d\n", left, right);
	encpwm_line_set(LINE_SPOT_PWR, 0);

	if (found == 2) {
		Status->paper_width = (u8)((((s32)right_enc - (s32)left_enc) * 1000 + 11811) /
					   WIDTH_COUNTS_PER_M);
		pr_info("[PWM]Detect Paper Width : left:%d,right:%d,width:%d\n", left_enc, right_enc,
			Status->paper_width);
		pr_info("[PWM]Detect Paper Width : QA->fire1_pos %d\n", QA->fire1_pos);
	} else {
		pr_info("%s: Detect Paper Width : Not Found %d %d", __func__, found,
			get_encoder_pos());
		pr_info("%s:  Printer Status = %d ", __func__, READ_ONCE(Status->state));
	}
	WRITE_ONCE(Status->state, PRT_READY);
	g_dynamic_fire_pos_offset = 0;
	g_paper_width_left = (u16)left_enc;
	g_paper_width_right = (u16)right_enc;
	SERVO_WORD(SERVO_CAPTURE) = capture_switch;
	return found;
}
