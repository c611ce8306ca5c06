// SPDX-License-Identifier: GPL-2.0
/*
 * The simulated clock. Simulated time stands still while any simulated
 * context runs: a kernel thread, a timer callback, an interrupt handler run by
 * the hardware model, a user thread inside a file operation, or a thread that
 * holds the clock. When every one of them waits, the clock thread moves time
 * to the earliest deadline (a sleep, a timer, a hardware event) and releases
 * what is due there. A test of a ten-second move therefore takes as long as
 * its computation, and no result depends on the machine's load.
 *
 * The cap keeps simulated time at most "speed" times real time since the
 * last speed change (infinite speed: no cap), so that mechsim can serve
 * people and programs that wait in real time.
 *
 * Every wake-up of a counted context is counted by its waker, before the
 * woken thread gets a CPU: otherwise time could slip forward in the window
 * between the waker going to sleep and the woken thread starting.
 *
 * Lock order: any other lock of the layer or the models, then sim_lock. The
 * clock thread never holds sim_lock while it calls out.
 */
#include <errno.h>
#include <math.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "internal.h"

/* Simulated time not yet spent, after a long computation, that the cap lets
 * catch up at once; the rest is dropped, so a paused process does not race. */
#define CATCH_UP_REAL_NS 50000000ULL

pthread_mutex_t hostk_sim_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t clock_cond = PTHREAD_COND_INITIALIZER;	/* something to look at */
static pthread_cond_t source_done = PTHREAD_COND_INITIALIZER;
static uint64_t sim_now;
static int running;		/* counted contexts not waiting */
static double clock_speed = 1.0;
static uint64_t anchor_real, anchor_sim;
static struct hostk_sleeper *sleepers;
static pthread_once_t clock_once = PTHREAD_ONCE_INIT;
static pthread_t clock_thread;
static __thread int hold_depth;

struct hostk_clock_source {
	struct hostk_clock_source *next, *prev;
	hostk_source_fn fn;
	void *opaque;
	uint64_t when;
	bool busy;
	bool removing;		/* runs no more: a source that reschedules itself at
				 * once would otherwise keep its remover waiting */
};
static struct hostk_clock_source *sources;

static uint64_t real_now(void)
{
	struct timespec ts;

	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (uint64_t)ts.tv_sec * 1000000000ULL + (uint64_t)ts.tv_nsec;
}

static void *clock_main(void *arg);
static void clamp_lag_locked(void);

static void start_clock(void)
{
	anchor_real = real_now();
	anchor_sim = 0;
	if (pthread_create(&clock_thread, NULL, clock_main, NULL) != 0)
		hostk_bug("cannot start the clock thread");
	pthread_setname_np(clock_thread, "hostk-clock");
}

void hostk_sim_lock(void)
{
	pthread_once(&clock_once, start_clock);
	pthread_mutex_lock(&hostk_sim_mutex);
}

void hostk_sim_unlock(void)
{
	pthread_mutex_unlock(&hostk_sim_mutex);
}

void hostk_sim_kick_locked(void)
{
	pthread_cond_signal(&clock_cond);
}

uint64_t hostk_sim_now_locked(void)
{
	return sim_now;
}

bool hostk_sim_counted(void)
{
	return hold_depth > 0;
}

void hostk_sim_set_counted(bool counted)
{
	hold_depth = counted ? 1 : 0;
}

void hostk_sim_count_locked(int delta)
{
	running += delta;
	if (running < 0)
		hostk_bug("simulated clock: more contexts released than held");
	if (running == 0) {
		clamp_lag_locked();
		pthread_cond_signal(&clock_cond);
	}
}

static bool uncapped(void)
{
	return isinf(clock_speed);
}

/* The latest simulated time the cap allows at real time real. */
static uint64_t cap_locked(uint64_t real)
{
	if (uncapped())
		return UINT64_MAX;
	return anchor_sim + (uint64_t)((double)(real - anchor_real) * clock_speed);
}

/* Time stood still while contexts ran: let the cap catch up at most
 * CATCH_UP_REAL_NS of it, so a long computation does not make a burst. */
static void clamp_lag_locked(void)
{
	uint64_t real = real_now();

	if (uncapped() || cap_locked(real) <= sim_now)
		return;
	if ((double)(cap_locked(real) - sim_now) > (double)CATCH_UP_REAL_NS * clock_speed) {
		anchor_sim = sim_now;
		anchor_real = real - CATCH_UP_REAL_NS;
	}
}

static uint64_t earliest_locked(void)
{
	uint64_t first = hostk_timers_next_locked();
	struct hostk_sleeper *s;
	struct hostk_clock_source *src;

	for (s = sleepers; s; s = s->next)
		if (s->deadline < first)
			first = s->deadline;
	for (src = sources; src; src = src->next)
		if (src->when < first && !src->removing)
			first = src->when;
	return first;
}

/* ---- sleepers ------------------------------------------------------------ */

static void unlink_sleeper_locked(struct hostk_sleeper *s)
{
	if (s->prev)
		s->prev->next = s->next;
	else
		sleepers = s->next;
	if (s->next)
		s->next->prev = s->prev;
	s->next = s->prev = NULL;
	s->waiting = false;
}

static void release_locked(struct hostk_sleeper *s, bool timed_out)
{
	unlink_sleeper_locked(s);
	s->released = true;
	s->timed_out = timed_out;
	if (s->counted)
		running++;
	pthread_cond_signal(&s->cond);
}

void hostk_sleeper_init(struct hostk_sleeper *s)
{
	s->next = s->prev = NULL;
	s->deadline = UINT64_MAX;
	pthread_cond_init(&s->cond, NULL);
	s->waiting = s->released = s->timed_out = s->token = s->counted = false;
}

void hostk_sleeper_destroy(struct hostk_sleeper *s)
{
	pthread_cond_destroy(&s->cond);
}

bool hostk_sim_block_locked(struct hostk_sleeper *s, uint64_t deadline)
{
	if (s->token) {
		s->token = false;
		return true;
	}
	if (deadline <= sim_now)
		return false;
	s->deadline = deadline;
	s->counted = hold_depth > 0;
	s->released = false;
	s->waiting = true;
	s->prev = NULL;
	s->next = sleepers;
	if (sleepers)
		sleepers->prev = s;
	sleepers = s;
	if (s->counted)
		hostk_sim_count_locked(-1);
	else
		pthread_cond_signal(&clock_cond);	/* a new deadline */
	while (!s->released)
		pthread_cond_wait(&s->cond, &hostk_sim_mutex);
	s->released = false;
	if (s->timed_out)
		return false;
	s->token = false;
	return true;
}

void hostk_sim_wake_locked(struct hostk_sleeper *s)
{
	if (s->waiting)
		release_locked(s, false);
	else
		s->token = true;
}

/* ---- the clock thread ---------------------------------------------------- */

static bool run_due_source_locked(void)
{
	struct hostk_clock_source *src;

	for (src = sources; src; src = src->next) {
		if (src->when > sim_now || src->removing)
			continue;
		src->when = UINT64_MAX;
		src->busy = true;
		running++;
		pthread_mutex_unlock(&hostk_sim_mutex);
		src->fn(src->opaque, sim_now);
		pthread_mutex_lock(&hostk_sim_mutex);
		src->busy = false;
		hostk_sim_count_locked(-1);
		pthread_cond_broadcast(&source_done);
		return true;
	}
	return false;
}

static bool wake_due_sleepers_locked(void)
{
	struct hostk_sleeper *s, *next;
	bool any = false;

	for (s = sleepers; s; s = next) {
		next = s->next;
		if (s->deadline <= sim_now) {
			release_locked(s, true);
			any = true;
		}
	}
	return any;
}

static void wait_real_locked(uint64_t sim_target)
{
	uint64_t real = anchor_real + (uint64_t)((double)(sim_target - anchor_sim) / clock_speed) + 1;
	struct timespec ts = { .tv_sec = (time_t)(real / 1000000000ULL),
			       .tv_nsec = (long)(real % 1000000000ULL) };

	pthread_cond_clockwait(&clock_cond, &hostk_sim_mutex, CLOCK_MONOTONIC, &ts);
}

static void *clock_main(void *arg)
{
	(void)arg;
	/* Callbacks run here as a counted context (the loop below counts it). */
	hold_depth = 1;
	pthread_mutex_lock(&hostk_sim_mutex);
	for (;;) {
		uint64_t due;

		if (running > 0) {
			pthread_cond_wait(&clock_cond, &hostk_sim_mutex);
			continue;
		}
		due = earliest_locked();
		if (due == UINT64_MAX) {
			pthread_cond_wait(&clock_cond, &hostk_sim_mutex);
			continue;
		}
		if (due > sim_now) {
			uint64_t cap = cap_locked(real_now());

			if (cap < due) {
				/* Nothing runs: time flows with real time meanwhile. */
				if (cap > sim_now)
					sim_now = cap;
				wait_real_locked(due);
				continue;
			}
			sim_now = due;
		}
		/* One at a time: the hardware first, then timers, then sleepers;
		 * whatever they wake runs before the next one is looked at. */
		if (run_due_source_locked())
			continue;
		if (hostk_timers_run_due_locked(sim_now))
			continue;
		wake_due_sleepers_locked();
	}
	return NULL;
}

/* ---- the public clock ---------------------------------------------------- */

uint64_t hostk_clock_now_ns(void)
{
	uint64_t now;

	hostk_sim_lock();
	if (running == 0 && !uncapped()) {
		/* Nothing runs: capped time flows with real time up to the next
		 * deadline, which only the clock thread passes. */
		uint64_t limit = cap_locked(real_now());
		uint64_t due = earliest_locked();

		if (due < limit)
			limit = due;
		if (limit > sim_now)
			sim_now = limit;
	}
	now = sim_now;
	hostk_sim_unlock();
	return now;
}

void hostk_clock_set_speed(double factor)
{
	if (!(factor > 0.0)) {
		fprintf(stderr, "hostk: clock speed %g ignored, must be > 0\n", factor);
		return;
	}
	hostk_sim_lock();
	anchor_real = real_now();
	anchor_sim = sim_now;
	clock_speed = factor;
	pthread_cond_signal(&clock_cond);
	hostk_sim_unlock();
}

double hostk_clock_speed(void)
{
	double s;

	hostk_sim_lock();
	s = clock_speed;
	hostk_sim_unlock();
	return s;
}

void hostk_clock_hold(void)
{
	hostk_sim_lock();
	if (hold_depth++ == 0)
		running++;
	hostk_sim_unlock();
}

void hostk_clock_release(void)
{
	hostk_sim_lock();
	if (hold_depth <= 0)
		hostk_bug("hostk_clock_release without hostk_clock_hold");
	if (--hold_depth == 0)
		hostk_sim_count_locked(-1);
	hostk_sim_unlock();
}

void hostk_clock_sleep_until_ns(uint64_t deadline)
{
	struct hostk_sleeper s;

	hostk_sleeper_init(&s);
	hostk_sim_lock();
	while (sim_now < deadline)
		hostk_sim_block_locked(&s, deadline);
	hostk_sim_unlock();
	hostk_sleeper_destroy(&s);
}

void hostk_clock_sleep_ns(uint64_t ns)
{
	uint64_t start;

	hostk_sim_lock();
	start = sim_now;
	hostk_sim_unlock();
	if (hold_depth == 0)
		start = hostk_clock_now_ns();	/* an outside thread: what it sees now */
	hostk_clock_sleep_until_ns(start + ns);
}

/* ---- hardware event sources --------------------------------------------- */

struct hostk_clock_source *hostk_clock_add_source(hostk_source_fn fn, void *opaque)
{
	struct hostk_clock_source *src;

	if (!fn)
		return NULL;
	src = calloc(1, sizeof(*src));
	if (!src)
		return NULL;
	src->fn = fn;
	src->opaque = opaque;
	src->when = UINT64_MAX;
	hostk_sim_lock();
	src->next = sources;
	if (sources)
		sources->prev = src;
	sources = src;
	hostk_sim_unlock();
	return src;
}

void hostk_clock_source_at(struct hostk_clock_source *src, uint64_t when_ns)
{
	hostk_sim_lock();
	src->when = when_ns;
	pthread_cond_signal(&clock_cond);
	hostk_sim_unlock();
}

void hostk_clock_remove_source(struct hostk_clock_source *src)
{
	if (!src)
		return;
	hostk_sim_lock();
	src->removing = true;
	while (src->busy)
		pthread_cond_wait(&source_done, &hostk_sim_mutex);
	if (src->prev)
		src->prev->next = src->next;
	else
		sources = src->next;
	if (src->next)
		src->next->prev = src->prev;
	hostk_sim_unlock();
	free(src);
}

/* ---- tick listeners, on a source ----------------------------------------- */

struct hostk_tick_listener {
	hostk_tick_fn cb;
	void *opaque;
	uint64_t period;
	struct hostk_clock_source *src;
};

static void tick_run(void *opaque, uint64_t now)
{
	struct hostk_tick_listener *l = opaque;

	l->cb(l->opaque, now);
	hostk_clock_source_at(l->src, now + l->period);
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
	l->src = hostk_clock_add_source(tick_run, l);
	if (!l->src) {
		free(l);
		return NULL;
	}
	hostk_clock_source_at(l->src, hostk_clock_now_ns() + period_ns);
	return l;
}

void hostk_clock_remove_tick_listener(struct hostk_tick_listener *l)
{
	if (!l)
		return;
	hostk_clock_remove_source(l->src);
	free(l);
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

/*
 * A busy-wait takes simulated time. Where the caller could sleep it waits as
 * a sleeper would (others run meanwhile, as on other CPUs); with interrupts
 * or preemption off it moves the clock itself, since it may be the very
 * context (a handler on the clock thread) that would have to move it.
 */
void hostk_k_ndelay(unsigned long long nsecs)
{
	if (hostk_in_atomic()) {
		hostk_sim_lock();
		sim_now += nsecs;
		hostk_sim_unlock();
		return;
	}
	hostk_clock_sleep_ns(nsecs);
}
