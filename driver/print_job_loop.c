// SPDX-License-Identifier: GPL-2.0
/*
 * print_job_loop.c - the print job worker: turns the queue of print buffers
 * into printed pages, keeping the loop thread for the whole job. It powers
 * and prepares the pen, prints each queued page as many times as its copy
 * count says, handles pauses, stops and errors, and at the end of the job
 * cuts, parks the carriage, caps the pen and switches it off.
 *
 * Limitations: a job interrupted by an error stays open with its page first
 * in the queue; the control loop resumes it once the error bits are clear.
 */
#include <linux/kernel.h>
#include <linux/delay.h>
#include <linux/irqflags.h>
#include <linux/mutex.h>
#include <linux/string.h>

#include "mechdrive.h"
#include "outside.h"

#define FIRST_PAGE_CYCLES       150
#define FIRST_PAGE_WAIT_MS      100
#define CLAIMED_WAIT_MS         10
#define PAUSE_WAIT_MS           500
#define PAUSE_REPREPARE_CYCLES  10
#define TEST_FIRE_WIDTH_START   30
#define TEST_FIRE_COPIES        31
#define TEST_FIRE_PARK_MS       2500
#define CUT_SETTLE_MS           200
#define CUT_MODE_NO_CUT         4
#define FEED_BACK_POLLS         102
#define STOPS_HOMING            (ERR_CARRIAGE | ERR_SERVICE_STATION | ERR_JAM)

int IsBreakPrinting(void)
{
	u32 bits;
	u8 state;

	if (paper_empty_now()) {
		pr_notice("%s: EXIT because Printer Paper Error %X ", __func__,
			  Status->error_code_bits);
		return 1;
	}
	bits = Status->error_code_bits;
	state = READ_ONCE(Status->state);
	if (status_check_cover(Sensor->cover, &bits, &state)) {
		Status->error_code_bits = bits;
		WRITE_ONCE(Status->state, state);
		/* opened and closed again between two looks: the page is spoilt */
		if (!Sensor->cover) {
			pr_notice("%s: EXIT because Printer Cover Error %X ", __func__, bits);
			return 1;
		}
	}
	return Status->error_code_bits ? 1 : 0;
}

/* Clears buffer n's busy and converted bits; the print server sets other bits of the same bytes. */
static void release_buffer_bits(int n)
{
	unsigned long flags;

	local_irq_save(flags);
	Status->print_selected &= (u8)~BIT(n);
	Status->image_cnt &= (u8)~BIT(n);
	local_irq_restore(flags);
}

/* Puts buffer n back at the front of the queue. */
static void requeue_first(u32 n)
{
	unsigned int len, i;
	u32 other;

	print_q_put(n);
	mutex_lock(&g_pwm_printbuf_mutex);
	len = print_q_len();
	for (i = 0; i + 1 < len; i++) {
		if (!print_q_get(&other))
			break;
		mutex_unlock(&g_pwm_printbuf_mutex);
		print_q_put(other);
		mutex_lock(&g_pwm_printbuf_mutex);
	}
	mutex_unlock(&g_pwm_printbuf_mutex);
	pr_notice("%s: SHIFT DONE %d \n", __func__, len);
}

static void rest_counter(void)
{
	int g = QA->qa[QA_SWATH_REST];

	if (!g)
		return;
	pr_notice("%s:  CollectSwath = %d", "CheckPrintedSwathCount", g_iCollectSwath);
	if (print_ticks() - g_iBeforePrintingTick > rest_limit(g_iCollectSwath, g)) {
		pr_notice("%s: type = %d CLEAR CollectSwath Count %d -> 0", "CheckPrintedSwathCount",
			  2, g_iCollectSwath);
		g_iCollectSwath = 0;
	}
}

/* Prepares the pen again; 0 on success. */
static int reprepare(void)
{
	if (encpwm_do_servicing(SVC_MODE_PREPARE)) {
		pr_err("%s:  FAILED PrepareAction 1", __func__);
		msleep(PAUSE_WAIT_MS);
		return 1;
	}
	return 0;
}

/* One paused cycle: at rest on the first, then half a second at a time. */
static void pause_cycle(int *paused)
{
	if (*paused == 0) {
		g_iPauseReady = 1;
		DoPruInitPosition();
	}
	msleep(PAUSE_WAIT_MS);
	(*paused)++;
}

static void fill_buf_info(int n, const struct PrtOpt *opt)
{
	struct buf_info *info = &printer_info->buf_info[n];

	info->swath_count = (u8)opt->swath_count;
	info->dpi_mode = (u8)opt->dpi_mode;
	info->nozzle_mode = (u8)opt->nozzle_mode;
	info->direction_mode = (u8)opt->direction_mode;
	info->image_height = (u16)opt->image_height;
	info->cut_move = (u16)opt->cut_move;
	info->last_move = (u16)opt->last_move;
	Status->seamless_move = (u16)opt->seamless_move;
	PAPER_seamless_start(opt->seamless_frac);
	if (QA_DBG(QA_DEBUG_CMD)) {
		pr_notice("%s:  dpi_mode = %d ", __func__, info->dpi_mode);
		pr_notice("%s:  nozzle_mode = %d ", __func__, info->nozzle_mode);
		pr_notice("%s:  semaless_move = %d ", __func__, Status->seamless_move);
		pr_notice("%s:  last_move = %d ", __func__, info->last_move);
	}
	pr_notice("%s:  direction_mode = %d ", __func__, info->direction_mode);
}

/*
 * Whether a copy page_print left counts as printed. One whose every pass
 * fired does, though an error came after its last pass (a cover opened
 * before its cut): printed again, it would come out twice. One cut short,
 * or stopped before its first pass, is printed again from its start,
 * whether or not the error is still there. A stop counts nothing.
 */
static bool copy_counts(int result, bool broke)
{
	if (stop_flag)
		return false;
	switch (result) {
	case PAGE_PRINTED:
		return true;
	case PAGE_CUT_SHORT:
	case PAGE_NOT_BEGUN:
		return false;
	default:
		return !broke;
	}
}

/*
 * Prints the copies of page n that are left; returns when they are done, or
 * a stop or error ends them. True when one reached the paper. *refused is
 * set when the page found no label on the stock, *cut_short when the stop
 * condition ended a copy before its end.
 */
static bool print_copies(u32 n, int copies, bool *refused, bool *cut_short)
{
	struct PrtOpt *opt = &g_PrtQ[n];
	bool test = QA->qa[QA_FIRE_TEST_MODE] == 1;
	bool printed = false;
	bool broke;
	int paused = 0;
	int result;

	while (copies > 0) {
		pr_notice("%s: Print Pos = %d iCopyPrinted = %d", __func__, n, copies);
		if (stop_flag) {
			pr_notice("%s:  PRINT CANCEL in iCopyPrinted-- ", __func__);
			return printed;
		}
		if (IsBreakPrinting()) {
			pr_notice("%s: EXIT because Printer Error (1) %X ", __func__,
				  Status->error_code_bits);
			return printed;
		}
		rest_counter();
		if (g_iPausePrinting == 1) {
			pause_cycle(&paused);
			continue;
		}
		if (paused > PAUSE_REPREPARE_CYCLES) {
			if (reprepare())
				continue;
			pr_notice("%s: DOSPIT after PAUSE", __func__);
		}
		paused = 0;
		if (test) {
			if (reprepare())
				continue;
			QA->firePulseWidth = (u8)g_iTestFirePulseWidth;
		}

		fill_buf_info(n, opt);
		result = page_print(n);
		if (result == PAGE_PRINTED || result == PAGE_CUT_SHORT || result == PAGE_STOPPED)
			printed = true;
		else if (result == PAGE_NO_LABEL && !stop_flag)
			*refused = true;

		if (test) {
			pru_go_to_home(0);
			if (QA->qa[QA_SVC_CLOSE_PARK])
				do_svc_close(1);
			else
				do_capping();
			msleep(TEST_FIRE_PARK_MS);
			g_iTestFirePulseWidth += 2;
		}
		broke = IsBreakPrinting();
		if (broke)
			pr_err("%s: AFTER Printing Page. ERROR happended!", __func__);
		if (copy_counts(result, broke)) {
			copies--;
			opt->CopyCount = (u32)copies;
		}
		Motor->swath_feed_flag = 0;
		/*
		 * Whatever stopped the copy may have gone already (a cover opened
		 * and closed again): the job's run ends all the same, so that its
		 * end cuts the waste off and parks the pen, and the loop starts a
		 * prepared run for the copy again.
		 */
		if (result == PAGE_CUT_SHORT || result == PAGE_NOT_BEGUN) {
			*cut_short = true;
			return printed;
		}
	}
	return printed;
}

/* The paper after the cut: fed back by the cut distance in the no-cut mode, else aligned again. */
static void paper_after_cut(int cut_mode)
{
	if (cut_mode == CUT_MODE_NO_CUT) {
		int back = (QA->fhuMoveStep * 256 / FHU_SWATH) * QA->cut_pos / 256;
		int n;

		fhu_move(1, back);
		for (n = 0; (READ_ONCE(busy_state) & BUSY_FHU) && n < FEED_BACK_POLLS; n++)
			msleep(10);
	} else if (!(Status->error_code_bits & ERR_PAPER_EMPTY)) {
		align_position(0, 0);
	}
}

/*
 * Cut, park and power down: every way out of a job passes here. A job that
 * printed no page leaves the paper where it is, since nothing on it is to
 * be cut off: a job whose page the server refused, one whose page was not
 * yet claimed when the worker found the queue empty (a slow host), or one
 * whose page found no label to print on. That page's own job cuts it.
 */
static void end_job(int taken, bool printed, bool refused)
{
	u32 bits = Status->error_code_bits;
	int cut_mode = READ_ONCE(g_cut_mode);

	if (!printed) {
		pr_notice("%s: no page printed, no cut", __func__);
	} else {
		move_to_cut(0);
		if (!(bits & ERR_PAPER_EMPTY) && cut_mode != CUT_MODE_NO_CUT) {
			cut_paper();
			msleep(CUT_SETTLE_MS);
		}
	}
	bits = Status->error_code_bits;
	if (!(bits & STOPS_HOMING)) {
		pru_go_to_home(0);
		if (printed)
			paper_after_cut(cut_mode);
		if (!encpwm_line_get(LINE_CR_HOME_SN)) {
			pr_err("%s:  WHY PRU not HOME?? NEED TO CHECK", __func__);
			pru_go_to_home(0);
		}
	}
	hp_update_ink_guage_from_dropcount();
	/* A stop drops the stopped job's pages before the printer says ready:
	 * the server queues its next page as soon as it reads ready, and a
	 * clear after that would drop the new page with the old ones. A page
	 * that found no label drops its job the same way: the stock loaded is
	 * not the one selected, and kept pages would search the next stretch
	 * of it once the error is cleared, then print on whatever was loaded. */
	if (stop_flag || refused) {
		pr_notice("%s:  %s : clear data(1)", __func__, stop_flag ? "STOP FLAG ON" : "NO LABEL");
		Status->print_selected = 0;
		Status->image_cnt = 0;
		Status->printing_buffer = 0;
		print_q_Init();
		g_pj_printing = 0;
		stop_flag = 0;
		taken = -1;
	}
	if (READ_ONCE(Status->state) == PRT_PRINTING && !Status->error_code_bits)
		WRITE_ONCE(Status->state, PRT_READY);
	if (QA->stopHoldMode)
		ad8801_write(0, QA->fhuHoldCurrent);
	do_capping();
	pj_ink_pwr_off();
	pr_notice("%s: CHECK MASK selected %X, image_cnt = %X, current_buf %X", __func__,
		  Status->print_selected, Status->image_cnt, Status->printing_buffer);

	/*
	 * A page taken and not finished is what an error interrupted: the job
	 * stays open for it even when the error went in the meantime (a cover
	 * closed again while the paper went to the cutter), and the loop
	 * resumes it once the bits are clear.
	 */
	if (!Status->error_code_bits && taken < 0) {
		g_pj_ready_to_endprint = 0;
		g_pj_printing = 0;
	} else if (taken >= 0) {
		if (g_PrtQ[taken].CopyCount > 0) {
			requeue_first((u32)taken);
		} else {
			pr_notice("%s: CLEAR BIT %02X %d\n", __func__, Status->print_selected, taken);
			release_buffer_bits(taken);
		}
	}
	g_iNowPrintingMode = 0;
	WRITE_ONCE(prepare_flag, 0);
	g_iCollectSwath = 0;
	pr_notice("%s:  End Print  %d", __func__, get_encoder_pos());
}

int pj_loop_worker(void)
{
	int first_page = QA->qa[QA_WAIT_FIRST_PAGE] ? FIRST_PAGE_CYCLES : 0;
	bool from_ready = false;
	bool printed = false, refused = false, cut_short = false;
	int taken = -1;
	int paused = 0;
	int ret;

	pj_ink_pwr_on();
	asic_power_reset();
	set_asic_mclk_30mhz(0);
	if (READ_ONCE(prepared_flag)) {
		WRITE_ONCE(prepared_flag, 0);
		pr_notice("%s: Prepare Heating already finished.", __func__);
	} else {
		ret = encpwm_do_servicing(SVC_MODE_PREPARE);
		if (ret) {
			/* the error bits keep the loop from calling again: nothing
			 * else would power the pen off meanwhile */
			pj_ink_pwr_off();
			return ret;
		}
		pr_notice("%s: Prepare Heating finished.", __func__);
	}

	BrushDC_Init();
	Motor->swath_feed_flag = 1;
	Status->cut_feed_pos = (u16)DOTTOFHUUNIT(QA->cut_pos);
	g_iNowPrintingMode = 1;
	if (READ_ONCE(Status->state) == PRT_READY) {
		pr_err("%s:  Why set printing status in here?? g_pj_printing = %d,", __func__,
		       g_pj_printing);
		WRITE_ONCE(Status->state, PRT_PRINTING);
		g_pj_printing = 1;
		from_ready = true;
	}
	g_cut_pages_current_val = READ_ONCE(g_cut_pages);

	while (g_pj_printing) {
		u32 n;
		int copies;

		if (stop_flag) {
			pr_notice("%s: STOP FLAG ON in pj loop", __func__);
			break;
		}
		if (IsBreakPrinting()) {
			pr_err("%s: EXIT because Printer Error (0) %X ", __func__,
			       Status->error_code_bits);
			break;
		}
		if (g_iPausePrinting == 1) {
			pause_cycle(&paused);
			continue;
		}
		if (paused > PAUSE_REPREPARE_CYCLES && reprepare())
			continue;
		paused = 0;

		if (!print_q_len()) {
			if (from_ready && first_page > 0) {
				first_page--;
				msleep(FIRST_PAGE_WAIT_MS);
				continue;
			}
			if (!READ_ONCE(Status->print_selected)) {
				pr_notice("%s: Job is Empty. and print_selected is 0. Printing Sequence is Finished!!",
					  __func__);
				break;
			}
			if (QA_DBG(QA_DEBUG_PRINT))
				pr_notice("%s: [CHECK] Status->print_selected = %02X", __func__,
					  READ_ONCE(Status->print_selected));
			/* claimed buffers not yet queued: their record is on its way */
			msleep(CLAIMED_WAIT_MS);
			continue;
		}

		mutex_lock(&g_pwm_printbuf_mutex);
		if (!print_q_get(&n)) {
			mutex_unlock(&g_pwm_printbuf_mutex);
			continue;
		}
		mutex_unlock(&g_pwm_printbuf_mutex);
		taken = (int)n;
		pr_notice("%s: Print Pos = %d, fifo size = %d ", __func__, n, print_q_len());
		copies = (int)g_PrtQ[n].CopyCount;
		if (QA->qa[QA_FIRE_TEST_MODE] == 1) {
			g_iTestFirePulseWidth = TEST_FIRE_WIDTH_START;
			pr_notice("%s: TEST FIRE PULSE WIDTH ON!!", __func__);
			copies = TEST_FIRE_COPIES;
		}

		if (print_copies(n, copies, &refused, &cut_short))
			printed = true;

		if (cut_short) {
			pr_notice("%s: page %d cut short: the run ends for it", __func__, n);
			break;
		}
		if (IsBreakPrinting() || stop_flag)
			continue;
		memset(printer_info->buf_info[Status->printing_buffer].drop_count, 0,
		       sizeof(printer_info->buf_info[0].drop_count));
		release_buffer_bits((int)n);
		pr_notice("%s: END PAGE selected %X image_cnt %X ", __func__,
			  Status->print_selected, Status->image_cnt);
		from_ready = false;
		taken = -1;
	}

	end_job(taken, printed, refused);
	return 0;
}
