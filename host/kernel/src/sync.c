// SPDX-License-Identifier: GPL-2.0
/*
 * Mutexes and spinlocks on pthread mutexes. Both are statically initialisable
 * with zeroes (DEFINE_MUTEX, DEFINE_SPINLOCK), which glibc's mutexes allow;
 * the constructor below checks that assumption once.
 *
 * A spinlock marks the thread atomic (a sleep under it is a BUG); the _irq
 * variants also take the global irq lock, before the spinlock, so that an
 * interrupt handler taking the same spinlock cannot run meanwhile.
 */
#include <stdlib.h>
#include <string.h>

#include "internal.h"

struct mutex_impl {
	pthread_mutex_t m;
	void *owner;		/* &hostk_ctx of the holding thread */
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
		hostk_bug("PTHREAD_MUTEX_INITIALIZER is not all zeroes: DEFINE_MUTEX cannot work");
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
	pthread_mutex_init(&mi(lock)->m, NULL);
}

void mutex_destroy(struct mutex *lock)
{
	if (__atomic_load_n(&mi(lock)->owner, __ATOMIC_RELAXED))
		hostk_bug("mutex_destroy of a locked mutex");
	pthread_mutex_destroy(&mi(lock)->m);
}

void mutex_lock(struct mutex *lock)
{
	hostk_k_might_sleep("mutex_lock");
	if (__atomic_load_n(&mi(lock)->owner, __ATOMIC_RELAXED) == self())
		hostk_bug("recursive mutex_lock: this thread already holds the mutex");
	pthread_mutex_lock(&mi(lock)->m);
	__atomic_store_n(&mi(lock)->owner, self(), __ATOMIC_RELAXED);
}

int mutex_lock_interruptible(struct mutex *lock)
{
	/* No signals are delivered to kernel code here. */
	mutex_lock(lock);
	return 0;
}

int mutex_trylock(struct mutex *lock)
{
	if (pthread_mutex_trylock(&mi(lock)->m) != 0)
		return 0;
	__atomic_store_n(&mi(lock)->owner, self(), __ATOMIC_RELAXED);
	return 1;
}

void mutex_unlock(struct mutex *lock)
{
	if (__atomic_load_n(&mi(lock)->owner, __ATOMIC_RELAXED) != self())
		hostk_bug("mutex_unlock of a mutex this thread does not hold");
	__atomic_store_n(&mi(lock)->owner, NULL, __ATOMIC_RELAXED);
	pthread_mutex_unlock(&mi(lock)->m);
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
