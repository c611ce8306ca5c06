// SPDX-License-Identifier: GPL-2.0
/* outside_modules.c - the short view of pen.h, dac.h and xadc.h. */
#include "dac.h"
#include "outside_modules.h"
#include "pen.h"
#include "xadc.h"

// Counts taken at the last reset; outside_calls subtracts these from the modules' running totals,
// so a count starts from zero at each outside_reset.
static struct {
	unsigned int pen[4];
	unsigned int xadc;
} base;

// Maps the first four outside_call values to pen calls, indexed by call both in outside_calls and
// in the reset loop.
static const enum pen_call pen_of[4] = {
	[OUTSIDE_PRINT_CANCEL] = PEN_PRINT_CANCEL,
	[OUTSIDE_BUILD_DATE] = PEN_BUILD_DATE,
	[OUTSIDE_ENCODER_POS] = PEN_ENCODER_POS,
	[OUTSIDE_TEST_FPGA] = PEN_TEST_FPGA,
};

unsigned int outside_calls(enum outside_call call)
{
	switch (call) {
	// DAC writes have no base here; outside_reset calls dac_reset instead.
	case OUTSIDE_AD8801_WRITE:
		return dac_writes_total();
	case OUTSIDE_XADC_READ:
		return xadc_reads_total() - base.xadc;
	// Marks the number of calls, not a call, so it always reads 0.
	case OUTSIDE_CALL_COUNT:
		return 0;
	default:
		return pen_calls(pen_of[call]) - base.pen[call];
	}
}

void outside_reset(void)
{
	for (int i = 0; i < 4; i++)
		base.pen[i] = pen_calls(pen_of[i]);
	base.xadc = xadc_reads_total();
	dac_reset();
}

void outside_set_encoder_pos(uint32_t pos)
{
	pen_set_encoder_pos(pos);
}

void outside_set_xadc(int channel, uint16_t value)
{
	xadc_set(channel, value);
}

int outside_dac_value(int channel)
{
	return dac_value(channel);
}
