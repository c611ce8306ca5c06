// SPDX-License-Identifier: GPL-2.0
/*
 * motion.c - the driver's private motion, sensor and servo records,
 * allocated zeroed at probe and kept until removal.
 */
#include <linux/kernel.h>
#include <linux/slab.h>

#include "mechdrive.h"

struct Motor *Motor;

int encpwm_motion_alloc(void)
{
	Sensor = kzalloc(sizeof(*Sensor), GFP_KERNEL);
	Motor = kzalloc(sizeof(*Motor), GFP_KERNEL);
	g_pwm_data = kzalloc(sizeof(*g_pwm_data), GFP_KERNEL);
	if (!Sensor || !Motor || !g_pwm_data) {
		encpwm_motion_free();
		return -ENOMEM;
	}
	return 0;
}

void encpwm_motion_free(void)
{
	kfree(g_pwm_data);
	kfree(Motor);
	kfree(Sensor);
	g_pwm_data = NULL;
	Motor = NULL;
	Sensor = NULL;
}
