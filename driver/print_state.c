// SPDX-License-Identifier: GPL-2.0
/*
 * print_state.c - bringing the printing state back to a known start: the
 * printing fields of the shared block, the QA block and its defaults, the
 * print-buffer table, and the parking of the mechanism.
 *
 * Limitations: the mechanism is not parked yet (station, carriage and pen
 * stay where they are); the block, the QA defaults and the buffer table are
 * set up as at every start.
 */
#include <linux/kernel.h>
#include <linux/string.h>

#include "mechdrive.h"
#include "outside.h"

#define PAPER_WIDTH_DEFAULT     100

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

	g_pwm_data->accel_speed = 600;
	g_pwm_data->accel_distance = 87;
	g_pwm_data->moving_speed = 600;
	g_pwm_data->sKp = 120;
	g_pwm_data->sKi = 90;
	g_pwm_data->sKd = 110;
	g_pwm_data->pwm_period = 5000;
	g_pwm_data->pwm_duty = 0;
	g_pwm_data->position_mode = 1;
	g_pwm_data->start_position = 20;
	g_pwm_data->end_position = 3580;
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

void init_print(int mode)
{
	pr_notice("%s:  Start (mode:%d)", __func__, mode);

	Status->print_selected = 0;
	Status->usb_status = 0;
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

	BrushDC_Init();
	if (!qa_valid()) {
		pr_info("qa init\n");
		qa_defaults();
	}

	if (mode) {
		Status->downloaded_mask = 0;
		Status->save_hw_info_request = 0;
		Sensor->roll_latch = 0;
		buffer_table_init();
	}

	pr_debug("%s: the mechanism is not parked\n", __func__);
	Status->paper_request = 0;

	test_fpga();
	Status->pen_power_request = 1;
	encpwm_line_set(LINE_INK_PWR, 1);
}
