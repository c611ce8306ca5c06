/* SPDX-License-Identifier: GPL-2.0 */
/* hrtimers run on the same timer thread as timer_list, in softirq context. */
#ifndef _LINUX_HRTIMER_H
#define _LINUX_HRTIMER_H

#include <linux/ktime.h>
#include <linux/time.h>
#include <linux/types.h>

#include "hostk_impl.h"

static inline u64 hrtimer_forward_now(struct hrtimer *timer, ktime_t interval)
{
	return hrtimer_forward(timer, ktime_get(), interval);
}

#endif
