// SPDX-License-Identifier: GPL-2.0
/*
 * outside_modules.c - host stand-ins of hp_inkjet, ad8801 and the XADC
 * reader, with the signatures the driver declares in driver/outside.h.
 */
#include <stdatomic.h>
#include <stdint.h>

#include "outside_modules.h"

#define XADC_CHANNELS 32
#define DAC_CHANNELS 8

static atomic_uint g_calls[OUTSIDE_CALL_COUNT];
static atomic_uint g_encoder_pos;
static _Atomic uint16_t g_xadc[XADC_CHANNELS];
static atomic_int g_dac[DAC_CHANNELS] = { -1, -1, -1, -1, -1, -1, -1, -1 };

unsigned int outside_calls(enum outside_call call)
{
	return atomic_load(&g_calls[call]);
}

void outside_reset(void)
{
	for (int i = 0; i < OUTSIDE_CALL_COUNT; i++)
		atomic_store(&g_calls[i], 0);
	for (int i = 0; i < DAC_CHANNELS; i++)
		atomic_store(&g_dac[i], -1);
}

void outside_set_encoder_pos(uint32_t pos)
{
	atomic_store(&g_encoder_pos, pos);
}

void outside_set_xadc(int channel, uint16_t value)
{
	if (channel >= 0 && channel < XADC_CHANNELS)
		atomic_store(&g_xadc[channel], value);
}

int outside_dac_value(int channel)
{
	return channel >= 0 && channel < DAC_CHANNELS ? atomic_load(&g_dac[channel]) : -1;
}

/* ---- what the driver calls ---- */

void print_cancel(void);
const char *get_hpinkjet_build_date(void);
uint32_t get_encoder_pos(void);
int test_fpga(void);
int ad8801_write(int channel, int value);
int xadc_axi_read_reg(int channel, uint16_t *value);

void print_cancel(void)
{
	atomic_fetch_add(&g_calls[OUTSIDE_PRINT_CANCEL], 1);
}

const char *get_hpinkjet_build_date(void)
{
	atomic_fetch_add(&g_calls[OUTSIDE_BUILD_DATE], 1);
	return "host";
}

uint32_t get_encoder_pos(void)
{
	atomic_fetch_add(&g_calls[OUTSIDE_ENCODER_POS], 1);
	return atomic_load(&g_encoder_pos);
}

int test_fpga(void)
{
	atomic_fetch_add(&g_calls[OUTSIDE_TEST_FPGA], 1);
	return 0;
}

int ad8801_write(int channel, int value)
{
	atomic_fetch_add(&g_calls[OUTSIDE_AD8801_WRITE], 1);
	if (channel >= 0 && channel < DAC_CHANNELS)
		atomic_store(&g_dac[channel], value);
	return 0;
}

int xadc_axi_read_reg(int channel, uint16_t *value)
{
	atomic_fetch_add(&g_calls[OUTSIDE_XADC_READ], 1);
	*value = channel >= 0 && channel < XADC_CHANNELS ? atomic_load(&g_xadc[channel]) : 0;
	return 0;
}
