// SPDX-License-Identifier: GPL-2.0
/*
 * loop.c - the control loop thread: the driver's one place of sequential
 * work, one pass every 10 ms from the end of probe until removal.
 *
 * Limitations: a pass does not run its handler chain yet; it only counts
 * the passes that the device's logs are stamped with. The start-up (the
 * FPGA version, the first sensor pass, the printing state) is complete.
 */
#include <linux/kernel.h>
#include <linux/kthread.h>
#include <linux/sched.h>
#include <linux/delay.h>

#include "mechdrive.h"
#include "outside.h"

#define LOOP_PERIOD_MS          10
#define LOOP_NICE               (-10)
#define FPGA_VER_DIV_INTERVAL   0x20210218u     /* this FPGA reports intervals x 4 */

static void loop_start(void)
{
	iDivEncInterval = get_fpga_ver() == FPGA_VER_DIV_INTERVAL ? 2 : 0;
	check_sensor();
	init_print(1);
	pr_info("load pos:%x,%d\n", (u32)(uintptr_t)&QA->load_pos, QA->load_pos);
	pr_info("f1 pos:%x,%d\n", (u32)(uintptr_t)&QA->fire1_pos, QA->fire1_pos);
}

int loop_thread(void *data)
{
	loop_start();
	set_user_nice(current, LOOP_NICE);
	pr_notice("%s: Start Thread loop...", __func__);

	while (!kthread_should_stop()) {
		WRITE_ONCE(g_tick_count, READ_ONCE(g_tick_count) + 1);
		if ((g_pj_printing > 0 || print_q_len()) && Status->error_code_bits == 0)
			pj_loop_worker();
		msleep(LOOP_PERIOD_MS);
	}
	pr_info("loop_thread stop\n");
	return 0;
}
