/* SPDX-License-Identifier: GPL-2.0 */
/*
 * outside.h - what the driver calls of the modules it is loaded after:
 * the pen module hp_inkjet, the DAC module ad8801 and the XADC reader.
 */
#ifndef MECHDRIVE_OUTSIDE_H
#define MECHDRIVE_OUTSIDE_H

#include <linux/types.h>

/* hp_inkjet */
void print_cancel(void);
const char *get_hpinkjet_build_date(void);
u32 get_encoder_pos(void);
int test_fpga(void);

/* ad8801: DAC channels that set the motor currents */
int ad8801_write(int channel, int value);

/* XADC: stores the 16-bit result of a channel before returning */
int xadc_axi_read_reg(int channel, u16 *value);

#endif /* MECHDRIVE_OUTSIDE_H */
