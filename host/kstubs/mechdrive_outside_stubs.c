// SPDX-License-Identifier: GPL-2.0
/*
 * Symbols of hp_inkjet, ad8801 and the XADC reader, exported so that the
 * kernel build of mechdrive resolves them. This module exists only for the
 * compile check of a development machine; it is never loaded.
 */
#include <linux/module.h>
#include <linux/types.h>

#include "outside.h"

// Zero-initialised, so the driver sees a null pointer.
void *ink_printer_info;
EXPORT_SYMBOL(ink_printer_info);

// The void stubs have empty bodies and ignore their arguments.
void print_cancel(void)
{
}
EXPORT_SYMBOL(print_cancel);

// Returns a fixed string literal, so callers must not modify or free it.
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

int set_asic_mclk_30mhz(int mode)
{
	return 0;
}
EXPORT_SYMBOL(set_asic_mclk_30mhz);

int read_id_bit(void)
{
	return 0;
}
EXPORT_SYMBOL(read_id_bit);

int hp_check_cartridge(void)
{
	return 0;
}
EXPORT_SYMBOL(hp_check_cartridge);

int g_dynamic_fire_pos_offset;
EXPORT_SYMBOL(g_dynamic_fire_pos_offset);

// Expands to an int function with the given parameter list that ignores its arguments, returns 0,
// and is exported. Passing void as the only argument yields a no-argument prototype.
#define STUB_INT(name, ...)			\
	int name(__VA_ARGS__)			\
	{					\
		return 0;			\
	}					\
	EXPORT_SYMBOL(name)

STUB_INT(set_idle_temp, void);
STUB_INT(init_pen, void);
STUB_INT(set_ID_BIT, u32 id, int count);
STUB_INT(read_ID_Bin, u32 id, int count);
STUB_INT(prepare_spit, void);
STUB_INT(test_spit, void);
STUB_INT(hpinkjet_do_spit, int count, int value);
STUB_INT(read_tsr, void);
STUB_INT(temp_2_count, int sensor, int temperature);
STUB_INT(config_pen_termal_mode, int mode, int count);
STUB_INT(wait_check_temp, void);
STUB_INT(read_pen_temperature, void);
STUB_INT(hpinkjet_prepare_print, int direction, int mode);
STUB_INT(prepare_print, int direction, int mode);
STUB_INT(init_printer, int mode, int swath, int direction);
STUB_INT(work_prt, int swath, int last);
STUB_INT(check_print_end, void);
STUB_INT(hp_update_ink_guage_from_dropcount, void);

u32 get_fpga_ver(void)
{
	return 0;
}
EXPORT_SYMBOL(get_fpga_ver);

void fifo_write(u32 position)
{
}
EXPORT_SYMBOL(fifo_write);

void fifo_cancel(void)
{
}
EXPORT_SYMBOL(fifo_cancel);

void fpga_fire(int direction)
{
}
EXPORT_SYMBOL(fpga_fire);

int ad8801_write(int channel, int value)
{
	return 0;
}
EXPORT_SYMBOL(ad8801_write);

// Stores 0 through value so a caller reading it gets a defined result; value must therefore point
// to writable storage.
int xadc_axi_read_reg(int channel, u16 *value)
{
	*value = 0;
	return 0;
}
EXPORT_SYMBOL(xadc_axi_read_reg);

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Compile-check stand-ins of the outside modules of mechdrive");
