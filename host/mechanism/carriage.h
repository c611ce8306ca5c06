/* SPDX-License-Identifier: GPL-2.0 */
/*
 * carriage.h - the simulated carriage: a brushed DC motor driven by PWM
 * channel 0 through "cr-dir", "cr-sleep" and "cr-ctrl-mode" with its current
 * limited by DAC channel 2, a carriage with mass, friction and the motor's
 * back-EMF between two end stops, and its quadrature encoder (600 counts per
 * inch; one FPGA encoder interrupt per count). It also drives the carriage
 * home sensor and the spot sensor it carries over the paper.
 *
 * Positions are encoder counts from the home end (the encoder reads the same
 * until the driver zeroes it). The end stops lie at CARRIAGE_STOP_LOW and
 * CARRIAGE_STOP_HIGH; "cr-home-sn" reads 1 below CARRIAGE_HOME_SENSOR.
 */
#ifndef MECHANISM_CARRIAGE_H
#define MECHANISM_CARRIAGE_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CARRIAGE_COUNTS_PER_INCH        600
#define CARRIAGE_STOP_LOW               (-20)
#define CARRIAGE_STOP_HIGH              4230
#define CARRIAGE_HOME_SENSOR            60

int carriage_create(void);
void carriage_destroy(void);
/* Something the motor depends on changed (the channel, a line): look now. */
void carriage_poke(void);

/* Physical position in counts and speed in counts per second. */
double carriage_position(void);
double carriage_speed(void);
/* Puts the carriage at rest at position; the encoder and the pen module's
 * count read it from then on. */
void carriage_place(int32_t position);

/* Scenario: the carriage held where it is (a jam); friction added, in PWM
 * output units of the servo (of 5000) that it takes to overcome it. */
void carriage_set_blocked(bool blocked);
void carriage_set_extra_friction(unsigned int output_units);
/* Scenario: the paper under the spot sensor, width_mm wide from left_counts
 * on (0 mm: no paper). The sensor reads 0 over paper and 1 elsewhere while
 * its lamp ("spot-pwr" 1) and the carriage board ("ink-pwr" 0) are on. */
void carriage_set_paper(unsigned int width_mm, int32_t left_counts);

#ifdef __cplusplus
}
#endif

#endif /* MECHANISM_CARRIAGE_H */
