// SPDX-License-Identifier: GPL-2.0
/* kmalloc and vmalloc on the C heap, with the kernel's rules on sleeping. */
#include <stdlib.h>
#include <string.h>

#include "internal.h"

/* The kernel's gfp bits (6.1), as linux/gfp.h in the shadow headers. */
#define GFP_ZERO_HOST 0x100u
#define GFP_DIRECT_RECLAIM_HOST 0x400u
#define ZERO_SIZE_PTR_HOST ((void *)16)

static bool zero_or_null(const void *p)
{
	// The range 0 to 16 covers both NULL and ZERO_SIZE_PTR.
	return (uintptr_t)p <= (uintptr_t)ZERO_SIZE_PTR_HOST;
}

/* Size at or above which the next kmalloc/krealloc fails; 0: none armed. */
static size_t fail_at_size;

void hostk_slab_fail_next(size_t min_size)
{
	__atomic_store_n(&fail_at_size, min_size, __ATOMIC_SEQ_CST);
}

/* Whether an allocation of size is the one armed to fail; disarms it. */
static bool injected_failure(size_t size)
{
	size_t armed = __atomic_load_n(&fail_at_size, __ATOMIC_SEQ_CST);

	// The compare-exchange disarms the trigger, so only one allocation fails even when threads
	// race. Armed at 4096, a 100-byte allocation succeeds and an 8192-byte one fails.
	return armed && size >= armed &&
	       __atomic_compare_exchange_n(&fail_at_size, &armed, 0, false, __ATOMIC_SEQ_CST,
					   __ATOMIC_SEQ_CST);
}

static void check_gfp(unsigned int flags, const char *what)
{
	// Only gfp values that allow direct reclaim count as sleeping.
	if (flags & GFP_DIRECT_RECLAIM_HOST)
		hostk_k_might_sleep(what);
}

void *kmalloc(size_t size, unsigned int flags)
{
	void *p;

	check_gfp(flags, "kmalloc with a sleeping gfp (GFP_KERNEL)");
	// Zero size returns the marker before failure injection is checked, so it never fails.
	if (size == 0)
		return ZERO_SIZE_PTR_HOST;
	if (injected_failure(size))
		return NULL;
	p = flags & GFP_ZERO_HOST ? calloc(1, size) : malloc(size);
	return p;
}

void *kzalloc(size_t size, unsigned int flags)
{
	return kmalloc(size, flags | GFP_ZERO_HOST);
}

void *kmalloc_array(size_t n, size_t size, unsigned int flags)
{
	size_t bytes;

	if (__builtin_mul_overflow(n, size, &bytes))
		return NULL;
	return kmalloc(bytes, flags);
}

void *kcalloc(size_t n, size_t size, unsigned int flags)
{
	return kmalloc_array(n, size, flags | GFP_ZERO_HOST);
}

void *krealloc(const void *p, size_t new_size, unsigned int flags)
{
	// NULL or ZERO_SIZE_PTR behaves as kmalloc, which does its own gfp check.
	if (zero_or_null(p))
		return kmalloc(new_size, flags);
	check_gfp(flags, "krealloc with a sleeping gfp (GFP_KERNEL)");
	if (new_size == 0) {
		kfree(p);
		return ZERO_SIZE_PTR_HOST;
	}
	if (injected_failure(new_size))
		return NULL;
	// If realloc fails, the original block stays valid and owned by the caller.
	return realloc((void *)p, new_size);
}

void kfree(const void *objp)
{
	if (!zero_or_null(objp))
		free((void *)objp);
}

char *kstrdup(const char *s, unsigned int gfp)
{
	char *d;
	size_t len;

	if (!s)
		return NULL;
	len = strlen(s) + 1;
	d = kmalloc(len, gfp);
	if (d)
		memcpy(d, s, len);
	return d;
}

void *kmemdup(const void *src, size_t len, unsigned int gfp)
{
	void *p = kmalloc(len, gfp);

	// A zero length yields ZERO_SIZE_PTR, and the copy is skipped.
	if (p && !zero_or_null(p))
		memcpy(p, src, len);
	return p;
}

void *vmalloc(unsigned long size)
{
	hostk_k_might_sleep("vmalloc");
	// Unlike kmalloc, zero size returns NULL here.
	return size ? malloc(size) : NULL;
}

void *vzalloc(unsigned long size)
{
	hostk_k_might_sleep("vzalloc");
	return size ? calloc(1, size) : NULL;
}

void vfree(const void *addr)
{
	free((void *)addr);
}
