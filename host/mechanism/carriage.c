// SPDX-License-Identifier: GPL-2.0
/*
 * carriage.c - the simulated carriage (see carriage.h).
 *
 * The motor and carriage form one first-order system in counts per second:
 * the bridge drives towards VMAX x (duty / period) in the direction of
 * "cr-dir" (1: towards higher counts), the back-EMF pulls back with time
 * constant TAU_S (a duty of 0 with the bridge awake shorts the motor, which
 * brakes), Coulomb friction decelerates by FRICTION, and the DAC's current
 * reference caps the drive's acceleration. With the bridge asleep the
 * carriage coasts to a stop on friction. In the servo's speed unit (2,500,000 / the
 * interval in 100 MHz counts, so counts per second / 40) a steady speed s
 * needs an output of about 600 + s / 0.42 of 5000, so that the servo's bias
 * of 800 alone barely moves it and the 600-dpi speed 800 takes about half
 * of the period.
 *
 * It runs as a clock source: a step at most STEP_NS long while the carriage
 * moves or is driven, ending exactly at the next encoder count when one is
 * due sooner, so that every count (and its interrupt) happens at its own
 * time and the interval the FPGA latches is exact to the nanosecond. At
 * rest and undriven it schedules nothing; a change of its inputs pokes it.
 *
 * Lock order: carriage lock, then the FPGA's, the pen's and the layer's;
 * interrupts are raised by the FPGA after both are dropped.
 */
#include <math.h>
#include <pthread.h>
#include <stdio.h>

#include "board_wiring.h"
#include "carriage.h"
#include "dac.h"
#include "fpga.h"
#include "hostk.h"
#include "pen.h"
#include "station.h"

#define STEP_NS         20000u
#define VMAX            84000.0         /* counts/s at full duty, unloaded */
#define TAU_S           0.01
#define FRICTION        1008000.0       /* counts/s^2 */
/* counts/s^2 at the full current reference. The slow moves start with the
 * servo's start output for three PID periods: a carriage that could gain much
 * more than its set speed meanwhile leaves the integral wound up so far that
 * it stops before the output recovers, and the stall check ends the scan. */
#define ACCEL_LIMIT     4000000.0
#define OUTPUT_FULL     5000.0          /* the servo's output for full duty */
#define COUNTS_PER_MM   (CARRIAGE_COUNTS_PER_INCH / 25.4)

static struct {
	pthread_mutex_t lock;
	bool created;
	struct hostk_clock_source *source;
	struct hostk_clock_source *poke_source;        /* source while created, atomic */
	uint64_t last_ns;
	double x;               /* physical position, counts */
	double v;               /* counts per second */
	int32_t count;          /* the encoder's count: floor of x, moved edge by edge */
	bool blocked;
	bool active;            /* a step is scheduled */
	double extra_friction;
	unsigned int paper_mm;
	int32_t paper_left;
	int home_sn, spot_sn;   /* as last set on the lines */
	int gpio_dir, gpio_sleep, gpio_mode, gpio_home, gpio_spot, gpio_spot_pwr, gpio_ink_pwr;
} cr = { .lock = PTHREAD_MUTEX_INITIALIZER };

/* Whether the bridge is awake: then a duty of 0 (or the output off) shorts
 * the motor and its back-EMF brakes the carriage; asleep, it coasts. */
static bool bridge_awake_locked(void)
{
	return hostk_gpio_get_output((unsigned int)cr.gpio_sleep) == 1 &&
	       hostk_gpio_get_output((unsigned int)cr.gpio_mode) != 1;
}

/* What drives the motor now: signed duty fraction, 0 when the output is off. */
static double drive_locked(void)
{
	uint32_t word, period, duty;

	if (!(fpga_ctrl() & FPGA_OUT(0)) || !bridge_awake_locked())
		return 0.0;
	word = fpga_word(FPGA_PWM0);
	period = word & 0xFFFFu;
	duty = word >> 16;
	if (period == 0)
		return 0.0;
	if (duty > period)
		duty = period;
	return (hostk_gpio_get_output((unsigned int)cr.gpio_dir) == 1 ? 1.0 : -1.0) *
	       (double)duty / (double)period;
}

static double current_limit_locked(void)
{
	int dac = dac_value(2);

	return dac <= 0 ? 0.0 : ACCEL_LIMIT * (dac > 255 ? 255 : dac) / 255.0;
}

/* Advances the motion by dt seconds under a constant drive. */
static void integrate_locked(double dt, double u, bool awake)
{
	double friction = FRICTION + cr.extra_friction * (VMAX / OUTPUT_FULL) / TAU_S;
	double a_drive = 0.0, a;

	if (cr.blocked || dt <= 0.0) {
		if (cr.blocked)
			cr.v = 0.0;
		return;
	}
	if (awake) {
		double limit = current_limit_locked();

		a_drive = (VMAX * u - cr.v) / TAU_S;
		if (a_drive > limit)
			a_drive = limit;
		if (a_drive < -limit)
			a_drive = -limit;
	} else {
		a_drive = -cr.v / (10 * TAU_S);        /* the open bridge: a little drag */
	}
	if (cr.v == 0.0) {
		/* static friction holds it until the drive overcomes it */
		if (fabs(a_drive) <= friction)
			return;
		a = a_drive - copysign(friction, a_drive);
	} else {
		a = a_drive - copysign(friction, cr.v);
	}
	{
		double v1 = cr.v + a * dt;

		if (cr.v != 0.0 && (v1 > 0.0) != (cr.v > 0.0) && fabs(a_drive) <= friction)
			v1 = 0.0;       /* friction stops it; it does not reverse it */
		cr.x += 0.5 * (cr.v + v1) * dt;
		cr.v = v1;
	}
	if (cr.x <= CARRIAGE_STOP_LOW) {
		cr.x = CARRIAGE_STOP_LOW;
		if (cr.v < 0.0)
			cr.v = 0.0;
	}
	if (cr.x >= CARRIAGE_STOP_HIGH) {
		cr.x = CARRIAGE_STOP_HIGH;
		if (cr.v > 0.0)
			cr.v = 0.0;
	}
}

static void set_line_locked(int gpio, int *last, int level)
{
	if (*last == level)
		return;
	*last = level;
	hostk_gpio_set_input((unsigned int)gpio, level);
}

static void sensors_locked(void)
{
	int spot = 1;
	int home = cr.home_sn;

	set_line_locked(cr.gpio_home, &cr.home_sn, cr.x < CARRIAGE_HOME_SENSOR ? 1 : 0);
	if (cr.home_sn != home)
		station_carriage_home(cr.home_sn);
	if (hostk_gpio_get_output((unsigned int)cr.gpio_spot_pwr) == 1 &&
	    hostk_gpio_get_output((unsigned int)cr.gpio_ink_pwr) == 0 && cr.paper_mm) {
		double right = cr.paper_left + cr.paper_mm * COUNTS_PER_MM;

		spot = cr.x >= cr.paper_left && cr.x < right ? 0 : 1;
	}
	set_line_locked(cr.gpio_spot, &cr.spot_sn, spot);
}

/* Counts the encoder edges that x has crossed; returns how many, each to be
 * raised as its own interrupt once the locks are dropped. */
static int edges_locked(uint64_t now)
{
	int n = 0;

	while (floor(cr.x) > cr.count) {
		cr.count++;
		fpga_encoder_count(1, now);
		n++;
	}
	while (floor(cr.x) < cr.count) {
		cr.count--;
		fpga_encoder_count(-1, now);
		n++;
	}
	return n;
}

/* Time to the next count at the present speed, in ns (UINT64_MAX: none). */
static uint64_t next_edge_in_locked(void)
{
	double to;

	if (cr.v > 0.0)
		to = ((double)cr.count + 1.0 - cr.x) / cr.v;
	else if (cr.v < 0.0)
		to = ((double)cr.count - cr.x) / cr.v;
	else
		return UINT64_MAX;
	if (to < 0.0)
		to = 0.0;
	return (uint64_t)ceil(to * 1e9) + 1;
}

static void step(void *opaque, uint64_t now)
{
	double u;
	bool awake;
	uint64_t next = UINT64_MAX, edge;
	int edges;

	(void)opaque;
	pthread_mutex_lock(&cr.lock);
	u = drive_locked();
	awake = bridge_awake_locked();
	/* at rest nothing was scheduled: the motion starts now, not at the
	 * last step */
	if (!cr.active)
		cr.last_ns = now;
	integrate_locked((double)(now - cr.last_ns) * 1e-9, u, awake);
	cr.last_ns = now;
	edges = edges_locked(now);
	sensors_locked();
	if (u != 0.0 || cr.v != 0.0) {
		next = now + STEP_NS;
		edge = next_edge_in_locked();
		if (edge != UINT64_MAX && now + edge < next)
			next = now + edge;
	}
	cr.active = next != UINT64_MAX;
	hostk_clock_source_at(cr.source, next);
	pthread_mutex_unlock(&cr.lock);
	while (edges-- > 0)
		hostk_irq_raise(BOARD_IRQ_ENC);
}

/* Called with the FPGA's lock held or from line listeners: takes no lock of
 * the carriage (the step takes the FPGA's under its own). */
void carriage_poke(void)
{
	struct hostk_clock_source *src = __atomic_load_n(&cr.poke_source, __ATOMIC_ACQUIRE);

	if (src)
		hostk_clock_source_at(src, hostk_clock_now_ns());
}

static int gpio(const char *name)
{
	int g = board_line_gpio(name);

	if (g < 0)
		fprintf(stderr, "carriage: no line %s\n", name);
	return g < 0 ? 0 : g;
}

int carriage_create(void)
{
	pthread_mutex_lock(&cr.lock);
	cr.gpio_dir = gpio("cr-dir");
	cr.gpio_sleep = gpio("cr-sleep");
	cr.gpio_mode = gpio("cr-ctrl-mode");
	cr.gpio_home = gpio("cr-home-sn");
	cr.gpio_spot = gpio("spot-sn");
	cr.gpio_spot_pwr = gpio("spot-pwr");
	cr.gpio_ink_pwr = gpio("ink-pwr");
	cr.x = 0.0;
	cr.v = 0.0;
	cr.count = 0;
	cr.blocked = false;
	cr.active = false;
	cr.extra_friction = 0.0;
	cr.paper_mm = 100;
	cr.paper_left = 300;
	cr.home_sn = -1;
	cr.spot_sn = -1;
	cr.last_ns = hostk_clock_now_ns();
	cr.source = hostk_clock_add_source(step, NULL);
	cr.created = cr.source != NULL;
	if (cr.created)
		sensors_locked();
	__atomic_store_n(&cr.poke_source, cr.source, __ATOMIC_RELEASE);
	pthread_mutex_unlock(&cr.lock);
	return cr.created ? 0 : -1;
}

void carriage_destroy(void)
{
	struct hostk_clock_source *src;

	pthread_mutex_lock(&cr.lock);
	src = cr.source;
	__atomic_store_n(&cr.poke_source, NULL, __ATOMIC_RELEASE);
	cr.created = false;
	pthread_mutex_unlock(&cr.lock);
	/* a step running meanwhile still reschedules its own source */
	hostk_clock_remove_source(src);
	pthread_mutex_lock(&cr.lock);
	cr.source = NULL;
	pthread_mutex_unlock(&cr.lock);
}

double carriage_position(void)
{
	double x;

	pthread_mutex_lock(&cr.lock);
	x = cr.x;
	pthread_mutex_unlock(&cr.lock);
	return x;
}

double carriage_speed(void)
{
	double v;

	pthread_mutex_lock(&cr.lock);
	v = cr.v;
	pthread_mutex_unlock(&cr.lock);
	return v;
}

void carriage_place(int32_t position)
{
	pthread_mutex_lock(&cr.lock);
	cr.x = position + 0.5;
	cr.v = 0.0;
	cr.count = position;
	cr.last_ns = hostk_clock_now_ns();
	fpga_set_encoder(position, 0);
	pen_set_encoder_pos((uint32_t)position);
	sensors_locked();
	pthread_mutex_unlock(&cr.lock);
}

void carriage_set_blocked(bool blocked)
{
	pthread_mutex_lock(&cr.lock);
	cr.blocked = blocked;
	if (blocked)
		cr.v = 0.0;
	pthread_mutex_unlock(&cr.lock);
	carriage_poke();
}

void carriage_set_extra_friction(unsigned int output_units)
{
	pthread_mutex_lock(&cr.lock);
	cr.extra_friction = output_units;
	pthread_mutex_unlock(&cr.lock);
	carriage_poke();
}

bool carriage_blocked(void)
{
	bool blocked;

	pthread_mutex_lock(&cr.lock);
	blocked = cr.blocked;
	pthread_mutex_unlock(&cr.lock);
	return blocked;
}

unsigned int carriage_extra_friction(void)
{
	unsigned int units;

	pthread_mutex_lock(&cr.lock);
	units = (unsigned int)cr.extra_friction;
	pthread_mutex_unlock(&cr.lock);
	return units;
}

void carriage_set_paper(unsigned int width_mm, int32_t left_counts)
{
	pthread_mutex_lock(&cr.lock);
	cr.paper_mm = width_mm;
	cr.paper_left = left_counts;
	sensors_locked();
	pthread_mutex_unlock(&cr.lock);
}
