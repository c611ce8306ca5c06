/* SPDX-License-Identifier: GPL-2.0 */
/* BUG() aborts the host program with the place; WARN() logs it and goes on. */
#ifndef _LINUX_BUG_H
#define _LINUX_BUG_H

#include <linux/compiler.h>
#include <linux/printk.h>
#include <linux/types.h>

#include "hostk_impl.h"

/* Hands the caller's file and line to hostk_k_bug. */
#define BUG() hostk_k_bug(__FILE__, __LINE__)
#define BUG_ON(condition)                       \
	do {                                    \
		if (unlikely(condition))        \
			BUG();                  \
	} while (0)

/* A statement expression that evaluates the condition once and yields it as 0 or 1, so it can
   guard an early return, as in if (WARN_ON(!p)) return -EINVAL. */
#define WARN_ON(condition)                                      \
	({                                                      \
		int __ret_warn_on = !!(condition);              \
		if (unlikely(__ret_warn_on))                    \
			hostk_k_warn(__FILE__, __LINE__);       \
		unlikely(__ret_warn_on);                        \
	})

/* The place is reported before the message, and the format arguments are evaluated only when the
   condition holds. */
#define WARN(condition, format...)                              \
	({                                                      \
		int __ret_warn_on = !!(condition);              \
		if (unlikely(__ret_warn_on)) {                  \
			hostk_k_warn(__FILE__, __LINE__);       \
			printk(KERN_WARNING format);            \
		}                                               \
		unlikely(__ret_warn_on);                        \
	})

/* Each expansion gets its own static flag, so a site is reported the first time its condition
   holds. Later hits stay silent but still yield 1, so callers can go on branching on the result. */
#define WARN_ON_ONCE(condition)                                         \
	({                                                              \
		static bool __warned;                                   \
		int __ret_warn_once = !!(condition);                    \
		if (unlikely(__ret_warn_once && !READ_ONCE(__warned))) { \
			WRITE_ONCE(__warned, true);                     \
			hostk_k_warn(__FILE__, __LINE__);               \
		}                                                       \
		unlikely(__ret_warn_once);                              \
	})

#endif
