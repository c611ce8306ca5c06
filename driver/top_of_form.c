// SPDX-License-Identifier: GPL-2.0
/*
 * top_of_form.c - a page on label or black-mark stock starts where its
 * label does.
 *
 * On die-cut labels a label starts at its leading edge, the first stock
 * behind a gap; on black-mark stock at the first stock behind a mark. Before
 * a page prints, the next start at or behind the print line is found in the
 * gap sensor's ring and brought to the print line, wherever the paper was
 * left: at the cut in the gap's middle after a page or a calibration, or at
 * the paper's edge after an alignment or new paper. The gap sensor sees both
 * kinds: a gap lets more light through than a label, a mark on the back
 * less than the stock; no paper reads above GAP_NO_PAPER_THRESHOLD and is
 * neither.
 *
 * When no start comes within 300 mm of feed, the stock is not what is
 * selected: the paper goes back to where it was, the paper load error is set
 * and the page is not printed. (The search is not kept to the length the
 * paper-type check measured: a page may come on stock loaded since, or on
 * stock never measured.)
 */
#include <linux/kernel.h>
#include <linux/delay.h>

#include "mechdrive.h"

#define QA_B(byte)              (QA->qa[(byte) - 61])
#define TOF_AHEAD               40      /* a start passed by this much is fed back to */
#define TOF_RUN_MIN             20      /* gap or mark samples before a start, stock after it */
#define TOF_NOISE               5       /* fewer stock samples inside a gap or mark: noise */
#define TOF_THRESHOLD_SAMPLES   100     /* paper samples a threshold is learned from */

struct tof_scan {
	int rising;             /* gaps read above the threshold, marks below it */
	int th;
	int marked;             /* samples of the gap or mark being passed */
	int stock;              /* stock samples since them */
	int start;              /* ring index of the start being confirmed, -1 none */
};

/*
 * 1 when sample i of the ring confirms a start (its index in s->start): a
 * gap or mark of TOF_RUN_MIN samples or more, then as many of stock. A few
 * stock samples inside a gap or mark are the sensor's noise, not its end.
 */
static int tof_step(struct tof_scan *s, int sample, int i)
{
	int marked;

	if (sample > GAP_NO_PAPER_THRESHOLD) {
		s->marked = 0;
		s->stock = 0;
		s->start = -1;
		return 0;
	}
	marked = s->rising ? sample > s->th : sample < s->th;
	if (marked) {
		s->marked = s->stock < TOF_NOISE ? s->marked + s->stock + 1 : 1;
		s->stock = 0;
		s->start = -1;
		return 0;
	}
	if (s->stock++ == 0)
		s->start = s->marked >= TOF_RUN_MIN ? i : -1;
	return s->start >= 0 && s->stock >= TOF_RUN_MIN;
}

/* Scans the ring from index first up to its write position; 1 when a start is confirmed. */
static int tof_scan_to_pos(struct tof_scan *s, int first)
{
	int pos = g_iGapDataPos, i;

	for (i = first; i != pos; i = (i + 1) % GAP_SAMPLES)
		if (tof_step(s, g_pGapSensorData[i], i))
			return 1;
	return 0;
}

static void feed_and_wait(int direction, int distance)
{
	if (distance <= 0)
		return;
	fhu_move(direction, distance);
	while (READ_ONCE(busy_state) & BUSY_FHU)
		msleep(10);
}

/* Gap labels: above the learned threshold; or one from the samples. */
static int tof_threshold(int rising, int first, int count)
{
	int th2, th = rising ? READ_ONCE(g_label_gap_th) : 0;

	if (th)
		return th;
	return rising ? calc_label_th(first, count, &th2) : calc_bm_th(first, count, &th2);
}

int label_top_of_form(void)
{
	u8 type = READ_ONCE(QA->qa[QA_PAPER_TYPE]);
	int ahead = print_line_ref();
	struct tof_scan s = { .start = -1 };
	int n, first, from, fed = 0, step, to;

	if (type != PAPER_GAP_LABEL && type != PAPER_BLACK_MARK)
		return 0;
	s.rising = type == PAPER_GAP_LABEL;
	while (READ_ONCE(busy_state) & BUSY_FHU)
		msleep(10);
	/* from a little past the print line back to the sensor, as far as the ring saw paper */
	n = min(ahead + TOF_AHEAD, READ_ONCE(g_iGapDataValid));
	first = (g_iGapDataPos - n + GAP_SAMPLES) % GAP_SAMPLES;
	/* the paper's edge, where the ring starts after an alignment, reads as no paper */
	while (first != g_iGapDataPos && g_pGapSensorData[first] > GAP_NO_PAPER_THRESHOLD)
		first = (first + 1) % GAP_SAMPLES;
	from = first;
	for (;;) {
		int seen = (g_iGapDataPos - first + GAP_SAMPLES) % GAP_SAMPLES;

		/* a threshold wants a stretch of paper to learn from */
		if (!s.th && seen >= TOF_THRESHOLD_SAMPLES)
			s.th = tof_threshold(s.rising, first, seen);
		if (s.th) {
			if (tof_scan_to_pos(&s, from))
				break;
			from = g_iGapDataPos;
		}
		if (READ_ONCE(stop_flag) || fed >= LABEL_SEARCH_MAX) {
			if (!READ_ONCE(stop_flag)) {
				pr_err("%s: no %s within %d of feed: not the stock selected\n", __func__,
				       s.rising ? "gap" : "black mark", fed);
				Status->error_code_bits |= ERR_PAPER_LOAD;
				WRITE_ONCE(Status->state, PRT_ERROR);
			}
			feed_and_wait(1, fed);
			return -1;
		}
		/* a start seen wants a few more samples of stock behind it */
		step = min(s.start >= 0 ? TOF_RUN_MIN : ahead, LABEL_SEARCH_MAX - fed);
		feed_and_wait(0, step);
		fed += step;
	}
	/* the start is now this far ahead of the sensor; the print line is `ahead` */
	to = ahead - (g_iGapDataPos - 1 - s.start + GAP_SAMPLES) % GAP_SAMPLES;
	if (QA_B(62) & 1)
		pr_info("[PWM]%s: label start %d to the print line (searched %d)\n", __func__, to, fed);
	if (to >= 0)
		feed_and_wait(0, to);
	else
		feed_and_wait(1, -to);
	return 0;
}
