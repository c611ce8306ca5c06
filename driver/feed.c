// SPDX-License-Identifier: GPL-2.0
/*
 * feed.c - the paper-feed stepper on PWM channel 1: the FPGA emits a
 * programmed number of pulses and interrupts on each of them.
 *
 * Limitations: feed moves are not driven yet; the pulse handler only
 * acknowledges its interrupt.
 */
#include <linux/kernel.h>

#include "mechdrive.h"

/* Feed pulse, from pwm_irq on a channel-1 interrupt. */
void Fhu_Pwm_Isr(void)
{
	pwm_ctrl_clear(PEND_FHU);
	pr_debug("%s\n", __func__);
}

/*
 * Stops a running feed move at once: the carriage error routine calls it so
 * that paper does not run on under a stopped carriage.
 */
void FHU_STOP(void)
{
	fhu_pwm_disable();
}
