/* SPDX-License-Identifier: GPL-2.0 */
/*
 * "Interrupts off" is the host's global irq lock: while a thread holds it no
 * handler or timer callback runs anywhere. Save/restore and disable/enable
 * must pair up in the same thread.
 */
#ifndef _LINUX_IRQFLAGS_H
#define _LINUX_IRQFLAGS_H

#include <linux/typecheck.h>

#include "hostk_impl.h"

#define local_irq_save(flags)                           \
	do {                                            \
		typecheck(unsigned long, flags);        \
		flags = hostk_k_local_irq_save();       \
	} while (0)

#define local_irq_restore(flags)                        \
	do {                                            \
		typecheck(unsigned long, flags);        \
		hostk_k_local_irq_restore(flags);       \
	} while (0)

#define local_irq_disable() ((void)hostk_k_local_irq_save())
#define local_irq_enable() hostk_k_local_irq_restore(0)

#endif
