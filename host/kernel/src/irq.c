// SPDX-License-Identifier: GPL-2.0
/*
 * Interrupts. One recursive "irq lock" stands for "interrupts disabled":
 * handlers run under it (in whichever thread raised them), and
 * local_irq_save / spin_lock_irqsave take it, so a handler never overlaps a
 * section that has interrupts off. An interrupt raised where it cannot run at
 * once (line disabled, the raising thread holds the irq lock or is inside an
 * MMIO callback) is left pending and delivered by the first thread that can:
 * at the outermost unlock of the irq lock, at the end of the MMIO access, or
 * at enable_irq.
 *
 * Lock order: irq lock, then desc_lock. Threaded handlers run on a thread per
 * action, outside interrupt context; IRQF_ONESHOT keeps the line masked until
 * the thread function returns.
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include "internal.h"

// Only these three request flags are interpreted. Every other bit is stored in the action as given
// and reported by hostk_irq_actions.
#define IRQF_SHARED_HOST 0x00000080UL
#define IRQF_ONESHOT_HOST 0x00002000UL
#define IRQF_NO_AUTOEN_HOST 0x00080000UL

// All of the action's flags are read and written under desc_lock. thread_busy stays true from a
// wake until thread_fn returns with no new wake queued, and synchronize_irq waits on it.
struct irq_action {
	struct irq_action *next;
	unsigned int irq;
	irq_handler_t handler;
	irq_handler_t thread_fn;
	unsigned long flags;
	const char *name;
	void *dev_id;
	pthread_t thread;
	bool thread_wake;
	bool thread_busy;
	bool thread_stop;
};

struct irq_desc {
	struct irq_action *actions;
	int depth;		/* disable_irq nesting */
	// A line delivers only while pending is set and both depth and oneshot are zero.
	int oneshot;		/* threaded handlers holding the line masked */
	bool pending;
};

// The mutex is recursive so that nested local_irq_save calls, and handlers that take the irq lock
// again, re-lock in the same thread without deadlock.
static pthread_mutex_t irq_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
static pthread_mutex_t desc_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t desc_cond = PTHREAD_COND_INITIALIZER;
static struct irq_desc descs[HOSTK_NR_IRQS];
// Cleared by an exchange before each scan. A raise during the scan sets it again, and the outer
// loop then rescans.
static int pending_any;		/* a hint: some descriptor may be pending */

static bool deliverable_locked(const struct irq_desc *d)
{
	return d->pending && d->depth == 0 && d->oneshot == 0;
}

static void wake_thread_locked(struct irq_desc *d, struct irq_action *a)
{
	// The oneshot count rises once per wake the thread has not yet taken, matching its single
	// decrement per run. For example, two hard interrupts before the thread wakes leave oneshot at
	// 1; one run brings it back to 0.
	if (a->flags & IRQF_ONESHOT_HOST && !a->thread_wake)
		d->oneshot++;
	a->thread_wake = true;
	a->thread_busy = true;
	pthread_cond_broadcast(&desc_cond);
}

static void handle_irq(unsigned int irq)
{
	struct irq_desc *d = &descs[irq];
	struct irq_action *a;

	/* The action list only changes under the irq lock, which we hold. */
	hostk_ctx.hardirq++;
	// Every action's handler runs, in request order, whatever the others return, as a shared line
	// needs. A thread is woken only if the action has a thread function.
	for (a = d->actions; a; a = a->next) {
		irqreturn_t ret = a->handler(irq, a->dev_id);

		if (ret & IRQ_WAKE_THREAD && a->thread_fn) {
			pthread_mutex_lock(&desc_lock);
			wake_thread_locked(d, a);
			pthread_mutex_unlock(&desc_lock);
		}
	}
	hostk_ctx.hardirq--;
}

/* Runs every deliverable pending interrupt; irq lock held at depth 1. */
static void deliver_pending(void)
{
	while (__atomic_exchange_n(&pending_any, 0, __ATOMIC_ACQ_REL)) {
		unsigned int irq;

		for (irq = 1; irq < HOSTK_NR_IRQS; irq++) {
			struct irq_desc *d = &descs[irq];
			bool run;

			pthread_mutex_lock(&desc_lock);
			run = deliverable_locked(d);
			// Pending is cleared before the handler runs, so a raise from inside the handler
			// queues a fresh delivery. A pending line with no actions is simply dropped.
			if (run)
				d->pending = false;
			pthread_mutex_unlock(&desc_lock);
			if (run && d->actions)
				handle_irq(irq);
		}
	}
}

void hostk_irq_lock(void)
{
	pthread_mutex_lock(&irq_lock);
	hostk_ctx.irq_depth++;
}

void hostk_irq_unlock(void)
{
	// Delivery happens only at the outermost level and outside handlers and timer callbacks. It
	// runs while the lock is still held, so handlers see interrupts as off.
	if (hostk_ctx.irq_depth == 1 && !hostk_ctx.hardirq && !hostk_ctx.softirq &&
	    __atomic_load_n(&pending_any, __ATOMIC_ACQUIRE))
		deliver_pending();
	hostk_ctx.irq_depth--;
	pthread_mutex_unlock(&irq_lock);
}

void hostk_irq_deliver_deferred(void)
{
	// The thread must hold no irq lock and be outside an MMIO callback. The lock and unlock pair
	// below delivers through hostk_irq_unlock.
	if (hostk_ctx.irq_depth == 0 && !hostk_ctx.in_mmio &&
	    __atomic_load_n(&pending_any, __ATOMIC_ACQUIRE)) {
		hostk_irq_lock();
		hostk_irq_unlock();
	}
}

unsigned long hostk_k_local_irq_save(void)
{
	// The result is 1 if this thread already had interrupts off. Restore ignores it, because the
	// depth counter tracks nesting, so every save needs exactly one restore.
	unsigned long was_disabled = hostk_ctx.irq_depth > 0;

	hostk_irq_lock();
	return was_disabled;
}

void hostk_k_local_irq_restore(unsigned long flags)
{
	(void)flags;
	if (hostk_ctx.irq_depth <= 0)
		hostk_bug("local_irq_restore without local_irq_save");
	hostk_irq_unlock();
}

static void check_irq(unsigned int irq, const char *what)
{
	// An out-of-range number aborts here, whereas request and free return an error instead.
	if (irq == 0 || irq >= HOSTK_NR_IRQS)
		hostk_bug("%s: interrupt %u out of range 1..%d", what, irq, HOSTK_NR_IRQS - 1);
}

void hostk_irq_raise(unsigned int irq)
{
	check_irq(irq, "hostk_irq_raise");
	pthread_mutex_lock(&desc_lock);
	// Pending is a flag, so two raises before delivery give one run of the handlers.
	descs[irq].pending = true;
	pthread_mutex_unlock(&desc_lock);
	__atomic_store_n(&pending_any, 1, __ATOMIC_RELEASE);
	hostk_irq_deliver_deferred();
}

/* ---- requesting and freeing --------------------------------------------- */

static irqreturn_t default_primary_handler(int irq, void *dev_id)
{
	(void)irq;
	(void)dev_id;
	// With this handler, the thread function runs on every interrupt. It is allowed only with
	// ONESHOT, so the line stays masked until that function returns.
	return IRQ_WAKE_THREAD;
}

static void *irq_thread_main(void *arg)
{
	struct irq_action *a = arg;
	struct irq_desc *d = &descs[a->irq];

	pthread_mutex_lock(&desc_lock);
	for (;;) {
		bool redeliver;

		// The condition variable is shared by every action, so each waiter rechecks its own flags
		// after a broadcast.
		while (!a->thread_wake && !a->thread_stop)
			pthread_cond_wait(&desc_cond, &desc_lock);
		// A stop takes effect only once no wake is queued. A pending wake runs thread_fn first.
		if (!a->thread_wake)
			break;
		a->thread_wake = false;
		pthread_mutex_unlock(&desc_lock);

		a->thread_fn((int)a->irq, a->dev_id);

		pthread_mutex_lock(&desc_lock);
		if (a->flags & IRQF_ONESHOT_HOST)
			d->oneshot--;
		// If the thread was woken again during thread_fn, it stays busy for the next run.
		if (!a->thread_wake)
			a->thread_busy = false;
		redeliver = deliverable_locked(d);
		pthread_cond_broadcast(&desc_cond);
		// An interrupt raised while the line was masked becomes deliverable here. desc_lock is
		// dropped first, because the lock order puts the irq lock before it.
		if (redeliver) {
			pthread_mutex_unlock(&desc_lock);
			__atomic_store_n(&pending_any, 1, __ATOMIC_RELEASE);
			hostk_irq_deliver_deferred();
			pthread_mutex_lock(&desc_lock);
		}
	}
	pthread_mutex_unlock(&desc_lock);
	return NULL;
}

int request_threaded_irq(unsigned int irq, irq_handler_t handler, irq_handler_t thread_fn,
			 unsigned long flags, const char *name, void *dev)
{
	struct irq_desc *d;
	struct irq_action *a, **pp;
	int err = 0;

	hostk_k_might_sleep("request_irq");
	if (irq == 0 || irq >= HOSTK_NR_IRQS)
		return -EINVAL;
	if (!handler && !thread_fn)
		return -EINVAL;
	// A shared line needs a dev id, because free_irq finds the action by it. Sharing also cannot
	// be combined with NO_AUTOEN.
	if (flags & IRQF_SHARED_HOST && (!dev || flags & IRQF_NO_AUTOEN_HOST))
		return -EINVAL;
	if (!handler) {
		if (!(flags & IRQF_ONESHOT_HOST)) {
			printk("\0013genirq: Threaded irq requested with handler=NULL and !ONESHOT for %s (irq %u)\n",
			       name, irq);
			return -EINVAL;
		}
		handler = default_primary_handler;
	}
	a = calloc(1, sizeof(*a));
	if (!a)
		return -ENOMEM;
	a->irq = irq;
	a->handler = handler;
	a->thread_fn = thread_fn;
	a->flags = flags;
	a->name = name;
	a->dev_id = dev;
	// The thread starts before the action is linked in. It sleeps until it is woken or stopped.
	if (thread_fn) {
		char tname[16];

		if (pthread_create(&a->thread, NULL, irq_thread_main, a) != 0) {
			free(a);
			return -ENOMEM;
		}
		snprintf(tname, sizeof(tname), "irq/%u", irq);
		pthread_setname_np(a->thread, tname);
	}

	d = &descs[irq];
	hostk_irq_lock();
	pthread_mutex_lock(&desc_lock);
	// This fails with -EBUSY unless both the existing actions and the new request are shared.
	if (d->actions && (!(d->actions->flags & IRQF_SHARED_HOST) || !(flags & IRQF_SHARED_HOST))) {
		err = -EBUSY;
	} else {
		if (!d->actions) {
			// The first action resets the line. With NO_AUTOEN it starts at depth 1, so it stays
			// masked until enable_irq.
			d->depth = flags & IRQF_NO_AUTOEN_HOST ? 1 : 0;
			d->oneshot = 0;
			d->pending = false;
		}
		for (pp = &d->actions; *pp; pp = &(*pp)->next)
			;
		*pp = a;
	}
	// The unlinked thread is told to stop under desc_lock, and joined only after both locks are
	// released.
	if (err && thread_fn) {
		a->thread_stop = true;
		pthread_cond_broadcast(&desc_cond);
	}
	pthread_mutex_unlock(&desc_lock);
	hostk_irq_unlock();
	if (err) {
		printk("\0013genirq: Flags mismatch irq %u. %08lx (%s)\n", irq, flags, name);
		if (thread_fn)
			pthread_join(a->thread, NULL);
		free(a);
	}
	return err;
}

int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags, const char *name,
		void *dev)
{
	return request_threaded_irq(irq, handler, NULL, flags, name, dev);
}

const void *free_irq(unsigned int irq, void *dev_id)
{
	struct irq_desc *d;
	struct irq_action *a = NULL, **pp;
	const char *name;

	hostk_k_might_sleep("free_irq");
	if (irq == 0 || irq >= HOSTK_NR_IRQS)
		return NULL;
	d = &descs[irq];
	hostk_irq_lock();
	pthread_mutex_lock(&desc_lock);
	// Only the first action with a matching dev_id is removed. The line's depth and pending are
	// left as they are until the next first request.
	for (pp = &d->actions; *pp; pp = &(*pp)->next) {
		if ((*pp)->dev_id == dev_id) {
			a = *pp;
			*pp = a->next;
			break;
		}
	}
	pthread_mutex_unlock(&desc_lock);
	hostk_irq_unlock();
	if (!a) {
		printk("\0014Trying to free already-free IRQ %u\n", irq);
		return NULL;
	}
	// A wake already queued still runs thread_fn before the thread exits and is joined.
	if (a->thread_fn) {
		pthread_mutex_lock(&desc_lock);
		a->thread_stop = true;
		pthread_cond_broadcast(&desc_cond);
		pthread_mutex_unlock(&desc_lock);
		pthread_join(a->thread, NULL);
	}
	name = a->name;
	free(a);
	return name;
}

struct devm_irq {
	unsigned int irq;
	void *dev_id;
};

static void devm_irq_release(struct device *dev, void *data)
{
	struct devm_irq *r = data;

	(void)dev;
	free_irq(r->irq, r->dev_id);
	free(r);
}

int devm_request_threaded_irq(struct device *dev, unsigned int irq, irq_handler_t handler,
			      irq_handler_t thread_fn, unsigned long irqflags,
			      const char *devname, void *dev_id)
{
	struct devm_irq *r = malloc(sizeof(*r));
	int err;

	if (!r)
		return -ENOMEM;
	err = request_threaded_irq(irq, handler, thread_fn, irqflags, devname, dev_id);
	if (err) {
		free(r);
		hostk_k_dev_printk("\0013", dev, "error %d: Failed to request %sIRQ %u\n", err,
				   thread_fn ? "threaded " : "", irq);
		return err;
	}
	r->irq = irq;
	r->dev_id = dev_id;
	err = hostk_k_devres_add(dev, devm_irq_release, r);
	// If the devres entry cannot be recorded, the interrupt is freed again and the error is
	// returned.
	if (err) {
		free_irq(irq, dev_id);
		free(r);
	}
	return err;
}

int devm_request_irq(struct device *dev, unsigned int irq, irq_handler_t handler,
		     unsigned long irqflags, const char *devname, void *dev_id)
{
	return devm_request_threaded_irq(dev, irq, handler, NULL, irqflags, devname, dev_id);
}

/* ---- masking ------------------------------------------------------------ */

void disable_irq_nosync(unsigned int irq)
{
	check_irq(irq, "disable_irq");
	pthread_mutex_lock(&desc_lock);
	// No wait here: handlers already running may still finish after this returns.
	descs[irq].depth++;
	pthread_mutex_unlock(&desc_lock);
}

void synchronize_irq(unsigned int irq)
{
	struct irq_desc *d;
	struct irq_action *a;
	bool busy;

	check_irq(irq, "synchronize_irq");
	hostk_k_might_sleep("synchronize_irq");
	d = &descs[irq];
	/* A hard handler runs under the irq lock: once we hold it, none runs. */
	hostk_irq_lock();
	hostk_irq_unlock();
	pthread_mutex_lock(&desc_lock);
	do {
		busy = false;
		for (a = d->actions; a; a = a->next)
			busy |= a->thread_busy;
		if (busy)
			pthread_cond_wait(&desc_cond, &desc_lock);
	} while (busy);
	pthread_mutex_unlock(&desc_lock);
}

void disable_irq(unsigned int irq)
{
	disable_irq_nosync(irq);
	synchronize_irq(irq);
}

void enable_irq(unsigned int irq)
{
	struct irq_desc *d;
	bool deliver;

	check_irq(irq, "enable_irq");
	d = &descs[irq];
	pthread_mutex_lock(&desc_lock);
	// Unbalanced enables only warn; the depth never goes below 0.
	if (d->depth == 0) {
		pthread_mutex_unlock(&desc_lock);
		printk("\0014Unbalanced enable for IRQ %u\n", irq);
		return;
	}
	d->depth--;
	deliver = deliverable_locked(d);
	pthread_mutex_unlock(&desc_lock);
	// Once the depth reaches 0, an interrupt that stayed pending while the line was disabled is
	// delivered at once, if this thread is able to.
	if (deliver) {
		__atomic_store_n(&pending_any, 1, __ATOMIC_RELEASE);
		hostk_irq_deliver_deferred();
	}
}

unsigned int hostk_irq_actions(unsigned int irq, unsigned long *flags)
{
	unsigned int n = 0;

	if (irq == 0 || irq >= HOSTK_NR_IRQS)
		return 0;
	pthread_mutex_lock(&desc_lock);
	for (struct irq_action *a = descs[irq].actions; a; a = a->next) {
		// The flags are taken from the first, oldest action. They are left untouched when the line
		// has no actions.
		if (n++ == 0 && flags)
			*flags = a->flags;
	}
	pthread_mutex_unlock(&desc_lock);
	return n;
}
