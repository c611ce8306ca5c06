// SPDX-License-Identifier: GPL-2.0
/*
 * station.c - the simulated service station (see station.h).
 *
 * The sled moves one step per pulse, at the pulse's own time, before the
 * pulse's interrupt reaches the driver, so the step handler reads a home
 * sensor that already shows the step. Lock order: the carriage's lock, then
 * the station's, then the board's and the layer's.
 */
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "board.h"
#include "board_wiring.h"
#include "hostk.h"
#include "station.h"

// One lock guards every field. At start the sled is at step 0 under a carriage at home and capped,
// and sensor is -1, so the first sensor_locked() always drives "svc-home-sn".
static struct {
	pthread_mutex_t lock;
	int pos;
	bool blocked;
	bool home_never;
	bool wired;
	bool moved;             /* since the stepper was last switched off */
	bool capped;
	bool cr_home;
	bool wipe_armed;
	unsigned int wipes;
	int sensor;             /* as last set on the line, -1: not yet */
	// Ring of the last STATION_EVENTS texts: event_next is the slot written next, and event_count
	// stops growing at STATION_EVENTS while older texts are overwritten.
	char events[STATION_EVENTS][40];
	size_t event_next, event_count;
} st = { .lock = PTHREAD_MUTEX_INITIALIZER, .cr_home = true, .capped = true, .sensor = -1 };

/* An event of the station, in its own list and in the board's. Caller
 * holds the station's lock. */
static void event_locked(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void event_locked(const char *format, ...)
{
	va_list args;

	va_start(args, format);
	vsnprintf(st.events[st.event_next], sizeof(st.events[0]), format, args);
	va_end(args);
	// The text goes in as an argument to "%s", so a '%' in it is not read as a format.
	board_event("%s", st.events[st.event_next]);
	st.event_next = (st.event_next + 1) % STATION_EVENTS;
	if (st.event_count < STATION_EVENTS)
		st.event_count++;
}

size_t station_events(char (*out)[40], size_t max)
{
	size_t n, first;

	pthread_mutex_lock(&st.lock);
	n = st.event_count < max ? st.event_count : max;
	// Index of the oldest kept event: with 256 slots, event_next 2 and event_count 3, first is (2
	// + 256 - 3) % 256 = 255; with a full ring it equals event_next.
	first = (st.event_next + STATION_EVENTS - st.event_count) % STATION_EVENTS;
	for (size_t i = 0; i < n; i++)
		memcpy(out[i], st.events[(first + i) % STATION_EVENTS], sizeof(out[i]));
	pthread_mutex_unlock(&st.lock);
	return n;
}

void station_events_clear(void)
{
	pthread_mutex_lock(&st.lock);
	st.event_next = 0;
	st.event_count = 0;
	pthread_mutex_unlock(&st.lock);
}

static int output(const char *name)
{
	int gpio = board_line_gpio(name);

	// An unknown line reads -1, which station_pulse() treats like a driver that is off.
	return gpio < 0 ? -1 : hostk_gpio_get_output((unsigned int)gpio);
}

static void sensor_locked(void)
{
	// For example, pos 3 gives level 0 and capped, and pos 4 gives level 1 and open; home_never
	// forces level 1 but leaves the cap following the position.
	int level = st.home_never || st.pos > STATION_HOME_SENSOR ? 1 : 0;
	bool capped = st.pos <= STATION_HOME_SENSOR;

	if (level != st.sensor) {
		st.sensor = level;
		hostk_gpio_set_input((unsigned int)board_line_gpio("svc-home-sn"), level);
	}
	if (capped != st.capped) {
		st.capped = capped;
		event_locked("cap=%s", capped ? "closed" : "open");
	}
	// A wipe arms at or below STATION_WIPE_ARM under a carriage at home, and counts once when the
	// sled then reaches STATION_WIPE_END.
	if (st.pos <= STATION_WIPE_ARM && st.cr_home)
		st.wipe_armed = true;
	if (st.wipe_armed && st.pos >= STATION_WIPE_END) {
		st.wipe_armed = false;
		st.wipes++;
		event_locked("wipe=%d", st.pos);
	}
}

void station_reset(void)
{
	pthread_mutex_lock(&st.lock);
	st.pos = 0;
	st.blocked = false;
	st.home_never = false;
	st.wired = false;
	st.moved = false;
	st.capped = true;
	st.wipe_armed = false;
	st.wipes = 0;
	// At pos 0, capped already true means no "cap=" event is logged; cr_home keeps its last value.
	st.sensor = -1;
	st.event_next = 0;
	st.event_count = 0;
	sensor_locked();
	pthread_mutex_unlock(&st.lock);
}

int station_position(void)
{
	int pos;

	pthread_mutex_lock(&st.lock);
	pos = st.pos;
	pthread_mutex_unlock(&st.lock);
	return pos;
}

bool station_capped(void)
{
	bool capped;

	pthread_mutex_lock(&st.lock);
	capped = st.capped;
	pthread_mutex_unlock(&st.lock);
	return capped;
}

unsigned int station_wipes(void)
{
	unsigned int n;

	pthread_mutex_lock(&st.lock);
	n = st.wipes;
	pthread_mutex_unlock(&st.lock);
	return n;
}

void station_place(int step)
{
	// Clamped to the end stops, so station_place(2000) rests at 1600.
	if (step < STATION_STOP_LOW)
		step = STATION_STOP_LOW;
	if (step > STATION_STOP_HIGH)
		step = STATION_STOP_HIGH;
	pthread_mutex_lock(&st.lock);
	st.pos = step;
	// Disarming first means a placement at the wipe end counts no wipe.
	st.wipe_armed = false;
	sensor_locked();
	pthread_mutex_unlock(&st.lock);
}

void station_set_blocked(bool blocked)
{
	pthread_mutex_lock(&st.lock);
	st.blocked = blocked;
	pthread_mutex_unlock(&st.lock);
}

void station_set_home_never(bool never)
{
	pthread_mutex_lock(&st.lock);
	st.home_never = never;
	sensor_locked();
	pthread_mutex_unlock(&st.lock);
}

void station_set_carriage_wiring(bool wired)
{
	pthread_mutex_lock(&st.lock);
	st.wired = wired;
	pthread_mutex_unlock(&st.lock);
}

void station_pulse(void)
{
	int dir;

	pthread_mutex_lock(&st.lock);
	// The sled moves only while "svc-en" reads 0 and, when wired, "cr-sleep" reads 1.
	if (output("svc-en") != 0 || (st.wired && output("cr-sleep") != 1)) {
		pthread_mutex_unlock(&st.lock);
		return;
	}
	dir = output(st.wired ? "cr-dir" : "svc-dir") == 1 ? 1 : -1;
	// Set even for a blocked sled or a lost step, so switching the driver off still logs
	// "svc-stop".
	st.moved = true;
	if (!st.blocked) {
		int next = st.pos + dir;

		// A step beyond either stop is lost and pos stays.
		if (next >= STATION_STOP_LOW && next <= STATION_STOP_HIGH)
			st.pos = next;
		sensor_locked();
	}
	pthread_mutex_unlock(&st.lock);
}

void station_line_changed(const char *name, int level)
{
	// Only the driver switching off ("svc-en" going to 1) ends a move.
	if (strcmp(name, "svc-en") != 0 || level != 1)
		return;
	pthread_mutex_lock(&st.lock);
	if (st.moved) {
		st.moved = false;
		event_locked("svc-stop=%d", st.pos);
	}
	pthread_mutex_unlock(&st.lock);
}

void station_carriage_home(int home)
{
	pthread_mutex_lock(&st.lock);
	// Leaving home disarms a pending wipe.
	if (st.cr_home && !home) {
		st.wipe_armed = false;
		if (st.pos < STATION_CARRIAGE_CLEAR)
			event_locked("carriage-left-home-while-capped=%d", st.pos);
	}
	st.cr_home = home != 0;
	if (st.cr_home && st.pos <= STATION_WIPE_ARM)
		st.wipe_armed = true;
	pthread_mutex_unlock(&st.lock);
}

void station_spit(const char *function, int count)
{
	pthread_mutex_lock(&st.lock);
	// count -1 comes from test_spit and logs no count, as "test_spit=@<step>".
	if (count < 0)
		event_locked("%s=@%d", function, st.pos);
	else
		event_locked("%s=%d@%d", function, count, st.pos);
	pthread_mutex_unlock(&st.lock);
}
