// SPDX-License-Identifier: GPL-2.0
/*
 * board_wiring.c - the line table of the simulated board, in the order of
 * the device tree's GPIO table: outputs 0..28, inputs 29..53.
 */
#include <string.h>

#include "board_wiring.h"

// Index of "cut", the last line the driver drives; from "enc-a" at 29 on, every line is an input
// it reads.
#define LAST_OUTPUT 28

// The order is the wiring: a line's index is its offset from BOARD_GPIO_BASE, so moving a name
// renumbers the GPIO of every later line and can turn an output into an input.
static const char *const line_names[BOARD_LINE_COUNT] = {
	"cr-ctrl-mode", "cr-dir", "cr-sleep", "cr-step-mode0", "cr-step-mode1",
	"cr-step-mode2", "fhu-dir", "fhu-en", "fhu-mode0", "fhu-mode1", "fhu-mode2",
	"fhu-nrst", "svc-dir", "svc-ms1", "svc-ms2", "svc-ms3", "svc-en", "svc-nrst",
	"cutter-ctrl-mode", "cutter-dir", "cutter-sleep", "buzzer", "pwr-off", "spot-pwr",
	"ink-pwr", "led-g", "led-y", "led-r", "cut",
	"enc-a", "enc-b", "enc-err", "enc-out", "enc-dir", "btn1", "btn2", "btn3",
	"cr-dc-fault", "cr-step-fault", "fhu-fault", "cutter-fault", "usb-otg-oc",
	"usb-hub-oc", "pwr-sw", "etc-sn", "svc-home-sn", "cr-home-sn", "jam-sn", "roll-sn",
	"black-mark-sn", "cov-sn", "cutter-home-sn", "cutter-end-sn", "spot-sn",
};

// Linear search by exact name; -1 for an unknown name, which callers turn into -1 or 0.
static int line_index(const char *name)
{
	for (int i = 0; i < BOARD_LINE_COUNT; i++)
		if (strcmp(line_names[i], name) == 0)
			return i;
	return -1;
}

const char *board_line_name(unsigned int n)
{
	return n < BOARD_LINE_COUNT ? line_names[n] : NULL;
}

int board_line_gpio(const char *name)
{
	int i = line_index(name);

	return i < 0 ? -1 : BOARD_GPIO_BASE + i;
}

const char *board_gpio_name(unsigned int gpio)
{
	if (gpio < BOARD_GPIO_BASE)
		return NULL;
	return board_line_name(gpio - BOARD_GPIO_BASE);
}

// An unknown name also reads as not an output.
int board_line_is_output(const char *name)
{
	int i = line_index(name);

	return i >= 0 && i <= LAST_OUTPUT;
}
