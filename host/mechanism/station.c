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
#include <string.h>

#include "board.h"
#include "board_wiring.h"
#include "hostk.h"
#include "station.h"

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
} st = { .lock = PTHREAD_MUTEX_INITIALIZER, .cr_home = true, .capped = true, .sensor = -1 };

static int output(const char *name)
{
	int gpio = board_line_gpio(name);

	return gpio < 0 ? -1 : hostk_gpio_get_output((unsigned int)gpio);
}

static void sensor_locked(void)
{
	int level = st.home_never || st.pos > STATION_HOME_SENSOR ? 1 : 0;
	bool capped = st.pos <= STATION_HOME_SENSOR;

	if (level != st.sensor) {
		st.sensor = level;
		hostk_gpio_set_input((unsigned int)board_line_gpio("svc-home-sn"), level);
	}
	if (capped != st.capped) {
		st.capped = capped;
		board_event("cap=%s", capped ? "closed" : "open");
	}
	if (st.pos <= STATION_WIPE_START && st.cr_home)
		st.wipe_armed = true;
	if (st.wipe_armed && st.pos >= STATION_WIPE_END) {
		st.wipe_armed = false;
		st.wipes++;
		board_event("wipe=%d", st.pos);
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
	st.sensor = -1;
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
	if (step < STATION_STOP_LOW)
		step = STATION_STOP_LOW;
	if (step > STATION_STOP_HIGH)
		step = STATION_STOP_HIGH;
	pthread_mutex_lock(&st.lock);
	st.pos = step;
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
	if (output("svc-en") != 0 || (st.wired && output("cr-sleep") != 1)) {
		pthread_mutex_unlock(&st.lock);
		return;
	}
	dir = output(st.wired ? "cr-dir" : "svc-dir") == 1 ? 1 : -1;
	st.moved = true;
	if (!st.blocked) {
		int next = st.pos + dir;

		if (next >= STATION_STOP_LOW && next <= STATION_STOP_HIGH)
			st.pos = next;
		sensor_locked();
	}
	pthread_mutex_unlock(&st.lock);
}

void station_line_changed(const char *name, int level)
{
	if (strcmp(name, "svc-en") != 0 || level != 1)
		return;
	pthread_mutex_lock(&st.lock);
	if (st.moved) {
		st.moved = false;
		board_event("svc-stop=%d", st.pos);
	}
	pthread_mutex_unlock(&st.lock);
}

void station_carriage_home(int home)
{
	pthread_mutex_lock(&st.lock);
	if (st.cr_home && !home) {
		st.wipe_armed = false;
		if (st.pos < STATION_CARRIAGE_CLEAR)
			board_event("carriage-left-home-while-capped=%d", st.pos);
	}
	st.cr_home = home != 0;
	if (st.cr_home && st.pos <= STATION_WIPE_START)
		st.wipe_armed = true;
	pthread_mutex_unlock(&st.lock);
}

void station_spit(const char *function, int count)
{
	pthread_mutex_lock(&st.lock);
	if (count < 0)
		board_event("%s=@%d", function, st.pos);
	else
		board_event("%s=%d@%d", function, count, st.pos);
	pthread_mutex_unlock(&st.lock);
}
