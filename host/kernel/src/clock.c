// SPDX-License-Identifier: GPL-2.0
/*
 * The simulated clock: real monotonic time since start, scaled by a speed
 * factor. jiffies, ktime, every sleep and timer and the hardware model's tick
 * listeners read it, so a test can run the driver ten times faster than the
 * machine it was written for without any of them disagreeing.
 *
 * A sleeper converts its simulated deadline to a real one, but never waits
 * longer than SLICE_NS of real time at once, so a speed change during a long
 * sleep is noticed within a slice.
 */
#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "internal.h"

#define SLICE_NS 20000000ULL

static pthread_mutex_t clock_lock = PTHREAD_MUTEX_INITIALIZER;
static bool clock_started;
static double clock_speed = 1.0;
static uint64_t base_real;	/* real ns at the last speed change */
static uint64_t base_sim;	/* simulated ns at the last speed change */

static uint64_t real_now(void)
{
	struct timespec ts;

	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (uint64_t)ts.tv_sec * 1000000000ULL + (uint64_t)ts.tv_nsec;
}

static void start_locked(void)
{
	if (!clock_started) {
		base_real = real_now();
		base_sim = 0;
		clock_started = true;
	}
}

__attribute__((constructor)) static void clock_start(void)
{
	pthread_mutex_lock(&clock_lock);
	start_locked();
	pthread_mutex_unlock(&clock_lock);
}

static uint64_t sim_at_locked(uint64_t real)
{
	return base_sim + (uint64_t)((double)(real - base_real) * clock_speed);
}

uint64_t hostk_clock_now_ns(void)
{
	uint64_t now;

	pthread_mutex_lock(&clock_lock);
	start_locked();
	now = sim_at_locked(real_now());
	pthread_mutex_unlock(&clock_lock);
	return now;
}

void hostk_clock_set_speed(double factor)
{
	uint64_t real;

	if (!(factor > 0.0)) {
		fprintf(stderr, "hostk: clock speed %g ignored, must be > 0\n", factor);
		return;
	}
	pthread_mutex_lock(&clock_lock);
	start_locked();
	real = real_now();
	base_sim = sim_at_locked(real);
	base_real = real;
	clock_speed = factor;
	pthread_mutex_unlock(&clock_lock);
}

double hostk_clock_speed(void)
{
	double s;

	pthread_mutex_lock(&clock_lock);
	s = clock_speed;
	pthread_mutex_unlock(&clock_lock);
	return s;
}

void hostk_real_deadline(uint64_t sim_ns, struct timespec *ts)
{
	uint64_t real, now, sim_now;

	pthread_mutex_lock(&clock_lock);
	start_locked();
	now = real_now();
	sim_now = sim_at_locked(now);
	if (sim_ns <= sim_now)
		real = now;
	else
		real = now + (uint64_t)((double)(sim_ns - sim_now) / clock_speed) + 1;
	pthread_mutex_unlock(&clock_lock);
	if (real > now + SLICE_NS)
		real = now + SLICE_NS;
	ts->tv_sec = (time_t)(real / 1000000000ULL);
	ts->tv_nsec = (long)(real % 1000000000ULL);
}

void hostk_cond_wait_until(pthread_cond_t *cond, pthread_mutex_t *mutex, uint64_t sim_ns)
{
	struct timespec ts;

	if (sim_ns == UINT64_MAX) {
		pthread_cond_wait(cond, mutex);
		return;
	}
	hostk_real_deadline(sim_ns, &ts);
	pthread_cond_clockwait(cond, mutex, CLOCK_MONOTONIC, &ts);
}

void hostk_clock_sleep_ns(uint64_t ns)
{
	pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
	pthread_cond_t c = PTHREAD_COND_INITIALIZER;
	uint64_t deadline = hostk_clock_now_ns() + ns;

	pthread_mutex_lock(&m);
	while (hostk_clock_now_ns() < deadline)
		hostk_cond_wait_until(&c, &m, deadline);
	pthread_mutex_unlock(&m);
	pthread_cond_destroy(&c);
	pthread_mutex_destroy(&m);
}

/* ---- jiffies and kernel delays ------------------------------------------ */

unsigned long hostk_k_jiffies(void)
{
	return INITIAL_JIFFIES_HOST + (unsigned long)(hostk_clock_now_ns() / JIFFY_NS);
}

unsigned long long get_jiffies_64(void)
{
	return hostk_k_jiffies();
}

uint64_t hostk_jiffy_to_ns(unsigned long j)
{
	long since_boot = (long)(j - INITIAL_JIFFIES_HOST);

	return since_boot < 0 ? 0 : (uint64_t)since_boot * JIFFY_NS;
}

long long ktime_get(void)
{
	return (long long)hostk_clock_now_ns();
}

static unsigned long ms_to_jiffies(unsigned int m)
{
	return (m + (1000 / HZ_HOST) - 1) / (1000 / HZ_HOST);
}

void msleep(unsigned int msecs)
{
	long timeout = (long)ms_to_jiffies(msecs) + 1;

	hostk_k_might_sleep("msleep");
	while (timeout)
		timeout = schedule_timeout_uninterruptible(timeout);
}

unsigned long msleep_interruptible(unsigned int msecs)
{
	long timeout = (long)ms_to_jiffies(msecs) + 1;

	hostk_k_might_sleep("msleep_interruptible");
	/* No signals reach kernel threads here, so the sleep always completes. */
	while (timeout)
		timeout = schedule_timeout_interruptible(timeout);
	return 0;
}

void usleep_range(unsigned long min, unsigned long max)
{
	(void)max;
	hostk_k_might_sleep("usleep_range");
	hostk_clock_sleep_ns((uint64_t)min * 1000ULL);
}

void hostk_k_ndelay(unsigned long long nsecs)
{
	uint64_t deadline = hostk_clock_now_ns() + nsecs;

	while (hostk_clock_now_ns() < deadline)
		sched_yield();
}

/* ---- tick listeners ----------------------------------------------------- */

struct hostk_tick_listener {
	hostk_tick_fn cb;
	void *opaque;
	uint64_t period;
	pthread_t thread;
	pthread_mutex_t lock;
	pthread_cond_t cond;
	bool stop;
};

static void *tick_main(void *arg)
{
	struct hostk_tick_listener *l = arg;
	uint64_t next = hostk_clock_now_ns() + l->period;

	pthread_mutex_lock(&l->lock);
	for (;;) {
		uint64_t now = hostk_clock_now_ns();

		if (l->stop)
			break;
		if (now < next) {
			hostk_cond_wait_until(&l->cond, &l->lock, next);
			continue;
		}
		pthread_mutex_unlock(&l->lock);
		l->cb(l->opaque, now);
		pthread_mutex_lock(&l->lock);
		next += l->period;
		if (next <= now)
			next = now + l->period;	/* fell behind: merge missed periods */
	}
	pthread_mutex_unlock(&l->lock);
	return NULL;
}

struct hostk_tick_listener *hostk_clock_add_tick_listener(hostk_tick_fn cb, void *opaque,
							   uint64_t period_ns)
{
	struct hostk_tick_listener *l;

	if (!cb || period_ns == 0)
		return NULL;
	l = calloc(1, sizeof(*l));
	if (!l)
		return NULL;
	l->cb = cb;
	l->opaque = opaque;
	l->period = period_ns;
	pthread_mutex_init(&l->lock, NULL);
	pthread_cond_init(&l->cond, NULL);
	if (pthread_create(&l->thread, NULL, tick_main, l) != 0) {
		pthread_cond_destroy(&l->cond);
		pthread_mutex_destroy(&l->lock);
		free(l);
		return NULL;
	}
	pthread_setname_np(l->thread, "hostk-tick");
	return l;
}

void hostk_clock_remove_tick_listener(struct hostk_tick_listener *l)
{
	if (!l)
		return;
	pthread_mutex_lock(&l->lock);
	l->stop = true;
	pthread_cond_signal(&l->cond);
	pthread_mutex_unlock(&l->lock);
	pthread_join(l->thread, NULL);
	pthread_cond_destroy(&l->cond);
	pthread_mutex_destroy(&l->lock);
	free(l);
}
