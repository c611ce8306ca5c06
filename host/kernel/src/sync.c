// SPDX-License-Identifier: GPL-2.0
/*
 * Mutexes on the simulated clock's lock, spinlocks on pthread mutexes. Both
 * are statically initialisable with zeroes (DEFINE_MUTEX, DEFINE_SPINLOCK),
 * which glibc's mutexes allow; the constructor below checks that once.
 *
 * A spinlock marks the thread atomic (a sleep under it is a BUG); the _irq
 * variants also take the global irq lock, before the spinlock, so that an
 * interrupt handler taking the same spinlock cannot run meanwhile.
 */
#include <stdlib.h>
#include <string.h>

#include "internal.h"

/*
 * A kernel mutex may be held across a sleep, so a thread that waits for one
 * must not hold simulated time: it waits as a sleeper, and the unlocker hands
 * the wake-up (and the count) to the first waiter.
 */
struct mutex_waiter {
	struct mutex_waiter *next;
	struct hostk_sleeper *sleeper;
	bool queued;
};

struct mutex_impl {
	void *owner;		/* &hostk_ctx of the holding thread */
	struct mutex_waiter *head, *tail;
};

_Static_assert(sizeof(struct mutex_impl) <= sizeof(struct mutex), "struct mutex too small");
_Static_assert(_Alignof(struct mutex_impl) <= _Alignof(struct mutex), "struct mutex misaligned");
_Static_assert(sizeof(pthread_mutex_t) <= sizeof(spinlock_t), "spinlock_t too small");
_Static_assert(_Alignof(pthread_mutex_t) <= _Alignof(spinlock_t), "spinlock_t misaligned");

__attribute__((constructor)) static void check_static_init(void)
{
	static const pthread_mutex_t init = PTHREAD_MUTEX_INITIALIZER;
	static const pthread_mutex_t zero;

	if (memcmp(&init, &zero, sizeof(init)) != 0)
		hostk_bug("PTHREAD_MUTEX_INITIALIZER is not all zeroes: DEFINE_SPINLOCK cannot work");
}

static struct mutex_impl *mi(struct mutex *lock)
{
	return (struct mutex_impl *)lock;
}

static void *self(void)
{
	return &hostk_ctx;
}

void mutex_init(struct mutex *lock)
{
	memset(lock, 0, sizeof(*lock));
}

void mutex_destroy(struct mutex *lock)
{
	if (__atomic_load_n(&mi(lock)->owner, __ATOMIC_RELAXED))
		hostk_bug("mutex_destroy of a locked mutex");
}

static void dequeue_waiter_locked(struct mutex_impl *m, struct mutex_waiter *w)
{
	struct mutex_waiter **pp = &m->head, *last = NULL;

	if (!w->queued)
		return;
	while (*pp) {
		if (*pp == w) {
			*pp = w->next;
			continue;
		}
		last = *pp;
		pp = &(*pp)->next;
	}
	m->tail = last;
	w->queued = false;
	w->next = NULL;
}

void mutex_lock(struct mutex *lock)
{
	struct mutex_impl *m = mi(lock);
	struct mutex_waiter w = { 0 };

	hostk_k_might_sleep("mutex_lock");
	if (__atomic_load_n(&m->owner, __ATOMIC_RELAXED) == self())
		hostk_bug("recursive mutex_lock: this thread already holds the mutex");
	w.sleeper = hostk_current_sleeper();
	hostk_sim_lock();
	while (m->owner) {
		if (!w.queued) {
			w.queued = true;
			if (m->tail)
				m->tail->next = &w;
			else
				m->head = &w;
			m->tail = &w;
		}
		hostk_sim_block_locked(w.sleeper, UINT64_MAX);
	}
	dequeue_waiter_locked(m, &w);
	__atomic_store_n(&m->owner, self(), __ATOMIC_RELAXED);
	hostk_sim_unlock();
}

int mutex_lock_interruptible(struct mutex *lock)
{
	/* No signals are delivered to kernel code here. */
	mutex_lock(lock);
	return 0;
}

int mutex_trylock(struct mutex *lock)
{
	struct mutex_impl *m = mi(lock);
	int got = 0;

	hostk_sim_lock();
	if (!m->owner) {
		__atomic_store_n(&m->owner, self(), __ATOMIC_RELAXED);
		got = 1;
	}
	hostk_sim_unlock();
	return got;
}

void mutex_unlock(struct mutex *lock)
{
	struct mutex_impl *m = mi(lock);
	struct mutex_waiter *w;

	if (__atomic_load_n(&m->owner, __ATOMIC_RELAXED) != self())
		hostk_bug("mutex_unlock of a mutex this thread does not hold");
	hostk_sim_lock();
	__atomic_store_n(&m->owner, NULL, __ATOMIC_RELAXED);
	w = m->head;
	if (w) {
		dequeue_waiter_locked(m, w);
		hostk_sim_wake_locked(w->sleeper);
	}
	hostk_sim_unlock();
}

bool mutex_is_locked(struct mutex *lock)
{
	return __atomic_load_n(&mi(lock)->owner, __ATOMIC_RELAXED) != NULL;
}

static pthread_mutex_t *sl(spinlock_t *lock)
{
	return (pthread_mutex_t *)lock;
}

void spin_lock_init(spinlock_t *lock)
{
	memset(lock, 0, sizeof(*lock));
	pthread_mutex_init(sl(lock), NULL);
}

void spin_lock(spinlock_t *lock)
{
	pthread_mutex_lock(sl(lock));
	hostk_ctx.preempt++;
}

void spin_unlock(spinlock_t *lock)
{
	hostk_ctx.preempt--;
	pthread_mutex_unlock(sl(lock));
}

int spin_trylock(spinlock_t *lock)
{
	if (pthread_mutex_trylock(sl(lock)) != 0)
		return 0;
	hostk_ctx.preempt++;
	return 1;
}

void spin_lock_bh(spinlock_t *lock)
{
	spin_lock(lock);
}

void spin_unlock_bh(spinlock_t *lock)
{
	spin_unlock(lock);
}

void spin_lock_irq(spinlock_t *lock)
{
	hostk_irq_lock();
	spin_lock(lock);
}

void spin_unlock_irq(spinlock_t *lock)
{
	spin_unlock(lock);
	hostk_irq_unlock();
}

unsigned long hostk_k_spin_lock_irqsave(spinlock_t *lock)
{
	unsigned long flags = hostk_k_local_irq_save();

	spin_lock(lock);
	return flags;
}

void spin_unlock_irqrestore(spinlock_t *lock, unsigned long flags)
{
	spin_unlock(lock);
	hostk_k_local_irq_restore(flags);
}
