// SPDX-License-Identifier: GPL-2.0
/*
 * timer_list and hrtimer, run by the simulated clock's thread when simulated
 * time reaches them. Callbacks run as the kernel runs them, in softirq
 * context: under the irq lock, with in_interrupt() true. A callback may re-arm its own
 * timer; del_timer_sync and hrtimer_cancel wait for a running callback.
 */
#include <errno.h>
#include <string.h>

#include "internal.h"

// KIND_NONE is what a zeroed timer holds, so check_setup catches a timer that was never set up.
enum { KIND_NONE, KIND_TIMER_LIST, KIND_HRTIMER };

// Overlays the start of the caller's timer storage, which the static assert below checks. pending
// is true exactly while the node is linked into queue.
struct timer_impl {
	struct timer_impl *next, *prev;
	uint64_t expires_ns;
	int kind;
	bool pending;
};

_Static_assert(sizeof(struct timer_impl) <= sizeof(struct hostk_k_timer), "timer node too small");

static pthread_cond_t timer_done = PTHREAD_COND_INITIALIZER;	/* a callback returned */
// The queue is unsorted and doubly linked, with the newest node at the head. running is the node
// whose callback is executing, or NULL.
static struct timer_impl *queue;
static struct timer_impl *running;

static struct timer_impl *ti(const void *timer)
{
	return (struct timer_impl *)timer;
}

// Pushes at the head and kicks the simulated clock so that it recomputes the next expiry.
static void enqueue_locked(struct timer_impl *t)
{
	t->prev = NULL;
	t->next = queue;
	if (queue)
		queue->prev = t;
	queue = t;
	t->pending = true;
	hostk_sim_kick_locked();
}

// Does nothing for a node that is not queued, so a double delete or a delete of a never-armed
// timer is harmless.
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

// Linear scan; returns UINT64_MAX when nothing is queued.
uint64_t hostk_timers_next_locked(void)
{
	uint64_t first = UINT64_MAX;

	for (struct timer_impl *t = queue; t; t = t->next)
		if (t->expires_ns < first)
			first = t->expires_ns;
	return first;
}

/* Earliest first; among equal expiries the one queued first. */
bool hostk_timers_run_due_locked(uint64_t now)
{
	struct timer_impl *t, *first = NULL;
	enum hrtimer_restart restart = HRTIMER_NORESTART;

	// Because enqueue pushes at the head, the list runs newest to oldest. Using <= lets a later
	// node win a tie, so the oldest of equal expiries is chosen.
	for (t = queue; t; t = t->next)
		if (t->expires_ns <= now && (!first || t->expires_ns <= first->expires_ns))
			first = t;
	if (!first)
		return false;
	// The node is unlinked and marked running before the sim lock is dropped. A callback can then
	// re-arm it through mod_timer or hrtimer_start, which take that lock, and cancellers can see
	// it is running.
	dequeue_locked(first);
	running = first;
	hostk_sim_count_locked(1);
	hostk_sim_unlock();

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

	// Returns with the sim mutex held again, as the _locked name requires of the caller.
	pthread_mutex_lock(&hostk_sim_mutex);
	running = NULL;
	// A callback that re-armed the timer has already queued it, so the node is only enqueued here
	// when it is not pending; this avoids a double insert.
	if (restart == HRTIMER_RESTART && !first->pending)
		enqueue_locked(first);
	// Wakes every thread in wait_running_locked; each rechecks running against its own timer.
	pthread_cond_broadcast(&timer_done);
	hostk_sim_count_locked(-1);
	return true;
}

static void lock_timers(void)
{
	hostk_sim_lock();
}

static void unlock_timers(void)
{
	hostk_sim_unlock();
}

/* Waits for t's running callback; timer_lock held. */
static void wait_running_locked(struct timer_impl *t, const char *what)
{
	if (running != t)
		return;
	// The callback runs under the irq lock, so a caller in interrupt context would wait for a
	// callback that cannot finish.
	if (hostk_ctx.softirq || hostk_ctx.hardirq || hostk_ctx.irq_depth)
		hostk_bug("%s: would wait for the timer's callback with interrupts off (deadlock)",
			  what);
	while (running == t)
		pthread_cond_wait(&timer_done, &hostk_sim_mutex);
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
	// expires keeps the caller's jiffies value, while expires_ns is what the queue scan compares.
	t->expires_ns = hostk_jiffy_to_ns(expires);
	enqueue_locked(t);
	unlock_timers();
	return was_pending;
}

void add_timer(struct timer_list *timer)
{
	if (timer_pending(timer))
		hostk_bug("add_timer of a pending timer");
	// Arms at the expires value the caller stored in the timer beforehand.
	mod_timer(timer, timer->expires);
}

int del_timer(struct timer_list *timer)
{
	struct timer_impl *t = ti(timer);
	int was_pending;

	lock_timers();
	was_pending = t->pending;
	dequeue_locked(t);
	unlock_timers();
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
	unlock_timers();
	return was_pending;
}

int timer_pending(const struct timer_list *timer)
{
	int pending;

	lock_timers();
	pending = ti(timer)->pending;
	unlock_timers();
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
	lock_timers();
	// A relative time is added to the current simulated time, and a negative result is clamped to
	// 0, which makes the timer due at once.
	if (mode & HRTIMER_MODE_REL)
		expires += (long long)hostk_sim_now_locked();
	dequeue_locked(t);
	t->expires_ns = expires < 0 ? 0 : (uint64_t)expires;
	enqueue_locked(t);
	unlock_timers();
}

int hrtimer_try_to_cancel(struct hrtimer *timer)
{
	struct timer_impl *t = ti(timer);
	int ret;

	lock_timers();
	// Returns -1 and leaves the node alone while its callback runs, 1 if it was queued, and 0
	// otherwise.
	if (running == t) {
		ret = -1;
	} else {
		ret = t->pending;
		dequeue_locked(t);
	}
	unlock_timers();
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
	unlock_timers();
	return ret;
}

// Moves expiry past now in whole intervals and returns the count of intervals moved. For example,
// expires 100, now 350, interval 100: delta 250 gives orun 2 and expires 300. That is not past
// 350, so orun becomes 3 and the new expiry is 400. It returns 0 when the timer is queued or not
// yet expired.
unsigned long long hrtimer_forward(struct hrtimer *timer, long long now, long long interval)
{
	struct timer_impl *t = ti(timer);
	unsigned long long orun = 1;
	long long delta, expires;

	lock_timers();
	if (t->pending) {
		unlock_timers();
		printk("\0014WARNING: hrtimer_forward on a queued timer\n");
		return 0;
	}
	expires = (long long)t->expires_ns;
	delta = now - expires;
	if (delta < 0) {
		unlock_timers();
		return 0;
	}
	// Clamping to 1 keeps the division defined for a zero or negative interval.
	if (interval < 1)
		interval = 1;
	if (delta >= interval) {
		orun = (unsigned long long)(delta / interval);
		expires += interval * (long long)orun;
		if (expires > now) {
			t->expires_ns = (uint64_t)expires;
			unlock_timers();
			return orun;
		}
		orun++;
	}
	t->expires_ns = (uint64_t)(expires + interval);
	unlock_timers();
	return orun;
}

bool hrtimer_active(const struct hrtimer *timer)
{
	bool active;

	lock_timers();
	// A timer counts as active while queued and also while its callback runs.
	active = ti(timer)->pending || running == ti(timer);
	unlock_timers();
	return active;
}
