// SPDX-License-Identifier: GPL-2.0
/*
 * cutter.c - the cutter: one cut drives its lines and a one-second timer
 * switches the motor off again; a new cut restarts the timer.
 */
#include <linux/kernel.h>
#include <linux/delay.h>
#include <linux/jiffies.h>
#include <linux/timer.h>

#include "mechdrive.h"
#include "outside.h"

#define CUT_ON_MS               1000
#define CUT_DIR_PULSE_MS        70
#define QA_CUTTER_CURRENT       (74 - 61)

struct timer_list cut_timer;

/* Ends a cut: the cutter motor off. cutter-ctrl-mode keeps its level. */
void cut_timeout_cb(struct timer_list *timer)
{
	encpwm_line_set(LINE_CUT, 0);
	encpwm_line_set(LINE_CUTTER_DIR, 0);
	encpwm_line_set(LINE_CUTTER_SLEEP, 0);
}

void test_cutter(void)
{
	Motor->cut_vref = QA->qa[QA_CUTTER_CURRENT];
	pr_info("%s: cut vref = %d\n", __func__, Motor->cut_vref);
	ad8801_write(4, Motor->cut_vref);
	encpwm_line_set(LINE_CUTTER_CTRL_MODE, 1);
	encpwm_line_set(LINE_CUT, 1);
	encpwm_line_set(LINE_CUTTER_DIR, 1);
	encpwm_line_set(LINE_CUTTER_SLEEP, 1);
	encpwm_line_set(LINE_CUTTER_DIR, 0);
	msleep(CUT_DIR_PULSE_MS);
	encpwm_line_set(LINE_CUTTER_DIR, 1);
	Status->cut_count++;
}

void cut_paper(void)
{
	if (QA->mechaDisable & 1)
		return;
	if (Status->error_code_bits & ERR_PAPER_EMPTY) {
		pr_info("%s:  Paper Empty Error : Skip Cutting", __func__);
		return;
	}
	/*
	 * Waits for a callback already running: one that expired just now
	 * must not switch the cutter off in the middle of this cut.
	 */
	del_timer_sync(&cut_timer);
	test_cutter();
	mod_timer(&cut_timer, jiffies + msecs_to_jiffies(CUT_ON_MS));
}
