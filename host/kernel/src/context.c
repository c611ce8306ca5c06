// SPDX-License-Identifier: GPL-2.0
/*
 * Execution context of the calling thread, in kernel terms: whether it runs an
 * interrupt handler or a timer callback, holds the irq lock or spinlocks. The
 * kernel would BUG on a sleep in any of these; so do we, loudly, instead of
 * deadlocking a test.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "internal.h"

__thread struct hostk_ctx hostk_ctx;

void hostk_bug(const char *fmt, ...)
{
	va_list ap;

	fputs("BUG: ", stderr);
	va_start(ap, fmt);
	vfprintf(stderr, fmt, ap);
	va_end(ap);
	fprintf(stderr, " [in_irq=%d in_softirq=%d irq_lock=%d spinlocks=%d]\n",
		hostk_ctx.hardirq, hostk_ctx.softirq, hostk_ctx.irq_depth, hostk_ctx.preempt);
	fflush(stderr);
	abort();
}

bool hostk_in_atomic(void)
{
	return hostk_ctx.hardirq || hostk_ctx.softirq || hostk_ctx.irq_depth > 0 ||
	       hostk_ctx.preempt > 0;
}

int hostk_k_in_hardirq(void)
{
	return hostk_ctx.hardirq > 0;
}

int hostk_k_in_softirq(void)
{
	return hostk_ctx.softirq > 0;
}

void hostk_k_might_sleep(const char *what)
{
	if (hostk_in_atomic())
		hostk_bug("sleeping function called from invalid context: %s", what);
}

void hostk_k_preempt_disable(void)
{
	hostk_ctx.preempt++;
}

void hostk_k_preempt_enable(void)
{
	hostk_ctx.preempt--;
}

void hostk_k_bug(const char *file, int line)
{
	hostk_bug("kernel BUG at %s:%d!", file, line);
}

void hostk_k_warn(const char *file, int line)
{
	printk("\0014WARNING: at %s:%d\n", file, line);
}
