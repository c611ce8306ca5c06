// SPDX-License-Identifier: GPL-2.0
/*
 * xadc.c - the simulated XADC reader. Lock-free: the driver reads it in
 * interrupt context.
 */
#include <stdatomic.h>

#include "outside_calls.h"
#include "xadc.h"

// Each channel's last set result, loaded and stored atomically so the interrupt-context reader
// needs no lock.
static _Atomic uint16_t values[XADC_CHANNELS];
// Counts only xadc_axi_read_reg calls; xadc_set and xadc_value leave it unchanged.
static atomic_uint reads[XADC_CHANNELS];

static int valid(int channel)
{
	return channel >= 0 && channel < XADC_CHANNELS;
}

void xadc_set(int channel, uint16_t value)
{
	if (valid(channel))
		atomic_store(&values[channel], value);
}

uint16_t xadc_value(int channel)
{
	// An out-of-range channel reads as 0, the same as a channel set to 0.
	return valid(channel) ? atomic_load(&values[channel]) : 0;
}

unsigned int xadc_reads(int channel)
{
	return valid(channel) ? atomic_load(&reads[channel]) : 0;
}

unsigned int xadc_reads_total(void)
{
	unsigned int n = 0;

	for (int i = 0; i < XADC_CHANNELS; i++)
		n += atomic_load(&reads[i]);
	return n;
}

void xadc_reads_clear(void)
{
	for (int i = 0; i < XADC_CHANNELS; i++)
		atomic_store(&reads[i], 0);
}

int xadc_axi_read_reg(int channel, uint16_t *value)
{
	// A bad channel still gets *value = 0 and is not counted.
	if (!valid(channel)) {
		*value = 0;
		return -1;
	}
	atomic_fetch_add(&reads[channel], 1);
	*value = atomic_load(&values[channel]);
	return 0;
}
