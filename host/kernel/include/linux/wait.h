/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Wait queues, with the kernel's wait_event family. Timeouts are in jiffies of
 * the simulated clock. No signals reach kernel code on the host, so the
 * _interruptible forms only end on their condition (or timeout).
 */
#ifndef _LINUX_WAIT_H
#define _LINUX_WAIT_H

#include <linux/kernel.h>
#include <linux/sched.h>
#include <linux/types.h>

#include "hostk_impl.h"

/* Zero-initialises the head, as DEFINE_MUTEX and DEFINE_SPINLOCK do for their types. */
#define DECLARE_WAIT_QUEUE_HEAD(name) struct wait_queue_head name = { { 0 } }

/* The _all forms expand exactly like the plain ones. The only difference within each pair is the
   mode: TASK_NORMAL or TASK_INTERRUPTIBLE. */
#define wake_up(x) hostk_k_wake_up(x, TASK_NORMAL)
#define wake_up_all(x) hostk_k_wake_up(x, TASK_NORMAL)
#define wake_up_interruptible(x) hostk_k_wake_up(x, TASK_INTERRUPTIBLE)
#define wake_up_interruptible_all(x) hostk_k_wake_up(x, TASK_INTERRUPTIBLE)

/* The wait loop; "__ret" inside deliberately shadows the caller's. */
#define ___wait_event(wq_head, condition, state, ret, cmd)                     \
	({                                                                     \
		struct wait_queue_entry __wq_entry;                            \
		long __ret = ret;                                              \
		init_wait_entry(&__wq_entry, 0);                               \
		for (;;) {                                                     \
			prepare_to_wait_event(&(wq_head), &__wq_entry, state); \
			if (condition)                                         \
				break;                                         \
			cmd;                                                   \
		}                                                              \
		finish_wait(&(wq_head), &__wq_entry);                          \
		__ret;                                                         \
	})

/* True when the wait is over; a condition met at the very end counts as 1 jiffy left. */
#define ___wait_cond_timeout(condition)                \
	({                                             \
		bool __cond = (condition);             \
		if (__cond && !__ret)                  \
			__ret = 1;                     \
		__cond || !__ret;                      \
	})

/* Tests the condition once before touching the queue, so a condition that is already true returns
   at once. Otherwise each pass re-registers through prepare_to_wait_event before testing again,
   which means the condition is evaluated many times and must have no side effects. */
#define wait_event(wq_head, condition)                                                  \
	do {                                                                            \
		hostk_k_might_sleep("wait_event");                                      \
		if (condition)                                                          \
			break;                                                          \
		(void)___wait_event(wq_head, condition, TASK_UNINTERRUPTIBLE, 0,        \
				    schedule());                                        \
	} while (0)

/* Yields 0 if the time ran out with the condition still false, otherwise the jiffies left, at
   least 1. Each schedule_timeout returns what remains, and ___wait_cond_timeout reads it. With a
   timeout of 10: woken with 3 left and the condition true gives 3; true only after 0 left gives 1;
   still false gives 0. A timeout of 0 with a false condition returns 0 without sleeping. */
#define wait_event_timeout(wq_head, condition, timeout)                                     \
	({                                                                                  \
		long __ret = timeout;                                                       \
		hostk_k_might_sleep("wait_event_timeout");                                  \
		if (!___wait_cond_timeout(condition))                                       \
			__ret = ___wait_event(wq_head, ___wait_cond_timeout(condition),     \
					      TASK_UNINTERRUPTIBLE, timeout,                \
					      __ret = schedule_timeout(__ret));             \
		__ret;                                                                      \
	})

/* Always yields 0. ___wait_event starts from 0, schedule() never changes it, and the loop only
   ends when the condition holds. */
#define wait_event_interruptible(wq_head, condition)                                    \
	({                                                                              \
		int __ret = 0;                                                          \
		hostk_k_might_sleep("wait_event_interruptible");                        \
		if (!(condition))                                                       \
			__ret = (int)___wait_event(wq_head, condition,                  \
						   TASK_INTERRUPTIBLE, 0, schedule());  \
		__ret;                                                                  \
	})

/* Follows the same result rules as wait_event_timeout; only the sleep state passed to
   prepare_to_wait_event differs. */
#define wait_event_interruptible_timeout(wq_head, condition, timeout)                       \
	({                                                                                  \
		long __ret = timeout;                                                       \
		hostk_k_might_sleep("wait_event_interruptible_timeout");                    \
		if (!___wait_cond_timeout(condition))                                       \
			__ret = ___wait_event(wq_head, ___wait_cond_timeout(condition),     \
					      TASK_INTERRUPTIBLE, timeout,                  \
					      __ret = schedule_timeout(__ret));             \
		__ret;                                                                      \
	})

#endif
