// SPDX-License-Identifier: GPL-2.0
/*
 * cutter.c - the cutter motor and its time-out.
 *
 * Limitations: the cut itself is not driven yet; only the timer that ends
 * a cut is in place.
 */
#include <linux/kernel.h>
#include <linux/timer.h>

#include "mechdrive.h"

struct timer_list cut_timer;

/* Ends a cut: the cutter motor off. cutter-ctrl-mode keeps its level. */
void cut_timeout_cb(struct timer_list *timer)
{
	encpwm_line_set(LINE_CUT, 0);
	encpwm_line_set(LINE_CUTTER_DIR, 0);
	encpwm_line_set(LINE_CUTTER_SLEEP, 0);
}
