// SPDX-License-Identifier: GPL-2.0
/* Kernel-side helpers for the clock, timer, wait queue and kthread tests. */
#include <linux/atomic.h>
#include <linux/delay.h>
#include <linux/hrtimer.h>
#include <linux/jiffies.h>
#include <linux/kthread.h>
#include <linux/ktime.h>
#include <linux/sched.h>
#include <linux/timer.h>
#include <linux/wait.h>

#include "kside.h"

unsigned long ks_jiffies(void)
{
	return jiffies;
}

unsigned long ks_initial_jiffies(void)
{
	return INITIAL_JIFFIES;
}

unsigned long ks_msecs_to_jiffies(unsigned int m)
{
	// Rounds up to whole jiffies: with 10 ms jiffies, 11 ms gives 2.
	return msecs_to_jiffies(m);
}

unsigned int ks_jiffies_to_msecs(unsigned long j)
{
	return jiffies_to_msecs(j);
}

unsigned long ks_usecs_to_jiffies(unsigned int u)
{
	return usecs_to_jiffies(u);
}

int ks_time_after(unsigned long a, unsigned long b)
{
	// Compares through the signed difference, so it stays right across wrap: a = ULONG_MAX - 5 and
	// b = a + 10 (wrapped to 4) give time_after(b, a) true.
	return time_after(a, b);
}

long long ks_ktime_get(void)
{
	return ktime_to_ns(ktime_get());
}

void ks_msleep(unsigned int ms)
{
	msleep(ms);
}

// Busy-waits without sleeping, unlike ks_msleep.
void ks_mdelay(unsigned int ms)
{
	mdelay(ms);
}

/* ---- timer_list --------------------------------------------------------- */

static struct ks_timer {
	struct timer_list timer;
	// Counted atomically because kt_fn increments it in timer context while callers read it from
	// other threads.
	atomic_t fired;
	unsigned long fired_jiffies;
	int saw_interrupt;
	int saw_irq;
} kt;

static void kt_fn(struct timer_list *t)
{
	// Recovers kt from the timer_list embedded in it.
	struct ks_timer *k = from_timer(k, t, timer);

	WRITE_ONCE(k->fired_jiffies, jiffies);
	WRITE_ONCE(k->saw_interrupt, in_interrupt());
	WRITE_ONCE(k->saw_irq, in_irq());
	atomic_inc(&k->fired);
}

int ks_timer_start(unsigned long delay_jiffies)
{
	static int set_up;

	// The timer is set up once so a restart while it is still pending re-arms the same timer
	// instead of reinitializing it.
	if (!set_up) {
		timer_setup(&kt.timer, kt_fn, 0);
		set_up = 1;
	}
	atomic_set(&kt.fired, 0);
	// mod_timer returns 0 if the timer was inactive and 1 if it was pending and has been moved to
	// the new expiry.
	return mod_timer(&kt.timer, jiffies + delay_jiffies);
}

int ks_timer_del(void)
{
	// Returns 1 when a pending timer was deactivated, 0 otherwise; unlike del_timer_sync it does
	// not wait for a callback already running.
	return del_timer(&kt.timer);
}

int ks_timer_pending(void)
{
	return timer_pending(&kt.timer);
}

int ks_timer_fired(void)
{
	return atomic_read(&kt.fired);
}

unsigned long ks_timer_fired_jiffies(void)
{
	return READ_ONCE(kt.fired_jiffies);
}

int ks_timer_saw_interrupt(void)
{
	return READ_ONCE(kt.saw_interrupt);
}

int ks_timer_saw_irq(void)
{
	return READ_ONCE(kt.saw_irq);
}

static struct timer_list slow_timer;
static atomic_t slow_started, slow_finished;
static unsigned int slow_busy_ms;

static void slow_fn(struct timer_list *t)
{
	(void)t;
	atomic_inc(&slow_started);
	// The busy wait keeps the callback running long enough for a caller to catch it between
	// started and finished.
	mdelay(READ_ONCE(slow_busy_ms));
	atomic_inc(&slow_finished);
}

void ks_slow_timer_start(unsigned long delay_jiffies, unsigned int busy_ms)
{
	timer_setup(&slow_timer, slow_fn, 0);
	atomic_set(&slow_started, 0);
	atomic_set(&slow_finished, 0);
	WRITE_ONCE(slow_busy_ms, busy_ms);
	mod_timer(&slow_timer, jiffies + delay_jiffies);
}

int ks_slow_timer_started(void)
{
	return atomic_read(&slow_started);
}

int ks_slow_timer_finished(void)
{
	return atomic_read(&slow_finished);
}

int ks_slow_timer_del_sync(void)
{
	// Waits for a running slow_fn to return, so afterwards started equals finished; returns 1 only
	// if the timer was still pending.
	return del_timer_sync(&slow_timer);
}

static struct timer_list sleeping_timer;

static void sleeping_fn(struct timer_list *t)
{
	(void)t;
	msleep(1);
}

void ks_timer_sleeping_callback(void)
{
	timer_setup(&sleeping_timer, sleeping_fn, 0);
	mod_timer(&sleeping_timer, jiffies + 1);
	msleep(200);
}

/* ---- hrtimer ------------------------------------------------------------ */

static struct hrtimer hr;
static ktime_t hr_period;
static atomic_t hr_ticks;
static int hr_limit;

static enum hrtimer_restart hr_fn(struct hrtimer *t)
{
	// Counts each expiry and stops at the limit: with ticks = 3 the first two calls restart and
	// the third stops, leaving 3; a limit of 1 or less stops at the first.
	if (atomic_inc_return(&hr_ticks) >= READ_ONCE(hr_limit))
		return HRTIMER_NORESTART;
	// Moves the expiry forward by whole periods past now, so periods missed under load are skipped
	// rather than replayed.
	hrtimer_forward_now(t, hr_period);
	return HRTIMER_RESTART;
}

void ks_hr_start(long long period_ns, int ticks)
{
	hrtimer_init(&hr, CLOCK_MONOTONIC, HRTIMER_MODE_REL);
	hr.function = hr_fn;
	hr_period = ns_to_ktime(period_ns);
	atomic_set(&hr_ticks, 0);
	WRITE_ONCE(hr_limit, ticks);
	hrtimer_start(&hr, hr_period, HRTIMER_MODE_REL);
}

int ks_hr_ticks(void)
{
	return atomic_read(&hr_ticks);
}

int ks_hr_cancel(void)
{
	// Returns 1 if the timer was queued when cancelled, 0 otherwise, and waits for a running hr_fn
	// to finish.
	return hrtimer_cancel(&hr);
}

/* ---- wait queue --------------------------------------------------------- */

static DECLARE_WAIT_QUEUE_HEAD(ks_wq);
static int ks_flag;

void ks_wq_reset(void)
{
	WRITE_ONCE(ks_flag, 0);
}

void ks_wq_set_and_wake(int interruptible_only)
{
	// The flag is set before waking so a woken waiter finds its condition true.
	WRITE_ONCE(ks_flag, 1);
	// wake_up_interruptible wakes only interruptible sleepers, so a waiter in ks_wq_wait_timeout
	// stays asleep until its timeout.
	if (interruptible_only)
		wake_up_interruptible(&ks_wq);
	else
		wake_up(&ks_wq);
}

long ks_wq_wait_timeout(long timeout)
{
	// Returns 0 on timeout with the flag still clear, otherwise the jiffies left (at least 1); the
	// interruptible variant can also return -ERESTARTSYS on a signal.
	return wait_event_timeout(ks_wq, READ_ONCE(ks_flag), timeout);
}

long ks_wq_wait_interruptible_timeout(long timeout)
{
	return wait_event_interruptible_timeout(ks_wq, READ_ONCE(ks_flag), timeout);
}

/* ---- kthreads ----------------------------------------------------------- */

static struct task_struct *counter_task;

static DECLARE_WAIT_QUEUE_HEAD(count_wq);
static int count_started;

/* Counts its rounds; each round waits up to 10 s for kthread_stop. */
static int count_fn(void *data)
{
	int n = 0;

	(void)data;
	WRITE_ONCE(count_started, 1);
	// kthread_stop wakes the thread and makes the wait's condition true, so a stop ends the
	// current round at once.
	while (!kthread_should_stop()) {
		n++;
		wait_event_interruptible_timeout(count_wq, kthread_should_stop(), 10 * HZ);
	}
	// Becomes kthread_stop's result: a stop during the first wait returns 1.
	return n;
}

int ks_kthread_counting_started(void)
{
	return READ_ONCE(count_started);
}

int ks_kthread_counting_run(void)
{
	WRITE_ONCE(count_started, 0);
	// kthread_run creates and wakes the thread; the name expands to "ks-count/0".
	counter_task = kthread_run(count_fn, NULL, "ks-count/%d", 0);
	return IS_ERR(counter_task) ? (int)PTR_ERR(counter_task) : 0;
}

int ks_kthread_counting_stop(void)
{
	// Returns count_fn's round count once the thread has exited.
	return kthread_stop(counter_task);
}

static int mark_fn(void *data)
{
	*(int *)data = 1;
	return 0;
}

int ks_kthread_never_woken(int *ran)
{
	struct task_struct *t = kthread_create(mark_fn, ran, "ks-idle");

	if (IS_ERR(t))
		return (int)PTR_ERR(t);
	// The thread was created but never woken; in the kernel, stopping it then makes it exit before
	// mark_fn runs, kthread_stop returns -EINTR, and *ran keeps whatever the caller put there.
	return kthread_stop(t);
}
