// SPDX-License-Identifier: GPL-2.0
/*
 * page_print.c - page printing: one page of one print buffer, pass by pass,
 * with the pen module firing each pass; the encoder interrupt that feeds the
 * pen's fire FIFO and starts forward passes; the ink accounting and paper
 * counters at the page end; the rest the pen takes after long runs.
 *
 * Limitations: the swath wait has no time limit of its own (the print server
 * or a stop ends it); a pen whose preparation fails three times still prints.
 */
#include <linux/kernel.h>
#include <linux/interrupt.h>
#include <linux/delay.h>
#include <linux/jiffies.h>

#include "mechdrive.h"
#include "outside.h"

int enc_irq_int;
int g_iBeforePrintingTick;

#define SCAN_SAMPLES            4000
#define SWATH_WAIT_LOOKS        101
#define CARRIAGE_WAIT_POLLS     102
#define JAM_WAIT_POLLS          200
#define PAPER_EMPTY_THRESHOLD   15000
#define TOP_MARGIN_MIN          10
#define FEED_CURRENT_MAX        127
#define FEED_WAIT_REST_STEPS    300
#define DYNAMIC_PULSE_FROM      310
#define HOT_MARGIN              200
#define REST_TRIGGER_MIN        59
#define REST_PEN_PULSE          30
#define DAC_FEED                0
#define SERVO_MOVING_A          3
#define SERVO_MOVING_B          4
#define CR_RETURN_FROM          1500
#define CR_HOME_FROM            600
#define DROP_LIMIT              1800000000u     /* 0x6B49D200 */
#define DROP_WEIGHT_ADD         200000u
#define HEIGHT_DIVISOR_FROM     170
#define HEIGHT_DIVISOR          171
#define REST_LONG_TICKS         6000
#define REST_SHORT_TICKS        1000
#define REST_MID_TICKS          3000
#define REST_SWATHS_PER_G       3000
#define REST_SWATHS_MARGIN      500
#define REST_FULL_MS            60000
#define REST_STATION_POLLS      300
#define PAPER_BACK_MIN          10      /* the least move PAPER_feed makes */
#define PAPER_BACKLASH_TAKE_UP  100     /* a feed back ends on this forward move */

/* Page averages above which a colour's drops weigh 200,000 more each. */
static const u32 ink_weight[] = {
	360000, 400000, 432250, 464500, 496750, 529000,
	561250, 593500, 625750, 658000, 690250,
};

/* The loop's 10 ms tick, whatever HZ the kernel runs at. */
int print_ticks(void)
{
	return (int)(jiffies_to_msecs(jiffies) / 10);
}

static bool carriage_busy(void)
{
	return READ_ONCE(busy_state) & BUSY_CR;
}

/* Waits while the carriage runs, 10 ms at a time; logs mark when it still does. */
static void wait_carriage(const char *mark)
{
	int n;

	for (n = 0; carriage_busy(); n++) {
		if (n >= CARRIAGE_WAIT_POLLS) {
			pr_info("%s", mark);
			return;
		}
		msleep(10);
	}
}

static int servo_running(void)
{
	s32 state = SERVO_WORD(SERVO_STATE);

	return state == SERVO_MOVING_A || state == SERVO_MOVING_B;
}

int paper_empty_now(void)
{
	u32 bits = Status->error_code_bits;
	u8 state = READ_ONCE(Status->state);
	int empty = status_is_paper_empty_in_printing(PAPER_EMPTY_THRESHOLD, &bits, &state);

	Status->error_code_bits = bits;
	WRITE_ONCE(Status->state, state);
	return empty;
}

static void set_error(u32 bit)
{
	Status->error_code_bits |= bit;
	WRITE_ONCE(Status->state, PRT_ERROR);
}

static void fire_defaults(void)
{
	QA->energyControl = QA->qa[QA_PRINT_ENERGY];
	QA->firePulseWidth = QA->qa[QA_PRINT_PULSE];
}

static void fire_test_override(void)
{
	if (QA->qa[QA_FIRE_TEST_MODE] == 1) {
		QA->firePulseWidth = (u8)g_iTestFirePulseWidth;
		pr_notice("%s:  energyControl = %d, firePulseWidth = %d", __func__,
			  QA->energyControl, QA->firePulseWidth);
	}
}

/* The fire settings before the page; returns the preparation mode. */
static int fire_settings_page(void)
{
	int t = read_pen_temperature();
	int mode;

	g_tsrtemp[0] = t;
	if (t > QA->qa[QA_PEN_HOT] + HOT_MARGIN || QA->qa[QA_ALWAYS_HOT]) {
		pr_info("(1) TSR Over %d > %d FP = %d\n", t, QA->qa[QA_PEN_HOT] + HOT_MARGIN,
			QA->qa[QA_PRINT_PULSE]);
		mode = QA->qa[QA_HOT_PREPARE_MODE];
	} else {
		pr_info("(1) TSR Over not %d \n", t);
		if (t == 0)
			pr_err("%s: Temperature is 0, must heat again!", __func__);
		mode = 1;
	}
	fire_defaults();
	fire_test_override();
	return mode;
}

/*
 * The fire settings for the next pass. With the dynamic pulse, a pen at 310
 * or more gets one more unit of pulse width per degree over 310.
 */
int fire_settings_pass(int *mode)
{
	int t = read_pen_temperature();

	g_tsrtemp[0] = t;
	if (QA->qa[QA_FIRE_FOLLOWS_TEMP]) {
		if (t > DYNAMIC_PULSE_FROM - 1) {
			QA->energyControl = QA->qa[QA_PRINT_ENERGY];
			QA->firePulseWidth = (u8)(QA->qa[QA_PRINT_PULSE] + (t - DYNAMIC_PULSE_FROM));
			pr_notice("%s:  DYNAMIC FIRE PUSLE CHANGE %d", __func__, DYNAMIC_PULSE_FROM - t);
		} else if (t == 0) {
			pr_err("%s: CAN NOT READ TEMP SET DEFAULT FIRE PULSE!", __func__);
			*mode = QA->qa[QA_HOT_PREPARE_MODE];
			fire_defaults();
		} else {
			fire_defaults();
		}
	} else {
		if (t > QA->qa[QA_PEN_HOT] + HOT_MARGIN || QA->qa[QA_ALWAYS_HOT]) {
			*mode = QA->qa[QA_HOT_PREPARE_MODE];
		} else {
			pr_info("(2) TSR Over not %d \n", t);
			if (t == 0)
				pr_err("%s: Temperature is 0, must heat again!", __func__);
			*mode = 1;
		}
		fire_defaults();
	}
	fire_test_override();
	return t;
}

static void asic_restart(void)
{
	asic_power_reset();
	set_asic_mclk_30mhz(0);
	prepare_spit();
}

/* A preparation that failed is retried twice after an ASIC reset; the page goes on. */
static void prepare_with_retries(int (*prepare)(int, int), int dir, int mode)
{
	if (prepare(dir, mode))
		return;
	pr_err("%s: prepare_print failed!!", __func__);
	asic_restart();
	if (prepare(dir, mode))
		return;
	pr_info("[PWM]ERROR ASIC check in single print!!\n");
	asic_restart();
	if (!prepare(dir, mode))
		pr_info("[PWM]ERROR ASIC check in single print!!\n");
}

/*
 * Waits until the pass for swath s may run: the print server has written
 * enough swaths ahead of it, or the whole page. Returns 0 when a stop ends
 * the wait.
 */
static int wait_swath_data(int n, int s, int count)
{
	int need = min(s + (int)QA->qa[QA_SWATH_LEAD], count);

	for (;;) {
		int ready = (int)READ_ONCE(Status->swath_ready[n]);

		if (ready >= need || (READ_ONCE(Status->image_cnt) & BIT(n)))
			return 1;
		g_ariPrtSwath[n] = ready;
		pr_info("!!C:%x:%x:%d,%d (%d: %d) \n", READ_ONCE(Status->print_selected),
			READ_ONCE(Status->image_cnt), n, s, ready, need);
		if (READ_ONCE(Status->image_cnt) & BIT(n)) {
			pr_info("Finished Image Process in TS\n");
			return 1;
		}
		if (stop_flag) {
			pr_warn("%s: STOP PRINT in page print wait image process!", __func__);
			return 0;
		}
		msleep(10);
	}
}

/* Passes after which no feed follows: the page's pass count shares them. */
static bool feed_skipped(int pass_count, int s)
{
	return (s == 0 && (pass_count == 2 || pass_count == 3)) || (s == 1 && pass_count == 3);
}

/* A stop, or the stop condition, before a pass: logged, and the page ends. */
static bool stopped_before_pass(void)
{
	if (!stop_flag && !status_is_stop_printing())
		return false;
	if (READ_ONCE(Status->state) == PRT_ERROR)
		pr_info("print error 1\n");
	else
		pr_info("print canceled 1 %d\n", stop_flag);
	return true;
}

/*
 * Waits until the swath feed has stopped: the pen fires onto paper at rest.
 * The carriage comes back, and the next swath's data is waited for, while
 * the feed's last steps still run; but the carriage reaches its fire
 * position 300 counts on well before the last 300 feed steps end (about
 * 50 ms at the feed's top speed and its ramp down), and a pass that fired
 * meanwhile bent its first centimetres of every line across the feed.
 * Returns 0 when a stop ends the wait.
 */
static int wait_feed_stopped(void)
{
	while (READ_ONCE(busy_state) & BUSY_FHU) {
		if (stopped_before_pass())
			return 0;
		msleep(1);
	}
	return 1;
}

/* Waits, whatever stops, until the feed has ended its move. */
static void wait_feed_idle(void)
{
	while (READ_ONCE(busy_state) & BUSY_FHU)
		msleep(1);
}

/* Feeds one swath after a pass; returns 0 when a stop ends the wait. */
static int feed_after_pass(int fed, int last, int top)
{
	int step_ms = 2 * QA->qa[QA_FEED_WAIT_STEP] + 1;

	PAPER_swath_feed(fed, last, top);
	while ((READ_ONCE(busy_state) & BUSY_FHU) &&
	       abs(fhu_stop_pos - Motor->fhu_pos) > FEED_WAIT_REST_STEPS) {
		if (stop_flag || status_is_stop_printing()) {
			if (READ_ONCE(Status->state) == PRT_ERROR)
				pr_info("print error\n");
			else
				pr_info("print canceled %d\n", stop_flag);
			return 0;
		}
		msleep(step_ms);
	}
	return 1;
}

/* Adds a page's drops, weighted, to the ink totals; sets the ink-empty error over the limit. */
void ink_accounting(struct buf_info *info, int swaths)
{
	u32 add[3];
	unsigned int k;
	int c;

	pr_info("[PWM]IMG DROP  C %ud, M %ud Y %ud", info->drop_count[0], info->drop_count[1],
		info->drop_count[2]);
	pr_info("[PWM]CURRENT DROP C %ud, M %ud Y %ud", Status->drop_total[0],
		Status->drop_total[1], Status->drop_total[2]);
	for (c = 0; c < 3; c++)
		add[c] = info->drop_count[c];
	if (!QA->qa[QA_UNWEIGHTED_DROPS]) {
		int d;

		pr_notice("%s:  IMG Height = %d", __func__, info->image_height);
		d = info->image_height > HEIGHT_DIVISOR_FROM ? info->image_height / HEIGHT_DIVISOR
							     : swaths;
		if (d <= 0)
			d = 1;
		for (c = 0; c < 3; c++) {
			u32 a = info->drop_count[c] / (u32)d;

			for (k = 0; k < ARRAY_SIZE(ink_weight); k++)
				if (a > ink_weight[k])
					add[c] += DROP_WEIGHT_ADD;
		}
		pr_info("[PWM] WEIGHT ADDED IMG DROP  C %ud, M %ud Y %ud", add[0], add[1], add[2]);
	}
	for (c = 0; c < 3; c++)
		Status->drop_total[c] += add[c];
	if (Status->drop_total[0] > DROP_LIMIT || Status->drop_total[1] > DROP_LIMIT ||
	    Status->drop_total[2] > DROP_LIMIT) {
		pr_info("[PWM]buf drop %ud, %ud %ud", info->drop_count[0], info->drop_count[1],
			info->drop_count[2]);
		pr_info("[PWM]current drop %ud, %ud %ud", Status->drop_total[0],
			Status->drop_total[1], Status->drop_total[2]);
		if (!QA->qa[QA_DROP_LIMIT_LOG_ONLY]) {
			set_error(ERR_INK_EMPTY);
			pr_info("[PWM][ERROR] %s INK DROP COUNT OVER : STOP Printing\n", __func__);
		} else {
			pr_info("[PWM][TEST] NO INK GUAGE but QA Enabled (not set status ink empty)!)");
		}
	}
	pr_info("[PWM] End Single Print : drop :%d,%d,%d:%d\n", Status->drop_total[0],
		Status->drop_total[1], Status->drop_total[2], print_ticks());
}

/*
 * The page's length in whole mm on the paper counters. Only a page whose
 * every pass was fired counts as printed: a page the stop condition cut
 * short is printed again from its start.
 */
void paper_counters(const struct buf_info *info, bool complete)
{
	u32 len = info->dpi_mode != PAGE_DPI_300 ? info->image_height * 254 / 6000
						 : info->image_height * 254 / 3000;

	Status->paper_length_2 += len;
	Status->paper_length_1 += len;
	if (complete && !stop_flag)
		Status->printed_pages += 1;
	if (Status->roll_low) {
		u32 before = Status->roll_low;

		Status->roll_low += len;
		pr_notice("%s: LOW PAPER WORKING = %d -> %d ", __func__, before, Status->roll_low);
	}
}

/* The tick limit of the rest check: longer after many swaths, shorter after few. */
int rest_limit(int c, int g)
{
	if (c > g * REST_SWATHS_PER_G)
		return REST_LONG_TICKS;
	if (c <= REST_SHORT_TICKS)
		return REST_SHORT_TICKS;
	return REST_MID_TICKS;
}

void ChkPrintRun(void)
{
	int g = QA->qa[QA_SWATH_REST];
	int t = print_ticks() - g_iBeforePrintingTick;
	int limit = rest_limit(g_iCollectSwath, g);
	u8 saved;
	int n;

	pr_notice("%s:  iTick = %d iTh = %d", __func__, t, limit);
	if (t > limit) {
		g_iCollectSwath = 0;
		return;
	}
	if (t > REST_SHORT_TICKS) {
		if (t / 3 >= g_iCollectSwath) {
			g_iCollectSwath = 0;
			return;
		}
		g_iCollectSwath -= t / 3;
	}
	if (g_iCollectSwath <= g * REST_SWATHS_PER_G + REST_SWATHS_MARGIN)
		return;

	/* the pen has fired long enough: let it cool, capped, for up to a minute */
	saved = QA->qa[QA_PEN_HOT];
	QA->qa[QA_PEN_HOT] = 255;
	set_idle_temp();
	QA->qa[QA_PEN_HOT] = saved;
	ad8801_write(DAC_FEED, QA->fhuHoldCurrent);
	while (carriage_busy())
		msleep(10);
	if (!encpwm_line_get(LINE_CR_HOME_SN)) {
		PRU_HP_check(0);
		while (carriage_busy())
			msleep(10);
	}
	svc_move(0);
	if (10 * t > 55000) {
		for (n = 0; (READ_ONCE(busy_state) & BUSY_SVC) && n < REST_STATION_POLLS; n++)
			msleep(10);
		msleep(100);
	} else {
		msleep(REST_FULL_MS - 10 * t);
	}
	do_change_ink();
	g_iCollectSwath = 0;
}

/* Runs the pass of swath s: moves the carriage and has the pen fire it. */
static void run_pass(int s, int count, bool reverse)
{
	if (!reverse) {
		test_pru_motor2();
		init_printer(0, s, Motor->cr_dir);
		Status->fire_request = 1;
	} else {
		test_pru_motor1();
		init_printer(0, s, Motor->cr_dir);
		Status->fire_request = 2;
	}
	work_prt(s, s == count - 1);
	Status->fire_started = 1;
	check_print_end();
}

/* Lamp off: every way out of a page after it went on passes here. */
static void spot_off(void)
{
	encpwm_line_set(LINE_SPOT_PWR, 0);
}

/*
 * The paper of a page stopped after some of its passes: it is waste. The
 * page before it, when its cut is still to come, is cut off first, so that
 * the waste leaves on a piece of its own with the job's end cut; then the
 * paper goes on past the spoilt page as after any stopped page.
 */
static void paper_after_cut_short(int start, int top)
{
	/* a stop in the middle of a swath feed: where the page ends is known once it has */
	wait_feed_idle();
	if (!Motor->swath_feed_flag)
		PAPER_cut_before_page(top);
	if (READ_ONCE(QA->qa[QA_PAPER_TYPE]) == PAPER_CONTINUOUS)
		PAPER_feed(3 * QA->fhuMoveStep, 0);
	else
		PAPER_swath_feed(Motor->fhu_pos - start, 1, top);
}

/*
 * A page stopped before its first pass left its paper blank: the paper goes
 * back to where the page found it (its top of form or top margin undone),
 * ending on a forward move as after any feed back, so that the job's end
 * cuts the page before it where that page ends and the page prints on its
 * own label later.
 */
static void paper_back_to_page_start(int start)
{
	int back;

	wait_feed_idle();
	back = Motor->fhu_pos - start;
	pr_notice("%s: stopped before its first pass: the paper goes back %d", __func__, back);
	if (back < PAPER_BACK_MIN)
		return;
	PAPER_feed(-back - PAPER_BACKLASH_TAKE_UP, 1);
	PAPER_feed(PAPER_BACKLASH_TAKE_UP, 1);
}

/*
 * Prints page n once. PAGE_PRINTED once every pass has fired, whatever
 * stops the page after its last pass; PAGE_CUT_SHORT when the stop
 * condition or a stop ended it after some of its passes (its paper is
 * waste); PAGE_NOT_BEGUN when one came before its first pass (its paper
 * back where the page found it); PAGE_STOPPED when the page left
 * without its page end (no print data, empty paper, a jam, a stop while
 * waiting for data); PAGE_NO_LABEL when on label or black-mark stock no
 * label start came (or a stop came while one was sought).
 */
int page_print(int n)
{
	struct buf_info *info = &printer_info->buf_info[n];
	struct PrtOpt *opt = &g_PrtQ[n];
	int count, s, top = 0, mode, start, t, direction;
	bool complete = false;
	int fired = 0;

	Status->printing_buffer = (u8)n;
	Status->last_move = info->last_move;
	if (QA->qa[QA_SWATH_REST])
		ChkPrintRun();

	for (t = 0; !info->swath_count; t++) {
		if (t >= SWATH_WAIT_LOOKS) {
			pr_info("[PWM][ERROR] %s Timeout to wait print data\n", __func__);
			WRITE_ONCE(Status->state, PRT_ERROR);
			return PAGE_STOPPED;
		}
		pr_info("swath_err:%d,%d,%d\n", n, info->swath_count, t);
		msleep(10);
	}
	count = info->swath_count;

	encpwm_line_set(LINE_SPOT_PWR, 1);
	start = Motor->fhu_pos;
	current_page_start_pos = start;

	if (READ_ONCE(QA->qa[QA_PAPER_TYPE]) == PAPER_CONTINUOUS) {
		top = QA->qa[QA_TOP_MARGIN_HI] * 256 + QA->qa[QA_TOP_MARGIN_LO];
		if (top > TOP_MARGIN_MIN) {
			pr_info("[PWM]%s: top_margine : %d\n", __func__, top);
			PAPER_feed(top, 1);
		}
	} else if (label_top_of_form()) {
		spot_off();
		return PAGE_NO_LABEL;
	}

	direction = info->direction_mode;
	if (direction == 2) {
		WRITE_ONCE(Motor->cr_dir, 1);
	} else {
		WRITE_ONCE(Motor->cr_dir, 0);
		pr_notice("%s:  PRU_DIR set 0", __func__);
	}

	mode = fire_settings_page();
	if (!Motor->swath_feed_flag && QA->qa[QA_REST_TRIGGER] > REST_TRIGGER_MIN)
		QA->qa[QA_PEN_REST_15] = REST_PEN_PULSE;
	prepare_with_retries(hpinkjet_prepare_print, Motor->cr_dir, mode);

	if (QA_DBG(QA_DEBUG_CMD))
		pr_info("direction_mode:%d\n", direction);
	wait_carriage("!");
	ad8801_write(DAC_FEED, min_t(int, QA->fhuCurrent2, FEED_CURRENT_MAX));
	pr_notice("%s:  Swath Num = %d", __func__, count);

	for (s = 0; s < count; s++) {
		bool reverse;

		if (paper_empty_now()) {
			pr_err("%s: [ERROR] Paper Empty In Page Printing\n", __func__);
			spot_off();
			return PAGE_STOPPED;
		}
		if (stopped_before_pass())
			goto page_end;
		for (t = 0; servo_running() && t < JAM_WAIT_POLLS; t++)
			msleep(10);
		if (servo_running()) {
			pr_err("%s:  PRU JAM OCCURED\n", __func__);
			set_error(ERR_JAM);
			spot_off();
			return PAGE_STOPPED;
		}

		switch (direction) {
		case 1:
			reverse = false;
			if (s > 0)
				test_pru_motor1();
			break;
		case 2:
			reverse = true;
			test_pru_motor2();
			break;
		default:
			reverse = s % 2 == 1;
			break;
		}
		wait_carriage("^1");
		if (!wait_swath_data(n, s, count)) {
			spot_off();
			return PAGE_STOPPED;
		}
		if (!wait_feed_stopped())
			goto page_end;
		run_pass(s, count, reverse);
		fired++;
		/* its last pass fired: the page is printed, whatever stops it now */
		if (s == count - 1)
			complete = true;

		if (feed_skipped(opt->pass_count, s)) {
			pr_notice("%s: Skip fhu %d pass %d", __func__, s, opt->pass_count);
		} else if (!feed_after_pass(Motor->fhu_pos - start, s == count - 1, top)) {
			goto page_end;
		}

		t = fire_settings_pass(&mode);
		if (t)
			set_asic_mclk_30mhz(0);
		else
			prepare_with_retries(prepare_print, Motor->cr_dir, mode);
	}

page_end:
	wait_carriage("*\n");
	spot_off();
	if (status_is_stop_printing()) {
		pr_err("%s: JAM?? : Can't Not Move PRU! Encorder Pos %d \n", __func__,
		       get_encoder_pos());
		pr_err("%s: Error Code = %X", __func__, Status->error_code_bits);
	} else if (!encpwm_line_get(LINE_CR_HOME_SN)) {
		u32 p = get_encoder_pos();

		if (p > CR_RETURN_FROM - 1)
			test_pru_motor1();
		if (p >= CR_HOME_FROM)
			PRU_HP_check(0);
		wait_carriage("*\n");
	}

	if (complete && (Status->error_code_bits & ERR_PAPER_EMPTY)) {
		pr_notice("%s: End Page Print and Fed More : Paper Empty", __func__);
		PAPER_feed(3 * QA->fhuMoveStep, 0);
	} else if (!complete && !fired) {
		paper_back_to_page_start(start);
	} else if (!complete) {
		paper_after_cut_short(start, top);
		if (!stop_flag) {
			u32 waste = READ_ONCE(Status->waste_pages) + 1;

			/* the server reads it for the panels; a new job clears it */
			WRITE_ONCE(Status->waste_pages, waste);
			pr_notice("%s: page cut short after %d of %d passes: waste, printed again (%u)",
				  __func__, fired, count, waste);
		}
	}

	ink_accounting(info, count);
	paper_counters(info, complete);

	pr_info("[PWM]SinglePrint Wait Time = %d msec\n", QA->qa[QA_PAGE_WAIT] * 30);
	msleep(QA->qa[QA_PAGE_WAIT] * 30);
	if (QA->qa[QA_SWATH_REST])
		g_iCollectSwath += count;
	pr_info("[PWM]SinglePrint End Motor->fhu_pos = %d g_iCollectSwath = %d \n",
		Motor->fhu_pos, g_iCollectSwath);
	g_iBeforePrintingTick = print_ticks();
	Motor->swath_feed_flag = 0;
	if (complete)
		return PAGE_PRINTED;
	return fired ? PAGE_CUT_SHORT : PAGE_NOT_BEGUN;
}

static void scan_sample(void)
{
	u32 *buf = debug_buffer;
	int i = enc_irq_int;

	Sensor->spot_sn = (u8)encpwm_line_get(LINE_SPOT_SN);
	buf[0 * PI_CAPTURE_AREA_WORDS + i] = (u32)SERVO_WORD(SERVO_OUTPUT);
	buf[2 * PI_CAPTURE_AREA_WORDS + i] = get_encoder_pos();
	buf[3 * PI_CAPTURE_AREA_WORDS + i] = (u32)READ_ONCE(SERVO_WORD(SERVO_POSITION));
	buf[4 * PI_CAPTURE_AREA_WORDS + i] = Sensor->spot_sn;
	buf[5 * PI_CAPTURE_AREA_WORDS + i] = (u32)SERVO_WORD(SERVO_REF_SPEED);
	buf[6 * PI_CAPTURE_AREA_WORDS + i] = (u32)SERVO_WORD(SERVO_SPEED);
	enc_irq_int = i + 1;
}

/*
 * Encoder interrupt, on every rising encoder edge: the servo's position and
 * speed, the pen's fire FIFO, the width scan's samples and the start of a
 * forward pass at its fire position.
 */
irqreturn_t enc_irq(int irq, void *dev_id)
{
	u32 p;
	u8 dir;

	encpwm_line_set(LINE_SVC_MS2, 1);
	if (SERVO_WORD(28) == 0)
		enc_irq_int = 0;
	BrushDC_Encoder_isr();
	fifo_write((u32)READ_ONCE(SERVO_WORD(SERVO_POSITION)));
	if (READ_ONCE(Status->state) == PRT_MEASURING && enc_irq_int < SCAN_SAMPLES)
		scan_sample();

	p = get_encoder_pos();
	/* set in process context before a move starts, read here on every edge */
	dir = READ_ONCE(Motor->cr_dir);
	if (dir == 0) {
		if (Status->fire_request == 1 && p >= Status->fire_position) {
			Status->fire_request = 0;
			if (Status->fire_started == 0)
				fpga_fire(dir);
			if (QA_DBG(QA_DEBUG_CMD))
				pr_info("F1:%d,%d,%d\n", dir, p, Status->fire_position);
		}
	} else if (Status->fire_request == 2 && p <= Status->fire_position) {
		Status->fire_request = 0;
		if (QA_DBG(QA_DEBUG_CMD))
			pr_info("F2:%d,%d,%d\n", dir, p, Status->fire_position);
	}
	encpwm_line_set(LINE_SVC_MS2, 0);
	return IRQ_HANDLED;
}
