// SPDX-License-Identifier: GPL-2.0
/*
 * gpio_lines.c - the board's lines, driven and read by name.
 *
 * Probe attaches a descriptor per line from the device-tree property
 * "<name>-gpio". A line without a descriptor reads 0 and ignores writes, as
 * optional GPIOs do in the kernel.
 */
#include <linux/kernel.h>
#include <linux/gpio/consumer.h>

#include "mechdrive.h"

const char *const encpwm_line_names[LINE_COUNT] = {
	[LINE_SPOT_PWR] = "spot-pwr",
	[LINE_SPOT_SN] = "spot-sn",
	[LINE_PWR_OFF] = "pwr-off",
	[LINE_FHU_EN] = "fhu-en",
	[LINE_INK_PWR] = "ink-pwr",
	[LINE_ROLL_SN] = "roll-sn",
};

static struct gpio_desc *encpwm_lines[LINE_COUNT];

void encpwm_line_attach(enum encpwm_line line, struct gpio_desc *desc)
{
	encpwm_lines[line] = desc;
}

void encpwm_line_set(enum encpwm_line line, int value)
{
	gpiod_set_value(encpwm_lines[line], value);
}

int encpwm_line_get(enum encpwm_line line)
{
	return gpiod_get_value(encpwm_lines[line]);
}
