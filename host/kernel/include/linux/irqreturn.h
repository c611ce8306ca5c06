/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_IRQRETURN_H
#define _LINUX_IRQRETURN_H

#include "hostk_impl.h"

/* Any nonzero value maps to IRQ_HANDLED and zero maps to IRQ_NONE. */
#define IRQ_RETVAL(x) ((x) ? IRQ_HANDLED : IRQ_NONE)

#endif
