/* SPDX-License-Identifier: GPL-2.0 */
/*
 * board.h - the simulated printer board around the driver: the FPGA block,
 * the GPIO lines, the two interrupt lines, the XADC, the motor current DAC
 * and the pen module, and the device-tree node that describes them.
 *
 * A test or mechsim creates the board, registers a node built by
 * board_node_new() (probe runs when the driver is registered too) and then
 * reads what the driver did through the lines, the FPGA and the models, and
 * sets the inputs through the scenario controls. One board per process.
 */
#ifndef MECHANISM_BOARD_H
#define MECHANISM_BOARD_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "board_wiring.h"
#include "carriage.h"
#include "dac.h"
#include "fpga.h"
#include "pen.h"
#include "station.h"
#include "xadc.h"

#ifdef __cplusplus
extern "C" {
#endif

struct hostk_pdev;

/* Creates the models and sets the inputs of a printer at rest: paper loaded,
 * cover closed, carriage at home, service station at home, die at 40 C.
 * The carriage's scenario controls (blocked, extra friction, the paper under
 * the spot sensor) are in carriage.h. */
int board_create(void);
void board_destroy(void);

/* What a node may lack, to see how the driver copes. */
struct board_node_options {
	const char *omit_gpio;          /* a line whose "<name>-gpio" property is left out */
	bool omit_mem;                  /* no register block resource */
	bool omit_enc_irq;              /* no interrupts at all */
	bool omit_pwm_irq;              /* only the encoder interrupt */
	bool omit_reserved_mem;         /* no "memory-region" */
	uint64_t reserved_base;         /* the pool's base and size; 0: the board's own */
	uint64_t reserved_size;
};
/* The node "enc-pwm@43c00000" ("xlnx,enc-pwm-int-1.0"); NULL options: complete. */
struct hostk_pdev *board_node_new(const struct board_node_options *options);

/* Lines, by their names in the node ("led-r", "cov-sn"). */
int board_output(const char *line);             /* driven level, -1 when not driven */
unsigned int board_output_changes(const char *line);
void board_set_input(const char *line, int level);
int board_input(const char *line);
/* True while the driver holds the line; label gets its consumer name. */
bool board_line_held(const char *line, char *label, size_t len);

/* Every change of a driven line since the board was created, oldest first:
 * "<line>=<level>" (the last 1024). */
size_t board_events(char (*out)[40], size_t max);
void board_events_clear(void);
/* An event of a model (station.h lists the station's), in the same list. */
void board_event(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Scenario controls. */
void board_press_button(int button, bool pressed);     /* 1..3: "btn1".."btn3" */
void board_set_cover_open(bool open);
/* The cover opens by itself as the pen has fired `passes` passes in all
 * (pen_passes_fired, looked at every simulated millisecond): at a known
 * point of a page, however fast the machine runs. 0 disarms; once open,
 * it is disarmed and stays open until set closed. */
void board_open_cover_after_pass(unsigned int passes);
unsigned int board_cover_at_pass(void);         /* armed pass, 0 none */
void board_set_roll_end(bool end);                     /* roll sensor reports the end */
/* Paper under the media sensors: the black-mark line and both analog sensors. */
void board_set_paper(bool present);
void board_set_die_temperature(uint16_t xadc_counts);
void board_set_pen(enum pen_presence presence);
/* What the scenario last set; at rest: paper in, 40 C. */
bool board_paper(void);
uint16_t board_die_temperature(void);

/* XADC counts of a die temperature in degrees Celsius, and back. */
uint16_t board_die_counts(double celsius);
double board_die_celsius(uint16_t xadc_counts);

/*
 * The outside modules' functions the driver calls, by name: every hp_inkjet
 * function, "ad8801_write" and "xadc_axi_read_reg". n = 0, 1, ... until NULL.
 */
const char *board_outside_function(unsigned int n);
/* How often the driver called one since the board was created (the pen
 * since its last reset), or -1 for a name that is none of them. */
long board_outside_calls(const char *function);
/* The last call of an hp_inkjet function; false for any other name. */
bool board_pen_last(const char *function, struct pen_record *out);

#ifdef __cplusplus
}
#endif

#endif /* MECHANISM_BOARD_H */
