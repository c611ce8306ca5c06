// SPDX-License-Identifier: GPL-2.0
/*
 * paper.c - the feed stepper and the paper strip (see paper.h).
 *
 * The model keeps its own lock; the sensor levels it computes under it are
 * applied after it is dropped, since setting a line takes the GPIO layer's
 * lock, from under which driven-line changes reach paper_line_changed.
 */
#include <limits.h>
#include <math.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "board.h"
#include "carriage.h"
#include "paper.h"
#include "piece_writer.h"
#include "xadc.h"

#define S 16                    /* sixteenths per unit */
#define MAX_PIECES 256
#define LOG_LIMIT (256 * 1024)
#define ROLL_DEFAULT 1000000
#define MAX_PASS_NOTES 4096     /* a piece of 1.7 m at two passes a swath */

enum { L_EN, L_NRST, L_DIR, L_M0, L_M1, L_M2, L_COUNT };
static const char *const line_names[L_COUNT] = {
	"fhu-en", "fhu-nrst", "fhu-dir", "fhu-mode0", "fhu-mode1", "fhu-mode2",
};

struct sensed {
	uint16_t gap;
	uint16_t bm;
	int bm_line;
	int roll_end;
	bool spot;
	unsigned int width_mm;
	int32_t left_counts;
};

static struct {
	pthread_mutex_t lock;
	bool created;
	struct paper_stock stock;
	bool present;
	int64_t front;          /* sixteenths on the path */
	int64_t back;
	int64_t origin;         /* where the loaded stock's front edge now is */
	bool jammed;
	int level[L_COUNT];
	int64_t moved;
	unsigned int pulses;
	unsigned int cuts;
	int piece_len[MAX_PIECES];
	unsigned int pieces;
	char last_piece[512];
	char piece_dir[400];            /* "" : the root's "/var/mechsim/pieces" */
	void (*piece_written)(const char *stem);
	/* event log of the piece being made */
	char *log;
	size_t log_len;
	int run_dir;            /* direction of the feed run being logged, -1 none */
	int64_t run_moved;
	unsigned int run_pulses;
	bool spot_applied;      /* what the spot sensor was last given */
	bool spot_due;
	/* ink on the strip: rows of 600-dpi dots counted from the loaded
	 * stock's front edge (so they stay put as the strip moves), each dot
	 * holding the drop units of planes 0, 1 and 2; each row in the
	 * PIECE_INK_PHASES layers of where on it a pass's drops landed */
	int64_t ink_base;       /* stock row of the first row */
	uint8_t **ink_rows;     /* row i's layer q at i x PIECE_INK_PHASES + q:
				 * ink_width x 3 bytes each, or null: no ink */
	size_t ink_count;       /* rows */
	size_t ink_cap;
	int ink_width;          /* dots across the stock */
	/* passes not yet on a cut piece: a piece's log lists the passes that
	 * printed on it, and the next page's first passes run before the cut
	 * that ends the page before it */
	struct pass_note {
		int64_t row;    /* stock row under nozzle row 0 */
		int32_t column;
		bool reverse;
		size_t at;      /* where in the log it came */
	} notes[MAX_PASS_NOTES];
	unsigned int note_count;
} paper = { .lock = PTHREAD_MUTEX_INITIALIZER };

/* rows of ink the strip holds at most (1.7 m); drops beyond are lost */
#define INK_ROWS_LIMIT 40000u

static void log_add(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* Drops all ink; the strip's rows are counted from the new stock. */
static void ink_clear_locked(void)
{
	for (size_t i = 0; i < paper.ink_count * PIECE_INK_PHASES; i++)
		free(paper.ink_rows[i]);
	paper.ink_count = 0;
}

/* Layer q of the ink row of stock row r, made when missing; null when it
 * cannot be. */
static uint8_t *ink_row_locked(int64_t r, int q)
{
	const size_t P = PIECE_INK_PHASES;
	size_t line = (size_t)paper.ink_width * 3;
	int64_t first = paper.ink_count ? paper.ink_base : r;
	int64_t last = paper.ink_count ? paper.ink_base + (int64_t)paper.ink_count - 1 : r;
	size_t count, shift;
	uint8_t **layer;

	if (r < first)
		first = r;
	if (r > last)
		last = r;
	count = (size_t)(last - first + 1);
	if (count > INK_ROWS_LIMIT || paper.ink_width <= 0)
		return NULL;
	if (count > paper.ink_cap) {
		size_t cap = paper.ink_cap ? paper.ink_cap : 1024;
		uint8_t **rows;

		while (cap < count)
			cap *= 2;
		rows = realloc(paper.ink_rows, cap * P * sizeof(*rows));
		if (!rows)
			return NULL;
		paper.ink_rows = rows;
		paper.ink_cap = cap;
	}
	/* rows ahead of the first: the others move back */
	shift = paper.ink_count ? (size_t)(paper.ink_base - first) : 0;
	if (shift) {
		memmove(paper.ink_rows + shift * P, paper.ink_rows,
			paper.ink_count * P * sizeof(uint8_t *));
		memset(paper.ink_rows, 0, shift * P * sizeof(uint8_t *));
	}
	for (size_t i = (shift + paper.ink_count) * P; i < count * P; i++)
		paper.ink_rows[i] = NULL;
	paper.ink_base = first;
	paper.ink_count = count;
	layer = &paper.ink_rows[(size_t)(r - first) * P + (size_t)q];
	if (!*layer)
		*layer = calloc(line, 1);
	return *layer;
}

static void log_add(const char *fmt, ...)
{
	char line[160];
	va_list ap;
	int n;

	va_start(ap, fmt);
	n = vsnprintf(line, sizeof(line), fmt, ap);
	va_end(ap);
	if (n < 0)
		return;
	if ((size_t)n >= sizeof(line))
		n = sizeof(line) - 1;
	if (paper.log_len + (size_t)n + 2 > LOG_LIMIT)
		return;
	if (!paper.log) {
		paper.log = malloc(LOG_LIMIT);
		if (!paper.log)
			return;
	}
	memcpy(paper.log + paper.log_len, line, (size_t)n);
	paper.log_len += (size_t)n;
	paper.log[paper.log_len++] = '\n';
	paper.log[paper.log_len] = 0;
}

/* A new strip on the path: what was logged and printed belongs to none of
 * its pieces. */
static void log_restart_locked(void)
{
	paper.log_len = 0;
	if (paper.log)
		paper.log[0] = 0;
	paper.note_count = 0;
}

static uint32_t (*error_source)(void);
static uint32_t error_logged;

static void log_errors_locked(bool always)
{
	uint32_t bits;

	if (!error_source)
		return;
	bits = error_source();
	if (always || bits != error_logged)
		log_add("error bits 0x%x", bits);
	error_logged = bits;
}

void paper_set_error_source(uint32_t (*source)(void))
{
	pthread_mutex_lock(&paper.lock);
	error_source = source;
	error_logged = 0;
	pthread_mutex_unlock(&paper.lock);
}

static void flush_run_locked(void)
{
	if (paper.run_dir >= 0 && paper.run_pulses)
		log_add("feed %s %lld/16 units in %u pulses", paper.run_dir ? "back" : "forward",
			(long long)(paper.run_moved < 0 ? -paper.run_moved : paper.run_moved),
			paper.run_pulses);
	paper.run_dir = -1;
	paper.run_moved = 0;
	paper.run_pulses = 0;
	log_errors_locked(false);
}

void paper_stock_default(struct paper_stock *stock)
{
	memset(stock, 0, sizeof(*stock));
	stock->media = PAPER_MEDIA_LABELS;
	stock->length = 1000;
	stock->gap = 120;
	stock->roll_length = ROLL_DEFAULT;
	stock->width_mm = 100;
	stock->left_counts = 300;
	stock->front = PAPER_PRINT_LINE_AT;
	stock->first_mark = 200;
}

/* What the paper shows at path position x (sixteenths): 0 stock, 1 gap or mark. */
static int mark_at_locked(int64_t x)
{
	const struct paper_stock *st = &paper.stock;
	int64_t behind = (paper.origin - x) / S - st->first_mark;
	int64_t period;

	if (st->media == PAPER_MEDIA_CONTINUOUS || behind < 0)
		return 0;
	if (st->media == PAPER_MEDIA_LABELS)
		period = (int64_t)st->length + st->gap;
	else
		period = st->length;
	if (period <= 0 || st->gap <= 0)
		return 0;
	return behind % period < st->gap;
}

static bool present_locked(int64_t x)
{
	return paper.present && paper.back <= x && x <= paper.front;
}

static void sense_locked(struct sensed *s)
{
	int64_t gap_x = 0;
	int64_t bm_x = (int64_t)PAPER_BM_SENSOR_AT * S;
	bool bm_black;

	if (!present_locked(gap_x))
		s->gap = PAPER_LEVEL_GAP_NONE;
	else if (!mark_at_locked(gap_x))
		s->gap = PAPER_LEVEL_LABEL;
	else
		s->gap = paper.stock.media == PAPER_MEDIA_BLACK_MARK ? PAPER_LEVEL_GAP_MARK
								      : PAPER_LEVEL_GAP;
	bm_black = !present_locked(bm_x) ||
		   (paper.stock.media == PAPER_MEDIA_BLACK_MARK && mark_at_locked(bm_x));
	s->bm = bm_black ? PAPER_LEVEL_BM_MARK : PAPER_LEVEL_BM_PAPER;
	s->bm_line = bm_black;
	s->roll_end = !present_locked((int64_t)PAPER_ROLL_SENSOR_AT * S);
	s->spot = present_locked((int64_t)PAPER_SPOT_AT * S);
	s->width_mm = paper.stock.width_mm;
	s->left_counts = paper.stock.left_counts;
}

static void apply(const struct sensed *s)
{
	pthread_mutex_lock(&paper.lock);
	paper.spot_applied = s->spot;
	pthread_mutex_unlock(&paper.lock);
	xadc_set(XADC_GAP, s->gap);
	xadc_set(XADC_BLACK_MARK, s->bm);
	board_set_input("black-mark-sn", s->bm_line);
	board_set_input("roll-sn", s->roll_end);
	carriage_set_paper(s->spot ? s->width_mm : 0, s->left_counts);
}

static void resense(void)
{
	struct sensed s;

	pthread_mutex_lock(&paper.lock);
	sense_locked(&s);
	pthread_mutex_unlock(&paper.lock);
	apply(&s);
}

int paper_stock_parse(const char *text, struct paper_stock *stock)
{
	struct paper_stock st;
	char kind[16], key[16];
	int n = 0, used, a, b;
	long v;

	paper_stock_default(&st);
	if (sscanf(text, " %15s%n", kind, &used) != 1)
		return -1;
	n += used;
	if (strcmp(kind, "continuous") == 0) {
		st.media = PAPER_MEDIA_CONTINUOUS;
	} else if (strcmp(kind, "labels") == 0 || strcmp(kind, "black-mark") == 0) {
		if (sscanf(text + n, " %d %d%n", &a, &b, &used) != 2 || a <= 0 || b <= 0 ||
		    a > 1000000 || b > 1000000)
			return -1;
		n += used;
		st.media = kind[0] == 'l' ? PAPER_MEDIA_LABELS : PAPER_MEDIA_BLACK_MARK;
		st.length = a;
		st.gap = b;
		if (st.media == PAPER_MEDIA_BLACK_MARK && b >= a)
			return -1;
	} else {
		return -1;
	}
	while (sscanf(text + n, " %15s %ld%n", key, &v, &used) == 2) {
		n += used;
		if (strcmp(key, "width") == 0 && v >= 0 && v <= 1000)
			st.width_mm = (unsigned int)v;
		else if (strcmp(key, "left") == 0 && v >= -100000 && v <= 100000)
			st.left_counts = (int32_t)v;
		else if (strcmp(key, "roll") == 0 && v > 0 && v <= 100000000)
			st.roll_length = (int)v;
		else if (strcmp(key, "front") == 0 && v >= -100000 && v <= 100000)
			st.front = (int)v;
		else
			return -1;
	}
	if (sscanf(text + n, " %1s", key) == 1)
		return -1;
	*stock = st;
	return 0;
}

void paper_stock_describe(char *buf, unsigned int len)
{
	struct paper_stock st;
	bool present;

	pthread_mutex_lock(&paper.lock);
	st = paper.stock;
	present = paper.present;
	pthread_mutex_unlock(&paper.lock);
	if (!present)
		snprintf(buf, len, "none");
	else if (st.media == PAPER_MEDIA_CONTINUOUS)
		snprintf(buf, len, "continuous width %u left %d", st.width_mm, (int)st.left_counts);
	else
		snprintf(buf, len, "%s %d %d width %u left %d",
			 st.media == PAPER_MEDIA_LABELS ? "labels" : "black-mark", st.length, st.gap,
			 st.width_mm, (int)st.left_counts);
}

int paper_create(void)
{
	struct paper_stock stock;

	pthread_mutex_lock(&paper.lock);
	paper.created = true;
	paper.present = false;
	paper.jammed = false;
	paper.moved = 0;
	paper.pulses = 0;
	paper.cuts = 0;
	paper.pieces = 0;
	paper.last_piece[0] = 0;
	paper.run_dir = -1;
	paper.run_moved = 0;
	paper.run_pulses = 0;
	ink_clear_locked();
	log_restart_locked();
	pthread_mutex_unlock(&paper.lock);
	paper_stock_default(&stock);
	paper_load(&stock);
	return 0;
}

void paper_destroy(void)
{
	pthread_mutex_lock(&paper.lock);
	paper.created = false;
	free(paper.log);
	paper.log = NULL;
	paper.log_len = 0;
	ink_clear_locked();
	free(paper.ink_rows);
	paper.ink_rows = NULL;
	paper.ink_cap = 0;
	pthread_mutex_unlock(&paper.lock);
}

void paper_load(const struct paper_stock *stock)
{
	pthread_mutex_lock(&paper.lock);
	flush_run_locked();
	log_restart_locked();
	paper.stock = *stock;
	if (paper.stock.roll_length <= 0)
		paper.stock.roll_length = ROLL_DEFAULT;
	paper.present = true;
	paper.front = (int64_t)stock->front * S;
	paper.back = paper.front - (int64_t)paper.stock.roll_length * S;
	paper.origin = paper.front;
	ink_clear_locked();
	paper.ink_width = piece_width_dots(paper.stock.width_mm);
	log_add("media %d length %d gap %d width %u mm loaded, front at %d",
		(int)stock->media, stock->length, stock->gap, stock->width_mm, stock->front);
	pthread_mutex_unlock(&paper.lock);
	resense();
}

void paper_pull_out(void)
{
	pthread_mutex_lock(&paper.lock);
	flush_run_locked();
	paper.present = false;
	ink_clear_locked();
	log_add("paper pulled out");
	pthread_mutex_unlock(&paper.lock);
	resense();
}

void paper_insert_front(int back, int length)
{
	pthread_mutex_lock(&paper.lock);
	flush_run_locked();
	log_restart_locked();
	paper.present = true;
	paper.back = (int64_t)back * S;
	paper.front = paper.back + (int64_t)length * S;
	paper.origin = paper.front;
	ink_clear_locked();
	log_add("sheet inserted at the front, back edge at %d", back);
	pthread_mutex_unlock(&paper.lock);
	resense();
}

void paper_set_jammed(bool jammed)
{
	pthread_mutex_lock(&paper.lock);
	paper.jammed = jammed;
	log_add("jam %d", jammed);
	pthread_mutex_unlock(&paper.lock);
}

void paper_roll_end(void)
{
	pthread_mutex_lock(&paper.lock);
	if (paper.present && paper.back < (int64_t)PAPER_ROLL_SENSOR_AT * S + S)
		paper.back = (int64_t)PAPER_ROLL_SENSOR_AT * S + S;
	if (paper.back > paper.front)
		paper.present = false;
	log_add("roll end");
	pthread_mutex_unlock(&paper.lock);
	resense();
}

static int microstep_sixteenths_locked(void)
{
	int mode = (paper.level[L_M0] == 1) | (paper.level[L_M1] == 1) << 1 |
		   (paper.level[L_M2] == 1) << 2;

	/* the variant holding reset low sets mode2 in quarter steps */
	if (paper.level[L_NRST] == 0 && mode == 6)
		mode = 2;
	switch (mode) {
	case 0: return 4 * S;
	case 1: return 2 * S;
	case 2: return S;
	case 3: return S / 2;
	case 4: return S / 4;
	default: return 1;
	}
}

static bool energised_locked(void)
{
	if (paper.level[L_NRST] == 0)
		return paper.level[L_EN] == 1;
	return paper.level[L_EN] == 0;
}

void paper_feed_pulse(void)
{
	struct sensed s;
	int step;
	int dir;

	/* the driven levels now, read outside the model's lock */
	int level[L_COUNT];

	for (int i = 0; i < L_COUNT; i++)
		level[i] = board_output(line_names[i]);
	pthread_mutex_lock(&paper.lock);
	memcpy(paper.level, level, sizeof(level));
	if (!paper.created || !energised_locked() || paper.jammed) {
		pthread_mutex_unlock(&paper.lock);
		return;
	}
	dir = paper.level[L_DIR] == 1;
	step = microstep_sixteenths_locked() * (dir ? -1 : 1);
	if (paper.run_dir != dir)
		flush_run_locked();
	paper.run_dir = dir;
	paper.run_moved += step;
	paper.run_pulses++;
	paper.moved += step;
	paper.pulses++;
	paper.front += step;
	paper.back += step;
	paper.origin += step;
	sense_locked(&s);
	paper.spot_due = s.spot != paper.spot_applied;
	pthread_mutex_unlock(&paper.lock);
	xadc_set(XADC_GAP, s.gap);
	xadc_set(XADC_BLACK_MARK, s.bm);
	board_set_input("black-mark-sn", s.bm_line);
	board_set_input("roll-sn", s.roll_end);
}

void paper_feed_settle(void)
{
	bool due;

	pthread_mutex_lock(&paper.lock);
	due = paper.spot_due;
	paper.spot_due = false;
	pthread_mutex_unlock(&paper.lock);
	if (due)
		resense();
}

#define ROWS_PER_UNIT (PAPER_UNIT_MM / 25.4 * 600.0)

/* The 600-dpi row, counted from the loaded stock's front edge, of path
 * position x (sixteenths). */
static int64_t stock_row_locked(int64_t x)
{
	return llround((double)(paper.origin - x) / S * ROWS_PER_UNIT);
}

/* Takes the ink of the piece whose leading edge is at `to` off the strip:
 * its rows' layers as piece_write() takes them (the caller frees each and
 * the array), with the drop units of each plane logged; null when there is
 * no room for it. Ink behind the piece stays on the strip. */
static uint8_t **take_piece_ink_locked(int64_t to, size_t rows)
{
	const size_t P = PIECE_INK_PHASES;
	int64_t front = stock_row_locked(to);
	size_t line = (size_t)paper.ink_width * 3;
	unsigned long units[3] = { 0, 0, 0 };
	uint8_t **ink = rows ? calloc(rows * P, sizeof(*ink)) : NULL;
	int64_t base = paper.ink_base;
	size_t kept = 0;

	for (size_t i = 0; i < paper.ink_count; i++) {
		int64_t row = base + (int64_t)i - front;
		uint8_t **src = paper.ink_rows + i * P;

		if (row >= (int64_t)rows) {
			/* behind the cut: stays, counted from the new first row */
			if (!kept)
				paper.ink_base = base + (int64_t)i;
			memmove(paper.ink_rows + kept * P, src, P * sizeof(*src));
			kept++;
			continue;
		}
		for (size_t q = 0; q < P; q++) {
			if (!src[q])
				continue;
			for (size_t j = 0; j < line; j++)
				units[j % 3] += src[q][j];
			if (row >= 0 && ink)
				ink[(size_t)row * P + q] = src[q];
			else
				free(src[q]);
		}
	}
	paper.ink_count = kept;
	log_add("drop units cyan %lu magenta %lu yellow %lu", units[1], units[0], units[2]);
	return ink;
}

static void free_piece_ink(uint8_t **ink, size_t rows)
{
	if (!ink)
		return;
	for (size_t i = 0; i < rows * PIECE_INK_PHASES; i++)
		free(ink[i]);
	free(ink);
}

/*
 * The piece's log: the events since the previous cut, with the passes that
 * printed on the piece (nozzle row 0 ahead of the cut at `from`) where they
 * came, numbered from 1, their rows counted from its leading edge `to`. The
 * other passes stay for the next piece, first in its log. Null when there
 * is no room.
 */
static char *piece_log_locked(int64_t from, int64_t to)
{
	const int64_t front = stock_row_locked(to), end = stock_row_locked(from);
	const char *text = paper.log ? paper.log : "";
	size_t len = paper.log ? paper.log_len : 0, done = 0, n = 0;
	unsigned int kept = 0, number = 0;
	char *out = malloc(len + (size_t)paper.note_count * 96 + 1);

	if (!out)
		return NULL;
	for (unsigned int i = 0; i < paper.note_count; i++) {
		struct pass_note *note = &paper.notes[i];

		if (note->row >= end) {
			note->at = 0;
			paper.notes[kept++] = *note;
			continue;
		}
		memcpy(out + n, text + done, note->at - done);
		n += note->at - done;
		done = note->at;
		n += (size_t)sprintf(out + n, "pass %u %s paper row %lld first column %d\n", ++number,
				     note->reverse ? "reverse" : "forward", (long long)(note->row - front),
				     (int)note->column);
	}
	memcpy(out + n, text + done, len - done);
	out[n + len - done] = 0;
	paper.note_count = kept;
	return out;
}

/* Rows of a piece at 600 dpi, each 0 (stock), 1 (gap) or 2 (mark). */
static void write_piece_locked(int64_t from, int64_t to, int number)
{
	const char *root = getenv("TAVOLIN_ROOT");
	double rows_per_unit = ROWS_PER_UNIT;
	size_t rows = (size_t)((double)(to - from) / S * rows_per_unit + 0.5);
	uint8_t **ink;
	unsigned char *kind;
	char dir[400];
	char *log;

	paper.last_piece[0] = 0;
	ink = take_piece_ink_locked(to, rows);
	log = piece_log_locked(from, to);
	kind = malloc(rows ? rows : 1);
	if ((!paper.piece_dir[0] && (!root || !*root)) || rows == 0 || !kind || !log) {
		free(kind);
		free(log);
		free_piece_ink(ink, rows);
		return;
	}
	/* row 0 is the piece's leading edge */
	for (size_t r = 0; r < rows; r++) {
		int64_t x = to - (int64_t)((double)r / rows_per_unit * S);

		kind[r] = mark_at_locked(x) ? (paper.stock.media == PAPER_MEDIA_BLACK_MARK ? 2 : 1)
					    : 0;
	}
	if (paper.piece_dir[0])
		snprintf(dir, sizeof(dir), "%s", paper.piece_dir);
	else
		snprintf(dir, sizeof(dir), "%s/var/mechsim/pieces", root);
	snprintf(paper.last_piece, sizeof(paper.last_piece), "%s/piece-%04d", dir, number);
	if (piece_write(dir, paper.last_piece, kind, rows, paper.stock.width_mm,
			(const uint8_t *const *)ink, log,
			paper.stock.media == PAPER_MEDIA_BLACK_MARK) != 0)
		paper.last_piece[0] = 0;
	free(log);
	free(kind);
	free_piece_ink(ink, rows);
	/* the piece is whole on disk before anyone hears of it */
	if (paper.last_piece[0] && paper.piece_written)
		paper.piece_written(paper.last_piece);
}

static void cut_locked(void)
{
	int64_t at = (int64_t)PAPER_CUTTER_AT * S;
	int64_t from, len;

	paper.cuts++;
	flush_run_locked();
	if (!paper.present || paper.front <= at) {
		log_add("cut %u: no paper beyond the cutter", paper.cuts);
		return;
	}
	from = paper.back > at ? paper.back : at;
	len = paper.front - from;
	log_add("cut %u: piece of %lld units", paper.cuts, (long long)(len / S));
	log_errors_locked(true);
	if (paper.pieces < MAX_PIECES)
		paper.piece_len[paper.pieces] = (int)(len / S);
	paper.pieces++;
	write_piece_locked(from, paper.front, (int)paper.pieces);
	paper.log_len = 0;
	if (paper.log)
		paper.log[0] = 0;
	if (paper.back >= at)
		paper.present = false;
	else
		paper.front = at;
}

void paper_line_changed(const char *line, int level)
{
	/* the blade closes when the powered cutter's direction falls to 0 with
	 * its cut line up (the listener hears changes only) */
	bool cut = strcmp(line, "cutter-dir") == 0 && level == 0 && board_output("cut") == 1 &&
		   board_output("cutter-sleep") == 1 && board_output("cutter-ctrl-mode") == 1;
	bool changed = false;

	pthread_mutex_lock(&paper.lock);
	if (paper.created) {
		/* svc-ms2 marks every encoder interrupt: a pass would fill the log */
		if ((strncmp(line, "fhu-", 4) != 0 || strcmp(line, "fhu-en") == 0) &&
		    strcmp(line, "svc-ms2") != 0) {
			flush_run_locked();
			log_add("%s=%d", line, level);
		}
		if (cut) {
			cut_locked();
			changed = true;
		}
	}
	pthread_mutex_unlock(&paper.lock);
	if (changed)
		resense();
}

void paper_drop(int32_t at, int row, int plane, int units)
{
	int64_t x = (int64_t)PAPER_PRINT_LINE_AT * S - (int64_t)llround(row * S / ROWS_PER_UNIT);
	int32_t column;
	uint8_t *ink;
	int64_t fine, r;

	if (plane < 0 || plane > 2 || units <= 0)
		return;
	pthread_mutex_lock(&paper.lock);
	column = at - paper.stock.left_counts;
	if (!paper.created || !present_locked(x) || column < 0 || column >= paper.ink_width) {
		pthread_mutex_unlock(&paper.lock);
		return;
	}
	/* where on the stock the drop lands, in 1/PIECE_INK_PHASES rows: the
	 * strip lies wherever the feed left it, rarely on a whole row; its row
	 * is the nearest, its layer how far behind that row's centre it is */
	fine = llround(((double)(paper.origin - (int64_t)PAPER_PRINT_LINE_AT * S) / S *
			ROWS_PER_UNIT + row) * PIECE_INK_PHASES) + PIECE_INK_PHASES / 2;
	r = (fine - (fine < 0 ? PIECE_INK_PHASES - 1 : 0)) / PIECE_INK_PHASES;
	ink = ink_row_locked(r, (int)(fine - r * PIECE_INK_PHASES));
	if (ink) {
		/* a dot holds up to 255 units: far beyond what saturates it */
		unsigned int sum = ink[3 * column + plane] + (unsigned int)units;

		ink[3 * column + plane] = (uint8_t)(sum > 255 ? 255 : sum);
	}
	pthread_mutex_unlock(&paper.lock);
}

void paper_pass(int reverse, int32_t first)
{
	pthread_mutex_lock(&paper.lock);
	if (paper.created && paper.note_count < MAX_PASS_NOTES) {
		struct pass_note *note = &paper.notes[paper.note_count++];

		flush_run_locked();
		note->row = stock_row_locked((int64_t)PAPER_PRINT_LINE_AT * S);
		note->column = first - paper.stock.left_counts;
		note->reverse = reverse != 0;
		note->at = paper.log_len;
	}
	pthread_mutex_unlock(&paper.lock);
}

void paper_log_event(const char *text)
{
	pthread_mutex_lock(&paper.lock);
	flush_run_locked();
	log_add("%s", text);
	pthread_mutex_unlock(&paper.lock);
}

int64_t paper_moved_sixteenths(void)
{
	int64_t v;

	pthread_mutex_lock(&paper.lock);
	v = paper.moved;
	pthread_mutex_unlock(&paper.lock);
	return v;
}

int paper_front(void)
{
	int v;

	pthread_mutex_lock(&paper.lock);
	v = paper.present ? (int)(paper.front / S) : INT_MIN;
	pthread_mutex_unlock(&paper.lock);
	return v;
}

int paper_back(void)
{
	int v;

	pthread_mutex_lock(&paper.lock);
	v = paper.present ? (int)(paper.back / S) : INT_MIN;
	pthread_mutex_unlock(&paper.lock);
	return v;
}

bool paper_present_at(int x)
{
	bool v;

	pthread_mutex_lock(&paper.lock);
	v = present_locked((int64_t)x * S);
	pthread_mutex_unlock(&paper.lock);
	return v;
}

bool paper_mark_at(int x)
{
	bool v;

	pthread_mutex_lock(&paper.lock);
	v = present_locked((int64_t)x * S) && mark_at_locked((int64_t)x * S);
	pthread_mutex_unlock(&paper.lock);
	return v;
}

unsigned int paper_pulses(void)
{
	unsigned int v;

	pthread_mutex_lock(&paper.lock);
	v = paper.pulses;
	pthread_mutex_unlock(&paper.lock);
	return v;
}

unsigned int paper_cuts(void)
{
	unsigned int v;

	pthread_mutex_lock(&paper.lock);
	v = paper.cuts;
	pthread_mutex_unlock(&paper.lock);
	return v;
}

unsigned int paper_pieces(void)
{
	unsigned int v;

	pthread_mutex_lock(&paper.lock);
	v = paper.pieces;
	pthread_mutex_unlock(&paper.lock);
	return v;
}

int paper_piece_length(unsigned int n)
{
	int v = -1;

	pthread_mutex_lock(&paper.lock);
	if (n < paper.pieces && n < MAX_PIECES)
		v = paper.piece_len[n];
	pthread_mutex_unlock(&paper.lock);
	return v;
}

int paper_set_piece_dir(const char *dir)
{
	int err = 0;

	pthread_mutex_lock(&paper.lock);
	if (!dir)
		paper.piece_dir[0] = 0;
	else if (strlen(dir) + 1 > sizeof(paper.piece_dir) - 16)
		err = -1;       /* leaves room for "/piece-NNNN.png" */
	else
		snprintf(paper.piece_dir, sizeof(paper.piece_dir), "%s", dir);
	pthread_mutex_unlock(&paper.lock);
	return err;
}

void paper_set_piece_listener(void (*written)(const char *stem))
{
	pthread_mutex_lock(&paper.lock);
	paper.piece_written = written;
	pthread_mutex_unlock(&paper.lock);
}

const char *paper_last_piece_path(void)
{
	return paper.last_piece;
}
