/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_COMPILER_H
#define _LINUX_COMPILER_H

#include <linux/compiler_types.h>

#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
#define barrier() __asm__ __volatile__("" : : : "memory")

/*
 * Single, untorn accesses. Relaxed atomics rather than volatile, so that the
 * thread sanitizer knows these accesses are meant to race.
 */
#define READ_ONCE(x) __atomic_load_n(&(x), __ATOMIC_RELAXED)
#define WRITE_ONCE(x, val)                                     \
	do {                                                   \
		__atomic_store_n(&(x), (val), __ATOMIC_RELAXED); \
	} while (0)

#endif
