/* SPDX-License-Identifier: GPL-2.0 */
/* Reference counts with a release on the last put, as the kernel's kref. */
#ifndef _LINUX_KREF_H
#define _LINUX_KREF_H

#include <linux/atomic.h>
#include <linux/bug.h>
#include <linux/types.h>

struct kref {
	atomic_t refcount;
};

#define KREF_INIT(n) { .refcount = ATOMIC_INIT(n) }

static inline void kref_init(struct kref *kref)
{
	atomic_set(&kref->refcount, 1);
}

static inline unsigned int kref_read(const struct kref *kref)
{
	return (unsigned int)atomic_read(&kref->refcount);
}

/* A get from zero is a use after free: the kernel's refcount_t warns too. */
static inline void kref_get(struct kref *kref)
{
	WARN_ON(atomic_inc_return(&kref->refcount) <= 1);
}

static inline int kref_put(struct kref *kref, void (*release)(struct kref *kref))
{
	int left = atomic_dec_return(&kref->refcount);

	WARN_ON(left < 0);
	if (left == 0) {
		release(kref);
		return 1;
	}
	return 0;
}

#endif
