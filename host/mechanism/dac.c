// SPDX-License-Identifier: GPL-2.0
/* dac.c - the simulated ad8801 motor current DAC. */
#include <stdatomic.h>

#include "dac.h"
#include "outside_calls.h"

// -1 marks a channel not written since start or dac_reset; the carriage reads it as no current.
static atomic_int values[DAC_CHANNELS] = { -1, -1, -1, -1, -1, -1, -1, -1 };
// Writes are counted per channel; the atomics let the driver and a test touch them without a lock.
static atomic_uint writes[DAC_CHANNELS];

int dac_value(int channel)
{
	return channel >= 0 && channel < DAC_CHANNELS ? atomic_load(&values[channel]) : -1;
}

unsigned int dac_writes(int channel)
{
	return channel >= 0 && channel < DAC_CHANNELS ? atomic_load(&writes[channel]) : 0;
}

unsigned int dac_writes_total(void)
{
	unsigned int n = 0;

	for (int i = 0; i < DAC_CHANNELS; i++)
		n += atomic_load(&writes[i]);
	return n;
}

void dac_reset(void)
{
	for (int i = 0; i < DAC_CHANNELS; i++) {
		atomic_store(&values[i], -1);
		atomic_store(&writes[i], 0);
	}
}

// Out-of-range channels fail with -1 and count nowhere; the value is stored as given, without
// clamping.
int ad8801_write(int channel, int value)
{
	if (channel < 0 || channel >= DAC_CHANNELS)
		return -1;
	atomic_store(&values[channel], value);
	atomic_fetch_add(&writes[channel], 1);
	return 0;
}
