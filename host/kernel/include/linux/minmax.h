/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_MINMAX_H
#define _LINUX_MINMAX_H

/* Like the kernel's, min() and max() warn when the two types differ. */
#define __hostk_cmp(x, y, op)                          \
	({                                             \
		typeof(x) __x = (x);                   \
		typeof(y) __y = (y);                   \
		(void)(&__x == &__y);                  \
		__x op __y ? __x : __y;                \
	})

/* Each argument is evaluated exactly once, so min(i++, n) increments i only once. */
#define min(x, y) __hostk_cmp(x, y, <)
#define max(x, y) __hostk_cmp(x, y, >)
/* The _t forms cast both sides to the named type first, so mixed types compile without the
   warning. */
#define min_t(type, x, y) __hostk_cmp((type)(x), (type)(y), <)
#define max_t(type, x, y) __hostk_cmp((type)(x), (type)(y), >)
#define min3(x, y, z) min((typeof(x))min(x, y), z)
#define max3(x, y, z) max((typeof(x))max(x, y), z)
/* clamp raises val to lo, then lowers it to hi: clamp(15, 0, 10) is min(max(15, 0), 10) = 10. When
   lo is above hi, the result is hi. */
#define clamp(val, lo, hi) min((typeof(val))max(val, lo), hi)
#define clamp_t(type, val, lo, hi) min_t(type, max_t(type, val, lo), hi)
#define clamp_val(val, lo, hi) clamp_t(typeof(val), val, lo, hi)

/* The do-while wrapper makes swap act as one statement, even after an unbraced if. */
#define swap(a, b)                          \
	do {                                \
		typeof(a) __tmp = (a);      \
		(a) = (b);                  \
		(b) = __tmp;                \
	} while (0)

#endif
