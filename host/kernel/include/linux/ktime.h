/* SPDX-License-Identifier: GPL-2.0 */
/* ktime_t is simulated-clock nanoseconds. */
#ifndef _LINUX_KTIME_H
#define _LINUX_KTIME_H

#include <linux/jiffies.h>
#include <linux/time64.h>
#include <linux/types.h>

#include "hostk_impl.h"

/* Signed, so the difference of two times can be negative and ktime_before works on it. */
typedef s64 ktime_t;

/* 2^63 - 1, the largest positive s64. */
#define KTIME_MAX ((s64)~((u64)1 << 63))

/* No normalisation takes place: ktime_set(1, 500) is 1000000500, and nsecs of a second or more
   simply adds on. */
static inline ktime_t ktime_set(const s64 secs, const unsigned long nsecs)
{
	return secs * NSEC_PER_SEC + (s64)nsecs;
}

/* Plain integer arithmetic with no clamping at KTIME_MAX. */
#define ktime_sub(lhs, rhs) ((lhs) - (rhs))
#define ktime_add(lhs, rhs) ((lhs) + (rhs))
#define ktime_add_ns(kt, nsval) ((kt) + (nsval))
#define ktime_sub_ns(kt, nsval) ((kt) - (nsval))
#define ktime_add_us(kt, usec) ((kt) + (s64)(usec) * NSEC_PER_USEC)
#define ktime_add_ms(kt, msec) ((kt) + (s64)(msec) * NSEC_PER_MSEC)

static inline s64 ktime_to_ns(const ktime_t kt)
{
	return kt;
}

static inline s64 ktime_to_us(const ktime_t kt)
{
	/* Division truncates toward zero, so 1999 ns becomes 1 us and -1999 ns becomes -1 us. */
	return kt / NSEC_PER_USEC;
}

static inline s64 ktime_to_ms(const ktime_t kt)
{
	return kt / NSEC_PER_MSEC;
}

static inline ktime_t ns_to_ktime(u64 ns)
{
	return (ktime_t)ns;
}

/* The multiply is done in u64 before the cast, so very large counts wrap instead of saturating. */
static inline ktime_t us_to_ktime(u64 us)
{
	return (ktime_t)(us * NSEC_PER_USEC);
}

static inline ktime_t ms_to_ktime(u64 ms)
{
	return (ktime_t)(ms * NSEC_PER_MSEC);
}

/* Returns exactly -1, 0 or 1. */
static inline int ktime_compare(const ktime_t cmp1, const ktime_t cmp2)
{
	return cmp1 < cmp2 ? -1 : cmp1 > cmp2 ? 1 : 0;
}

static inline bool ktime_after(const ktime_t cmp1, const ktime_t cmp2)
{
	return ktime_compare(cmp1, cmp2) > 0;
}

static inline bool ktime_before(const ktime_t cmp1, const ktime_t cmp2)
{
	return ktime_compare(cmp1, cmp2) < 0;
}

/* ktime_us_delta(5000, 2500) is 2, since the 2500 ns difference is truncated to whole
   microseconds. */
static inline s64 ktime_us_delta(const ktime_t later, const ktime_t earlier)
{
	return ktime_to_us(ktime_sub(later, earlier));
}

static inline s64 ktime_ms_delta(const ktime_t later, const ktime_t earlier)
{
	return ktime_to_ms(ktime_sub(later, earlier));
}

#include <linux/timekeeping.h>

#endif
