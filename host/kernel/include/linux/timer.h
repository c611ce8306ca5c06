/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Timers fire on the layer's timer thread when jiffies reach expires, in
 * softirq context (in_interrupt() is true; sleeping BUGs).
 */
#ifndef _LINUX_TIMER_H
#define _LINUX_TIMER_H

#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/types.h>

#include "hostk_impl.h"

#define TIMER_DEFERRABLE 0x00080000
#define TIMER_PINNED 0x00100000
#define TIMER_IRQSAFE 0x00200000

#define from_timer(var, callback_timer, timer_fieldname) \
	container_of(callback_timer, typeof(*var), timer_fieldname)

#endif
