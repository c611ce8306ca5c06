/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Spinlocks are mutexes that make the holder atomic (sleeping BUGs). The
 * _irq/_irqsave forms first take the global irq lock, so an interrupt handler
 * or timer callback cannot run until they are released.
 */
#ifndef _LINUX_SPINLOCK_H
#define _LINUX_SPINLOCK_H

#include <linux/irqflags.h>
#include <linux/preempt.h>
#include <linux/typecheck.h>
#include <linux/types.h>

#include "hostk_impl.h"

/* All-zero is an unlocked spinlock. */
#define DEFINE_SPINLOCK(x) spinlock_t x = { { 0 } }

#define spin_lock_irqsave(lock, flags)                          \
	do {                                                    \
		typecheck(unsigned long, flags);                \
		flags = hostk_k_spin_lock_irqsave(lock);        \
	} while (0)

#endif
