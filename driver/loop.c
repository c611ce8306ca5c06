// SPDX-License-Identifier: GPL-2.0
/*
 * loop.c - the control loop thread: the driver's one place of sequential
 * work, one pass every 10 ms from the end of probe until removal.
 *
 * A pass samples the sensors, keeps the error bits and LEDs current, reads
 * the buttons and then consumes the requests that records, ioctls and
 * buttons left behind, always in the same order, so that requests set
 * together act in a known order. An open print job takes the thread over
 * for its whole run.
 */
#include <linux/kernel.h>
#include <linux/kthread.h>
#include <linux/sched.h>
#include <linux/delay.h>
#include <linux/string.h>
#include <linux/jiffies.h>
#include <linux/wait.h>

#include "mechdrive.h"
#include "outside.h"

#define LOOP_PERIOD_MS          10
#define LOOP_NICE               (-10)
#define FPGA_VER_DIV_INTERVAL   0x20210218u     /* this FPGA reports intervals x 4 */
#define PEN_WATCH_PASSES        200             /* the idle pen check: every 2 s */
#define PEN_SEEN_BITS           (ERR_NO_PEN | ERR_PEN_REJECTED)

/*
 * Set by removal before anything else it does. The thread's start-up and
 * the homing, capping and zeroing it runs wait for the mechanism for
 * seconds; each of those waits ends when removal begins, so that removal
 * does not wait for a mechanism nobody will use.
 */
static int g_encpwm_removing;
static DECLARE_WAIT_QUEUE_HEAD(g_encpwm_removing_wq);

void encpwm_removal_begin(void)
{
	WRITE_ONCE(g_encpwm_removing, 1);
	wake_up_all(&g_encpwm_removing_wq);
}

void encpwm_removal_clear(void)
{
	WRITE_ONCE(g_encpwm_removing, 0);
}

bool encpwm_removing(void)
{
	return READ_ONCE(g_encpwm_removing);
}

bool encpwm_sleep(unsigned int ms)
{
	/* the same jiffies as msleep(ms) when nothing ends it early */
	wait_event_timeout(g_encpwm_removing_wq, encpwm_removing(), msecs_to_jiffies(ms) + 1);
	return !encpwm_removing();
}

/* What only the loop thread keeps between passes. */
struct loop_state {
	int status_led;
	int paper_led;
	int ink_led;
	u32 hold_bits;                  /* the error bits the feed-hold check last saw */
	int pen_watch;                  /* passes since the last idle pen check */
	struct loop_buttons buttons;
};

static void loop_start(struct loop_state *ls)
{
	memset(ls, 0, sizeof(*ls));
	ls->status_led = -1;
	ls->paper_led = -1;
	ls->ink_led = -1;

	iDivEncInterval = get_fpga_ver() == FPGA_VER_DIV_INTERVAL ? 2 : 0;
	check_sensor();
	init_print(1);
	pr_info("load pos:%x,%d\n", (u32)(uintptr_t)&QA->load_pos, QA->load_pos);
	pr_info("f1 pos:%x,%d\n", (u32)(uintptr_t)&QA->fire1_pos, QA->fire1_pos);
}

/* The fan that the station switched on runs on for a number of passes. */
static void CheckSideFan(void)
{
	if (g_bSide_fan != 1 || g_iSideFanTick <= 0)
		return;
	if (--g_iSideFanTick == 0) {
		encpwm_line_set(LINE_SVC_MS1, 0);
		g_bSide_fan = 0;
	}
}

static void paper_empty_pass(void)
{
	u32 bits = Status->error_code_bits;
	u8 state = READ_ONCE(Status->state);

	if (status_is_paper_empty_in_printing(g_gap_no_paper_threshold, &bits, &state)) {
		Status->error_code_bits = bits;
		WRITE_ONCE(Status->state, state);
	}
}

/*
 * An idle printer looks at its pen every PEN_WATCH_PASSES passes, as it
 * samples the paper and the cover on every pass: a pen taken out shows as
 * no pen, and one put back (or another put in) clears that, without a
 * printer check. The check powers the pen to read its identity, so it waits
 * while anything moves, heats, prints or is asked for. Only the presence
 * bits are taken from it: ink empty is the print server's to say.
 */
static void pen_watch_pass(struct loop_state *ls)
{
	u8 state = READ_ONCE(Status->state);
	u32 bits;

	if (++ls->pen_watch < PEN_WATCH_PASSES)
		return;
	ls->pen_watch = 0;
	if (state != PRT_READY && state != PRT_ERROR)
		return;
	if (g_pj_printing > 0 || print_q_len() || READ_ONCE(Status->service_request) ||
	    READ_ONCE(busy_state) || g_temp_delay_count > 0 ||
	    (Status->error_code_bits & ERR_COVER_OPEN))
		return;
	bits = Status->error_code_bits;
	status_check_ink_status(&bits);
	bits &= PEN_SEEN_BITS;
	if (bits == (Status->error_code_bits & PEN_SEEN_BITS))
		return;
	pr_notice("%s: pen %s\n", __func__, bits ? "gone" : "back");
	Status->error_code_bits = (Status->error_code_bits & ~PEN_SEEN_BITS) | bits;
	loop_state_from_errors();
}

static void loop_pass(struct loop_state *ls)
{
	CheckSideFan();
	check_sensor();
	paper_empty_pass();
	check_led_status(&ls->status_led, &ls->paper_led, &ls->ink_led);
	check_fhu_hold(&ls->hold_bits);
	pen_watch_pass(ls);
	check_btn(&ls->buttons);
	/* servo parameters that came during a move */
	cr_params_apply();

	checkReceiveCommand();
	checkServicingCommand();
	checkSpitCommand();
	checkEjectCommand();
	checkCutCommand();
	checkSetIDBitCommand();
	checkPruTestCommand();
	checkFhuTestCommand();
	checkGapAlignCommand();
	checkGapCutAlignCommand();
	checkPaperCommand();
	checkTestPwrCommand();
	checkPreparePrintCommand();
	checkStopPrintCommand();
	if ((g_pj_printing > 0 || print_q_len()) && Status->error_code_bits == 0)
		pj_loop_worker();
	checkAlignCommand();
	checkLoadPaperCommand();
	checkIdleTempDelay();
	keyHandler(&ls->buttons);
}

/*
 * The device's stop flag ends the passes. The thread itself stays until
 * removal stops it: a kernel thread must not be gone before kthread_stop()
 * looks at it.
 */
static void loop_wait_for_stop(void)
{
	set_current_state(TASK_INTERRUPTIBLE);
	while (!kthread_should_stop()) {
		schedule();
		set_current_state(TASK_INTERRUPTIBLE);
	}
	__set_current_state(TASK_RUNNING);
}

static bool loop_should_end(struct encpwm_device *encdev)
{
	return READ_ONCE(encdev->stop) || encpwm_removing() || kthread_should_stop();
}

/*
 * Probe clears the stop flag before it starts the thread: cleared here, it
 * could undo a removal that came before the thread's first instruction.
 */
int loop_thread(void *data)
{
	struct encpwm_device *encdev = data;
	struct loop_state ls;

	loop_start(&ls);
	set_user_nice(current, LOOP_NICE);
	if (!loop_should_end(encdev))
		pr_notice("%s: Start Thread loop...", __func__);

	/* a removal during start-up or a pass gets no further pass */
	while (!loop_should_end(encdev)) {
		WRITE_ONCE(g_tick_count, READ_ONCE(g_tick_count) + 1);
		loop_pass(&ls);
		if (loop_should_end(encdev))
			break;
		msleep(LOOP_PERIOD_MS);
	}
	pr_info("loop_thread stop\n");
	loop_wait_for_stop();
	return 0;
}

/* Ends the passes and waits until the thread has left. */
void encpwm_loop_stop(struct encpwm_device *encdev)
{
	encpwm_removal_begin();
	WRITE_ONCE(encdev->stop, 1);
	kthread_stop(encdev->loop);
}
