// SPDX-License-Identifier: GPL-2.0
/*
 * media.c - media sensing: the gap and black-mark sensors, the sample rings
 * that the feed fills by feed position and the threshold work area.
 *
 * The paper check (check_paper_type) feeds the stock and learns from these
 * rings whether it is continuous, labels with gaps or black-marked, where
 * the first gap or mark ends and how far the next one lies: the length of a
 * label, or of a black-mark page. A check that finds neither changes none of
 * the values the printer works with and puts the paper back.
 */
#include <linux/kernel.h>
#include <linux/delay.h>
#include <linux/string.h>
#include <linux/vmalloc.h>

#include "mechdrive.h"
#include "outside.h"

#define XADC_BLACK_MARK         19
#define BLACK_MARK_ADC_NO_PAPER 40000

u16 *g_pGapSensorData;
u32 *g_pGapSensorHisto;
u16 *g_pBmADCSensorData;
int g_iNewPaperCheck;
int g_gap_start1, g_gap_end1, g_gap_start2, g_gap_end2;
int g_gap_width1, gap_width2;
int g_media_check_unread;
int g_bmark_start1, g_bmark_end1, g_bmark_width1, g_bmark_th;
int g_bmark_start2, g_bmark_end2, g_bmark_width2;

int encpwm_samples_alloc(void)
{
	g_pGapSensorData = vmalloc(GAP_SAMPLES * sizeof(*g_pGapSensorData));
	g_pGapSensorHisto = vzalloc(GAP_HISTO_VALUES * sizeof(*g_pGapSensorHisto));
	g_pBmADCSensorData = vmalloc(BM_SAMPLES * sizeof(*g_pBmADCSensorData));
	if (!g_pGapSensorData || !g_pGapSensorHisto || !g_pBmADCSensorData) {
		encpwm_samples_free();
		return -ENOMEM;
	}
	return 0;
}

void encpwm_samples_free(void)
{
	vfree(g_pBmADCSensorData);
	vfree(g_pGapSensorHisto);
	vfree(g_pGapSensorData);
	g_pBmADCSensorData = NULL;
	g_pGapSensorHisto = NULL;
	g_pGapSensorData = NULL;
}

/*
 * 1 when the black-mark sensor sees no paper (or a mark): from the analog
 * channel when the board reads it through the XADC, else from its line.
 */
int get_black_mark_sn(void)
{
	u16 value = 0;

	if (READ_ONCE(g_bBlackMarkAdc) == 1) {
		xadc_axi_read_reg(XADC_BLACK_MARK, &value);
		return value > BLACK_MARK_ADC_NO_PAPER ? 1 : 0;
	}
	return encpwm_line_get(LINE_BLACK_MARK_SN);
}

/* ---- thresholds ------------------------------------------------------------ */

#define QA_B(byte)              (QA->qa[(byte) - 61])
#define PAPER_LOG()             (QA_B(62) & 1)
#define MOTION_LOG()            QA_DBG(QA_DEBUG_MOTION)
#define XADC_GAP                17
#define BM_SENSOR_OFFSET        1727
#define BM_KEEP                 778     /* black-mark history kept at an alignment */
#define WINDOW                  10
#define RUN_MIN                 51
#define RUN_MAX                 449
#define CHECK_BM_RESET          10      /* the gap-sensor mark wait's count-down */

struct th_stats {
	int avg_min;
	int avg_max;
	int maximum;
	int d;
};

/*
 * Every third sample of a stretch of the ring, as running sums of sample / 4,
 * and the extremes of their 10-entry windows. The count is clamped to the
 * ring, so the sums always fit the work area (a ring's third plus one), and
 * the start is taken modulo the ring.
 */
static void th_common(const u16 *ring, int size, int start, int count, int min_init,
		      struct th_stats *st)
{
	u32 *sums = g_pGapSensorHisto;
	int n, i, k;
	int minimum = min_init, maximum = 0;

	if (count > size)
		count = size;
	if (count < 0)
		count = 0;
	n = (count + 2) / 3;
	start %= size;
	if (start < 0)
		start += size;
	memset(sums, 0, GAP_HISTO_VALUES * sizeof(*sums));
	for (i = 0; i < n; i++)
		sums[i + 1] = sums[i] + ring[(start + 3 * i) % size] / 4;
	for (k = 0; k + WINDOW <= n; k++) {
		int w = (int)(sums[k + WINDOW] - sums[k]);

		if (w < minimum)
			minimum = w;
		if (w > maximum)
			maximum = w;
	}
	st->maximum = maximum;
	st->avg_max = 4 * maximum / 10;
	st->avg_min = 4 * minimum / 10;
	st->d = st->avg_max - st->avg_min;
}

int calc_label_th(int start, int count, int *out)
{
	struct th_stats st;
	int main;

	th_common(g_pGapSensorData, GAP_SAMPLES, start, count, 500000, &st);
	if (st.d < 500)
		main = st.avg_min + 300;
	else
		main = st.avg_min + max(300, st.d / 2);
	*out = main + 10;
	return main;
}

int calc_bm_th(int start, int count, int *out)
{
	struct th_stats st;
	int main;

	th_common(g_pGapSensorData, GAP_SAMPLES, start, count, 500000, &st);
	if (st.d < 4 * st.maximum / 50) {
		main = 2 * st.avg_max / 3;
		*out = main;
	} else {
		main = st.avg_min + st.d / 2;
		*out = min(st.avg_min + st.d / 4, 18 * st.avg_min / 10);
	}
	return main;
}

int calc_bmadc_th(int start, int count, int *out)
{
	struct th_stats st;
	int main;

	th_common(g_pBmADCSensorData, BM_SAMPLES, start, count, 5000000, &st);
	if (st.d <= 4999)
		main = 2 * st.avg_min;
	else
		main = max(st.avg_min + 50 * st.d / 100, 20000);
	*out = main + 300;
	return main;
}

/* ---- the edge scanner ------------------------------------------------------- */

void edge_scan_init(struct edge_scan *s, int rising, int th, int th2, int reset, int bm_rule)
{
	memset(s, 0, sizeof(*s));
	s->rising = rising;
	s->th = th;
	s->th2 = th2;
	s->reset = reset;
	s->bm_rule = bm_rule;
}

/*
 * One sample and the one a fixed distance behind it; 1 when it ended a mark
 * of a valid length (s->run, s->sum hold it), else 0.
 */
int edge_scan_step(struct edge_scan *s, int sample, int back)
{
	int inside;

	if (s->state == 0) {
		if (s->rising ? (back < s->th && sample > s->th) : (back > s->th && sample < s->th)) {
			s->state = 999;
			s->run = 1;
			s->sum = sample;
		}
		return 0;
	}
	if (s->state == 999) {
		if (s->rising ? sample > s->th2 : sample < s->th2)
			s->state = 10;
		s->run++;
		s->sum += sample;
		return 0;
	}
	if (s->bm_rule && s->state == s->reset)
		inside = !(sample > s->th2 && sample > back + 100);
	else
		inside = s->rising ? sample >= s->th : sample <= s->th2;
	if (inside) {
		s->state = s->reset;
	} else if (--s->state == 0) {
		if (s->run >= RUN_MIN && s->run <= RUN_MAX)
			return 1;
		s->run = 0;
		s->sum = 0;
		return 0;
	}
	s->run++;
	s->sum += sample;
	return 0;
}

static inline int ring_at(const u16 *ring, int size, int i)
{
	i %= size;
	return ring[i < 0 ? i + size : i];
}

/* ---- the waits during a move --------------------------------------------- */

static void end_wait(void)
{
	Motor->fhu_dist = 0;
	FHU_STOP();
}

/*
 * The learned threshold between the background and the mark's mean, and the
 * mark's edges found again by walking the ring against it.
 */
static void refine(const u16 *ring, int size, int first, int pos, int wrapped,
		   const struct edge_scan *s, int end, int percent, int *th, int *end2,
		   int *width2)
{
	u32 total = 0;          /* a third of a ring of 14-bit quarters fits */
	int n = 0, i, idx, inrow, b, t, mean, bg;
	int last = wrapped ? size : pos;

	for (i = first; i < last; i += 3, n++)
		total += ring[i] / 4;
	bg = n ? (int)(4 * (total / n)) : 0;
	mean = s->run ? (int)(s->sum / s->run) : 0;
	if (bg < mean)
		*th = bg + (mean - bg) * percent / 100;
	msleep(30);
	idx = end - s->run + 25;
	for (b = 0, inrow = 0; b < 100;) {
		inrow = ring_at(ring, size, idx) < *th ? inrow + 1 : 0;
		b++;
		if (inrow == 4)
			break;
		idx--;
	}
	idx += b + s->run - 50;
	for (t = 0, inrow = 0; t < 100;) {
		inrow = ring_at(ring, size, idx) < *th ? inrow + 1 : 0;
		t++;
		if (inrow == 4)
			break;
		idx++;
	}
	*end2 = ((idx % size) + size) % size;
	*width2 = s->run + b + t - 58;
}

/*
 * One sensor's ring as the waits below read it during a move: where its
 * history starts, the stretch its threshold is learned over once the ring has
 * wrapped, and where the first mark found is kept.
 */
struct paper_wait {
	const char *name;
	u16 *ring;
	int size;
	const int *pos;         /* the feed's write position in the ring */
	int first;
	int wrapped_count;
	int (*calc_th)(int start, int count, int *out);
	int percent;
	int min_end1;           /* an end of 0 reads as none found */
	int *end1, *width1, *end2, *width2;
};

/*
 * Waits up to limit / 10 passes of the move for the first valid mark and
 * then for the next one, whose end the scanner marks as it marked the
 * first's: the two ends lie one pitch apart. A mark must come within the
 * stock searched at most (LABEL_SEARCH_MAX) of the start or of the mark
 * before it; stock that shows none there is not what the printer prints
 * on, and feeding further only spends it. The threshold learned from the
 * first mark goes to *th_learned, the next mark's end and run to *next; the
 * number of marks found is returned.
 */
static int paper_wait_marks(const struct paper_wait *w, int limit, int *th_learned,
			    struct mark_found *next)
{
	struct edge_scan s;
	int passes = limit / 10;
	int start = *w->pos, last = *w->pos;
	int next_i = w->first, pos, i, th, th2, found = 0, wrapped = 0;

	msleep(200);
	memset(&s, 0, sizeof(s));
	for (;;) {
		if (!(READ_ONCE(busy_state) & BUSY_FHU))
			break;
		msleep(100);
		if (passes == 0) {
			pr_info("[PWM]%s: Timeout %d \n", w->name, limit);
			break;
		}
		pos = *w->pos;
		if (pos < next_i)
			wrapped = 1;
		th = w->calc_th(w->first, wrapped ? w->wrapped_count : pos - w->first - 1, &th2);
		s.th = th;
		s.th2 = th2;
		s.rising = 1;
		s.reset = 10;
		for (i = next_i; i != pos && found < 2; i = (i + 1) % w->size) {
			if (!edge_scan_step(&s, w->ring[i], ring_at(w->ring, w->size, i - 10)))
				continue;
			if (found++ == 0) {
				*w->end1 = max(i, w->min_end1);
				*w->width1 = s.run;
				refine(w->ring, w->size, w->first, pos, wrapped, &s, i, w->percent,
				       th_learned, w->end2, w->width2);
			} else {
				next->end = i;
				next->width = s.run;
			}
			last = i;
			edge_scan_init(&s, 1, th, th2, 10, 0);
		}
		if (found == 2)
			break;
		if ((pos - (found ? last : start) + w->size) % w->size > LABEL_SEARCH_MAX) {
			pr_info("[PWM]%s: no %s within %d of feed\n", w->name,
				found ? "second mark" : "mark", LABEL_SEARCH_MAX);
			break;
		}
		next_i = pos;
		passes--;
	}
	end_wait();
	return found;
}

int PAPER_FHU_Wait_until_gap(int limit, int *th, struct mark_found *next)
{
	const struct paper_wait w = {
		.name = __func__, .ring = g_pGapSensorData, .size = GAP_SAMPLES,
		.pos = &g_iGapDataPos, .first = 100, .wrapped_count = 24475,
		.calc_th = calc_label_th, .percent = 50, .min_end1 = 1,
		.end1 = &g_gap_end1, .width1 = &g_gap_width1,
		.end2 = &g_gap_end2, .width2 = &gap_width2,
	};

	return paper_wait_marks(&w, limit, th, next);
}

int PAPER_FHU_Wait_until_bmark(int limit, int *th, struct mark_found *next)
{
	const struct paper_wait w = {
		.name = __func__, .ring = g_pBmADCSensorData, .size = BM_SAMPLES,
		.pos = &g_iBmADCDataPos, .first = 800, .wrapped_count = 36063,
		.calc_th = calc_bmadc_th, .percent = 80, .min_end1 = 0,
		.end1 = &g_bmark_end1, .width1 = &g_bmark_width1,
		.end2 = &g_bmark_end2, .width2 = &g_bmark_width2,
	};

	return paper_wait_marks(&w, limit, th, next);
}

int PAPER_FHU_Wait_until_bmark_using_gapsensor(int limit)
{
	struct edge_scan s;
	int passes = limit / 10;
	int next = 50, pos, i, th, th2, marks = 0;
	int last = g_iGapDataPos;

	msleep(30);
	memset(&s, 0, sizeof(s));
	while (marks < 2) {
		if (!(READ_ONCE(busy_state) & BUSY_FHU))
			break;
		msleep(100);
		if (passes == 0) {
			pr_info("[PWM]%s: Timeout %d \n", __func__, limit);
			break;
		}
		pos = g_iGapDataPos;
		th = calc_bm_th(next, (pos - next + GAP_SAMPLES) % GAP_SAMPLES, &th2);
		s.th = th;
		s.th2 = th2;
		s.rising = 0;
		s.reset = CHECK_BM_RESET;
		s.bm_rule = 1;
		for (i = next; i != pos; i = (i + 1) % GAP_SAMPLES) {
			if (!edge_scan_step(&s, g_pGapSensorData[i],
					    ring_at(g_pGapSensorData, GAP_SAMPLES, i - 15)))
				continue;
			if (marks++ == 0) {
				g_bmark_end1 = i;
				g_bmark_width1 = s.run;
			} else {
				g_bmark_end2 = i;
				g_bmark_width2 = s.run;
			}
			last = i;
			memset(&s, 0, sizeof(s));
			break;
		}
		/* as the other waits: a mark within the stock searched at most */
		if (marks < 2 && (pos - last + GAP_SAMPLES) % GAP_SAMPLES > LABEL_SEARCH_MAX) {
			pr_info("[PWM]%s: no %s within %d of feed\n", __func__,
				marks ? "second mark" : "mark", LABEL_SEARCH_MAX);
			break;
		}
		next = pos;
		passes--;
	}
	end_wait();
	return marks;
}

/* ---- feed distance to the next gap or mark -------------------------------- */

static int load_ref(void)
{
	return fhu_units(QA->load_pos);
}

/*
 * How far ahead of the gap sensor the print line lies: the alignment takes
 * the paper back until the sensor has seen no paper FHU_LOAD_EDGE_SAMPLES + 1
 * times, which leaves its edge that far behind the sensor, and then forward
 * by the load position, bringing the edge to the print line.
 */
int print_line_ref(void)
{
	return load_ref() - (FHU_LOAD_EDGE_SAMPLES + 1);
}

/*
 * The middle of a mark the scanner ended at window offset j: its samples are
 * the run less the reset - 1 outside samples it counted before it ended, the
 * last inside one at j - reset.
 */
static int mark_middle(const struct edge_scan *s, int j)
{
	return j - (s->run + s->reset) / 2;
}

/*
 * Scans n samples of a ring ending at its write position; the offset of the
 * first valid mark's end at or after min_end, or -1.
 */
static int scan_window(struct edge_scan *s, const u16 *ring, int size, int n, int back,
		       int min_end)
{
	int pos = ring == g_pGapSensorData ? g_iGapDataPos : g_iBmADCDataPos;
	int start, j;

	if (n > size)
		n = size;
	start = pos - n;
	for (j = 0; j < n; j++) {
		int i = start + j;

		if (edge_scan_step(s, ring_at(ring, size, i), ring_at(ring, size, i - back)) &&
		    j >= min_end)
			return j;
	}
	return -1;
}

/*
 * Feeds ref and scans what passed, up to attempts times, but not after a
 * stop, nor beyond the stock searched at most before a page (300 mm) with
 * the feed of ref that follows when nothing is found.
 */
static int feed_and_search(struct edge_scan *s, const u16 *ring, int size, int ref, int back,
			   int attempts)
{
	int a, j;

	attempts = min(attempts, LABEL_SEARCH_MAX / ref - 1);
	for (a = 0; a < attempts && !READ_ONCE(stop_flag); a++) {
		fhu_move(0, ref);
		while (READ_ONCE(busy_state) & BUSY_FHU)
			msleep(10);
		j = scan_window(s, ring, size, ref, back, 0);
		if (j >= 0)
			return j;
	}
	return -1;
}

/*
 * The feeds below bring a point of the window to the print line: the window
 * holds the last fed + l samples, so offset j lies l - 1 - (j - fed) ahead of
 * the sensor, j + 1 - fed short of the print line.
 */
int label_using_gap(int last_move, int fed)
{
	struct edge_scan s;
	int l = print_line_ref();
	int th, th2, j;

	th = READ_ONCE(g_label_gap_th);
	if (th) {
		th2 = th + 50;
	} else {
		th = calc_label_th(g_iGapDataPos - (fed + l), fed + l, &th2);
	}
	edge_scan_init(&s, 1, th, th2, 10, 0);
	j = scan_window(&s, g_pGapSensorData, GAP_SAMPLES, fed + l, 15, last_move + 10);
	if (QA_B(62) & 1)
		pr_info("label_using_gap  iCnt %d i = %d l = %d \n", s.run, j, fed + l);
	if (j >= 0)
		return mark_middle(&s, j) + 1 - fed;
	j = feed_and_search(&s, g_pGapSensorData, GAP_SAMPLES, l, 15, 13);
	if (QA_B(62) & 1)
		pr_info("label_using_gap  iCnt %d i = %d \n", s.run, j);
	if (j >= 0)
		return mark_middle(&s, j) + 1;
	return l - s.run / 2;
}

/*
 * On black-mark stock the gap sensor's mark comes to the print line by its
 * middle, as a gap or the black-mark sensor's mark does: the cut falls there,
 * and the mark's trailing half at the front of the paper after it shows the
 * next page where its stock starts.
 */
int bm_using_gap(int last_move, int fed)
{
	struct edge_scan s;
	int l = print_line_ref();
	int th, th2, j;

	th = calc_bm_th(g_iGapDataPos - (fed + l), fed + l, &th2);
	edge_scan_init(&s, 0, th, th2, 10, 0);
	j = scan_window(&s, g_pGapSensorData, GAP_SAMPLES, fed + l, 15, last_move + 10);
	if (j >= 0)
		return mark_middle(&s, j) + 1 - fed;
	s.reset = 20;
	j = feed_and_search(&s, g_pGapSensorData, GAP_SAMPLES, l, 15, 13);
	return j >= 0 ? mark_middle(&s, j) + 1 : l;
}

int bm_using_bmadc(int last_move, int fed)
{
	struct edge_scan s;
	int l = print_line_ref() + BM_SENSOR_OFFSET;
	int th, th2, j;

	if (g_bmark_th) {
		th = g_bmark_th;
		th2 = th + 100;
	} else {
		th = calc_bmadc_th(g_iBmADCDataPos - (fed + l), fed + l, &th2);
	}
	edge_scan_init(&s, 1, th, th2, 10, 0);
	j = scan_window(&s, g_pBmADCSensorData, BM_SAMPLES, fed + l, 10, last_move + 10);
	if (j >= 0)
		return mark_middle(&s, j) + 1 - fed;
	j = feed_and_search(&s, g_pBmADCSensorData, BM_SAMPLES, l, 10, 6);
	if (j >= 0)
		return mark_middle(&s, j) + 1;
	return l - s.run / 2;
}

/* ---- the paper-type check and the alignment -------------------------------- */

/* Word i of a capture area counted from its write pointer, within the area. */
static u32 capture_word(int area, int i)
{
	u32 *base = debug_buffer + area * PI_CAPTURE_AREA_WORDS;
	long at = (debug_ptr[area] - base) + i;

	return base[at % PI_CAPTURE_AREA_WORDS];
}

static void wait_carriage_and_check_width(void)
{
	int polls = 0, found = 0, n;
	u32 bits;
	u8 state;

	while (READ_ONCE(busy_state) & BUSY_CR) {
		if (polls++ >= 102) {
			pr_info("pru wait timeout");
			break;
		}
		msleep(10);
	}
	pr_info("ALIGN  enc pos:%d\n", get_encoder_pos());
	for (n = 0; n < 3 && found != 2; n++)
		found = detect_width();
	bits = Status->error_code_bits;
	state = READ_ONCE(Status->state);
	status_check_paperwidth_sensor(found == 2 ? 0 : 1, &bits, &state);
	Status->error_code_bits = bits;
	WRITE_ONCE(Status->state, state);
	pru_go_to_home(0);
}

/* A feed of either sign, waited for. */
static void feed_signed(int distance)
{
	if (distance > 0)
		fhu_move(0, distance);
	else if (distance < 0)
		fhu_move(1, -distance);
	while (READ_ONCE(busy_state) & BUSY_FHU)
		msleep(10);
}

/*
 * How far the paper went forward since the gap ring stood at `from`, once it
 * has come to rest: the ring takes a sample per unit of feed (fhu_pos takes
 * the planned end of a move that was stopped early). The checks stop
 * within two searches of the start, well inside one turn of the ring.
 */
static int fed_since(int from)
{
	while (READ_ONCE(busy_state) & BUSY_FHU)
		msleep(10);
	return (g_iGapDataPos - from + GAP_SAMPLES) % GAP_SAMPLES;
}

/*
 * What the waits of a check measured, and the values the printer works with
 * once the check has succeeded: the length of a label (a gap's end to the
 * next gap's start) or of a black-mark page (a mark to the next), the gap or
 * mark width and the threshold learned. The length comes from two marks the
 * scanner ended alike, so it is the pitch to the unit the ring was written
 * at.
 */
struct check_result {
	int length;
	int width;
	int th;
};

static int check_gap_labels(struct check_result *r)
{
	struct mark_found next = { 0, 0 };
	int th = READ_ONCE(g_label_gap_th);

	if (PAPER_FHU_Wait_until_gap(10000, &th, &next) < 2)
		return 0;
	if (PAPER_LOG())
		pr_info("[PWM]check_paper_type : end1:%d, end2:%d, width1:%d, width2:%d\n",
			g_gap_end1, g_gap_end2, g_gap_width1, gap_width2);
	if (g_gap_width1 <= 0 || g_gap_end1 <= 0 || g_gap_end2 <= 0 || gap_width2 <= 0)
		return 0;
	r->width = gap_width2;
	r->length = next.end - g_gap_end1 - gap_width2;
	r->th = th;
	return r->length > 0;
}

static int check_black_marks(struct check_result *r)
{
	struct mark_found next = { 0, 0 };
	int th = READ_ONCE(g_bmark_th);

	if (READ_ONCE(g_bBlackMarkAdc) == 1) {
		if (PAPER_FHU_Wait_until_bmark(10000, &th, &next) < 2)
			return 0;
		r->length = (next.end - g_bmark_end1 + BM_SAMPLES) % BM_SAMPLES;
	} else {
		if (PAPER_FHU_Wait_until_bmark_using_gapsensor(10000) < 2)
			return 0;
		r->length = (g_bmark_end2 - g_bmark_end1 + GAP_SAMPLES) % GAP_SAMPLES;
	}
	if (g_bmark_width1 <= 0 || g_bmark_end1 <= 0 || g_bmark_width2 <= 0 || g_bmark_end2 <= 0)
		return 0;
	r->width = g_bmark_width2;
	r->th = th;
	return r->length > r->width;
}

/*
 * The feed that brings the middle of the first gap or mark found to the
 * cutter: ring index i lies g_iGapDataPos - 1 - i ahead of its sensor. The
 * check has fed on to the next mark by then, so the first may lie past the
 * cutter already: the feed is then backwards.
 */
static int feed_to_first_cut(u8 type, int l, int c)
{
	if (type == PAPER_GAP_LABEL)
		return g_gap_end2 - READ_ONCE(gap_width) / 2 - g_iGapDataPos + 1 + l + c;
	if (READ_ONCE(g_bBlackMarkAdc) == 1)
		return g_bmark_end2 + BM_SENSOR_OFFSET - g_iBmADCDataPos + 1 -
		       READ_ONCE(g_bmark_width) / 2 + l + c;
	/* the gap sensor found the marks, in its own ring */
	return g_bmark_end1 - (g_bmark_width1 + CHECK_BM_RESET) / 2 - g_iGapDataPos + 1 + l + c;
}

int check_paper_type(int max_height)
{
	u8 type = QA_B(67);
	struct check_result r = { 0, 0, 0 };
	struct mark_found unused;
	int l, c, i, ring_start, found = 0;

	if (QA->mechaDisable & 1) {
		pr_info("[PWM] [CHECK PAPER]  mechaDisable is on \n");
		return 0;
	}
	if (!PAPER_go_back_paper_start_pos()) {
		pr_info("[PWM] [CHECK PAPER]  Can not move paper start position!\n");
		return -1;
	}
	msleep(20);
	if (READ_ONCE(g_bBlackMarkAdc) == 1 && type == PAPER_BLACK_MARK) {
		g_iBmADCDataPos = BM_KEEP - 1;
	} else {
		g_iGapDataPos = 0;
		g_iGapDataValid = 0;
	}
	/*
	 * The measurements of the last check go; the width and the threshold
	 * the printer works with stay until this check has measured new ones.
	 * The length says what the check measured: none while it runs, and
	 * none after it failed.
	 */
	g_gap_start1 = g_gap_end1 = g_gap_start2 = g_gap_end2 = 0;
	g_gap_width1 = gap_width2 = 0;
	g_bmark_start1 = g_bmark_end1 = g_bmark_width1 = 0;
	g_bmark_start2 = g_bmark_end2 = g_bmark_width2 = 0;
	WRITE_ONCE(paper_height, 0);
	WRITE_ONCE(Status->state, PRT_MEASURING);
	if (PAPER_LOG()) {
		pr_info("[PWM] [CHECK PAPER] %s: (step 1) max_height = %d fhu_pos %d\n", __func__,
			max_height, Motor->fhu_pos);
		pr_info("[PWM]PWM : fhu_pos initialization %d -> 0 \n", Motor->fhu_pos);
	}
	Motor->fhu_pos = 0;
	g_check_label_bm_paper = 1;
	ring_start = g_iGapDataPos;
	fhu_move(0, max_height);
	if (type == PAPER_BLACK_MARK)
		found = check_black_marks(&r);
	else if (type == PAPER_GAP_LABEL)
		found = check_gap_labels(&r);
	else
		PAPER_FHU_Wait_until_gap(10000, &r.th, &unused);

	if (found && type == PAPER_GAP_LABEL) {
		WRITE_ONCE(gap_width, r.width);
		WRITE_ONCE(g_label_gap_th, r.th);
		WRITE_ONCE(paper_height, r.length);
		if (PAPER_LOG())
			pr_info("[PWM]Check_Paper_Type : detect gap paper:height:%d,gap width:%d\n",
				r.length, r.width);
	} else if (found) {
		WRITE_ONCE(g_bmark_width, r.width);
		WRITE_ONCE(g_bmark_th, r.th);
		WRITE_ONCE(paper_height, r.length);
	} else if (type == PAPER_GAP_LABEL) {
		pr_info("[PWM]%s : [ERROR] Not found GAP. this paper is continuous.\n", __func__);
	} else if (type == PAPER_BLACK_MARK) {
		pr_info("[PWM]%s : [ERROR] Not found BMARK. this paper is continuous.\n", __func__);
	}
	/* the outcome waits for the print server to read it (rec_media_info) */
	if (type == PAPER_GAP_LABEL || type == PAPER_BLACK_MARK)
		smp_store_release(&g_media_check_unread, 1);
	msleep(300);
	g_check_label_bm_paper = 0;
	if (PAPER_LOG())
		pr_info("[PWM]%s: (step 2) FHU POS %d\n", __func__, Motor->fhu_pos);
	if (QA_B(64) & 2) {
		for (i = 0; i < 1000; i++)
			pr_info("gap pos[%d]:pulse pos:%d,gap:%d,black_bar:%d\n", i,
				capture_word(0, i), capture_word(1, i), capture_word(2, i));
	}
	l = print_line_ref();
	c = fhu_units(QA->cut_pos);
	if (PAPER_LOG()) {
		pr_info("[PWM]check_paper_type: load_pos %d ->%d \n", QA->load_pos, l);
		pr_info("[PWM]check_paper_type: cut_pos %d ->%d\n", QA->cut_pos, c);
	}
	if (found) {
		/* cut the first label: the stock up to the first gap or mark */
		feed_signed(feed_to_first_cut(type, l, c));
		cut_paper();
		msleep(270);
	} else {
		/*
		 * Nothing to cut off: the paper goes back to where the check
		 * took it from, so that no stock searched stays out past the
		 * cutter for the next page's piece; its edge just ahead of the
		 * gap sensor, where the alignment that follows finds it as it
		 * finds any edge (going back past FHU_LOAD_EDGE_SAMPLES of no
		 * paper).
		 */
		feed_signed(-(fed_since(ring_start) - (FHU_LOAD_EDGE_SAMPLES + 1)));
	}
	WRITE_ONCE(Status->state, PRT_READY);
	align_position(0, 0);
	msleep(50);
	/*
	 * The alignment ends with the pen line off, but the spot sensor the
	 * width check reads is powered through it: on again, as the caller
	 * has it around the whole check.
	 */
	encpwm_line_set(LINE_INK_PWR, 0);
	wait_carriage_and_check_width();
	encpwm_line_set(LINE_SPOT_PWR, 0);
	if (QA_B(65))
		do_svc_close(1);
	else
		do_capping();
	SERVO_WORD(SERVO_CAPTURE) = 0;
	return -1;
}

/*
 * Keeps the 778 most recent black-mark samples at indices 0..777 (the write
 * position's sample at 777) so that later indices count from the paper
 * start. Source and destination overlap while the write position is below
 * 1556: the block is moved as a whole, never walked over itself.
 */
void align_keep_bm_history(void)
{
	int pos = g_iBmADCDataPos;
	int first = pos - (BM_KEEP - 1);

	if (first >= 0) {
		memmove(&g_pBmADCSensorData[0], &g_pBmADCSensorData[first],
			BM_KEEP * sizeof(*g_pBmADCSensorData));
	} else {
		int tail = -first;      /* samples at the ring's end */

		memmove(&g_pBmADCSensorData[tail], &g_pBmADCSensorData[0],
			(pos + 1) * sizeof(*g_pBmADCSensorData));
		memcpy(&g_pBmADCSensorData[0], &g_pBmADCSensorData[BM_SAMPLES - tail],
		       tail * sizeof(*g_pBmADCSensorData));
	}
}

void align_position(int full, int offset)
{
	u8 type = QA_B(67);
	int off = 0;

	if (QA->mechaDisable & 1)
		return;
	if (full && g_iNewPaperCheck && type == PAPER_CONTINUOUS) {
		g_iNewPaperCheck = 0;
		print_feed_and_cut();
	}
	encpwm_line_set(LINE_INK_PWR, 0);
	msleep(200);
	if (MOTION_LOG() || PAPER_LOG())
		pr_info("[PWM] align_position : start\n");
	PAPER_go_back_paper_start_pos();
	msleep(20);
	if (type != PAPER_CONTINUOUS) {
		pr_info("[PWM][%s] Label/BM Mode Load Position (gap length is %d)\n", __func__,
			READ_ONCE(gap_width));
		if (type == PAPER_BLACK_MARK && READ_ONCE(g_bBlackMarkAdc) == 1)
			off = 950;
		else if (type == PAPER_GAP_LABEL)
			off = offset;
	}
	g_iGapDataPos = 0;
	g_iGapDataValid = 0;
	if (g_iNewPaperCheck)
		memset(g_pBmADCSensorData, 0, (BM_KEEP - 1) * sizeof(*g_pBmADCSensorData));
	else
		align_keep_bm_history();
	g_iBmADCDataPos = BM_KEEP - 1;
	g_loadpos_working = 1;
	PAPER_go_load_pos(off);
	g_loadpos_working = 0;
	Motor->vref = QA->fhuHoldCurrent;
	ad8801_write(0, Motor->vref);
	if (full) {
		wait_carriage_and_check_width();
		if (QA_B(65))
			do_svc_close(1);
		else
			do_capping();
	}
	if (MOTION_LOG())
		pr_info("align end\n");
	encpwm_line_set(LINE_INK_PWR, 1);
}
