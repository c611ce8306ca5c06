// SPDX-License-Identifier: GPL-2.0
/*
 * sensors.c - the sensor record, the status tests built on it and the three
 * status LEDs.
 *
 * The record is filled from the input lines and the Zynq XADC by
 * check_sensor(), which the control loop runs on every pass and pwm_irq on
 * every tenth PWM interrupt; both write it with plain stores. The status
 * tests derive the printer state and the error bits of the shared block.
 * The tests take the error bits and the state by pointer so that the full
 * status check can run them on its own copies; callers working on the block
 * pass copies and store back what changed.
 *
 * Limitations: the full check's station and carriage moves are those of
 * service.c and carriage_moves.c.
 */
#include <linux/kernel.h>
#include <linux/delay.h>

#include "mechdrive.h"
#include "outside.h"

#define XADC_DIE_TEMP           0
#define XADC_ADC16              16
#define XADC_GAP                17
#define XADC_ADC18              18
#define XADC_BLACK_MARK         19

#define ROLL_END_PASSES         10      /* roll-end readings while printing to latch */
#define ROLL_BACK_PASSES        20      /* other readings to release the latch */

#define ERR_STOP_MASK           0x3FF

#define PEN_ID_REJECTED         2
#define CARRIAGE_WAIT_POLLS     102

struct Sensor *Sensor;
int g_paper_width_left;
int g_paper_width_right;
u16 zynq_temp;
int g_gap_no_paper_threshold = GAP_NO_PAPER_THRESHOLD;

static int roll_debounce;

/*
 * Home sensors and the black-mark state are the values last sampled into
 * the record; the roll and spot lines are read now.
 */
void sensor_answer_fill(struct sensor_answer *answer)
{
	u16 black_mark = Sensor->black_mark_sn;

	if (READ_ONCE(g_bBlackMarkAdc) == 1)
		xadc_axi_read_reg(XADC_BLACK_MARK, &black_mark);

	answer->svc_home = Sensor->svc_home_sn;
	answer->cr_home = Sensor->cr_home_sn;
	answer->black_mark = black_mark;
	answer->roll = (u16)encpwm_line_get(LINE_ROLL_SN);
	answer->width_left = (u16)g_paper_width_left;
	answer->width_right = (u16)g_paper_width_right;
	answer->spot = (u16)encpwm_line_get(LINE_SPOT_SN);
	answer->cover = Sensor->cover;
	answer->gap_adc = Sensor->gap_sn;
	answer->encoder_pos = (u16)get_encoder_pos();
}

/*
 * The roll sensor reports the end of the roll while paper still runs; it is
 * believed only after several passes in a row, and only while printing.
 * Once latched, the paper counters start counting towards the empty roll.
 */
static void check_roll(void)
{
	int roll = encpwm_line_get(LINE_ROLL_SN);

	if (Sensor->roll_latch == 1) {
		if (roll == 1) {
			roll_debounce = 0;
		} else if (++roll_debounce > ROLL_BACK_PASSES) {
			Sensor->roll_latch = 0;
			roll_debounce = 0;
		}
		return;
	}
	if (READ_ONCE(Status->state) != PRT_PRINTING)
		return;
	if (roll != 1) {
		roll_debounce = 0;
		return;
	}
	if (++roll_debounce > ROLL_END_PASSES) {
		Sensor->roll_latch = 1;
		roll_debounce = 0;
		if (!Status->roll_low)
			Status->roll_low = 1;
	}
}

static void check_cover(void)
{
	u32 bits;
	u8 state;

	if (!QA->qa[QA_WATCH_COVER]) {
		Sensor->cover = 0;
		return;
	}
	Sensor->cover = (u8)encpwm_line_get(LINE_COV_SN);
	bits = Status->error_code_bits;
	state = READ_ONCE(Status->state);
	if (!status_check_cover(Sensor->cover, &bits, &state))
		return;
	Status->error_code_bits = bits;
	WRITE_ONCE(Status->state, state);
	/* closed again: re-park the pen and check it, unless the carriage is stuck */
	if (!Sensor->cover && !(bits & (ERR_CARRIAGE | ERR_JAM)))
		request_post(&Status->service_request, SVC_REQ_COVER_CLOSED);
}

/* With QA fan mode 0 the fan follows the die temperature. */
static void check_fan(void)
{
	if (QA->qa[QA_FAN_MODE] != 0)
		return;
	encpwm_line_set(LINE_SVC_MS1, zynq_temp > ZYNQ_TEMP_FAN_ON ? 1 : 0);
}

/* One sampling pass. Runs in the loop thread and in the PWM interrupt. */
void check_sensor(void)
{
	Sensor->enc_dir = (u8)encpwm_line_get(LINE_ENC_DIR);
	Sensor->cr_dc_fault = (u8)encpwm_line_get(LINE_CR_DC_FAULT);
	Sensor->cr_step_fault = (u8)encpwm_line_get(LINE_CR_STEP_FAULT);
	Sensor->fhu_fault = (u8)encpwm_line_get(LINE_FHU_FAULT);
	Sensor->cutter_fault = (u8)encpwm_line_get(LINE_CUTTER_FAULT);
	Sensor->usb_otg_oc = (u8)encpwm_line_get(LINE_USB_OTG_OC);
	Sensor->usb_hub_oc = (u8)encpwm_line_get(LINE_USB_HUB_OC);
	Sensor->pwr_sw = (u8)encpwm_line_get(LINE_PWR_SW);
	Sensor->etc_sn = (u8)encpwm_line_get(LINE_ETC_SN);
	Sensor->svc_home_sn = (u8)encpwm_line_get(LINE_SVC_HOME_SN);
	Sensor->cr_home_sn = (u8)encpwm_line_get(LINE_CR_HOME_SN);
	Sensor->jam_sn = (u8)encpwm_line_get(LINE_JAM_SN);

	if (READ_ONCE(g_bStartRollChk))
		check_roll();

	Sensor->black_mark_sn = (u8)get_black_mark_sn();
	check_cover();

	Sensor->cutter_home_sn = (u8)encpwm_line_get(LINE_CUTTER_HOME_SN);
	Sensor->cutter_end_sn = (u8)encpwm_line_get(LINE_CUTTER_END_SN);

	xadc_axi_read_reg(XADC_DIE_TEMP, &zynq_temp);
	xadc_axi_read_reg(XADC_ADC16, &Sensor->adc16);
	xadc_axi_read_reg(XADC_GAP, &Sensor->gap_sn);
	xadc_axi_read_reg(XADC_ADC18, &Sensor->adc18);

	check_fan();
}

/* Returns 1 when the cover has just opened or just closed. */
int status_check_cover(u8 cover, u32 *bits, u8 *state)
{
	if (cover == 1) {
		if (*bits & ERR_COVER_OPEN)
			return 0;
		pr_err("%s: COVER OPENDED!", __func__);
		*bits |= ERR_COVER_OPEN;
		*state = PRT_ERROR;
		return 1;
	}
	if (!(*bits & ERR_COVER_OPEN))
		return 0;
	pr_notice("%s: COVER CLOSED!", __func__);
	*bits &= ~ERR_COVER_OPEN;
	*state = *bits ? PRT_ERROR : PRT_READY;
	return 1;
}

/* 1 when printing must stop because of the state or an error. */
int status_is_stop_printing(void)
{
	u32 bits = Status->error_code_bits;

	switch (READ_ONCE(Status->state)) {
	case PRT_ERROR:
		if (!(bits & ERR_STOP_MASK))
			return 0;
		break;
	case PRT_READY:
	case PRT_PRINTING:
		return 0;
	default:
		break;
	}
	pr_err("%s:  Err %X", __func__, bits);
	return 1;
}

/*
 * Empty paper: the paper-empty bit, a paper request for the loop, and a new
 * paper check. A roll that was running low is now finished: its counters are
 * handed to the print server to save.
 */
static int paper_empty_mark(u32 *bits, u8 *state)
{
	if (!(*bits & ERR_PAPER_EMPTY)) {
		pr_err("%s: [PWM] ERROR : Paper is empty! gap_sn = %d, black_mark = %d \n",
		       __func__, Sensor->gap_sn, Sensor->black_mark_sn);
		*bits |= ERR_PAPER_EMPTY;
		*state = PRT_ERROR;
	}
	g_iNewPaperCheck = 1;
	Status->paper_request = 1;
	if (Status->roll_low) {
		Sensor->roll_latch = 0;
		Status->roll_low = 0;
		Status->save_hw_info_request = 1;
	}
	return 1;
}

static void paper_sensors_read(void)
{
	xadc_axi_read_reg(XADC_GAP, &Sensor->gap_sn);
	Sensor->black_mark_sn = (u8)get_black_mark_sn();
}

/*
 * While printing, the black-mark sensor alone tells empty paper, except on
 * black-mark stock, where a mark also darkens it and the gap sensor must
 * agree.
 */
int status_is_paper_empty_in_printing(int threshold, u32 *bits, u8 *state)
{
	bool empty;

	paper_sensors_read();
	if (READ_ONCE(QA->qa[QA_PAPER_TYPE]) == PAPER_BLACK_MARK)
		empty = Sensor->gap_sn > threshold && Sensor->black_mark_sn == 1;
	else
		empty = Sensor->black_mark_sn == 1;
	return empty ? paper_empty_mark(bits, state) : 0;
}

/* The feed's test: both sensors must see no paper, whatever the paper. */
int status_is_paper_empty(int threshold, u32 *bits, u8 *state)
{
	paper_sensors_read();
	if (Sensor->gap_sn > threshold && Sensor->black_mark_sn == 1)
		return paper_empty_mark(bits, state);
	return 0;
}

void status_check_printer_status_error_mask(u32 *bits, u8 *state)
{
	if (*bits) {
		*state = PRT_ERROR;
		return;
	}
	if (*state == PRT_PRINTING)
		return;
	pr_notice("%s: Printer Status Changed %d -> PRT_READY(1)", __func__, *state);
	*state = PRT_READY;
}

void status_check_paperwidth_sensor(int failed, u32 *bits, u8 *state)
{
	if (failed == 1) {
		pr_err("%s: PAPER WIDTH SENSOR FAILURE!", __func__);
		*bits |= ERR_PAPER_WIDTH;
		*state = PRT_ERROR;
		return;
	}
	pr_notice("%s: PAPER WIDTH SENSOR OK!", __func__);
	*bits &= ~ERR_PAPER_WIDTH;
	status_check_printer_status_error_mask(bits, state);
}

static void pen_mark_failed(u32 *bits, int result)
{
	*bits |= result == PEN_ID_REJECTED ? (ERR_NO_PEN | ERR_PEN_REJECTED) : ERR_NO_PEN;
	HP_pen->pen_id = 0;
}

/*
 * Identifies the pen and checks the cartridge. The pen answers only while
 * powered; the supply is switched off again on every way out, also when the
 * FPGA does not answer.
 */
void status_check_ink_status(u32 *bits)
{
	int result;

	encpwm_line_set(LINE_INK_PWR, 0);
	msleep(200);
	if (test_fpga())
		goto power_off;

	set_asic_mclk_30mhz(0);
	result = read_id_bit();
	if (result) {
		pr_err("%s: failed read_id_bit %d \n", __func__, result);
		pen_mark_failed(bits, result);
		goto power_off;
	}

	Status->pen_power_request = 1;
	result = hp_check_cartridge();
	Status->pen_power_request = 0;
	if (result) {
		pen_mark_failed(bits, result);
	} else {
		*bits &= ~ERR_PEN_MASK;
		if (QA_DBG(QA_DEBUG_PRINT))
			pr_notice("%s: Status->error_code_bits %X", __func__, *bits);
	}

power_off:
	encpwm_line_set(LINE_INK_PWR, 1);
}

/* Waits while the carriage runs, at most 102 polls; mark is logged on time-out. */
static void wait_carriage(const char *mark)
{
	int i;

	for (i = 0; i < CARRIAGE_WAIT_POLLS; i++) {
		if (!(READ_ONCE(busy_state) & BUSY_CR))
			return;
		msleep(10);
	}
	pr_info("%s", mark);
}

static int read_svc_home(void)
{
	Sensor->svc_home_sn = (u8)encpwm_line_get(LINE_SVC_HOME_SN);
	return Sensor->svc_home_sn;
}

static int read_cr_home(void)
{
	Sensor->cr_home_sn = (u8)encpwm_line_get(LINE_CR_HOME_SN);
	return Sensor->cr_home_sn;
}

static void park_pen(void)
{
	if (QA->qa[QA_SVC_CLOSE_PARK]) {
		do_svc_close(1);
	} else {
		pru_go_to_home(0);
		do_capping();
	}
}

/*
 * Opens the station and, above level 1, runs the carriage away from home and
 * back to prove that both move; then parks the pen again.
 */
static void check_mechanism(int level, u32 *bits, u8 *state)
{
	int home;

	home = read_svc_home();
	pr_notice("%s: SERVICE(Start) Home = %d", __func__, home);
	if (home == 1)
		do_svc_close(1);
	pr_notice("%s: SERVICE(Capping) Home = %d", __func__, read_svc_home());
	do_change_ink();
	home = read_svc_home();
	pr_notice("%s: SERVICE(UnCapping) Home = %d", __func__, home);

	if (home != 1) {
		pr_err("%s: SVC can not move to uncap position!\n", __func__);
		*bits |= ERR_SERVICE_STATION;
		*state = PRT_ERROR;
		return;
	}

	pr_notice("%s: PRU(PRE) Home = %d , EndPos %d", __func__, read_cr_home(),
		  g_pwm_data->end_position);
	if (level == 1)
		return;

	slow_pru_motor();
	wait_carriage("^");
	home = read_cr_home();
	pr_notice("%s: PRU(MOVE) after Home = %d ", __func__, home);
	if (home == 1) {
		*bits |= ERR_CARRIAGE;
		*state = PRT_ERROR;
		return;
	}
	slow_pru_motor();
	wait_carriage("^^");
	msleep(100);
	pr_notice("%s: PRU(FINISHED) Home = %d", __func__, read_cr_home());
	park_pen();
}

/*
 * The full check of button F2 and service request 8 (level 15) and of the
 * paper alignment (level 1): cover, paper, temperature and, above level 0,
 * the station and carriage. Its result replaces state and error bits; only
 * the pen bits of before are kept, since this check does not look at the pen.
 */
int status_check_status(int level)
{
	u32 previous = Status->error_code_bits;
	u32 bits = 0;
	u8 state = PRT_READY;

	Sensor->cover = QA->qa[QA_WATCH_COVER] ? (u8)encpwm_line_get(LINE_COV_SN) : 0;
	if (Sensor->cover == 1)
		pr_err("%s: Printer Cover Opened\n", __func__);
	status_check_cover(Sensor->cover, &bits, &state);

	status_is_paper_empty_in_printing(GAP_NO_PAPER_THRESHOLD, &bits, &state);

	xadc_axi_read_reg(XADC_DIE_TEMP, &zynq_temp);
	pr_notice("%s: Temperature is %d\n", __func__, zynq_temp);

	if (level > 0)
		check_mechanism(level, &bits, &state);

	pr_notice("%s:  result printer status check-----------------\n", __func__);
	pr_notice("%s: Printer Status = %d\n", __func__, state);
	pr_notice("%s: Cover Status = %d\n", __func__, Sensor->cover);
	pr_notice("%s: Zynq Temperature = %d\n", __func__, zynq_temp);
	pr_notice("%s: Error code bits = %X %X", __func__, bits, previous);

	WRITE_ONCE(Status->state, state);
	Status->error_code_bits = (previous & ERR_PEN_MASK) | bits;
	pr_notice("%s: Result Error code bits = %X", __func__, Status->error_code_bits);
	return 0;
}

/*
 * The LEDs are active low. Each word remembers the LED's last setting (-1
 * before the first pass), so lines are written and changes logged only when
 * a setting changes.
 */
void check_led_status(int *status_led, int *paper_led, int *ink_led)
{
	u32 bits = Status->error_code_bits;

	if (!(bits & ERR_PEN_MASK) && *ink_led != 1) {
		*ink_led = 1;
		encpwm_line_set(LINE_LED_R, 0);
		pr_info("[PWM]LED INK OK ON \n");
	} else if ((bits & ERR_PEN_MASK) && *ink_led != 0) {
		*ink_led = 0;
		encpwm_line_set(LINE_LED_R, 1);
		pr_info("[PWM]LED INK OFF \n");
	}

	if (bits && *status_led != 0) {
		*status_led = 0;
		encpwm_line_set(LINE_LED_Y, 0);
		pr_info("[PWM]LED STATUS ON 2 : ERROR %d \n", READ_ONCE(Status->state));
	} else if (!bits && *status_led != 1) {
		*status_led = 1;
		encpwm_line_set(LINE_LED_Y, 1);
		pr_info("[PWM]LED STATUS OFF 2\n");
	}

	if ((bits & ERR_PAPER_MASK) && *paper_led != 1) {
		*paper_led = 1;
		encpwm_line_set(LINE_LED_G, 1);
		pr_info("[PWM]LED PAPER OFF : %d \n", bits);
	} else if (!(bits & ERR_PAPER_MASK) && *paper_led != 0) {
		*paper_led = 0;
		encpwm_line_set(LINE_LED_G, 0);
		pr_info("[PWM]LED PAPER ON\n");
	}
}

/*
 * A feed motor marked for it drops to the hold current, which is all a
 * motor standing still needs. The mark is its own: hold_mode says whether
 * the motor is energised at all and is left to the feed code. When the
 * carriage fails or jams, the feed motor is released so that the paper can
 * be pulled out by hand, and a pending mark goes with it, since acting on it
 * would energise the motor again.
 */
void check_fhu_hold(u32 *last_bits)
{
	u32 bits = Status->error_code_bits;
	u32 appeared = bits & ~*last_bits & (ERR_CARRIAGE | ERR_JAM);

	*last_bits = bits;
	if (appeared) {
		fhu_pwm_disable();
		encpwm_line_set(LINE_FHU_EN, 1);
		Motor->hold_mode = 0;
		Motor->hold_current_mark = 0;
		pr_err("%s:  %X Fhu motor hold to remove paper !", __func__, bits);
		return;
	}
	if (Motor->hold_current_mark && Motor->vref > QA->fhuHoldCurrent) {
		pr_info("loop_thread : Set Hold Current\n");
		Motor->vref = QA->fhuHoldCurrent;
		ad8801_write(0, Motor->vref);
		encpwm_line_set(LINE_FHU_EN, 0);
		Motor->hold_current_mark = 0;
	}
}
