// SPDX-License-Identifier: GPL-2.0
/*
 * carriage_moves.c - carriage moves, homing and carriage tests on top of the
 * servo in carriage.c.
 *
 * Limitations: the moves are not driven yet. Each routine only notes that it
 * was called and leaves the carriage where it is.
 */
#include <linux/kernel.h>

#include "mechdrive.h"

/* A slow positioning move across the carriage path. */
void slow_pru_motor(void)
{
	pr_debug("%s\n", __func__);
}

/* Moves the carriage to its home position. */
void pru_go_to_home(int mode)
{
	pr_debug("%s: mode %d\n", __func__, mode);
}
