/* SPDX-License-Identifier: GPL-2.0 */
/*
 * outside.h - what the driver calls of the modules it is loaded after:
 * the pen module hp_inkjet, the DAC module ad8801 and the XADC reader.
 */
#ifndef MECHDRIVE_OUTSIDE_H
#define MECHDRIVE_OUTSIDE_H

#include <linux/types.h>

/* hp_inkjet */
extern void *ink_printer_info;          /* the shared block, set at probe */
void print_cancel(void);
const char *get_hpinkjet_build_date(void);
u32 get_encoder_pos(void);
int test_fpga(void);                    /* 0: the pen FPGA answers */
int set_asic_mclk_30mhz(int mode);      /* pen ASIC clock */
int read_id_bit(void);                  /* 0 pen accepted, 1 no pen, 2 rejected */
int hp_check_cartridge(void);           /* 0 accepted, 2 rejected, else not accepted */
int set_idle_temp(void);
int init_pen(void);
int set_ID_BIT(u32 id, int count);
int read_ID_Bin(u32 id, int count);
int prepare_spit(void);                 /* negative: the pen ASIC does not answer */
int test_spit(void);
int hpinkjet_do_spit(int count, int value);
u32 get_fpga_ver(void);
int read_tsr(void);                     /* pen temperature sensor value */
int temp_2_count(int sensor, int temperature);
int config_pen_termal_mode(int mode, int count);
int wait_check_temp(void);              /* 0: the target temperature was reached */
int read_pen_temperature(void);         /* 0: it cannot be read */
void fifo_write(u32 position);          /* also from interrupt context */
void fifo_cancel(void);
void fpga_fire(int direction);
int hpinkjet_prepare_print(int direction, int mode);    /* 0: failed */
int prepare_print(int direction, int mode);             /* 0: failed */
int init_printer(int mode, int swath, int direction);
int work_prt(int swath, int last);
int check_print_end(void);
int hp_update_ink_guage_from_dropcount(void);
extern int g_dynamic_fire_pos_offset;

/* ad8801: DAC channels that set the motor currents */
int ad8801_write(int channel, int value);

/* XADC: stores the 16-bit result of a channel before returning */
int xadc_axi_read_reg(int channel, u16 *value);

#endif /* MECHDRIVE_OUTSIDE_H */
