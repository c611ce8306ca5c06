/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Sleeps run on the simulated clock. msleep rounds up to jiffies as the
 * kernel's does (msleep(1) sleeps 10-20 ms at HZ = 100); the *delay family
 * busy-waits and may be used in atomic context.
 */
#ifndef _LINUX_DELAY_H
#define _LINUX_DELAY_H

#include <linux/types.h>

#include "hostk_impl.h"

#define ndelay(n) hostk_k_ndelay((unsigned long long)(n))
#define udelay(n) hostk_k_ndelay((unsigned long long)(n) * 1000ULL)
#define mdelay(n) hostk_k_ndelay((unsigned long long)(n) * 1000000ULL)

static inline void ssleep(unsigned int seconds)
{
	msleep(seconds * 1000);
}

#endif
