// SPDX-License-Identifier: GPL-2.0
/*
 * print_state.c - bringing the printing state back to a known start: the
 * printing fields of the shared block, the QA block and its defaults, the
 * print-buffer table, and the parking of the mechanism (station closed,
 * carriage home with its encoder at zero, pen capped and unpowered).
 */
#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/delay.h>

#include "mechdrive.h"
#include "outside.h"

#define PAPER_WIDTH_DEFAULT     100
#define PARK_SPEED_PRU          50
#define SVC_PARK_POS            5
#define SVC_WAIT_POLLS          300     /* 10 ms polls */
#define CR_HOME_WAIT_POLLS      200

static bool qa_valid(void)
{
	return QA->qa_checksum == QA_CHECKSUM_VALID && QA->fire1_pos >= QA_FIRE1_POS_MIN;
}

/* The tuning values a printer starts from when its QA block is not valid. */
static void qa_defaults(void)
{
	QA->load_pos = 760;
	QA->cut_pos = 1200;
	QA->fire1_pos = 823;
	QA->fire2_pos = 3454;
	QA->speedPRU = 600;
	QA->fhuMoveStep = 529;
	QA->fhuSpeed = 0x7000;
	QA->fhuStartSpeed = 0xE000;
	QA->fhuAccel = 10;
	QA->fhuCurrent1 = 200;
	QA->fhuCurrent2 = 120;
	QA->fhuHoldCurrent = 4;
	QA->fhuBackrashOffset = 0;
	QA->stopHoldMode = 0;
	QA->svcSpeed = 6;
	QA->svcStartSpeed = 12;
	QA->svcCurrent = 100;
	QA->svcAccel = 10;
	QA->spitAmount1 = 100;
	QA->mechaDisable = 0;
	QA->fhu_motor_mode = 2;
	QA->cr_current = 200;
	QA->cr_step_current = 200;
	QA->qa_checksum = QA_CHECKSUM_VALID;
	QA->lcms_mode = 0;
	QA->seamless_mode = 1;
	QA->seamless_val = 31;
	QA->diffMode = 1;
	QA->uniDirection = 0;
	QA->direction_mode = 0;
	QA->qa[8] = 1;
	QA->qa[22] = 2;
	QA->qa[37] = 30;

	/*
	 * The carriage motion defaults go into the QA block as well as into the
	 * servo: without a QA file the print server saves this block as the
	 * file and sends its motion words back, which would otherwise load
	 * zero gains, speed and end position into the servo.
	 */
	QA->accel_speed = 600;
	QA->accel_distance = 87;
	QA->moving_speed = 600;
	QA->sKp = 120;
	QA->sKi = 90;
	QA->sKd = 110;
	QA->pwm_period = 5000;
	QA->pwm_duty = 0;
	QA->position_mode = 1;
	QA->StartPos = 20;
	QA->EndPos = 3580;

	g_pwm_data->accel_speed = QA->accel_speed;
	g_pwm_data->accel_distance = QA->accel_distance;
	g_pwm_data->moving_speed = QA->moving_speed;
	g_pwm_data->sKp = QA->sKp;
	g_pwm_data->sKi = QA->sKi;
	g_pwm_data->sKd = QA->sKd;
	g_pwm_data->pwm_period = QA->pwm_period;
	g_pwm_data->pwm_duty = QA->pwm_duty;
	g_pwm_data->position_mode = QA->position_mode;
	g_pwm_data->start_position = QA->StartPos;
	g_pwm_data->end_position = QA->EndPos;
}

/* Buffer n at cma_addr + n x 8 MB + 32 KB, empty. */
static void buffer_table_init(void)
{
	int n;

	for (n = 0; n < PI_BUFFER_SLOTS; n++) {
		struct buf_info *b = &printer_info->buf_info[n];

		b->buf = encpwm_cma_address(n * PI_BUFFER_STRIDE + PI_PRINT_AREA_OFFSET);
		pr_info("buf_info[%d].buf:0x%x\n", n, b->buf);
		b->swath_count = 0;
		b->image_height = 0;
		b->rsv16 = 0;
		b->cut_move = 0;
		b->last_move = 0;
	}
}

static void svc_wait_bounded(void)
{
	int i;

	for (i = 0; i < SVC_WAIT_POLLS && (READ_ONCE(busy_state) & BUSY_SVC); i++) {
		if (encpwm_removing())
			return;
		msleep(10);
	}
}

/*
 * Station closed past the pen's path, carriage home at the slow homing
 * speed, pen parked; the waits are bounded, and a mechanism that did not
 * arrive shows in the next status check rather than here.
 */
static void park_mechanism(const char *fn)
{
	u16 speed = QA->speedPRU;
	int i;

	QA->speedPRU = PARK_SPEED_PRU;
	Sensor->cr_home_sn = (u8)encpwm_line_get(LINE_CR_HOME_SN);
	Sensor->svc_home_sn = (u8)encpwm_line_get(LINE_SVC_HOME_SN);
	pr_notice("%s: Sensor cr_home_sn = %d, svc_home_sn = %d", fn,
		  Sensor->cr_home_sn, Sensor->svc_home_sn);
	if (Sensor->svc_home_sn == 1) {
		pr_notice("%s: [PWM] SVC not home poististart pr home\n", fn);
		svc_move(0);
		svc_wait_bounded();
	}
	if (encpwm_removing())
		goto out;
	svc_move(SVC_PARK_POS);
	svc_wait_bounded();
	if (encpwm_removing())
		goto out;

	pru_go_to_home(0);
	for (i = 0; i < CR_HOME_WAIT_POLLS && encpwm_line_get(LINE_CR_HOME_SN) != 1; i++) {
		if (encpwm_removing())
			break;
		msleep(10);
	}
	if (READ_ONCE(busy_state) & BUSY_CR)
		BrushDC_StateStop();
	if (encpwm_removing())
		goto out;
	pr_notice("%s:  PRU moved to HOME Position", fn);

	if (QA->qa[QA_SVC_CLOSE_PARK])
		do_svc_close(1);
	else
		do_capping();
out:
	QA->speedPRU = speed;
}

static void zero_position(const char *fn)
{
	s32 before = enc_positon_get();

	if (!encpwm_sleep(1000))
		return;
	WRITE_ONCE(SERVO_WORD(SERVO_POSITION), 0);
	enc_positon_zero_set();
	pr_notice("%s: Set Zero Position : %d -> %d\n", fn, before, enc_positon_get());
}

void init_print(int mode)
{
	pr_notice("%s:  Start (mode:%d)", __func__, mode);

	Status->print_selected = 0;
	WRITE_ONCE(Status->usb_status, 0);
	Status->hold_bits = 0;
	Status->print_type = 0;
	/* the request bytes 24..31 and the four bytes after them */
	memset((u8 *)Status + offsetof(struct status_area, spit_request), 0,
	       offsetof(struct status_area, fire_position) -
	       offsetof(struct status_area, spit_request));
	Status->image_cnt = 0;
	Status->paper_width = PAPER_WIDTH_DEFAULT;
	Motor->load_paper_flag = 0;
	Motor->move2cut_flag = 0;
	Motor->svc_target = 0;
	Motor->svc_pos = 0;

	encpwm_line_set(LINE_INK_PWR, 0);
	encpwm_sleep(200);
	BrushDC_Init();
	if (!qa_valid()) {
		pr_info("qa init\n");
		qa_defaults();
	}

	if (mode) {
		WRITE_ONCE(Status->downloaded_mask, 0);
		Status->save_hw_info_request = 0;
		Sensor->roll_latch = 0;
		buffer_table_init();
	}

	if (!encpwm_removing())
		park_mechanism(__func__);
	Status->paper_request = 0;
	if (!encpwm_removing())
		zero_position(__func__);

	/* once removal has begun, the pen is left unpowered and unasked */
	if (!encpwm_removing()) {
		test_fpga();
		Status->pen_power_request = 1;
	}
	encpwm_line_set(LINE_INK_PWR, 1);
}
