// SPDX-License-Identifier: GPL-2.0
/*
 * Symbols of hp_inkjet, ad8801 and the XADC reader, exported so that the
 * kernel build of mechdrive resolves them. This module exists only for the
 * compile check of a development machine; it is never loaded.
 */
#include <linux/module.h>
#include <linux/types.h>

#include "outside.h"

void print_cancel(void)
{
}
EXPORT_SYMBOL(print_cancel);

const char *get_hpinkjet_build_date(void)
{
	return "stub";
}
EXPORT_SYMBOL(get_hpinkjet_build_date);

u32 get_encoder_pos(void)
{
	return 0;
}
EXPORT_SYMBOL(get_encoder_pos);

int test_fpga(void)
{
	return 0;
}
EXPORT_SYMBOL(test_fpga);

int ad8801_write(int channel, int value)
{
	return 0;
}
EXPORT_SYMBOL(ad8801_write);

int xadc_axi_read_reg(int channel, u16 *value)
{
	*value = 0;
	return 0;
}
EXPORT_SYMBOL(xadc_axi_read_reg);

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Compile-check stand-ins of the outside modules of mechdrive");
