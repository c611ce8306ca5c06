/* SPDX-License-Identifier: GPL-2.0 */
/*
 * station.h - the simulated service station: a sled under the pen's home
 * position moved by a stepper on PWM channel 2. Each pulse of the channel
 * moves it one step while its driver is on ("svc-en" 0), away from home when
 * "svc-dir" is 1 and towards it when 0 (wired to the carriage lines, the
 * carriage's "cr-dir" and "cr-sleep" 1 take their place). It lies against an
 * end stop STATION_STOP_LOW steps behind home and another beyond the wipe end,
 * each leaving room for the ramp a move runs on after its arrival; steps
 * against a stop are lost. "svc-home-sn" reads 0 within STATION_HOME_SENSOR
 * steps of home, where the cap closes on the pen.
 *
 * Events (station_events, and board_events among the lines' changes):
 * "svc-stop=<step>" when the driver switches the stepper off after it
 * moved, "cap=closed" and "cap=open", every spit of the pen module with the
 * sled's step ("test_spit=@<step>", "hpinkjet_do_spit=<count>@<step>"),
 * "wipe=<step>" when the sled passed from the wipe start (at or below
 * STATION_WIPE_ARM) to the wipe end under a carriage at home, and
 * "carriage-left-home-while-capped=<step>" when the carriage leaves home
 * with the sled below STATION_CARRIAGE_CLEAR. They have no spaces, so that
 * the control socket's space-separated event lines keep them whole.
 */
#ifndef MECHANISM_STATION_H
#define MECHANISM_STATION_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define STATION_HOME_SENSOR     3
#define STATION_STOP_LOW        (-60)
#define STATION_STOP_HIGH       1600
#define STATION_WIPE_START      260
#define STATION_WIPE_END        1500
/* The wiper meets the pen from here down: a move to the wipe start ends
 * within a ramp's overrun of it, on either side. */
#define STATION_WIPE_ARM        (STATION_WIPE_START + 100)
#define STATION_CARRIAGE_CLEAR  400
#define STATION_EVENTS          256

/* At home, capped, inputs at rest. */
void station_reset(void);

/* The sled's step from home, and whether the cap is closed. */
int station_position(void);
bool station_capped(void);
unsigned int station_wipes(void);
/* The station's own events, oldest first (the last STATION_EVENTS): the
 * board's list also holds them, between the lines' changes. */
size_t station_events(char (*out)[40], size_t max);
void station_events_clear(void);
/* Puts the sled at rest at a step (the sensor follows). */
void station_place(int step);

/* Scenario: the sled held (its steps lost); the home sensor never reads home. */
void station_set_blocked(bool blocked);
void station_set_home_never(bool never);
/* Scenario: direction and enable taken from the carriage's lines. */
void station_set_carriage_wiring(bool wired);

/* From the other models: a pulse of channel 2 (outside the FPGA's lock);
 * a driven line changed; the carriage home sensor changed (1: home);
 * the pen module spat (count -1: test_spit). */
void station_pulse(void);
void station_line_changed(const char *name, int level);
void station_carriage_home(int home);
void station_spit(const char *function, int count);

#ifdef __cplusplus
}
#endif

#endif /* MECHANISM_STATION_H */
