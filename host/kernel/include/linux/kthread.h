/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_KTHREAD_H
#define _LINUX_KTHREAD_H

#include <linux/err.h>
#include <linux/numa.h>
#include <linux/sched.h>

#include "hostk_impl.h"

/* kthread_create is creation on no particular NUMA node, with the name formatted from namefmt. */
#define kthread_create(threadfn, data, namefmt, arg...) \
	kthread_create_on_node(threadfn, data, NUMA_NO_NODE, namefmt, ##arg)

/* Wakes the new task only when creation succeeded. It yields either the task pointer or the error
   pointer unchanged, so callers must test the result with IS_ERR. */
#define kthread_run(threadfn, data, namefmt, ...)                                     \
	({                                                                            \
		struct task_struct *__k = kthread_create(threadfn, data, namefmt,     \
							 ##__VA_ARGS__);              \
		if (!IS_ERR(__k))                                                     \
			wake_up_process(__k);                                         \
		__k;                                                                  \
	})

#endif
