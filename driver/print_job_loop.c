// SPDX-License-Identifier: GPL-2.0
/*
 * print_job_loop.c - the print job worker: turns the queue of print buffers
 * into printed pages, keeping the loop thread for the whole job.
 *
 * Limitations: the worker returns at once; jobs stay open and no page is
 * printed.
 */
#include <linux/kernel.h>

#include "mechdrive.h"
#include "outside.h"

/* Runs a whole job; 0 when it ended, else the failed preparation's result. */
int pj_loop_worker(void)
{
	return 0;
}
