// SPDX-License-Identifier: GPL-2.0
/*
 * page_print.c - page printing and the encoder interrupt that triggers the
 * pen's firing.
 *
 * Limitations: pages are not printed yet.
 */
#include <linux/kernel.h>
#include <linux/interrupt.h>

#include "mechdrive.h"
#include "outside.h"

int enc_irq_int;

#define SCAN_SAMPLES            4000

static void scan_sample(void)
{
	u32 *buf = debug_buffer;
	int i = enc_irq_int;

	Sensor->spot_sn = (u8)encpwm_line_get(LINE_SPOT_SN);
	buf[0 * PI_CAPTURE_AREA_WORDS + i] = (u32)SERVO_WORD(SERVO_OUTPUT);
	buf[2 * PI_CAPTURE_AREA_WORDS + i] = get_encoder_pos();
	buf[3 * PI_CAPTURE_AREA_WORDS + i] = (u32)SERVO_WORD(SERVO_POSITION);
	buf[4 * PI_CAPTURE_AREA_WORDS + i] = Sensor->spot_sn;
	buf[5 * PI_CAPTURE_AREA_WORDS + i] = (u32)SERVO_WORD(SERVO_REF_SPEED);
	buf[6 * PI_CAPTURE_AREA_WORDS + i] = (u32)SERVO_WORD(SERVO_SPEED);
	enc_irq_int = i + 1;
}

/*
 * Encoder interrupt, on every rising encoder edge: the servo's position and
 * speed, the pen's fire FIFO, the width scan's samples and the start of a
 * forward pass at its fire position.
 */
irqreturn_t enc_irq(int irq, void *dev_id)
{
	u32 p;

	encpwm_line_set(LINE_SVC_MS2, 1);
	if (SERVO_WORD(28) == 0)
		enc_irq_int = 0;
	BrushDC_Encoder_isr();
	fifo_write((u32)SERVO_WORD(SERVO_POSITION));
	if (Status->state == PRT_MEASURING && enc_irq_int < SCAN_SAMPLES)
		scan_sample();

	p = get_encoder_pos();
	if (Motor->cr_dir == 0) {
		if (Status->fire_request == 1 && p >= Status->fire_position) {
			Status->fire_request = 0;
			if (Status->fire_started == 0)
				fpga_fire(Motor->cr_dir);
			if (QA_DBG(QA_DEBUG_CMD))
				pr_info("F1:%d,%d,%d\n", Motor->cr_dir, p, Status->fire_position);
		}
	} else if (Status->fire_request == 2 && p <= Status->fire_position) {
		Status->fire_request = 0;
		if (QA_DBG(QA_DEBUG_CMD))
			pr_info("F2:%d,%d,%d\n", Motor->cr_dir, p, Status->fire_position);
	}
	encpwm_line_set(LINE_SVC_MS2, 0);
	return IRQ_HANDLED;
}
