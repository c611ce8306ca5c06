// SPDX-License-Identifier: GPL-2.0
/*
 * pen_power.c - the pen's supply and ASIC reset lines and the heating that
 * prepares the pen for printing and servicing.
 *
 * "ink-pwr" is active low and also powers the carriage board and its
 * sensors; "svc-ms3" resets the pen ASIC when pulsed together with it.
 * Identification and the temperature control are the pen module's: the
 * driver only asks, waits and turns the answers into error bits.
 */
#include <linux/kernel.h>
#include <linux/delay.h>

#include "mechdrive.h"
#include "outside.h"

#define TEST_FIRE_PULSE_WIDTH   24
#define HEAT_SETTLE_MS          300

int g_iTestFirePulseWidth = TEST_FIRE_PULSE_WIDTH;
int g_temp_delay_count;

void asic_power_reset(void)
{
	encpwm_line_set(LINE_INK_PWR, 1);
	encpwm_line_set(LINE_SVC_MS3, 1);
	msleep(100);
	encpwm_line_set(LINE_INK_PWR, 0);
	encpwm_line_set(LINE_SVC_MS3, 0);
	msleep(120);
	pr_err("%s: ASIC RESET\n", __func__);
}

void pj_ink_pwr_on(void)
{
	if (encpwm_line_get(LINE_INK_PWR) == 1) {
		encpwm_line_set(LINE_INK_PWR, 0);
		encpwm_sleep(200);
	}
	set_asic_mclk_30mhz(0);
}

void pj_ink_pwr_off(void)
{
	encpwm_line_set(LINE_INK_PWR, 1);
}

void pru_3v3_power_on(const char *name)
{
	pr_info("[PWM]PRUPWRON %s ", name);
	encpwm_line_set(LINE_INK_PWR, 0);
	/* the supply settles; removal does not wait for it */
	encpwm_sleep(200);
}

void pru_3v3_power_off(void)
{
	pr_info("[PWM]PRUPWROFF \n");
	encpwm_line_set(LINE_INK_PWR, 1);
}

/* 0 heated, 1 no pen, 2 rejected pen, -1 the target was not reached. */
int encpwm_prepare_heat(int temperature, int report)
{
	int id;

	pr_notice("%s: start target Temp is %d", __func__, temperature);
	id = read_id_bit();
	if (id == 1) {
		if (report)
			Status->error_code_bits |= ERR_NO_PEN;
		pr_err("%s:  id bit check err NO PEN\n", __func__);
		return 1;
	}
	if (id == 2) {
		if (report)
			Status->error_code_bits |= ERR_NO_PEN | ERR_PEN_REJECTED;
		pr_err("%s:  id bit check err type 2 REJECT PEN", __func__);
		return 2;
	}
	config_pen_termal_mode(1, temp_2_count(read_tsr(), temperature));
	pr_notice("%s:  Wait check temp", __func__);
	msleep(HEAT_SETTLE_MS);
	if (wait_check_temp()) {
		pr_err("%s: Failed to wait temp!", __func__);
		return -1;
	}
	g_temp_delay_count = QA->qa[QA_IDLE_TEMP_DELAY] * 10;
	return 0;
}

/* 0 heated; 1 no pen, or a pen that did not answer; 2 a rejected pen. */
int encpwm_prepare_doheating(int temperature)
{
	u32 bits;
	u8 state;
	int ret;

	QA->energyControl = QA->qa[QA_PREPARE_ENERGY];
	QA->firePulseWidth = QA->qa[QA_PREPARE_PULSE];
	if (QA->qa[QA_FIRE_TEST_MODE] == 1) {
		QA->firePulseWidth = g_iTestFirePulseWidth;
		pr_notice("%s: TEST FIRE PULSE WIDTH ON!!", __func__);
	}
	set_asic_mclk_30mhz(0);
	ret = encpwm_prepare_heat(temperature, 0);
	if (ret) {
		pr_err("%s: Reset ASIC !!", __func__);
		asic_power_reset();
		set_asic_mclk_30mhz(0);
		ret = encpwm_prepare_heat(temperature, 1);
	}
	if (ret < 0) {
		pr_err("%s:  ERROR ASIC check in prepare_spit!! ERRBIT_INK_COMM_ERR \n", __func__);
		Status->error_code_bits |= ERR_PEN_COMM;
		HP_pen->pen_id = 0;
		WRITE_ONCE(Status->state, PRT_ERROR);
		return 1;
	}
	if (ret > 0)
		return ret;
	pr_notice("%s: CLEAR COMM_ERROR", __func__);
	bits = Status->error_code_bits & ~ERR_PEN_COMM;
	state = READ_ONCE(Status->state);
	/*
	 * Heating is the first step of a servicing programme: without an error
	 * the printer stays busy until the programme ends and its caller sets
	 * the state, or the panel would show it ready while the station works.
	 */
	if (bits || state != PRT_SERVICING)
		status_check_printer_status_error_mask(&bits, &state);
	Status->error_code_bits = bits;
	WRITE_ONCE(Status->state, state);
	return 0;
}
