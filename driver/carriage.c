// SPDX-License-Identifier: GPL-2.0
/*
 * carriage.c - the carriage servo block and its controller state.
 *
 * PWM_data holds the servo's 55 words; words 0..14 are the ones user space
 * reads and writes through the ioctls (speeds, gains, positions, busy).
 */
#include <linux/kernel.h>
#include <linux/string.h>

#include "mechdrive.h"

struct PWM_data *g_pwm_data;
struct PWM_data g_enc_pwm_temp_data;

#define SERVO_WORD(n)           (((s32 *)g_pwm_data)[n])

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
	SERVO_WORD(44) = 16000;
	SERVO_WORD(45) = 0;
}

/* Ends a move: output off, not busy. */
void BrushDC_StateStop(void)
{
	cr_pwm_disable();
	g_pwm_data->busy = 0;
	pr_debug("%s\n", __func__);
}

/*
 * The servo's state machine, run once per carriage PWM period from pwm_irq.
 * The servo is not driven yet: the carriage channel is never started, so
 * this only notes that it was called.
 */
void BrushDC_Controller_Isr(void)
{
	pr_debug("%s\n", __func__);
}
