// SPDX-License-Identifier: GPL-2.0
/*
 * service.c - the service station: a stepper on PWM channel 2 that moves a
 * sled under the pen's home position to cap, wipe and catch spitted ink.
 *
 * Limitations: moves, capping and the servicing programmes are not driven
 * yet; the sequences below only note that they were called. The step
 * handler already stops a channel that steps without a move.
 */
#include <linux/kernel.h>
#include <linux/io.h>

#include "mechdrive.h"

/* Service-station step, from pwm_irq on a channel-2 interrupt. */
void svc_step_isr(void)
{
	pwm_ctrl_clear(PEND_SVC);
	Motor->svc_irq_cnt++;
	/* a step after the move has ended: switch the driver and the channel off */
	if (!(busy_state & BUSY_SVC)) {
		encpwm_line_set(LINE_SVC_EN, 1);
		svc_pwm_disable();
	}
}

/* Closes the station (the two-step closing sequence). */
void do_svc_close(int mode)
{
	pr_debug("%s: mode %d\n", __func__, mode);
}

/* Moves the station to the pen change position. */
void do_change_ink(void)
{
	pr_debug("%s\n", __func__);
}

/* Moves the station to a target position (0: home). */
void svc_move(int target)
{
	pr_debug("%s: target %d\n", __func__, target);
}

/* Caps the pen. */
void do_capping(void)
{
	pr_debug("%s\n", __func__);
}
