/* SPDX-License-Identifier: GPL-2.0 */
/*
 * board_wiring.h - how the simulated board is wired: where the FPGA's
 * register block lies, which interrupt lines it drives and which GPIO line
 * each of the mechanism's 54 signals uses. Plain C, no state.
 */
#ifndef BOARD_WIRING_H
#define BOARD_WIRING_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BOARD_FPGA_PHYS         0x43C00000u
#define BOARD_FPGA_SIZE         0x10000u
#define BOARD_IRQ_ENC           61      /* encoder edges */
#define BOARD_IRQ_PWM           62      /* the five PWM channels */
#define BOARD_GPIO_BASE         100     /* line n of the table is GPIO 100 + n */
#define BOARD_LINE_COUNT        54
#define BOARD_CMA_SIZE          0x14000000u     /* reserved pool: 320 MB */
#define BOARD_NODE_NAME         "enc-pwm@43c00000"
#define BOARD_COMPATIBLE        "xlnx,enc-pwm-int-1.0"

/* Name of line n (0..53), as the node's property "<name>-gpio" names it. */
const char *board_line_name(unsigned int n);
/* GPIO number of a line by name, or -1. */
int board_line_gpio(const char *name);
/* Name of the line on a GPIO number, or NULL. */
const char *board_gpio_name(unsigned int gpio);
/* Lines 0..28 are driven by the driver, the rest are read by it. */
int board_line_is_output(const char *name);

#ifdef __cplusplus
}
#endif

#endif /* BOARD_WIRING_H */
