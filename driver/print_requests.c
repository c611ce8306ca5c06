// SPDX-License-Identifier: GPL-2.0
/*
 * print_requests.c - the loop's two printing requests: preparing the pen
 * before a job arrives, and stopping a job.
 */
#include <linux/kernel.h>
#include <linux/delay.h>

#include "mechdrive.h"
#include "outside.h"

#define SVC_POS_PRINT           3

/*
 * The pen is heated and primed at the print position ahead of the job, so
 * the job can skip its own preparation. It waits while the printer is not
 * ready; the pen stays powered for the job or the idle-temperature step.
 */
void checkPreparePrintCommand(void)
{
	if (!READ_ONCE(prepare_flag))
		return;
	if (READ_ONCE(Status->state) != PRT_READY && READ_ONCE(Status->state) != PRT_PRINTING) {
		pr_err("%s:  Printer Can not prepare. Status is not Ready %d", __func__,
		       READ_ONCE(Status->state));
		return;
	}
	Motor->vref = QA->fhuCurrent2;
	ad8801_write(0, Motor->vref);
	FHU_HOLD();
	pr_info("[PWM]FHU_HOLD Prepare_flag \n");

	set_asic_mclk_30mhz(0);
	encpwm_line_set(LINE_INK_PWR, 0);
	msleep(200);
	QA->energyControl = QA->qa[QA_PREPARE_ENERGY];
	QA->firePulseWidth = QA->qa[QA_PREPARE_PULSE];
	loop_prepare_spit("[PWM]Reset ASIC - 3!!\n");

	g_temp_delay_count = QA->qa[QA_IDLE_TEMP_DELAY] * 10;
	svc_move(SVC_POS_PRINT);
	while (READ_ONCE(busy_state) & BUSY_SVC)
		msleep(10);
	test_spit();
	WRITE_ONCE(prepare_flag, 0);
	WRITE_ONCE(prepared_flag, 1);
}

void checkStopPrintCommand(void)
{
	if (!stop_flag)
		return;
	pr_info("[PWM]stop_flag is 1 to set 0");
	pr_notice("%s: STOP FLAG = pj_printing = %d", __func__, g_pj_printing);
	stop_flag = 0;
	Status->print_selected = 0;
	Status->image_cnt = 0;
	Status->print_type = 0;
	Status->printing_buffer = 0;
	print_q_Init();
	g_pj_printing = 0;
	/* A job stopped before its loop ran (its server gone while the page
	 * was prepared) has no loop end to say ready: say it here. */
	if (READ_ONCE(Status->state) == PRT_PRINTING && !Status->error_code_bits)
		WRITE_ONCE(Status->state, PRT_READY);
	encpwm_line_set(LINE_FHU_EN, 1);
}
