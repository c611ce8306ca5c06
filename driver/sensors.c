// SPDX-License-Identifier: GPL-2.0
/*
 * sensors.c - the sensor record and the sensor answer of the device.
 */
#include <linux/kernel.h>

#include "mechdrive.h"
#include "outside.h"

#define XADC_BLACK_MARK         19

struct Sensor *Sensor;
int g_paper_width_left;
int g_paper_width_right;

/*
 * Home sensors and the black-mark state are the values last sampled into
 * the record; the roll and spot lines are read now.
 */
void sensor_answer_fill(struct sensor_answer *answer)
{
	u16 black_mark = Sensor->black_mark_sn;

	if (g_bBlackMarkAdc == 1)
		xadc_axi_read_reg(XADC_BLACK_MARK, &black_mark);

	answer->svc_home = Sensor->svc_home_sn;
	answer->cr_home = Sensor->cr_home_sn;
	answer->black_mark = black_mark;
	answer->roll = (u16)encpwm_line_get(LINE_ROLL_SN);
	answer->width_left = (u16)g_paper_width_left;
	answer->width_right = (u16)g_paper_width_right;
	answer->spot = (u16)encpwm_line_get(LINE_SPOT_SN);
	answer->cover = Sensor->cover;
	answer->gap_adc = Sensor->gap_sn;
	answer->encoder_pos = (u16)get_encoder_pos();
}
