// SPDX-License-Identifier: GPL-2.0
/*
 * buttons.c - the three panel buttons, sampled once per loop pass. A value
 * counts only after four equal samples in a row (about 30 ms), which is
 * enough to ride out contact bounce; each settled change raises one event.
 */
#include <linux/kernel.h>

#include "mechdrive.h"

#define KEY_STABLE              3

#define KEY_F3                  0       /* line "btn1" */
#define KEY_F2                  1       /* line "btn2" */
#define KEY_F1                  2       /* line "btn3" */

static const enum encpwm_line button_lines[LOOP_BUTTONS] = { LINE_BTN1, LINE_BTN2, LINE_BTN3 };

void check_key(struct loop_buttons *buttons, int index)
{
	struct loop_key *k = &buttons->key[index];

	if (k->raw != k->last) {
		k->count = 0;
	} else if (k->count < KEY_STABLE - 1) {
		k->count++;
	} else if (k->count == KEY_STABLE - 1) {
		k->count = KEY_STABLE;
		/* a bounce that settles back where it was is no event */
		if (k->raw != k->stable) {
			k->stable = k->raw;
			if (k->stable == 1)
				k->pressed = 1;
			else
				k->released = 1;
		}
	}
	k->last = k->raw;
}

void check_btn(struct loop_buttons *buttons)
{
	int i;

	for (i = 0; i < LOOP_BUTTONS; i++) {
		buttons->key[i].raw = encpwm_line_get(button_lines[i]);
		check_key(buttons, i);
	}
}

/* F1 opens a closed station for a pen change and closes an open one. */
static void key_f1(void)
{
	pr_notice("%s: Button F1 pressed\n", __func__);
	Sensor->svc_home_sn = (u8)encpwm_line_get(LINE_SVC_HOME_SN);
	if (Sensor->svc_home_sn == 1) {
		do_svc_close(1);
		align_position(0, 0);
	} else {
		do_svc_open();
	}
	loop_check_ink_status();
}

/* F2: the full check, then a cleaning when a usable pen is in. */
static void key_f2(void)
{
	pr_info("[PWM]Button F2 pressed\n");
	WRITE_ONCE(Status->state, PRT_CHECKING);
	status_check_status(15);
	asic_power_reset();
	encpwm_line_set(LINE_INK_PWR, 1);
	loop_check_ink_status();
	if (!(Status->error_code_bits & ERR_PEN_MASK)) {
		WRITE_ONCE(Status->state, PRT_SERVICING);
		encpwm_do_servicing(SVC_MODE_HEAD_CLEANING);
	}
	/* what the check or the cleaning found decides the state */
	loop_state_from_errors();
}

void keyHandler(struct loop_buttons *buttons)
{
	struct loop_key *f1 = &buttons->key[KEY_F1];
	struct loop_key *f2 = &buttons->key[KEY_F2];
	struct loop_key *f3 = &buttons->key[KEY_F3];

	if (f1->pressed) {
		f1->pressed = 0;
		key_f1();
	}
	if (f1->released) {
		f1->released = 0;
		pr_notice("%s: Button F1 released\n", __func__);
	}
	if (f2->pressed) {
		f2->pressed = 0;
		key_f2();
	}
	f2->released = 0;
	if (f3->pressed) {
		f3->pressed = 0;
		pr_info("[PWM]Button F3 pressed\n");
		request_post(&Status->eject_request, 1);
	}
	if (f3->released) {
		f3->released = 0;
		pr_info("[PWM]Button F3 released\n");
	}
}
