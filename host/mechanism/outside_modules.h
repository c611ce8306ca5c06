/* SPDX-License-Identifier: GPL-2.0 */
/*
 * outside_modules.h - a short view of the outside modules the driver calls
 * (pen.h, dac.h, xadc.h) for tests that need no more than call counts.
 */
#ifndef OUTSIDE_MODULES_H
#define OUTSIDE_MODULES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum outside_call {
	OUTSIDE_PRINT_CANCEL,
	OUTSIDE_BUILD_DATE,
	OUTSIDE_ENCODER_POS,
	OUTSIDE_TEST_FPGA,
	OUTSIDE_AD8801_WRITE,
	OUTSIDE_XADC_READ,
	OUTSIDE_CALL_COUNT
};

/* how often each function was called since the last reset */
unsigned int outside_calls(enum outside_call call);
/* call counts and DAC values cleared; the scenario is kept */
void outside_reset(void);

/* scenario controls */
void outside_set_encoder_pos(uint32_t pos);
void outside_set_xadc(int channel, uint16_t value);
/* last value written to a DAC channel, -1 if never written */
int outside_dac_value(int channel);

#ifdef __cplusplus
}
#endif

#endif /* OUTSIDE_MODULES_H */
