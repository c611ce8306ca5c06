/* SPDX-License-Identifier: GPL-2.0 */
/*
 * paper.h - the simulated paper path: the feed stepper on PWM channel 1 and
 * the paper strip it moves past the sensors, the print line and the cutter.
 *
 * Distances are feed units (quarter steps of the motor, 0.027406 mm). The
 * path is measured from the gap sensor towards the cutter: the black-mark
 * sensor lies PAPER_BM_SENSOR_AT before it, the roll-end sensor before that,
 * the print line and the cutter after it. Each channel-1 pulse moves the
 * strip by the microstep of the mode pins (mode 0: 4 units, 1: 2, 2: 1,
 * 3: 1/2, 4: 1/4, 5 to 7: 1/16) while "fhu-en" energises the motor (active
 * low, or active high when "fhu-nrst" is held low by that driver variant);
 * "fhu-dir" 0 is forward, towards the cutter.
 *
 * The strip is a stretch of paper on the path, from its back (the roll side)
 * to its front edge; paper loaded from the roll reaches back to the roll,
 * whose remaining length ends it. A cut ("cutter-dir" falling to 0 while the
 * "cut" line is up, "cutter-sleep" wakes the motor and "cutter-ctrl-mode" is 1) splits the strip at the cutter: the
 * piece beyond it leaves and, under TAVOLIN_ROOT, is written as
 * "/var/mechsim/pieces/piece-NNNN.png" (600 dpi, the ink as a scanner sees
 * it: ink_model.h), "piece-NNNN-ink.png" (the drop units on each dot) and
 * "piece-NNNN.log" listing the feeds, cuts and board events since the
 * previous cut.
 */
#ifndef MECHANISM_PAPER_H
#define MECHANISM_PAPER_H
#include <stdbool.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define PAPER_UNIT_MM           0.027406
/*
 * The print line and the cutter lie where the printer's alignment defaults
 * put the page: the load position LOADPOS 820 and the cut position CUTPOS
 * 1220, in the driver's conversion of dots to feed units with the feed
 * amount FEEDAMOUNT 530, (p x ((530 x 256) / 341)) >> 8. Aligning the paper
 * feeds back until the gap sensor has seen no paper four times, which
 * leaves the front edge 4 units behind it, then forward by the load
 * position's 1271 units: the edge comes to rest on the print line, where a
 * page's first row prints. After a page the driver feeds its last rows past
 * the print line and then the cut position's 1891 units: the page's end
 * comes to rest under the cutter.
 */
#define PAPER_PRINT_LINE_AT     (1271 - 4)
#define PAPER_CUTTER_AT         (PAPER_PRINT_LINE_AT + 1891)
#define PAPER_BM_SENSOR_AT      (-1727)
#define PAPER_ROLL_SENSOR_AT    (-2600)
/* the carriage's spot sensor sees the paper 10 mm behind the print line,
 * inside the pen's swath, so paper whose edge was brought to the print line,
 * or to any load position the screens allow, lies under it */
#define PAPER_SPOT_AT           (PAPER_PRINT_LINE_AT - 380)

/* sensor levels: gap sensor (XADC 17), black-mark sensor (XADC 19) */
#define PAPER_LEVEL_LABEL         8000
#define PAPER_LEVEL_GAP           13000
#define PAPER_LEVEL_GAP_MARK          4000
#define PAPER_LEVEL_GAP_NONE          30000
#define PAPER_LEVEL_BM_PAPER          10000
#define PAPER_LEVEL_BM_MARK           50000

enum paper_media {
	PAPER_MEDIA_CONTINUOUS,
	PAPER_MEDIA_LABELS,             /* length, gap */
	PAPER_MEDIA_BLACK_MARK,         /* pitch, mark width */
};

struct paper_stock {
	enum paper_media media;
	int length;             /* labels: label length; black mark: pitch */
	int gap;                /* labels: gap; black mark: mark width */
	int roll_length;        /* units of paper left on the roll */
	unsigned int width_mm;
	int32_t left_counts;    /* the paper's left edge for the spot sensor */
	int front;              /* the front edge on the path */
	int first_mark;         /* distance of the first gap or mark behind the front edge */
};

/* A roll of 1000-unit labels with 120-unit gaps, 100 mm wide, its front edge
 * at the print line and its first gap 200 units behind that edge. */
void paper_stock_default(struct paper_stock *stock);

/*
 * Media from text: "continuous", "labels <length> <gap>" or "black-mark
 * <pitch> <mark width>", optionally followed by "width <mm>", "left
 * <counts>", "roll <units>" and "front <position>" pairs; the rest as the
 * default. 0, or -1 (stock untouched) for text it does not take.
 */
int paper_stock_parse(const char *text, struct paper_stock *stock);
/* The media loaded, in the same form. */
void paper_stock_describe(char *buf, unsigned int len);

int paper_create(void);
void paper_destroy(void);

/* Scenario: the media loaded (replaces any paper on the path). */
void paper_load(const struct paper_stock *stock);
/* Scenario: all paper pulled out of the path. */
void paper_pull_out(void);
/* Scenario: a cut sheet pushed in at the front: from back to the cutter. */
void paper_insert_front(int back, int length);
/* Scenario: the paper held where it is; pulses no longer move it. */
void paper_set_jammed(bool jammed);
/* Scenario: the roll runs out: its back edge leaves the roll sensor's place. */
void paper_roll_end(void);

/* Channel 1 emitted a pulse: the FPGA calls it under its lock, before the
 * count shows the pulse, then paper_feed_settle() once the lock is dropped
 * (the spot sensor's paper is the carriage's, which reads the FPGA). */
void paper_feed_pulse(void);
void paper_feed_settle(void);
/* A driven line changed (the board passes the feed and cutter lines on). */
void paper_line_changed(const char *line, int level);

/*
 * The pen's drops. A drop of colour plane `plane` (0 magenta, 1 cyan,
 * 2 yellow) from nozzle row `row` (row 0 lies on the print line, nearest the
 * cutter; rows are 1/600 inch apart towards the roll) lands at carriage
 * position `at` (counts, the nozzle's own shift already taken off): on the
 * paper under it, `at` less the stock's left_counts being its column, or
 * nowhere when no paper lies there. The strip keeps the drop units of each
 * dot and plane and where on the dot's row they landed (the strip lies
 * wherever the feed left it, to a sixteenth of a row); the cut piece shows
 * them in its picture and its log counts them.
 */
void paper_drop(int32_t at, int row, int plane, int units);
/* A pass starts firing: the piece's log notes its direction, the piece row
 * under nozzle row 0 and the column of carriage position `first`. */
void paper_pass(int reverse, int32_t first);

/* What the model holds. Positions in 1/16 units keep every microstep exact. */
int64_t paper_moved_sixteenths(void);   /* signed total travel since created */
int paper_front(void);                  /* front edge on the path, or INT32_MIN */
int paper_back(void);
bool paper_present_at(int x);
bool paper_mark_at(int x);              /* a gap or black mark lies at x */
unsigned int paper_pulses(void);        /* pulses that moved paper */
unsigned int paper_cuts(void);          /* cuts made (with or without a piece) */
/* Pieces cut off so far and the length of piece n (0 = first), in units. */
unsigned int paper_pieces(void);
int paper_piece_length(unsigned int n);
/* Where pieces are written: a folder of the machine's own, or null for the
 * root's "/var/mechsim/pieces"; -1 when the name is too long (kept as it was). */
int paper_set_piece_dir(const char *dir);
/* Called with the stem of each piece once its PNG and log are written, from
 * the thread that cut it with the model's lock held; null: nobody. */
void paper_set_piece_listener(void (*written)(const char *stem));
/* The last piece's file stem under the root ("" when none was written). */
const char *paper_last_piece_path(void);
/* Where the pieces' logs read the printer's error bits (the driver's status
 * word); null: none. The log notes the bits at each cut and whenever they
 * have changed at the end of a feed run. */
void paper_set_error_source(uint32_t (*source)(void));

#ifdef __cplusplus
}
#endif
#endif /* MECHANISM_PAPER_H */
