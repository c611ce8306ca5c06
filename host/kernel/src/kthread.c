// SPDX-License-Identifier: GPL-2.0
/*
 * Tasks. Every thread that enters the driver has a task_struct: kernel threads
 * made by kthread_create, and lazily one for any other thread (test threads
 * and mechsim's clients play user processes). A task sleeps on its own
 * condition variable until its state is TASK_RUNNING again, which is how
 * wake_up_process, wait queues and schedule_timeout meet, as in the kernel.
 */
#include <errno.h>
#include <sched.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "internal.h"

struct task_struct {
	struct hostk_sleeper sleeper;	/* under the sim lock, as state is */
	unsigned int state;
	bool kthread;
	bool should_stop;
	bool done;
	struct task_struct *stopper;
	int (*threadfn)(void *data);
	void *data;
	int result;
	long nice;
	pthread_t thread;
	char comm[64];
};

static __thread struct task_struct *current_task;
static pthread_key_t task_key;
static pthread_once_t task_key_once = PTHREAD_ONCE_INIT;

static void free_task(struct task_struct *t)
{
	hostk_sleeper_destroy(&t->sleeper);
	free(t);
}

static void user_task_exit(void *p)
{
	free_task(p);
}

static void make_task_key(void)
{
	pthread_key_create(&task_key, user_task_exit);
}

static struct task_struct *new_task(void)
{
	struct task_struct *t = calloc(1, sizeof(*t));

	if (!t)
		return NULL;
	hostk_sleeper_init(&t->sleeper);
	t->state = TASK_RUNNING_HOST;
	return t;
}

struct task_struct *get_current(void)
{
	if (!current_task) {
		struct task_struct *t = new_task();

		if (!t)
			hostk_bug("out of memory for a task");
		pthread_getname_np(pthread_self(), t->comm, sizeof(t->comm));
		pthread_once(&task_key_once, make_task_key);
		pthread_setspecific(task_key, t);
		current_task = t;
	}
	return current_task;
}

struct hostk_sleeper *hostk_current_sleeper(void)
{
	return &get_current()->sleeper;
}

void hostk_k_set_current_state(unsigned int state)
{
	struct task_struct *t = get_current();

	hostk_sim_lock();
	t->state = state;
	hostk_sim_unlock();
}

int hostk_wake_task(struct task_struct *t, unsigned int mode)
{
	int woken = 0;

	hostk_sim_lock();
	if (t->state & mode) {
		t->state = TASK_RUNNING_HOST;
		hostk_sim_wake_locked(&t->sleeper);
		woken = 1;
	}
	hostk_sim_unlock();
	return woken;
}

int wake_up_process(struct task_struct *p)
{
	return hostk_wake_task(p, TASK_INTERRUPTIBLE_HOST | TASK_UNINTERRUPTIBLE_HOST);
}

/* Sleeps while the state is not TASK_RUNNING, until deadline (simulated ns). */
static void sleep_until(struct task_struct *t, uint64_t deadline)
{
	hostk_sim_lock();
	while (t->state != TASK_RUNNING_HOST && hostk_sim_now_locked() < deadline)
		hostk_sim_block_locked(&t->sleeper, deadline);
	t->state = TASK_RUNNING_HOST;
	hostk_sim_unlock();
}

void schedule(void)
{
	hostk_k_might_sleep("schedule");
	sleep_until(get_current(), UINT64_MAX);
}

long schedule_timeout(long timeout)
{
	unsigned long expire;
	long left;

	hostk_k_might_sleep("schedule_timeout");
	if (timeout == MAX_SCHEDULE_TIMEOUT_HOST) {
		schedule();
		return timeout;
	}
	if (timeout < 0) {
		printk("\0013schedule_timeout: wrong timeout value %lx\n", (unsigned long)timeout);
		hostk_k_set_current_state(TASK_RUNNING_HOST);
		return 0;
	}
	expire = hostk_k_jiffies() + (unsigned long)timeout;
	sleep_until(get_current(), hostk_jiffy_to_ns(expire));
	left = (long)(expire - hostk_k_jiffies());
	return left < 0 ? 0 : left;
}

long schedule_timeout_interruptible(long timeout)
{
	hostk_k_set_current_state(TASK_INTERRUPTIBLE_HOST);
	return schedule_timeout(timeout);
}

long schedule_timeout_uninterruptible(long timeout)
{
	hostk_k_set_current_state(TASK_UNINTERRUPTIBLE_HOST);
	return schedule_timeout(timeout);
}

int cond_resched(void)
{
	hostk_k_might_sleep("cond_resched");
	sched_yield();
	return 0;
}

/* ---- kernel threads ----------------------------------------------------- */

static void *kthread_main(void *arg)
{
	struct task_struct *t = arg;
	bool run;

	current_task = t;
	/* Counted from its creation (the creator counted it), so that time
	 * cannot pass before it reaches its first wait. */
	hostk_sim_set_counted(true);
	/* A new kthread sleeps until its first wake-up, or until it is stopped. */
	hostk_sim_lock();
	while (t->state != TASK_RUNNING_HOST && !t->should_stop)
		hostk_sim_block_locked(&t->sleeper, UINT64_MAX);
	run = !t->should_stop;
	hostk_sim_unlock();

	t->result = run ? t->threadfn(t->data) : -EINTR;

	hostk_sim_lock();
	t->done = true;
	if (t->stopper)
		hostk_sim_wake_locked(&t->stopper->sleeper);
	hostk_sim_set_counted(false);
	hostk_sim_count_locked(-1);
	hostk_sim_unlock();
	return NULL;
}

struct task_struct *kthread_create_on_node(int (*threadfn)(void *data), void *data, int node,
					   const char *namefmt, ...)
{
	struct task_struct *t;
	char name[16];
	va_list ap;

	(void)node;
	hostk_k_might_sleep("kthread_create");
	t = new_task();
	if (!t)
		return (struct task_struct *)(long)-ENOMEM;
	va_start(ap, namefmt);
	vsnprintf(t->comm, sizeof(t->comm), namefmt, ap);
	va_end(ap);
	t->kthread = true;
	t->threadfn = threadfn;
	t->data = data;
	t->state = TASK_UNINTERRUPTIBLE_HOST;
	hostk_sim_lock();
	hostk_sim_count_locked(1);
	hostk_sim_unlock();
	if (pthread_create(&t->thread, NULL, kthread_main, t) != 0) {
		hostk_sim_lock();
		hostk_sim_count_locked(-1);
		hostk_sim_unlock();
		free_task(t);
		return (struct task_struct *)(long)-ENOMEM;
	}
	snprintf(name, sizeof(name), "%.15s", t->comm);
	pthread_setname_np(t->thread, name);
	return t;
}

int kthread_stop(struct task_struct *k)
{
	struct task_struct *me = get_current();
	int result;

	hostk_k_might_sleep("kthread_stop");
	if (!k->kthread)
		hostk_bug("kthread_stop on a task that is not a kernel thread");
	hostk_sim_lock();
	k->should_stop = true;
	k->stopper = me;
	k->state = TASK_RUNNING_HOST;
	hostk_sim_wake_locked(&k->sleeper);
	/* The thread may still sleep out a timeout: time must pass meanwhile. */
	while (!k->done)
		hostk_sim_block_locked(&me->sleeper, UINT64_MAX);
	hostk_sim_unlock();
	pthread_join(k->thread, NULL);
	result = k->result;
	free_task(k);
	return result;
}

bool kthread_should_stop(void)
{
	struct task_struct *t = get_current();
	bool stop;

	if (!t->kthread)
		return false;
	hostk_sim_lock();
	stop = t->should_stop;
	hostk_sim_unlock();
	return stop;
}

void set_user_nice(struct task_struct *p, long nice)
{
	hostk_sim_lock();
	p->nice = nice;
	hostk_sim_unlock();
}
