/* SPDX-License-Identifier: GPL-2.0 */
/* Host build: sparse annotations vanish, attributes are GCC's. */
#ifndef _LINUX_COMPILER_TYPES_H
#define _LINUX_COMPILER_TYPES_H

#define __user
#define __kernel
#define __iomem
#define __force
#define __bitwise
#define __rcu
#define __percpu
/* Lock-context annotations are only read by a checker, so here they expand to nothing and check
   nothing. */
#define __acquires(x)
#define __releases(x)
#define __must_hold(x)
#define notrace

/* The attribute wrappers map one to one onto GCC attributes of the same names. */
#define __must_check __attribute__((__warn_unused_result__))
#define __always_inline inline __attribute__((__always_inline__))
#define noinline __attribute__((__noinline__))
#define __maybe_unused __attribute__((__unused__))
#define __always_unused __attribute__((__unused__))
#define __used __attribute__((__used__))
#define __packed __attribute__((__packed__))
#define __aligned(x) __attribute__((__aligned__(x)))
#define __printf(a, b) __attribute__((__format__(printf, a, b)))
#define __scanf(a, b) __attribute__((__format__(scanf, a, b)))
#define __cold __attribute__((__cold__))
#define __noreturn __attribute__((__noreturn__))
#define __weak __attribute__((__weak__))
#define __section(s) __attribute__((__section__(s)))
/* This is a statement attribute, so it must be written as "fallthrough;" just before the next case
   label. */
#define fallthrough __attribute__((__fallthrough__))

/* Compares types at compile time, ignoring top-level qualifiers. container_of uses it to reject a
   pointer of the wrong type. */
#define __same_type(a, b) __builtin_types_compatible_p(typeof(a), typeof(b))

#endif
