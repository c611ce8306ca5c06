/* SPDX-License-Identifier: GPL-2.0 */
/*
 * dac.h - the simulated ad8801 DAC: the motor current references the driver
 * sets (channel 0 feed, 2 carriage, 4 cutter, 5 service station).
 */
#ifndef MECHANISM_DAC_H
#define MECHANISM_DAC_H

#ifdef __cplusplus
extern "C" {
#endif

#define DAC_CHANNELS            8
#define DAC_FEED                0
#define DAC_CARRIAGE            2
#define DAC_CUTTER              4
#define DAC_SERVICE             5

/* Last value written to a channel, -1 if never written since the reset. */
int dac_value(int channel);
unsigned int dac_writes(int channel);
unsigned int dac_writes_total(void);
void dac_reset(void);

/* What the driver calls. */
int ad8801_write(int channel, int value);

#ifdef __cplusplus
}
#endif

#endif /* MECHANISM_DAC_H */
