/* SPDX-License-Identifier: GPL-2.0 */
/*
 * pen.h - the simulated pen module hp_inkjet: the functions the driver calls
 * for pen power-up, identification, temperature, the fire FIFO, spitting and
 * the ink gauge. Each call is counted with its arguments and what the pen
 * saw at that moment (its supply, the block's pen power request).
 *
 * The pen is powered while the driver holds "ink-pwr" low. An unpowered pen
 * does not answer: identification reads "no pen", temperatures read 0 and
 * spit preparation fails. The pen module's FPGA sits on the main board and
 * answers test_fpga() without pen power.
 *
 * Firing: init_printer(0, s, dir) takes swath s of the buffer being printed
 * (the block's printing_buffer and its buf_info entry) and sets the pass's
 * fire position (fire1_pos forward, fire2_pos reverse). A forward pass starts
 * at fpga_fire(), a reverse pass when the encoder comes down to its fire
 * position; column record X fires at the fire position plus (forward) or
 * minus (reverse) X x 2624 / columns counts. Every set bit is one nozzle,
 * found through the pen's data path order (nozzle_map.h), and puts a drop of
 * its plane and row on the paper (paper_drop). work_prt() returns when the
 * pass has fired its last record, its carriage has stopped or 2 s have
 * passed; fifo_cancel() ends a pass. The data area reports pen kind 4 and
 * channel order 0, and an accepted pen's identity (pen_set_id; 0 reports
 * none) from hp_check_cartridge() on.
 */
#ifndef MECHANISM_PEN_H
#define MECHANISM_PEN_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum pen_call {
	PEN_PRINT_CANCEL,
	PEN_BUILD_DATE,
	PEN_ENCODER_POS,
	PEN_TEST_FPGA,
	PEN_SET_MCLK,
	PEN_READ_ID_BIT,
	PEN_CHECK_CARTRIDGE,
	PEN_SET_IDLE_TEMP,
	PEN_INIT_PEN,
	PEN_SET_ID_BIT,
	PEN_READ_ID_BIN,
	PEN_PREPARE_SPIT,
	PEN_TEST_SPIT,
	PEN_DO_SPIT,
	PEN_GET_FPGA_VER,
	PEN_READ_TSR,
	PEN_TEMP_2_COUNT,
	PEN_CONFIG_THERMAL,
	PEN_WAIT_CHECK_TEMP,
	PEN_READ_TEMPERATURE,
	PEN_FIFO_WRITE,
	PEN_FIFO_CANCEL,
	PEN_FPGA_FIRE,
	PEN_HP_PREPARE_PRINT,
	PEN_PREPARE_PRINT,
	PEN_INIT_PRINTER,
	PEN_WORK_PRT,
	PEN_CHECK_PRINT_END,
	PEN_UPDATE_GAUGE,
	PEN_CALL_COUNT
};

/* The last call of a function. */
struct pen_record {
	unsigned int calls;             /* since the last reset */
	int arg[3];                     /* its arguments, as ints */
	bool powered;                   /* the pen had its supply */
	uint8_t power_request;          /* the block's pen_power_request byte, 0 without a block */
	uint8_t spit_amount;            /* the block's QA spitAmount1, 0 without a block */
};

enum pen_presence {
	PEN_PRESENT,                    /* identified and accepted */
	PEN_ABSENT,                     /* read_id_bit() 1 */
	PEN_REJECTED,                   /* read_id_bit() 2 */
};

void pen_reset(void);                   /* counts cleared; scenario back to a good pen */
unsigned int pen_calls(enum pen_call call);
struct pen_record pen_last(enum pen_call call);
bool pen_powered(void);
unsigned int pen_fifo_count(void);      /* positions written since the last cancel */

/* Drop units fired on plane 0 (magenta), 1 (cyan) or 2 (yellow) since the
 * last reset, and passes fired to their last record. */
unsigned long pen_drop_units(int plane);
unsigned int pen_passes_fired(void);

/* scenario */
void pen_set_presence(enum pen_presence presence);
void pen_set_cartridge_result(int result);      /* hp_check_cartridge() of a present pen */
void pen_set_fpga_test(int result);             /* test_fpga() */
void pen_set_fpga_version(uint32_t version);
void pen_set_temperature(int temperature);      /* what a powered pen reads */
void pen_set_prepare_spit_result(int result);   /* of a powered pen */
void pen_set_encoder_pos(uint32_t position);
/* The next n waits for the heating target miss it (-1: every one; 0: none). */
void pen_set_heat_misses(int n);
/* The next n print preparations (hpinkjet_prepare_print, prepare_print) fail
 * (-1: every one; 0: none). */
void pen_set_prepare_failures(int n);
/* The identity hp_check_cartridge() reports for an accepted pen. */
void pen_set_id(uint32_t id);
uint32_t pen_id(void);
/* One carriage encoder edge: the pen module counts the FPGA's edges too. */
void pen_encoder_step(int step);

#ifdef __cplusplus
}
#endif

#endif /* MECHANISM_PEN_H */
