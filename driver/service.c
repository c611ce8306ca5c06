// SPDX-License-Identifier: GPL-2.0
/*
 * service.c - the service station: a stepper on PWM channel 2 that moves a
 * sled under the pen's home position to cap, wipe and catch spitted ink,
 * and the capping, wiping, spitting and servicing sequences built on it.
 *
 * A move is started by svc_move() and run by the step handler in the PWM
 * interrupt: it accelerates towards the top period, counts svc_pos one step
 * per pulse, and on arrival runs a 40-step stop ramp during which svc_pos
 * stays at the target (the sled carries on; the next move home finds the
 * sensor again). The home sensor is the only absolute reference.
 *
 * Limitations: the station's position is trusted from the step count alone;
 * steps lost against an obstacle are found only when the home sensor shows
 * up more than 200 steps away from home.
 */
#include <linux/kernel.h>
#include <linux/io.h>
#include <linux/delay.h>

#include "mechdrive.h"
#include "outside.h"

/* QA bytes of the general area used here (qa[] starts at QA byte 61) */
#define QA_SVC_SIDE_FAN         QA_FAN_MODE     /* byte 71: 1 = fan on while moving */
#define QA_SVC_OFF              23              /* byte 84 bit 0: station switched off */
#define QA_SVC_ON_CR_LINES      29              /* byte 90 bit 0 */
#define QA_SERVICE_PREPARE_TEMP 60              /* byte 121 */
#define QA_SERVICE_TEMP         70              /* byte 131 */
#define QA_SERVICE_WIPE         71              /* byte 132 */
#define QA_SERVICE_REPEAT       72              /* byte 133 */

#define SVC_HOME_SEARCH_STEPS   5720
#define SVC_SLIP_ABOVE          200
#define SVC_RAMP_STEPS          40
#define SVC_PERIOD_MAX          0xFFFF
#define SVC_WAIT_LIMIT          300     /* polls of 10 ms */
#define SVC_SIDE_FAN_RUN_ON     100
#define SPIT_VALUE              10240

#define MOTION_LOG(...)                                 \
	do {                                            \
		if (QA_DBG(QA_DEBUG_MOTION))            \
			pr_info(__VA_ARGS__);           \
	} while (0)

int g_bSide_fan;
int g_iSideFanTick;

/* Step positions of the target codes. */
static const u16 svc_positions[] = { 0, 400, 260, 1430, 1500, 440, 1430 };

#define SVC_TARGET_OPEN         3
#define SVC_OPEN_POS            1430

static int svc_home_sn(void)
{
	return encpwm_line_get(LINE_SVC_HOME_SN);
}

static bool mecha_disabled(void)
{
	return QA->mechaDisable & 0x1;
}

/* Both periods are 16-bit fields: a value beyond them would wrap to a much
 * shorter period, or to 0, which never steps and never ends the move. */
static u32 svc_period(u32 value)
{
	return min_t(u32, value, SVC_PERIOD_MAX);
}

static u16 svc_target_pos(u8 target)
{
	return target < ARRAY_SIZE(svc_positions) ? svc_positions[target] : 0;
}

int svc_move(int target)
{
	u32 start, top;
	bool wired;

	/* nothing moves, and a caller waiting for the station finds it idle */
	if (mecha_disabled())
		return 0;
	/* the driver is being removed: the station stays where it is */
	if (encpwm_removing())
		return 1;
	MOTION_LOG("svc move start:%d\n", Motor->svc_pos);
	if (QA->qa[QA_SVC_OFF] & 0x1) {
		Motor->svc_target = target;
		MOTION_LOG("svc off\n");
		return 0;
	}
	if (target < 0 || target >= (int)ARRAY_SIZE(svc_positions)) {
		pr_err("%s: no station position %d\n", __func__, target);
		return 1;
	}
	if (target != 0) {
		if (QA->qa[QA_SVC_SIDE_FAN] == 1) {
			encpwm_line_set(LINE_SVC_MS1, 1);
			g_bSide_fan = 1;
			g_iSideFanTick = 0;
		}
		if (target == Motor->svc_target) {
			MOTION_LOG("service same mode %d\n", target);
			return 0;
		}
	} else {
		if (g_bSide_fan)
			g_iSideFanTick = SVC_SIDE_FAN_RUN_ON;
		if (svc_home_sn() == 0) {
			Motor->svc_target = 0;
			Motor->svc_pos = 0;
			MOTION_LOG("service home return\n");
			return 0;
		}
		/* away from home with no move known since start: assume it open */
		if (Motor->svc_target == 0) {
			Motor->svc_target = SVC_TARGET_OPEN;
			Motor->svc_pos = SVC_OPEN_POS;
		}
	}
	if (READ_ONCE(busy_state) & BUSY_CR) {
		MOTION_LOG("svc wait for pru work!\n");
		return 1;
	}
	if (READ_ONCE(busy_state) & BUSY_SVC) {
		MOTION_LOG("svc busy!\n");
		return 1;
	}

	state_bits_set(&busy_state, BUSY_SVC);
	Motor->svc_vref = QA->svcCurrent;
	ad8801_write(5, Motor->svc_vref);
	MOTION_LOG("svc vref:%d\n", Motor->svc_vref);

	/* the driver stays off while its step mode and direction are set up */
	encpwm_line_set(LINE_SVC_EN, 1);
	encpwm_line_set(LINE_CR_STEP_MODE0, 0);
	encpwm_line_set(LINE_CR_STEP_MODE1, 1);
	encpwm_line_set(LINE_CR_STEP_MODE2, 0);
	/* by position, not by code: code 5 lies below code 3 or 4 */
	Motor->svc_dir = svc_target_pos(target) < Motor->svc_pos ? 1 : 0;
	wired = QA->qa[QA_SVC_ON_CR_LINES] & 0x1;
	if (wired) {
		encpwm_line_set(LINE_CR_DIR, Motor->svc_dir ? 0 : 1);
		encpwm_line_set(LINE_CR_SLEEP, 1);
	} else {
		encpwm_line_set(LINE_SVC_DIR, Motor->svc_dir ? 0 : 1);
		encpwm_line_set(LINE_SVC_NRST, 1);
	}
	pr_info("svc, %d, %d, %d, %d \n", Motor->svc_target, target, Motor->svc_pos,
		Motor->svc_dir);
	Motor->svc_stop_cnt = 0;
	if (target == 0)
		Motor->svc_home_cnt = 0;
	Motor->svc_irq_cnt = 0;
	Motor->svc_target = target;

	top = svc_period((QA->svcSpeed + QA->svcSpeed / 2) << 12);
	start = svc_period((u32)QA->svcStartSpeed << 12);
	Motor->svc_top = top;
	Motor->svc_decel = (start > top ? start - top : top - start) / SVC_RAMP_STEPS;
	MOTION_LOG("svc start speed:%d,top:%d,decel speed:%d\n", start, top, Motor->svc_decel);

	svc_pwm_int_enable();
	svc_pwm_period_set(start);
	svc_pwm_duty_set(start / 2);
	MOTION_LOG("svc period:%d,duty:%d\n", start, start / 2);
	svc_pwm_enable();
	encpwm_line_set(LINE_SVC_EN, 0);
	return 0;
}

void SVC_STOP(void)
{
	svc_pwm_disable();
	svc_pwm_int_disable();
	encpwm_line_set(LINE_SVC_EN, 1);
	Motor->svc_stop_cnt = 0;
	MOTION_LOG("service stop %d,%d\n", Motor->svc_pos, Motor->svc_target);
}

static void svc_station_error(u8 err)
{
	Motor->svc_pos = 0;
	Motor->svc_stop_cnt = 1;
	Motor->svc_err = err;
	Status->error_code_bits |= ERR_SERVICE_STATION;
	WRITE_ONCE(Status->state, PRT_ERROR);
}

/* The home sensor more than SVC_SLIP_ABOVE steps out: the sled slipped. */
static void svc_jam(void)
{
	static const u8 jam_err[] = { 0, 6, 2, 3, 4, 5, 3 };
	u8 target = Motor->svc_target;

	svc_station_error(jam_err[target]);
	switch (target) {
	case 1:
	case 5:
		pr_err("%s:  svc jam:%d \n", __func__, Motor->svc_pos);
		break;
	case 2:
		pr_info("[PWM][ERROR] %s svc wipe jam\n", __func__);
		break;
	case 4:
		pr_info("[PWM][ERROR] %s svc wipe_e jam\n", __func__);
		break;
	default:
		pr_info("[PWM][ERROR] %s svc jam:%d \n", __func__, Motor->svc_pos);
		break;
	}
}

static void svc_arrived(void)
{
	Motor->svc_stop_cnt = 1;
	switch (Motor->svc_target) {
	case 1:
		MOTION_LOG("arrive print pos1:%d\n", Motor->svc_pos);
		break;
	case 2:
		MOTION_LOG("arrive wipe pos\n");
		break;
	case 4:
		MOTION_LOG("arrive wipe_e pos\n");
		break;
	default:
		MOTION_LOG("arrive print pos:%d\n", Motor->svc_pos);
		break;
	}
}

static void svc_count_step(void)
{
	int home = svc_home_sn();
	u16 goal;

	if (Motor->svc_target == 0) {
		if (home != 0) {
			if (++Motor->svc_home_cnt > SVC_HOME_SEARCH_STEPS) {
				svc_station_error(1);
				pr_info("[PWM][ERROR] %s svc hp check error\n", __func__);
			}
		} else {
			Motor->svc_pos = 0;
			Motor->svc_stop_cnt = 1;
			MOTION_LOG("svc home\n");
		}
		return;
	}
	if (Motor->svc_pos > SVC_SLIP_ABOVE && home == 0) {
		svc_jam();
		return;
	}
	goal = svc_target_pos(Motor->svc_target);
	if (Motor->svc_pos < goal)
		Motor->svc_pos++;
	else if (Motor->svc_pos > goal)
		Motor->svc_pos--;
	else
		svc_arrived();
}

/* Service-station step, from pwm_irq on a channel-2 interrupt. */
void svc_step_isr(void)
{
	int p, next;

	pwm_ctrl_clear(PEND_SVC);
	p = svc_pwm_period_get();
	Motor->svc_irq_cnt++;
	/* a step after the move has ended: switch the driver and the channel off */
	if (!(READ_ONCE(busy_state) & BUSY_SVC)) {
		encpwm_line_set(LINE_SVC_EN, 1);
		svc_pwm_disable();
		return;
	}

	if (Motor->svc_stop_cnt) {
		if (Motor->svc_stop_cnt++ >= SVC_RAMP_STEPS) {
			if (READ_ONCE(int_end_state) & BUSY_SVC) {
				state_bits_clear(&int_end_state, BUSY_SVC);
				state_bits_clear(&busy_state, BUSY_SVC);
			} else {
				svc_pwm_disable();
				state_bits_clear(&busy_state, BUSY_SVC);
			}
			encpwm_line_set(LINE_SVC_EN, 1);
			SVC_STOP();
		} else {
			next = svc_period(p + Motor->svc_decel);
			svc_pwm_period_set(next);
			svc_pwm_duty_set(next / 2);
		}
		return;
	}

	if (p > Motor->svc_top) {
		next = p - (((p - Motor->svc_top) * QA->svcAccel) >> 8);
		/* a period shorter than the count already run would skip a pulse */
		if ((int)(svc_pwm_count_get() & 0xFFFF) < next - 257) {
			svc_pwm_period_set(next - 1);
			svc_pwm_duty_set((next - 1) / 2);
		} else {
			MOTION_LOG("!");
		}
	}
	svc_count_step();
}

/* ---- waiting --------------------------------------------------------------- */

/*
 * Polls the station every 10 ms; limit 0 waits as long as it moves. Both
 * waits end when removal begins.
 */
static void svc_wait(int limit)
{
	int polls = 0;

	while ((READ_ONCE(busy_state) & BUSY_SVC) && !encpwm_removing()) {
		if (limit && polls++ >= limit)
			break;
		msleep(10);
	}
}

static void cr_wait(void)
{
	while ((READ_ONCE(busy_state) & BUSY_CR) && !encpwm_removing())
		msleep(10);
}

static int cr_home_sn(void)
{
	Sensor->cr_home_sn = (u8)encpwm_line_get(LINE_CR_HOME_SN);
	return Sensor->cr_home_sn;
}

static void cr_home_if_away(void)
{
	if (cr_home_sn() == 0) {
		MOTION_LOG("svc wait for pru move to home!\n");
		PRU_HP_check(0);
		cr_wait();
	}
}

/* ---- sequences ------------------------------------------------------------ */

void encpwm_do_cap(void)
{
	svc_move(0);
	svc_wait(SVC_WAIT_LIMIT);
}

void do_svc_open(void)
{
	svc_move(5);
	svc_wait(SVC_WAIT_LIMIT);
	pr_info("%s: PREPRINT: DONE SVC_POS=%d\n", __func__, Motor->svc_pos);
	pru_move_slow(0, 1000);
	cr_wait();
	svc_move(6);
	svc_wait(SVC_WAIT_LIMIT);
	pr_info("%s: PRINT: DONE SVC_POS=%d\n", __func__, Motor->svc_pos);
	pru_go_to_home(0);
	cr_wait();
}

void do_change_ink(void)
{
	if (mecha_disabled())
		return;
	cr_wait();
	if (QA->qa[QA_SVC_CLOSE_PARK]) {
		do_svc_open();
		return;
	}
	svc_move(SVC_TARGET_OPEN);
	svc_wait(SVC_WAIT_LIMIT);
	MOTION_LOG("do_change_ink end:%d\n", Motor->svc_pos);
}

void do_capping(void)
{
	pr_info("[PWM]%s : start\n", __func__);
	if (mecha_disabled())
		return;
	cr_wait();
	pru_3v3_power_on(__func__);
	MOTION_LOG("do capping:%d\n", cr_home_sn());
	if (cr_home_sn() == 0) {
		pr_info("[PWM]PRU move to home position!\n");
		if (svc_home_sn() != 0) {
			pr_info("[PWM] SVC not home poististart pr home\n");
			svc_move(0);
			svc_wait(SVC_WAIT_LIMIT);
		}
		PRU_HP_check(0);
		cr_wait();
	}
	if (svc_home_sn() != 0)
		pru_go_to_home(0);
	pru_3v3_power_off();
	svc_move(0);
	svc_wait(SVC_WAIT_LIMIT);
	pr_info("do_capping end:%d\n", Motor->svc_pos);
}

void do_svc_close(int mode)
{
	if (mode == 0) {
		do_capping();
		return;
	}
	cr_wait();
	pru_3v3_power_on(__func__);
	if (svc_home_sn() == 0) {
		svc_move(5);
		svc_wait(SVC_WAIT_LIMIT);
	}
	pru_move_slow(0, 1000);
	cr_wait();
	svc_move(1);
	svc_wait(SVC_WAIT_LIMIT);
	pru_go_to_home(0);
	cr_wait();
	svc_move(0);
	svc_wait(SVC_WAIT_LIMIT);
	pru_3v3_power_off();
	pr_info("%s: do_capping end:%d\n", __func__, Motor->svc_pos);
}

/* One wipe: the sled drawn from the wipe start to the wipe end under the pen. */
static void svc_wipe_pass(bool open_after)
{
	svc_move(2);
	svc_wait(0);
	msleep(500);
	if (open_after)
		do_svc_open();
	else
		svc_move(4);
	svc_wait(0);
	msleep(500);
}

void do_wiping(void)
{
	int i = 0;

	if (mecha_disabled())
		return;
	cr_wait();
	cr_home_if_away();
	do {
		svc_wipe_pass(false);
	} while (++i < QA->svcWipeCnt);
}

void do_wiping_v1(int count)
{
	int i = 0;

	if (mecha_disabled())
		return;
	do {
		svc_wipe_pass(QA->qa[QA_SVC_CLOSE_PARK] != 0);
	} while (++i < count);
}

/* The spit command's spit: one burst with the second spit amount. */
void DoSpit(void)
{
	u8 amount = QA->spitAmount1;

	QA->spitAmount1 = QA->spitAmount2;
	test_spit();
	QA->spitAmount1 = amount;
}

void do_svc(void)
{
	u8 state;
	int i = 0;

	pr_info("do_svc start\n");
	if (mecha_disabled())
		return;
	state = READ_ONCE(Status->state);
	WRITE_ONCE(Status->state, PRT_SERVICING);
	cr_wait();
	cr_home_if_away();
	prepare_spit();
	svc_move(SVC_TARGET_OPEN);
	svc_wait(0);
	test_spit();
	if (QA->svcReturn)
		msleep(2000);
	do {
		prepare_spit();
		do_wiping();
		svc_move(SVC_TARGET_OPEN);
		svc_wait(0);
		DoSpit();
	} while (++i < QA->svcWipeCnt);
	if (QA->svcReturn) {
		msleep(2000);
		svc_move(0);
	}
	WRITE_ONCE(Status->state, state);
	pr_info("do_svc end\n");
}

/* ---- servicing programmes --------------------------------------------------- */

static void service_pen_power(bool on)
{
	encpwm_line_set(LINE_INK_PWR, on ? 0 : 1);
	msleep(200);
}

static void service_open(void)
{
	if (QA->qa[QA_SVC_CLOSE_PARK]) {
		do_svc_open();
	} else {
		svc_move(SVC_TARGET_OPEN);
		svc_wait(0);
	}
}

static void service_cap(void)
{
	if (QA->qa[QA_SVC_CLOSE_PARK])
		do_capping();
	else
		encpwm_do_cap();
}

static void service_spit(int count)
{
	hpinkjet_do_spit(count, SPIT_VALUE);
}

/* Heats the pen; false, with the programme's message, when it failed. */
static bool service_heat(int temperature, int which)
{
	if (encpwm_prepare_doheating(temperature) == 0) {
		msleep(200);
		return true;
	}
	pr_info("%s: Failed to heat %d !!", __func__, which);
	return false;
}

/* Spit, wipe, spit, each followed by the programme's pause. */
static void service_spit_wipe_spit(int first, int second)
{
	service_spit(first);
	msleep(200);
	do_wiping_v1(1);
	msleep(200);
	service_spit(second);
	msleep(200);
}

static int service_cleaning_test(void)
{
	int width, temp, sum, i;
	bool first = true;

	pr_info("%s: CLEANING TEST ...", __func__);
	for (width = 78; width >= 18; width -= 2) {
		service_pen_power(true);
		QA->firePulseWidth = width;
		set_asic_mclk_30mhz(0);
		if (!service_heat(70, 6))
			return 1;
		/* heating set the printing width: the test spits with its own */
		QA->firePulseWidth = width;
		pr_info("%s:  FPW = %d, Start Temp = %d", __func__, width, read_pen_temperature());
		if (first) {
			service_open();
			first = false;
		}
		hpinkjet_do_spit(400, 1680);
		for (sum = 0, i = 0; i < 3; i++) {
			if (i)
				msleep(50);
			sum += read_pen_temperature();
		}
		temp = sum / 3;
		pr_info("%s: Result Temp = %d", __func__, temp);
		service_pen_power(false);
		msleep(1000);
	}
	service_pen_power(false);
	if (QA->qa[QA_SVC_CLOSE_PARK])
		do_svc_close(1);
	else
		encpwm_do_cap();
	return 0;
}

int encpwm_do_servicing(int mode)
{
	int t, i;

	pr_info("%s:  Start Mode:%d", __func__, mode);
	switch (mode) {
	case SVC_MODE_NEW_PEN:
		service_pen_power(true);
		t = QA->qa[QA_SERVICE_TEMP] ? QA->qa[QA_SERVICE_TEMP] : 50;
		pr_info("%s: Servicing Heat Temp is %d", __func__, t);
		if (!service_heat(t, 1))
			return 1;
		service_open();
		msleep(200);
		service_spit_wipe_spit(1000, 500);
		for (i = 0; i < QA->qa[QA_SERVICE_REPEAT]; i++)
			service_spit_wipe_spit(1000, 1000);
		service_cap();
		msleep(200);
		service_pen_power(false);
		return 0;
	case SVC_MODE_PREPARE:
		if (!service_heat(QA->qa[QA_SERVICE_PREPARE_TEMP], 2))
			return 1;
		service_open();
		msleep(200);
		service_spit(300);
		msleep(200);
		if (QA->qa[QA_SERVICE_WIPE] == 1) {
			do_wiping_v1(1);
			msleep(200);
		}
		return 0;
	case SVC_MODE_MIDPRINT_SHORT:
		pr_info("%s: MIDPRINT Servicing (Short)", __func__);
		return 0;
	case SVC_MODE_MIDPRINT_LONG:
		pr_info("%s: MIDPRINT Servicing (Long)", __func__);
		return 0;
	case SVC_MODE_AFTER:
		pr_info("%s: AFTER SERVICING...", __func__);
		set_asic_mclk_30mhz(0);
		msleep(200);
		if (!service_heat(50, 5))
			return 1;
		service_spit(200);
		msleep(200);
		do_wiping_v1(1);
		msleep(200);
		service_spit(200);
		service_cap();
		msleep(200);
		return 0;
	case SVC_MODE_CLEANING_TEST:
		return service_cleaning_test();
	case SVC_MODE_HEAD_CLEANING:
		service_pen_power(true);
		t = QA->qa[QA_SERVICE_TEMP] ? QA->qa[QA_SERVICE_TEMP] : 80;
		if (!service_heat(t, 7))
			return 1;
		service_open();
		msleep(200);
		for (i = 0; i <= QA->qa[QA_SERVICE_REPEAT]; i++)
			service_spit_wipe_spit(1000, 1000);
		service_cap();
		msleep(200);
		service_pen_power(false);
		return 0;
	default:
		return 0;
	}
}
