// SPDX-License-Identifier: GPL-2.0
/*
 * timer_list and hrtimer on one timer thread driven by the simulated clock.
 * Callbacks run as the kernel runs them, in softirq context: on that thread,
 * under the irq lock, with in_interrupt() true. A callback may re-arm its own
 * timer; del_timer_sync and hrtimer_cancel wait for a running callback.
 */
#include <errno.h>
#include <string.h>

#include "internal.h"

enum { KIND_NONE, KIND_TIMER_LIST, KIND_HRTIMER };

struct timer_impl {
	struct timer_impl *next, *prev;
	uint64_t expires_ns;
	int kind;
	bool pending;
};

_Static_assert(sizeof(struct timer_impl) <= sizeof(struct hostk_k_timer), "timer node too small");

static pthread_mutex_t timer_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t timer_cond = PTHREAD_COND_INITIALIZER;	/* queue changed */
static pthread_cond_t timer_done = PTHREAD_COND_INITIALIZER;	/* a callback returned */
static struct timer_impl *queue;
static struct timer_impl *running;
static pthread_once_t timer_once = PTHREAD_ONCE_INIT;
static pthread_t timer_thread;

static struct timer_impl *ti(const void *timer)
{
	return (struct timer_impl *)timer;
}

static void enqueue_locked(struct timer_impl *t)
{
	t->prev = NULL;
	t->next = queue;
	if (queue)
		queue->prev = t;
	queue = t;
	t->pending = true;
	pthread_cond_signal(&timer_cond);
}

static void dequeue_locked(struct timer_impl *t)
{
	if (!t->pending)
		return;
	if (t->prev)
		t->prev->next = t->next;
	else
		queue = t->next;
	if (t->next)
		t->next->prev = t->prev;
	t->next = t->prev = NULL;
	t->pending = false;
}

static void *timer_main(void *arg)
{
	(void)arg;
	pthread_mutex_lock(&timer_lock);
	for (;;) {
		struct timer_impl *t, *first = NULL;
		enum hrtimer_restart restart = HRTIMER_NORESTART;

		for (t = queue; t; t = t->next)
			if (!first || t->expires_ns < first->expires_ns)
				first = t;
		if (!first) {
			pthread_cond_wait(&timer_cond, &timer_lock);
			continue;
		}
		if (first->expires_ns > hostk_clock_now_ns()) {
			hostk_cond_wait_until(&timer_cond, &timer_lock, first->expires_ns);
			continue;
		}
		dequeue_locked(first);
		running = first;
		pthread_mutex_unlock(&timer_lock);

		hostk_irq_lock();
		hostk_ctx.softirq++;
		if (first->kind == KIND_TIMER_LIST) {
			struct timer_list *tl = (struct timer_list *)first;

			tl->function(tl);
		} else {
			struct hrtimer *hr = (struct hrtimer *)first;

			restart = hr->function(hr);
		}
		hostk_ctx.softirq--;
		hostk_irq_unlock();

		pthread_mutex_lock(&timer_lock);
		running = NULL;
		if (restart == HRTIMER_RESTART && !first->pending)
			enqueue_locked(first);
		pthread_cond_broadcast(&timer_done);
	}
	return NULL;
}

static void start_timer_thread(void)
{
	if (pthread_create(&timer_thread, NULL, timer_main, NULL) != 0)
		hostk_bug("cannot start the timer thread");
	pthread_setname_np(timer_thread, "hostk-timers");
}

static void lock_timers(void)
{
	pthread_once(&timer_once, start_timer_thread);
	pthread_mutex_lock(&timer_lock);
}

/* Waits for t's running callback; timer_lock held. */
static void wait_running_locked(struct timer_impl *t, const char *what)
{
	if (running != t)
		return;
	if (hostk_ctx.softirq || hostk_ctx.hardirq || hostk_ctx.irq_depth)
		hostk_bug("%s: would wait for the timer's callback with interrupts off (deadlock)",
			  what);
	while (running == t)
		pthread_cond_wait(&timer_done, &timer_lock);
}

/* ---- timer_list --------------------------------------------------------- */

void timer_setup(struct timer_list *timer, void (*callback)(struct timer_list *),
		 unsigned int flags)
{
	memset(&timer->__ht, 0, sizeof(timer->__ht));
	ti(timer)->kind = KIND_TIMER_LIST;
	timer->function = callback;
	timer->flags = flags;
	timer->expires = 0;
}

static void check_setup(const struct timer_impl *t, int kind, const char *what)
{
	if (t->kind != kind)
		hostk_bug("%s on a timer that was not initialised", what);
}

int mod_timer(struct timer_list *timer, unsigned long expires)
{
	struct timer_impl *t = ti(timer);
	int was_pending;

	check_setup(t, KIND_TIMER_LIST, "mod_timer");
	lock_timers();
	was_pending = t->pending;
	dequeue_locked(t);
	timer->expires = expires;
	t->expires_ns = hostk_jiffy_to_ns(expires);
	enqueue_locked(t);
	pthread_mutex_unlock(&timer_lock);
	return was_pending;
}

void add_timer(struct timer_list *timer)
{
	if (timer_pending(timer))
		hostk_bug("add_timer of a pending timer");
	mod_timer(timer, timer->expires);
}

int del_timer(struct timer_list *timer)
{
	struct timer_impl *t = ti(timer);
	int was_pending;

	lock_timers();
	was_pending = t->pending;
	dequeue_locked(t);
	pthread_mutex_unlock(&timer_lock);
	return was_pending;
}

int del_timer_sync(struct timer_list *timer)
{
	struct timer_impl *t = ti(timer);
	int was_pending;

	if (hostk_ctx.hardirq)
		hostk_bug("del_timer_sync in interrupt context");
	lock_timers();
	wait_running_locked(t, "del_timer_sync");
	was_pending = t->pending;
	dequeue_locked(t);
	pthread_mutex_unlock(&timer_lock);
	return was_pending;
}

int timer_pending(const struct timer_list *timer)
{
	int pending;

	lock_timers();
	pending = ti(timer)->pending;
	pthread_mutex_unlock(&timer_lock);
	return pending;
}

/* ---- hrtimer ------------------------------------------------------------ */

void hrtimer_init(struct hrtimer *timer, int which_clock, enum hrtimer_mode mode)
{
	(void)which_clock;
	(void)mode;
	memset(timer, 0, sizeof(*timer));
	ti(timer)->kind = KIND_HRTIMER;
}

void hrtimer_start(struct hrtimer *timer, long long tim, const enum hrtimer_mode mode)
{
	struct timer_impl *t = ti(timer);
	long long expires = tim;

	check_setup(t, KIND_HRTIMER, "hrtimer_start");
	if (mode & HRTIMER_MODE_REL)
		expires += (long long)hostk_clock_now_ns();
	lock_timers();
	dequeue_locked(t);
	t->expires_ns = expires < 0 ? 0 : (uint64_t)expires;
	enqueue_locked(t);
	pthread_mutex_unlock(&timer_lock);
}

int hrtimer_try_to_cancel(struct hrtimer *timer)
{
	struct timer_impl *t = ti(timer);
	int ret;

	lock_timers();
	if (running == t) {
		ret = -1;
	} else {
		ret = t->pending;
		dequeue_locked(t);
	}
	pthread_mutex_unlock(&timer_lock);
	return ret;
}

int hrtimer_cancel(struct hrtimer *timer)
{
	struct timer_impl *t = ti(timer);
	int ret;

	if (hostk_ctx.hardirq)
		hostk_bug("hrtimer_cancel in interrupt context");
	lock_timers();
	wait_running_locked(t, "hrtimer_cancel");
	ret = t->pending;
	dequeue_locked(t);
	pthread_mutex_unlock(&timer_lock);
	return ret;
}

unsigned long long hrtimer_forward(struct hrtimer *timer, long long now, long long interval)
{
	struct timer_impl *t = ti(timer);
	unsigned long long orun = 1;
	long long delta, expires;

	lock_timers();
	if (t->pending) {
		pthread_mutex_unlock(&timer_lock);
		printk("\0014WARNING: hrtimer_forward on a queued timer\n");
		return 0;
	}
	expires = (long long)t->expires_ns;
	delta = now - expires;
	if (delta < 0) {
		pthread_mutex_unlock(&timer_lock);
		return 0;
	}
	if (interval < 1)
		interval = 1;
	if (delta >= interval) {
		orun = (unsigned long long)(delta / interval);
		expires += interval * (long long)orun;
		if (expires > now) {
			t->expires_ns = (uint64_t)expires;
			pthread_mutex_unlock(&timer_lock);
			return orun;
		}
		orun++;
	}
	t->expires_ns = (uint64_t)(expires + interval);
	pthread_mutex_unlock(&timer_lock);
	return orun;
}

bool hrtimer_active(const struct hrtimer *timer)
{
	bool active;

	lock_timers();
	active = ti(timer)->pending || running == ti(timer);
	pthread_mutex_unlock(&timer_lock);
	return active;
}
