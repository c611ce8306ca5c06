// SPDX-License-Identifier: GPL-2.0
/*
 * Wait queues: a list of entries under a mutex. An entry's function decides
 * what a wake-up does; for the wait_event family it wakes the waiting task if
 * the task's state matches the wake-up's mode (so wake_up_interruptible leaves
 * uninterruptible sleepers alone, as in the kernel).
 */
#include <string.h>

#include "internal.h"

struct wq_impl {
	pthread_mutex_t lock;
	struct hostk_wq_entry *head;
};

_Static_assert(sizeof(struct wq_impl) <= sizeof(struct wait_queue_head), "wait queue too small");
_Static_assert(sizeof(struct hostk_wq_entry) <= sizeof(struct wait_queue_entry),
	       "wait entry too small");

static struct wq_impl *wqi(struct wait_queue_head *wq)
{
	return (struct wq_impl *)wq;
}

void init_waitqueue_head(struct wait_queue_head *wq_head)
{
	memset(wq_head, 0, sizeof(*wq_head));
	pthread_mutex_init(&wqi(wq_head)->lock, NULL);
}

void hostk_wq_add(struct wait_queue_head *wq, struct hostk_wq_entry *e)
{
	struct wq_impl *q = wqi(wq);

	pthread_mutex_lock(&q->lock);
	if (!e->queued) {
		e->prev = NULL;
		e->next = q->head;
		if (q->head)
			q->head->prev = e;
		q->head = e;
		e->queued = true;
	}
	pthread_mutex_unlock(&q->lock);
}

static void unlink_locked(struct wq_impl *q, struct hostk_wq_entry *e)
{
	if (!e->queued)
		return;
	if (e->prev)
		e->prev->next = e->next;
	else
		q->head = e->next;
	if (e->next)
		e->next->prev = e->prev;
	e->next = e->prev = NULL;
	e->queued = false;
}

void hostk_wq_remove(struct wait_queue_head *wq, struct hostk_wq_entry *e)
{
	struct wq_impl *q = wqi(wq);

	pthread_mutex_lock(&q->lock);
	unlink_locked(q, e);
	pthread_mutex_unlock(&q->lock);
}

static void wake_task_entry(struct hostk_wq_entry *e, unsigned int mode)
{
	hostk_wake_task(e->task, mode);
}

void init_wait_entry(struct wait_queue_entry *wq_entry, int flags)
{
	struct hostk_wq_entry *e = (struct hostk_wq_entry *)wq_entry;

	(void)flags;
	hostk_k_might_sleep("wait_event");
	memset(wq_entry, 0, sizeof(*wq_entry));
	e->task = get_current();
	e->func = wake_task_entry;
}

long prepare_to_wait_event(struct wait_queue_head *wq_head, struct wait_queue_entry *wq_entry,
			   int state)
{
	struct wq_impl *q = wqi(wq_head);
	struct hostk_wq_entry *e = (struct hostk_wq_entry *)wq_entry;

	/* State is set under the queue lock: a waker either sees the new state
	 * or has already run before we test the condition again. */
	pthread_mutex_lock(&q->lock);
	if (!e->queued) {
		e->prev = NULL;
		e->next = q->head;
		if (q->head)
			q->head->prev = e;
		q->head = e;
		e->queued = true;
	}
	hostk_k_set_current_state((unsigned int)state);
	pthread_mutex_unlock(&q->lock);
	return 0;
}

void finish_wait(struct wait_queue_head *wq_head, struct wait_queue_entry *wq_entry)
{
	hostk_k_set_current_state(TASK_RUNNING_HOST);
	hostk_wq_remove(wq_head, (struct hostk_wq_entry *)wq_entry);
}

void hostk_k_wake_up(struct wait_queue_head *wq_head, unsigned int mode)
{
	struct wq_impl *q = wqi(wq_head);
	struct hostk_wq_entry *e;

	pthread_mutex_lock(&q->lock);
	for (e = q->head; e; e = e->next)
		e->func(e, mode);
	pthread_mutex_unlock(&q->lock);
}
