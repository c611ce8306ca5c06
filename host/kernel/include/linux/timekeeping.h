/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_TIMEKEEPING_H
#define _LINUX_TIMEKEEPING_H

#include <linux/ktime.h>

/* Returns the value of ktime_get() cast to u64 nanoseconds. */
static inline u64 ktime_get_ns(void)
{
	return (u64)ktime_get();
}

#endif
