/* SPDX-License-Identifier: GPL-2.0 */
/*
 * User pointers are plain pointers on the host; the layer makes the first page
 * and a test's fault window fault, so the error paths run as on the target.
 */
#ifndef _LINUX_UACCESS_H
#define _LINUX_UACCESS_H

#include <linux/compiler.h>
#include <linux/errno.h>
#include <linux/types.h>

#include "hostk_impl.h"

#define TASK_SIZE_MAX 0x00007ffffffff000UL

#define access_ok(addr, size)                                                         \
	({                                                                            \
		unsigned long __ao_a = (unsigned long)(addr), __ao_s = (size);        \
		__ao_a + __ao_s >= __ao_a && __ao_a + __ao_s <= TASK_SIZE_MAX;        \
	})

/* An unsigned integer type as wide as x (1, 2, 4 or 8 bytes). */
#define __hostk_uint_of(x)                                                    \
	typeof(__builtin_choose_expr(sizeof(x) == 1, (u8)0,                   \
	       __builtin_choose_expr(sizeof(x) == 2, (u16)0,                  \
	       __builtin_choose_expr(sizeof(x) == 4, (u32)0, (u64)0))))

/* 0 or -EFAULT; on a fault x is set to 0, as the kernel does. */
#define get_user(x, ptr)                                                           \
	({                                                                         \
		__hostk_uint_of(*(ptr)) __gu_val;                                  \
		int __gu_err = copy_from_user(&__gu_val, (ptr), sizeof(*(ptr))) ?  \
				       -EFAULT : 0;                                \
		(x) = __gu_err ? (typeof(*(ptr)))0 : (__force typeof(*(ptr)))__gu_val;                            \
		__gu_err;                                                          \
	})

#define put_user(x, ptr)                                                               \
	({                                                                             \
		typeof(*(ptr)) __pu_val = (x);                                         \
		copy_to_user((ptr), &__pu_val, sizeof(*(ptr))) ? -EFAULT : 0;          \
	})

#endif
