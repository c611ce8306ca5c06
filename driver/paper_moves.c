// SPDX-License-Identifier: GPL-2.0
/*
 * paper_moves.c - paper movements with a purpose: the feed after a swath
 * with the cut between pages, the positioning of the next label or mark,
 * moving to the cutter, going back to the paper start and forward to the
 * load position, taking paper in from the front or the roll and pulling it
 * back out. All of them run in the loop thread and block it until their
 * moves end.
 */
#include <linux/kernel.h>
#include <linux/delay.h>

#include "mechdrive.h"
#include "outside.h"

#define QA_B(byte)              (QA->qa[(byte) - 61])
#define PAPER_LOG()             (QA_B(62) & 1)
#define MOTION_LOG()            QA_DBG(QA_DEBUG_MOTION)
#define CUT_SETTLE_MS           270
#define PAPER_FEED_MIN          10
#define BACK_TO_START           8000
#define LOAD_MOVE               5000
#define REMOVE_MOVE             4000
#define GAP_PAPER_MAX           14999   /* at or below: paper under the gap sensor */

int g_cut_pages_current_val = 1;
int current_page_start_pos;

/* The paper-empty tests on the block's packed error word and state. */
int paper_empty_check(int printing)
{
	u32 bits = Status->error_code_bits;
	u8 state = READ_ONCE(Status->state);
	int empty;

	if (printing)
		empty = status_is_paper_empty_in_printing(GAP_NO_PAPER_THRESHOLD, &bits, &state);
	else
		empty = status_is_paper_empty(GAP_NO_PAPER_THRESHOLD, &bits, &state);
	Status->error_code_bits = bits;
	WRITE_ONCE(Status->state, state);
	return empty;
}

/* A QA position in feed units. */
int fhu_units(u32 qa_pos)
{
	return (int)((qa_pos * (((u32)QA->fhuMoveStep * 256) / (u32)FHU_SWATH)) >> 8);
}

static inline int feed_busy(void)
{
	return READ_ONCE(busy_state) & BUSY_FHU;
}

/* Polls every 10 ms until the feed is idle, at most polls times (0: no limit). */
static int feed_wait_polls(int polls)
{
	int n = 0;

	while (feed_busy()) {
		if (polls && n >= polls)
			return 0;
		msleep(10);
		n++;
	}
	return 1;
}

void print_feed_and_cut(void)
{
	int length = QA_B(95) * 50;

	if (length <= 99)
		length = 1000;
	fhu_move(0, length);
	if (!feed_wait_polls(3002))
		pr_info("$");
	cut_paper();
	msleep(CUT_SETTLE_MS);
}

void move_to_cut(int unused)
{
	int d;

	if (!feed_wait_polls(102))
		pr_info("fhu move err before cut\n");
	Motor->move2cut_flag = 1;
	d = fhu_units(QA->cut_pos);
	if (MOTION_LOG())
		pr_info("move to cut:%d,%d\n", QA->cut_pos, d);
	if (PAPER_LOG())
		pr_info("move to cut: temp final %d (1924-x) \n", d);
	fhu_move(0, d);
	feed_wait_polls(0);
	Motor->move2cut_flag = 0;
}

void label_func_goto_cut_position(void)
{
	move_to_cut(0);
	cut_paper();
}

int move_to_last2(int fed)
{
	int base = QA->fhuMoveStep;
	u8 type = QA_B(67);

	if (Status->last_move) {
		u8 buffer = Status->printing_buffer;
		int r = 171;

		if (buffer < PI_BUFFER_SLOTS && printer_info->buf_info[buffer].dpi_mode == PAGE_DPI_600)
			r = 342;
		base = (Status->last_move * ((QA->fhuMoveStep * 256) / r)) >> 8;
	}
	if (PAPER_LOG())
		pr_info("move to last %d -> %d Paper Type = %d \n", fed, base, type);
	if (type == PAPER_GAP_LABEL)
		return label_using_gap(base, fed);
	if (type == PAPER_BLACK_MARK)
		return READ_ONCE(g_bBlackMarkAdc) == 1 ? bm_using_bmadc(base, fed) : bm_using_gap(base, fed);
	return base;
}

void PAPER_feed(int distance, int wait)
{
	if (distance > -PAPER_FEED_MIN && distance < PAPER_FEED_MIN) {
		pr_info("[PWM]ERROR %s : ERROR: val is too small %d \n", __func__, distance);
		return;
	}
	if (distance < 0)
		fhu_move(1, -distance);
	else
		fhu_move(0, distance);
	if (wait)
		feed_wait_polls(300);
}

/* One page's cut: the counter counts down to the page that is cut. */
static int cut_due(void)
{
	int mode = READ_ONCE(g_cut_mode);

	if (mode != 0 && mode != 1)
		return -1;
	return --g_cut_pages_current_val == 0;
}

static void cut_unless_empty(void)
{
	g_cut_pages_current_val = READ_ONCE(g_cut_pages);
	encpwm_line_set(LINE_CR_SLEEP, 0);
	if (!paper_empty_check(1)) {
		cut_paper();
		msleep(CUT_SETTLE_MS);
	}
}

/*
 * A pass's paper advance is rarely a whole number of units (140 rows at
 * 300 dpi are 432.51): the page's print request gives the fraction beside
 * seamless_move, in 1/65536 units, and each pass's feed takes what the
 * fractions have added up to, so that the passes of a page stay on its rows
 * instead of gaining half a unit each.
 */
static u32 seamless_fraction, seamless_carried;

/* At the start of each copy of a page. */
void PAPER_seamless_start(u32 fraction)
{
	seamless_fraction = fraction & 0xFFFF;
	seamless_carried = 0;
}

static int seamless_carry(void)
{
	seamless_carried += seamless_fraction;
	if (seamless_carried < 0x10000)
		return 0;
	seamless_carried -= 0x10000;
	return 1;
}

int PAPER_swath_feed(int fed, int last, int top_margin)
{
	int cut = Status->cut_feed_pos;
	int swath = QA->fhuMoveStep ? QA->fhuMoveStep : FHU_SWATH;
	int seamless = Status->seamless_flag;
	int seamless_move = Status->seamless_move + (seamless ? seamless_carry() : 0);
	int rest, d = 0, h = 0, distance, more, due;

	if (PAPER_LOG())
		pr_info("%s: current feed amount(step) %d cutpos %d, first_cut = %d  gap_width %d , swath_size = %d, cut_pos-current_feed_len = %d\n",
			__func__, fed, cut, Motor->swath_feed_flag, READ_ONCE(gap_width), swath, cut - fed);
	if (fed <= cut && cut < fed + swath && seamless_move >= cut - fed &&
	    !Motor->swath_feed_flag) {
		d = cut - fed - top_margin;
		fhu_move(0, d);
		PAPER_FHU_Wait(2000);
		due = cut_due();
		if (due == 1) {
			if (PAPER_LOG())
				pr_info("[PWM]MIDDLE CUT 3 (before feed %d) after %d \n", fed, d);
			cut_unless_empty();
		} else if (due == 0) {
			pr_info("[PWM]MIDDLE CUT SKIP  %d \n", g_cut_pages_current_val);
		}
		rest = fed + 2 * top_margin - cut + (seamless ? seamless_move : FHU_SWATH);
		if (PAPER_LOG())
			pr_info("[PWM] after feed value %d, top_margin = %d\n", rest, top_margin);
		Motor->swath_feed_flag = 1;
		if (last) {
			if (d >= 1)
				pr_info("[PWM]MISS MIDDLE CUT %d \n", d);
			h = move_to_last2(d);
			if (PAPER_LOG())
				pr_info("[PWM]%s : LAST FEED RESULT (result) = %d (%d) \n", __func__, h, d);
		}
	} else {
		if (PAPER_LOG())
			pr_info("%s: seamless_mode = %d, move = %d, swath_size = %d", __func__,
				seamless, seamless_move, 0);
		rest = seamless ? seamless_move : swath;
		if (last) {
			h = move_to_last2(0);
			if (PAPER_LOG())
				pr_info("[PWM]%s : LAST FEED RESULT (result) = %d (%d) \n", __func__, h, d);
		}
	}

	if (QA_B(67) == PAPER_CONTINUOUS) {
		if (last) {
			int offset = QA_B(87) << 8 | QA_B(88);

			if (PAPER_LOG())
				pr_info("Add start offset val %d + %d\n", h, offset);
			distance = h + offset - d;
		} else {
			distance = h + rest;
		}
	} else {
		distance = last ? h : h + rest;
	}
	if (PAPER_LOG())
		pr_info("Last Feed : %d   \n", distance);
	PAPER_feed(distance, 0);
	if (!last)
		return 0;
	PAPER_FHU_Wait(2000);
	if (Motor->swath_feed_flag)
		return 0;

	/* a page shorter than a swath: its cut comes now */
	more = cut + current_page_start_pos - Motor->fhu_pos;
	pr_info("[SHORT IMG] current feed %d, cut_pos %d, more feed %d \n",
		Motor->fhu_pos - current_page_start_pos, cut, more);
	due = cut_due();
	if (due == 1) {
		if (PAPER_LOG())
			pr_info("[PWM](2) MIDDLE CUT 3 (before feed %d) after %d \n", fed, more);
		PAPER_feed(more, 0);
		PAPER_FHU_Wait(2000);
		cut_unless_empty();
		PAPER_feed(-100 - more, 0);
		PAPER_FHU_Wait(2000);
		PAPER_feed(100, 0);
		PAPER_FHU_Wait(2000);
	} else if (due == 0) {
		pr_info("[PWM](3) MIDDLE CUT SKIP  %d \n", g_cut_pages_current_val);
	}
	return 0;
}

/*
 * A page stopped before its middle cut: that cut, which ends the page
 * before it, is made now, where it would have been made, so that the
 * stopped page leaves on a piece of its own. The paper goes forward to it
 * and back as for a page shorter than a swath, and is left where it was:
 * on short labels the cut lies beyond the next label's start.
 */
void PAPER_cut_before_page(int top_margin)
{
	int more, due;

	feed_wait_polls(0);
	more = Status->cut_feed_pos + current_page_start_pos - top_margin - Motor->fhu_pos;
	pr_info("[PWM]%s: the page before the stopped one is cut off %d on\n", __func__, more);
	due = cut_due();
	if (due == 1) {
		PAPER_feed(more, 0);
		feed_wait_polls(0);
		cut_unless_empty();
		PAPER_feed(-100 - more, 0);
		feed_wait_polls(0);
		PAPER_feed(100, 0);
		feed_wait_polls(0);
	} else if (due == 0) {
		pr_info("[PWM](3) MIDDLE CUT SKIP  %d \n", g_cut_pages_current_val);
	}
	Motor->swath_feed_flag = 1;
}

int PAPER_gap_feed(int fed)
{
	int distance;

	if (PAPER_LOG()) {
		pr_info("%s: current feed amount(step) %d cutpos %d, first_cut = %d  gap_width %d , swath_size = %d, cut_pos-current_feed_len = %d\n",
			__func__, fed, Status->cut_feed_pos, Motor->swath_feed_flag, READ_ONCE(gap_width),
			QA->fhuMoveStep, Status->cut_feed_pos - fed);
		pr_info("%s: seamless_mode = %d, move = %d, swath_size = %d", __func__,
			Status->seamless_flag, Status->seamless_move, 0);
	}
	distance = move_to_last2(0);
	pr_info("Last Feed : %d   \n", distance);
	PAPER_feed(distance, 0);
	PAPER_FHU_Wait(2000);
	return 0;
}

/*
 * 1 when the paper's start edge stopped the move back, 0 when the move ran
 * its whole length without meeting it (or the paper was already out).
 */
int PAPER_go_back_paper_start_pos(void)
{
	int polls = 0;
	int found;

	if (QA_DBG(QA_DEBUG_CMD))
		pr_info("[PWM] %s : Start fhu_pos = %d \n", __func__, Motor->fhu_pos);
	if (paper_empty_check(0)) {
		pr_info("%s: Paper Already is Empty!\n", __func__);
		return 0;
	}
	g_ifhu_load_gap_cnt = 0;
	Motor->load_paper_flag = 1;
	fhu_move(1, BACK_TO_START);
	while (feed_busy() && g_ifhu_load_gap_cnt <= 2 && polls < 100) {
		msleep(10);
		polls++;
	}
	feed_wait_polls(0);
	/* the edge stop clears the flag; a move that ran out leaves it set */
	found = Motor->load_paper_flag == 0;
	if (!found)
		pr_info("[PWM] ERROR : Can't found paper start g_ifhu_load_gap_cnt = %d\n",
			g_ifhu_load_gap_cnt);
	if (QA_DBG(QA_DEBUG_CMD))
		pr_info("[PWM] %s : End fhu_pos = %d \n", __func__, Motor->fhu_pos);
	pr_info("PWM:%s fhu_pos init4 %d \n", __func__, Motor->fhu_pos);
	g_ifhu_load_gap_cnt = 0;
	Motor->fhu_pos = 0;
	Motor->load_paper_flag = 0;
	return found;
}

int PAPER_go_load_pos(int offset)
{
	int a = g_iLoadPosOffset + QA->load_pos;

	pr_info("[PWM] %s : Start offset %d - %d = %d FHUSTEP %d \n", __func__, QA->load_pos,
		g_iLoadPosOffset, a, QA->fhuMoveStep);
	if (PAPER_LOG())
		pr_info("[PWM] %s : Load Pos = %d offset %d\n", __func__, fhu_units(a), offset);
	fhu_move(0, offset + fhu_units(a));
	feed_wait_polls(300);
	if (PAPER_LOG())
		pr_info("[PWM] %s : End fhu_pos = %d \n", __func__, Motor->fhu_pos);
	return 1;
}

void PAPER_InsertPaperFront(void)
{
	int count = 0;

	if (QA->mechaDisable & 1)
		return;
	g_loadpos_working = 1;
	Motor->load_paper_flag = 2;
	fhu_move(1, BACK_TO_START);
	while (feed_busy() && count <= 499) {
		msleep(10);
		if (get_black_mark_sn() == 0)
			count++;
		else
			count = 0;
	}
	FHU_STOP();
	pr_info("%s: gap_cnt = %d, Sensor->gap_sn = %d, Sensor->black_mark_sn = %d", __func__,
		count, Sensor->gap_sn, Sensor->black_mark_sn);
	{
		u16 gap = 0;

		xadc_axi_read_reg(17, &gap);
		Sensor->gap_sn = gap;
	}
	Motor->load_paper_flag = 0;
	/* the slow feed ends here on both paths */
	g_loadpos_working = 0;
	if (Sensor->gap_sn > GAP_NO_PAPER_THRESHOLD && get_black_mark_sn() != 0) {
		pr_info("%s: Failed to insert paper in front! %d %d", __func__, Sensor->gap_sn,
			Sensor->black_mark_sn);
		return;
	}
	Status->align_request = 1;
}

int do_paper_load(int attempt)
{
	int count = 0;
	int polls = 0;
	u16 gap = 0;

	if (QA->mechaDisable & 1)
		return 0;
	feed_wait_polls(100);
	msleep(2000);
	fhu_move(0, LOAD_MOVE);
	while (feed_busy() && polls < 400 && count <= 4) {
		msleep(10);
		polls++;
		xadc_axi_read_reg(17, &gap);
		Sensor->gap_sn = gap;
		if (gap <= GAP_PAPER_MAX)
			count++;
		else
			count = 0;
	}
	xadc_axi_read_reg(17, &gap);
	Sensor->gap_sn = gap;
	if (MOTION_LOG())
		pr_info("load cnt:%d,gap:%d\n", count, Sensor->gap_sn);
	FHU_STOP();
	if (Sensor->gap_sn <= GAP_PAPER_MAX) {
		Motor->eject_flag = 0;
		return 0;
	}
	if (attempt > 9) {
		if (MOTION_LOG())
			pr_info("load error\n");
		return -1;
	}
	Motor->eject_flag = 0;
	return 1;
}

int remove_paper(void)
{
	int polls = 0;
	u16 gap = 0;

	if (QA->mechaDisable & 1)
		return 0;
	fhu_move(1, REMOVE_MOVE);
	while (feed_busy() && get_black_mark_sn() == 0 && polls < 250) {
		msleep(10);
		polls++;
	}
	msleep(1000);
	FHU_STOP();
	xadc_axi_read_reg(17, &gap);
	Sensor->gap_sn = gap;
	if (Sensor->gap_sn > GAP_PAPER_MAX && QA->checkRemoveErr == 0) {
		Motor->eject_flag = 0;
		Status->error_code_bits |= ERR_PAPER_EMPTY;
		WRITE_ONCE(Status->state, PRT_ERROR);
		return 0;
	}
	pr_info("%s:  Paper Eject Error!!", __func__);
	Status->error_code_bits |= ERR_PAPER_EJECT;
	WRITE_ONCE(Status->state, PRT_ERROR);
	return -1;
}
