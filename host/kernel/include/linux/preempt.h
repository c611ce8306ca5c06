/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_PREEMPT_H
#define _LINUX_PREEMPT_H

#include "hostk_impl.h"

/* Hard interrupt handlers are "irq"; timer callbacks are softirq. */
#define in_irq() (hostk_k_in_hardirq() != 0)
#define in_hardirq() (hostk_k_in_hardirq() != 0)
#define in_softirq() (hostk_k_in_softirq() != 0)
#define in_interrupt() (hostk_k_in_hardirq() || hostk_k_in_softirq())
#define in_task() (!in_interrupt())

#define preempt_disable() hostk_k_preempt_disable()
#define preempt_enable() hostk_k_preempt_enable()

#endif
