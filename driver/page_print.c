// SPDX-License-Identifier: GPL-2.0
/*
 * page_print.c - page printing and the encoder interrupt that triggers the
 * pen's firing.
 *
 * Limitations: pages are not printed yet; the encoder interrupt only marks
 * its run time on "svc-ms2".
 */
#include <linux/kernel.h>
#include <linux/interrupt.h>

#include "mechdrive.h"

/* Encoder interrupt, on every rising encoder edge. */
irqreturn_t enc_irq(int irq, void *dev_id)
{
	encpwm_line_set(LINE_SVC_MS2, 1);
	pr_debug("%s\n", __func__);
	encpwm_line_set(LINE_SVC_MS2, 0);
	return IRQ_HANDLED;
}
