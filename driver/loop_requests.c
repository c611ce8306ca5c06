// SPDX-License-Identifier: GPL-2.0
/*
 * loop_requests.c - the control loop's request handlers: each consumes one
 * request that a record, an ioctl or a button left in a driver variable or
 * a Status byte, and acts on the mechanism in the loop thread.
 *
 * A handler either finishes its request or leaves it set, to be looked at
 * again on the next pass. Handlers do not answer the print server: what
 * went wrong shows in the error bits and the state.
 *
 * A Status request byte is cleared only once its handler has acted, so
 * that whoever watches the byte sees it at 0 only when the action has been
 * done or started (a carriage move is busy by then, a removal has fed the
 * paper back at the eject's speed). A record that writes the next request
 * of the same kind while the handler still runs (a cut during a feed, a
 * capping during a servicing) is kept for a later pass (requests.c says
 * how, without an atomic exchange on the block's uncached memory). The
 * function request of record 148 lives in ordinary memory and is taken with
 * an exchange before the handler acts.
 */
#include <linux/kernel.h>
#include <linux/atomic.h>
#include <linux/delay.h>
#include <asm/barrier.h>

#include "mechdrive.h"
#include "outside.h"

#define WAIT_POLLS_SHORT        102     /* 10 ms polls of the bounded waits */
#define WAIT_POLLS_LONG         1002
#define FEED_THEN_CUT_STEPS     6000
#define CUT_SETTLE_MS           200
#define EJECT_CUT_SETTLE_MS     270
#define PEN_POWER_SETTLE_MS     200
#define PAPER_TYPE_MAX_HEIGHT   35000
#define CARRIAGE_TEST_TRIPS     10
#define CARRIAGE_TEST_FEED      300
#define CARRIAGE_TEST_SPEED     600
#define FEED_TEST_FORWARD       550
#define FEED_TEST_BACK          500
#define FEED_TEST_SHARED_POLLS  100
#define CUT_FEED_DEFAULT        1000
#define SVC_POS_PRINT           3
#define SVC_WAIT_POLLS          300

int g_bPruMoveHome;
int idState;

static int load_attempt = 1;

/* ---- shared steps ----------------------------------------------------------- */

/* Polls every 10 ms while the busy bit is set; polls 0 waits for as long as
 * it takes. False when the bound ran out first. */
static bool wait_idle(u32 bit, int polls)
{
	int n = 0;

	while (READ_ONCE(busy_state) & bit) {
		if (polls && n >= polls)
			return false;
		msleep(10);
		n++;
	}
	return true;
}

static void pen_power(bool on)
{
	encpwm_line_set(LINE_INK_PWR, on ? 0 : 1);
	if (on)
		msleep(PEN_POWER_SETTLE_MS);
}

/* The state that the error bits call for; a printing state without errors stays. */
void loop_state_from_errors(void)
{
	u32 bits = Status->error_code_bits;
	u8 state = READ_ONCE(Status->state);

	status_check_printer_status_error_mask(&bits, &state);
	WRITE_ONCE(Status->state, state);
}

/* The cartridge check on the block's error bits (the check takes a copy). */
void loop_check_ink_status(void)
{
	u32 bits = Status->error_code_bits;

	status_check_ink_status(&bits);
	Status->error_code_bits = bits;
}

static void park_pen(void)
{
	if (QA->qa[QA_SVC_CLOSE_PARK])
		do_svc_close(1);
	else
		do_capping();
}

/* Servicing keeps the printer busy; afterwards the state is what the error
 * bits say, since the servicing (or a check before it) may have found one. */
static void run_servicing(int mode)
{
	WRITE_ONCE(Status->state, PRT_SERVICING);
	encpwm_do_servicing(mode);
	loop_state_from_errors();
}

/*
 * A pen ASIC that does not answer is reset and asked again, three tries in
 * all; the caller goes on in every case, as the spit itself tells nothing
 * worse than a missing burst. Negative: the last try failed too.
 */
int loop_prepare_spit(const char *reset_message)
{
	int ret = prepare_spit();

	if (ret >= 0)
		return ret;
	pr_info("%s", reset_message);
	asic_power_reset();
	ret = prepare_spit();
	if (ret >= 0)
		return ret;
	pr_info("[PWM]ERROR ASIC check in prepare_spit!!\n");
	pr_info("%s", reset_message);
	asic_power_reset();
	ret = prepare_spit();
	if (ret < 0)
		pr_info("[PWM]ERROR ASIC check in prepare_spit!!\n");
	return ret;
}

/* ---- function requests of record 148 -------------------------------------- */

void checkReceiveCommand(void)
{
	/* set by the record writer after the values it carries */
	int command = xchg(&g_func_command, 0);

	if (command <= 0)
		return;
	switch (command) {
	case 1:
		pr_notice("%s: Align Paper \n", __func__);
		Status->align_request = 1;
		break;
	case 2:
		pr_notice("%s: LoadPos to CutPos and Cut", __func__);
		label_func_goto_cut_position();
		msleep(CUT_SETTLE_MS);
		pr_notice("%s: Align Paper", __func__);
		Status->align_request = 1;
		break;
	case 4:
		pr_notice("%s: No Paper Check and Align Paper", __func__);
		align_position(0, 0);
		break;
	case 5:
		pr_info("[PWM]Function : Calc gap calibration and check paper flag\n");
		WRITE_ONCE(g_check_paper_flag, 1);
		break;
	case 6:
		fhu_move(0, FEED_THEN_CUT_STEPS);
		wait_idle(BUSY_FHU, 0);
		cut_paper();
		msleep(CUT_SETTLE_MS);
		Status->align_request = 1;
		break;
	case 7:
		pr_info("[PWM]TEST : GO Start Position\n");
		PAPER_go_back_paper_start_pos();
		break;
	case 8:
		PAPER_InsertPaperFront();
		break;
	default:
		break;
	}
}

/* ---- service requests ------------------------------------------------------- */

/* The station goes home only when the carriage can be out of its way and the
 * cover is closed; until then the request waits. 0 when it was accepted. */
static int service_home(void)
{
	u32 bits = Status->error_code_bits;

	if ((READ_ONCE(Status->state) == PRT_ERROR && (bits & ERR_CARRIAGE)) || (bits & ERR_JAM)) {
		pr_info("[PWM]%s: printer error can not go home \n", __func__);
		return 1;
	}
	if (g_bPruMoveHome) {
		g_bPruMoveHome = 0;
		pru_go_to_home(1);
	}
	Sensor->cover = (u8)encpwm_line_get(LINE_COV_SN);
	if (Sensor->cover == 1)
		return 1;
	return svc_move(0);
}

/* The codes the loop acts on; the others wait as they are. */
static bool service_request_ours(u8 code)
{
	switch (code) {
	case SVC_REQ_HOME:
	case SVC_REQ_PRINT_POS:
	case SVC_REQ_WIPE:
	case SVC_REQ_SERVICING:
	case SVC_REQ_CAP:
	case SVC_REQ_UNCAP:
	case SVC_REQ_STATUS_CHECK:
	case SVC_REQ_COVER_CLOSED:
	case 12:
		return true;
	default:
		/* 9 and 11 are the print server's, which clears them itself */
		return false;
	}
}

/* 0 when the request is done, else it waits for the next pass. */
static int service_request_run(u8 code)
{
	switch (code) {
	case SVC_REQ_HOME:
		return service_home();
	case SVC_REQ_PRINT_POS:
		return svc_move(SVC_POS_PRINT);
	case SVC_REQ_WIPE:
		do_wiping();
		return 0;
	case SVC_REQ_SERVICING:
		if (!(Status->error_code_bits & ERR_PEN_MASK))
			run_servicing(g_iServicingMode);
		return 0;
	case SVC_REQ_CAP:
		park_pen();
		/* the pen was put in (Install Ink): a pen fault is looked at again */
		if (Status->error_code_bits & ERR_PEN_MASK) {
			loop_check_ink_status();
			loop_state_from_errors();
		}
		return 0;
	case SVC_REQ_UNCAP:
		pr_info("servicing flag 7 \n");
		pen_power(false);
		do_change_ink();
		return 0;
	case SVC_REQ_STATUS_CHECK:
		WRITE_ONCE(Status->state, PRT_CHECKING);
		status_check_status(15);
		loop_check_ink_status();
		if (Status->print_type == 1 || Status->print_type == 2)
			stop_flag = 1;
		return 0;
	case SVC_REQ_COVER_CLOSED:
		park_pen();
		asic_power_reset();
		pen_power(false);
		loop_check_ink_status();
		return 0;
	case 12:
		WRITE_ONCE(g_func_command, 2);
		return 0;
	default:
		return 1;
	}
}

void checkServicingCommand(void)
{
	u8 code = READ_ONCE(Status->service_request);

	if (code) {
		pr_info("PWM:service flag %d\n", code);
		if (service_request_ours(code)) {
			code = request_take(&Status->service_request);
			if (service_request_ours(code) && service_request_run(code) == 0) {
				pr_info("[PWM]servicing finished %d\n", code);
				request_done(&Status->service_request);
			} else {
				request_keep(&Status->service_request);
			}
		}
	}
	if (g_iNewPenInstalled) {
		if (!(Status->error_code_bits & ERR_PEN_MASK))
			run_servicing(1);
		g_iNewPenInstalled = 0;
	}
}

/* ---- spit, eject, cut ---------------------------------------------------------- */

void checkSpitCommand(void)
{
	if (!request_take(&Status->spit_request))
		return;
	pr_info("[PWM]spit_flag on : start cartridge maintenance svc_mode = %d \n",
		Motor->svc_target);
	pen_power(true);
	loop_prepare_spit("[PWM]Reset ASIC - 2!!\n");
	g_temp_delay_count = QA->qa[QA_IDLE_TEMP_DELAY] * 10;
	if (Motor->svc_target == SVC_POS_PRINT) {
		Sensor->cr_home_sn = (u8)encpwm_line_get(LINE_CR_HOME_SN);
		if (Sensor->cr_home_sn == 0) {
			pr_info("svc wait for pru move to home!\n");
			PRU_HP_check(0);
			wait_idle(BUSY_CR, 0);
		}
		DoSpit();
		msleep(1000);
	} else {
		svc_move(SVC_POS_PRINT);
		wait_idle(BUSY_SVC, 0);
		DoSpit();
		msleep(2000);
		svc_move(0);
		wait_idle(BUSY_SVC, 0);
		set_idle_temp();
	}
	request_done(&Status->spit_request);
	pen_power(false);
}

/* The feed runs at half speed while the eject request is set (FHU_START). */
void checkEjectCommand(void)
{
	if (!request_take(&Status->eject_request))
		return;
	cut_paper();
	msleep(EJECT_CUT_SETTLE_MS);
	pr_info("function : eject paper\n");
	if (remove_paper() == -1) {
		pr_info("remove paper error\n");
		request_keep(&Status->eject_request);
		return;
	}
	request_done(&Status->eject_request);
	init_print(0);
}

void checkCutCommand(void)
{
	u8 request = request_take(&Status->cut_request);

	if (request != 1 && request != 2) {
		request_keep(&Status->cut_request);
		return;
	}
	if (request == 2) {
		int steps = QA->qa[QA_FEEDCUT_HUNDREDS] * 100;

		fhu_move(0, steps ? steps : CUT_FEED_DEFAULT);
		wait_idle(BUSY_FHU, 0);
	}
	cut_paper();
	request_done(&Status->cut_request);
}

/* ---- pen ID bits ------------------------------------------------------------ */

void checkSetIDBitCommand(void)
{
	int id, count;

	if (!id_bit_take(&id, &count))
		return;
	pr_info("set id bit start\n");
	set_ID_BIT(id, count);
	pr_info("set id bit end\n");
	read_id_bit();
	idState = read_ID_Bin(id, count);
	pr_info("check id bit:0x%x,%d,%d\n", id, count, idState);
}

/* ---- carriage tests --------------------------------------------------------- */

/* The servo words a test move takes from the ioctl's block, in this order. */
static const int carriage_test_words[] = { 8, 0, 1, 2, 11, 3, 4, 5 };

/* Values a test move would not survive are replaced by safe ones. */
static const struct carriage_limit {
	int word;
	int low, high;          /* the allowed range, inclusive */
	int replacement;
} carriage_limits[] = {
	{ 2,  600,     1500,    600 },          /* moving speed */
	{ 0,  INT_MIN, 5000,    2000 },         /* accel speed */
	{ 1,  INT_MIN, 1000,    100 },          /* accel distance */
	{ 10, 400,     3580,    3580 },         /* end position */
	{ 11, -100,    INT_MAX, 0 },            /* moving position */
	{ 3,  INT_MIN, 400,     100 },          /* sKp */
	{ 4,  INT_MIN, 400,     20 },           /* sKi */
	{ 5,  50,      400,     110 },          /* sKd */
};

static void carriage_test_move(const struct PWM_data *move)
{
	const s32 *block = (const s32 *)move;
	bool limited = false;
	size_t i;

	pr_notice("%s: PRU TEST (1) START", __func__);
	if (encpwm_line_get(LINE_SVC_HOME_SN) == 0) {
		pr_notice("%s: Cao need to open ", __func__);
		do_change_ink();
	}
	for (i = 0; i < ARRAY_SIZE(carriage_test_words); i++)
		SERVO_WORD(carriage_test_words[i]) = block[carriage_test_words[i]];
	g_pwm_data->accel_speed = QA->speedPRU * 2;
	g_pwm_data->accel_distance = QA->speedPRU / 8 + 50;
	for (i = 0; i < ARRAY_SIZE(carriage_limits); i++) {
		const struct carriage_limit *l = &carriage_limits[i];
		s32 v = SERVO_WORD(l->word);

		if (v < l->low || v > l->high) {
			SERVO_WORD(l->word) = l->replacement;
			limited = true;
		}
	}
	if (limited)
		pr_err("%s: ERROR : Set Parameter!!\n", __func__);

	SERVO_WORD(SERVO_CAPTURE) = 4;
	WRITE_ONCE(SERVO_WORD(SERVO_PRINT_MODE), 0);
	Motor->cr_vref = QA->cr_current;
	ad8801_write(2, Motor->cr_vref);
	cr_pwm_int_disable();
	encpwm_line_set(LINE_SVC_EN, 1);
	encpwm_line_set(LINE_CR_CTRL_MODE, 0);
	encpwm_line_set(LINE_CR_SLEEP, 1);
	WRITE_ONCE(SERVO_WORD(SERVO_POSITION), enc_positon_get());
	carridgeMove();
}

/* Ten round trips over the whole width with a feed at the far end. */
static void carriage_endurance(void)
{
	int i;

	if (Motor->svc_target != SVC_POS_PRINT)
		do_change_ink();
	g_pwm_data->moving_speed = CARRIAGE_TEST_SPEED;
	g_pwm_data->position_mode = 0;
	WRITE_ONCE(SERVO_WORD(SERVO_PRINT_MODE), 0);
	for (i = 0; i < CARRIAGE_TEST_TRIPS; i++) {
		g_pwm_data->moving_position = g_pwm_data->end_position;
		carridgeMove();
		wait_idle(BUSY_CR, WAIT_POLLS_SHORT);
		fhu_move(0, CARRIAGE_TEST_FEED);
		if (!wait_idle(BUSY_FHU, WAIT_POLLS_SHORT))
			pr_info("$");
		msleep(20);
		g_pwm_data->moving_position = g_pwm_data->start_position;
		carridgeMove();
		wait_idle(BUSY_CR, WAIT_POLLS_SHORT);
		msleep(20);
	}
}

/* The request is done once the move has started (or been refused). */
void checkPruTestCommand(void)
{
	struct PWM_data move;
	u8 request = carriage_test_take(&move);

	if (!request)
		return;
	if (request == 2)
		carriage_endurance();
	else if (request == 1)
		carriage_test_move(&move);
	request_done(&Status->carriage_test_request);
}

/* ---- feed actions ----------------------------------------------------------- */

static bool paper_has_gaps_or_marks(void)
{
	u8 type = READ_ONCE(QA->qa[QA_PAPER_TYPE]);

	return type == PAPER_GAP_LABEL || type == PAPER_BLACK_MARK;
}

static void feed_record(const struct feed_request *r)
{
	if (paper_has_gaps_or_marks() && r->cutting) {
		pr_notice("%s: fhu_pos = %d, current_page_start_pos", __func__, Motor->fhu_pos);
		PAPER_gap_feed(Motor->fhu_pos - current_page_start_pos);
		move_to_cut(0);
		cut_paper();
		msleep(CUT_SETTLE_MS);
	} else {
		fhu_move(r->direction, r->amount);
		if (!wait_idle(BUSY_FHU, WAIT_POLLS_LONG))
			pr_info("$");
		if (r->cutting)
			cut_paper();
	}
	if (r->cutting == 1)
		Status->align_request = 1;
}

/* Forward and back; the two waits share one bound. */
static void feed_test(void)
{
	int polls = 0;

	fhu_move(0, FEED_TEST_FORWARD);
	while ((READ_ONCE(busy_state) & BUSY_FHU) && polls < WAIT_POLLS_SHORT) {
		msleep(10);
		polls++;
	}
	if (polls >= WAIT_POLLS_SHORT)
		pr_info("$");
	msleep(200);
	fhu_move(1, FEED_TEST_BACK);
	while ((READ_ONCE(busy_state) & BUSY_FHU) && polls <= FEED_TEST_SHARED_POLLS) {
		msleep(10);
		polls++;
	}
	if (polls > FEED_TEST_SHARED_POLLS)
		pr_info("$");
}

/*
 * The amount is the request's own: it is taken with the request, and the
 * next feed record brings its own, so nothing is cleared after the feed.
 */
void checkFhuTestCommand(void)
{
	struct feed_request r;

	if (!feed_request_take(&r))
		return;
	switch (r.action) {
	case CMDACTION_FEED:
		feed_record(&r);
		break;
	case CMDACTION_FEEDTEST:
		feed_test();
		break;
	case CMDACTION_FEEDPAPERFEEDCUT:
		fhu_move(0, r.amount);
		if (!wait_idle(BUSY_FHU, WAIT_POLLS_LONG))
			pr_info("$");
		if (r.cutting) {
			move_to_cut(0);
			cut_paper();
		}
		break;
	case CMDACTION_ALIGN:
		Status->align_request = 2;
		Status->paper_request = 0;
		checkAlignCommand();
		break;
	default:
		break;
	}
}

void checkGapAlignCommand(void)
{
	if (!move_to_gap_pos_align_flag)
		return;
	pr_info("move_to_gap_pos_align\n");
	move_to_gap_pos_align_flag = 0;
}

void checkGapCutAlignCommand(void)
{
	if (!move_to_gap_pos_cut_and_align_flag)
		return;
	pr_info("move_to_gap_pos_cut_and_align\n");
	move_to_gap_pos_cut_and_align_flag = 0;
	Status->align_request = 1;
}

/* The media sensors sit on the carriage board, which the pen supply powers. */
void checkPaperCommand(void)
{
	if (smp_load_acquire(&g_check_paper_flag) != 1)
		return;
	pr_info("[PWM][FUNC] Start check paper(gap, label)\n");
	pen_power(true);
	check_paper_type(PAPER_TYPE_MAX_HEIGHT);
	pen_power(false);
	msleep(200);
	/* after the outcome it publishes (g_media_check_unread) */
	smp_store_release(&g_check_paper_flag, 0);
	pr_info("[PWM][FUNC] End check paper(gap, label)\n");
}

/* ---- pen power ------------------------------------------------------------- */

void checkTestPwrCommand(void)
{
	switch (Status->pen_power_request) {
	case 1:
		pr_info("power flag on (boot) read id bit\n");
		test_fpga();
		set_asic_mclk_30mhz(0);
		pen_power(true);
		set_idle_temp();
		pen_power(false);
		loop_check_ink_status();
		Status->pen_power_request = 0;
		msleep(500);
		pr_info("test pwr 1\n");
		break;
	case 2:
		init_pen();
		pr_info("ink pwr off flag 2\n");
		pen_power(false);
		Status->pen_power_request = 0;
		break;
	default:
		break;
	}
}

/* ---- paper alignment and loading -------------------------------------------- */

void checkAlignCommand(void)
{
	if (!Status->align_request || Status->paper_request)
		return;
	pr_info("FUNCTION: ALIGN(Paper in) error code:%X, load:%d,bmark:%d,gap:%d\n",
		Status->error_code_bits, Status->paper_request, Sensor->black_mark_sn,
		Sensor->gap_sn);
	Status->error_code_bits &= ~ERR_PAPER_MASK;
	loop_state_from_errors();
	status_check_status(1);
	if (!(Status->error_code_bits & ERR_PAPER_MASK)) {
		pr_notice("%s: start align paper : new check flag %d , paper type = %d \n",
			  __func__, g_iNewPaperCheck, READ_ONCE(QA->qa[QA_PAPER_TYPE]));
		g_fhuspeedmode = 1;
		align_position(1, 0);
		g_fhuspeedmode = 0;
	}
	pr_notice("%s:  End", __func__);
	Status->align_request = 0;
}

/*
 * Paper put back at the black-mark sensor after the roll ran out is drawn
 * in, one attempt a pass. The tenth failed attempt gives up with the load
 * error, and loading waits until that error is cleared (an alignment or a
 * status check does) instead of feeding on in vain on every pass.
 */
void checkLoadPaperCommand(void)
{
	int ret;

	if (!Status->paper_request) {
		load_attempt = 1;
		return;
	}
	if (Sensor->black_mark_sn != 0 || !(Status->error_code_bits & ERR_PAPER_EMPTY) ||
	    (Status->error_code_bits & ERR_PAPER_LOAD))
		return;
	pr_notice("%s: [load_paper_flag] paper removed (black_mark_sn set 1) PAPER Type %d \n",
		  __func__, READ_ONCE(QA->qa[QA_PAPER_TYPE]));
	g_fhuspeedmode = 1;
	ret = do_paper_load(load_attempt);
	g_fhuspeedmode = 0;
	if (ret == 0) {
		g_iNewPaperCheck = 1;
		Status->align_request = 2;
		Status->paper_request = 0;
		load_attempt = 1;
	} else if (ret == 1) {
		pr_err("%s: retry load paper:%d\n", __func__, load_attempt);
		load_attempt++;
	} else {
		pr_err("%s: paper load error\n", __func__);
		Status->error_code_bits |= ERR_PAPER_LOAD;
		WRITE_ONCE(Status->state, PRT_ERROR);
		load_attempt = 1;
	}
}

/* ---- idle temperature --------------------------------------------------------- */

/* A heated pen left alone cools to its idle temperature after a delay. */
void checkIdleTempDelay(void)
{
	if (g_temp_delay_count <= 0)
		return;
	if (--g_temp_delay_count)
		return;
	pr_info("[PWM]INK TEMP set IDLE\n");
	pen_power(true);
	set_idle_temp();
	pen_power(false);
}
