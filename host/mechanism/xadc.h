/* SPDX-License-Identifier: GPL-2.0 */
/*
 * xadc.h - the simulated Zynq XADC: one 16-bit conversion result per
 * channel, set by the scenario, and how often the driver read each.
 */
#ifndef MECHANISM_XADC_H
#define MECHANISM_XADC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define XADC_CHANNELS           32
#define XADC_DIE_TEMP           0       /* die temperature */
#define XADC_AUX16              16
#define XADC_GAP                17      /* gap sensor: high = no paper */
#define XADC_AUX18              18
#define XADC_BLACK_MARK         19      /* black-mark sensor: high = mark or no paper */

void xadc_set(int channel, uint16_t value);
uint16_t xadc_value(int channel);
unsigned int xadc_reads(int channel);
unsigned int xadc_reads_total(void);
void xadc_reads_clear(void);

/* What the driver calls: stores the channel's result before returning. */
int xadc_axi_read_reg(int channel, uint16_t *value);

#ifdef __cplusplus
}
#endif

#endif /* MECHANISM_XADC_H */
