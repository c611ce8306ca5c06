// SPDX-License-Identifier: GPL-2.0
/*
 * Memory-mapped registers. ioremap() hands out a cookie: an address in a
 * range of the process reserved without access (a stray dereference faults
 * at once), one page longer than asked for. readl/writel find the range the
 * address lies in and call the region the hardware model registered at its
 * physical address; addresses outside every range are ordinary memory, as
 * readl on RAM is in the kernel. Reserved ranges, not tagged pointers: a
 * 32-bit process has no address bits to spare.
 */
#include <errno.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "internal.h"

// Physical addresses are limited to the low 48 bits; both registration and ioremap refuse any
// range whose end lies above this mask.
#define MMIO_PHYS_MASK 0x0000ffffffffffffULL

// One range reserved by ioremap. Since start and phys are both page-aligned, any address inside
// maps linearly: physical = phys + (addr - start).
struct cookie {
	struct cookie *next;
	uintptr_t start;	/* page-aligned reserved range */
	size_t len;
	uint64_t phys;		/* physical address of start */
};

// A hardware model's window of physical addresses. Its lock keeps one callback at a time per
// region, whatever thread performs the access.
struct region {
	struct region *next;
	uint64_t base, size;
	hostk_mmio_read_fn read;
	hostk_mmio_write_fn write;
	void *opaque;
	pthread_mutex_t lock;
};

// Guards both lists. Accesses hold it for reading across the callback, so unregistering (a writer)
// waits until callbacks in flight have returned before freeing the region.
static pthread_rwlock_t regions_lock = PTHREAD_RWLOCK_INITIALIZER;
static struct region *regions;
static struct cookie *cookies;	/* under regions_lock */

int hostk_mmio_register(uint64_t phys_base, uint64_t size, hostk_mmio_read_fn read_cb,
			hostk_mmio_write_fn write_cb, void *opaque)
{
	struct region *r;
	int err = 0;

	// This rejects a zero size, a range that wraps around 64 bits, and an end above the mask. An
	// end exactly equal to the mask is accepted.
	if (size == 0 || phys_base + size < phys_base || phys_base + size > MMIO_PHYS_MASK)
		return -EINVAL;
	r = calloc(1, sizeof(*r));
	if (!r)
		return -ENOMEM;
	r->base = phys_base;
	r->size = size;
	r->read = read_cb;
	r->write = write_cb;
	r->opaque = opaque;
	pthread_mutex_init(&r->lock, NULL);
	pthread_rwlock_wrlock(&regions_lock);
	// Half-open ranges overlap when each starts before the other ends. With [0x1000,0x2000)
	// registered, base 0x1fff size 2 is refused with -EBUSY, while base 0x2000 is accepted.
	for (struct region *o = regions; o; o = o->next)
		if (phys_base < o->base + o->size && o->base < phys_base + size)
			err = -EBUSY;
	if (!err) {
		r->next = regions;
		regions = r;
	}
	pthread_rwlock_unlock(&regions_lock);
	// The region was never put on the list, so it is freed without the lock.
	if (err) {
		pthread_mutex_destroy(&r->lock);
		free(r);
	}
	return err;
}

// Matches on base alone. A base that was never registered is ignored without any error.
void hostk_mmio_unregister(uint64_t phys_base)
{
	struct region **pp, *r = NULL;

	pthread_rwlock_wrlock(&regions_lock);
	for (pp = &regions; *pp; pp = &(*pp)->next) {
		if ((*pp)->base == phys_base) {
			r = *pp;
			*pp = r->next;
			break;
		}
	}
	pthread_rwlock_unlock(&regions_lock);
	if (r) {
		pthread_mutex_destroy(&r->lock);
		free(r);
	}
}

void *ioremap(unsigned long long offset, unsigned long size)
{
	const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
	// The mask assumes the page size is a power of two.
	uint64_t in_page = offset & (page - 1);
	struct cookie *c;
	size_t len;
	void *p;

	if (size == 0 || (offset & ~MMIO_PHYS_MASK) || size > MMIO_PHYS_MASK - offset)
		return NULL;
	/* the guard page: an access past the end still reaches readl's check */
	len = (size_t)((in_page + size + page - 1) / page * page + page);
	c = calloc(1, sizeof(*c));
	if (!c)
		return NULL;
	// With 4096-byte pages, offset 0x10000ff0 and size 0x20 give in_page 0xff0. Adding the size
	// rounds up to 0x2000, and the guard page makes 0x3000 reserved. No access is granted, so a
	// direct dereference faults.
	p = mmap(NULL, len, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	if (p == MAP_FAILED) {
		free(c);
		return NULL;
	}
	c->start = (uintptr_t)p;
	c->len = len;
	c->phys = offset - in_page;
	pthread_rwlock_wrlock(&regions_lock);
	c->next = cookies;
	cookies = c;
	pthread_rwlock_unlock(&regions_lock);
	// The returned pointer keeps the offset within the page, so it maps back to offset itself.
	return (char *)p + in_page;
}

void iounmap(volatile void *addr)
{
	struct cookie **pp, *c = NULL;

	pthread_rwlock_wrlock(&regions_lock);
	for (pp = &cookies; *pp; pp = &(*pp)->next) {
		// The unsigned difference also wraps for addresses below start, so one comparison tests
		// both ends. Any address inside the range is accepted, not only the one returned. An
		// unknown address is ignored.
		if ((uintptr_t)addr - (*pp)->start < (*pp)->len) {
			c = *pp;
			*pp = c->next;
			break;
		}
	}
	pthread_rwlock_unlock(&regions_lock);
	if (c) {
		munmap((void *)c->start, c->len);
		free(c);
	}
}

// The whole access, all width bytes, must fall inside a single region. Registration forbids
// overlaps, so at most one region can match.
static struct region *find_locked(uint64_t phys, unsigned int width)
{
	for (struct region *r = regions; r; r = r->next)
		if (phys >= r->base && phys + width <= r->base + r->size)
			return r;
	return NULL;
}

/* The physical address of a cookie; false for ordinary memory. */
static bool cookie_phys_locked(const volatile void *addr, uint64_t *phys)
{
	for (struct cookie *c = cookies; c; c = c->next) {
		if ((uintptr_t)addr - c->start < c->len) {
			*phys = c->phys + ((uintptr_t)addr - c->start);
			return true;
		}
	}
	return false;
}

unsigned int hostk_k_mmio_read(const volatile void *addr, unsigned int width)
{
	uint64_t phys;
	struct region *r;
	unsigned int v = 0;

	pthread_rwlock_rdlock(&regions_lock);
	// This is not a cookie, so it is plain memory, read with a relaxed atomic load. Any width
	// other than 1 or 2 reads 32 bits.
	if (!cookie_phys_locked(addr, &phys)) {
		pthread_rwlock_unlock(&regions_lock);
		switch (width) {
		case 1: return __atomic_load_n((const volatile uint8_t *)addr, __ATOMIC_RELAXED);
		case 2: return __atomic_load_n((const volatile uint16_t *)addr, __ATOMIC_RELAXED);
		default: return __atomic_load_n((const volatile uint32_t *)addr, __ATOMIC_RELAXED);
		}
	}
	r = find_locked(phys, width);
	if (!r)
		hostk_bug("MMIO read%u at physical 0x%llx: no device there", width * 8,
			  (unsigned long long)phys);
	pthread_mutex_lock(&r->lock);
	// While in_mmio is raised, an interrupt raised from the callback stays pending instead of
	// running on top of the model.
	hostk_ctx.in_mmio++;
	// A region without a read callback reads as 0.
	if (r->read)
		v = r->read(r->opaque, phys - r->base, width);
	hostk_ctx.in_mmio--;
	pthread_mutex_unlock(&r->lock);
	pthread_rwlock_unlock(&regions_lock);
	// Interrupts the callback raised are delivered only here, once every lock is dropped.
	hostk_irq_deliver_deferred();
	return v;
}

void hostk_k_mmio_write(volatile void *addr, unsigned int value, unsigned int width)
{
	uint64_t phys;
	struct region *r;

	pthread_rwlock_rdlock(&regions_lock);
	if (!cookie_phys_locked(addr, &phys)) {
		pthread_rwlock_unlock(&regions_lock);
		switch (width) {
		case 1: __atomic_store_n((volatile uint8_t *)addr, (uint8_t)value, __ATOMIC_RELAXED); break;
		case 2: __atomic_store_n((volatile uint16_t *)addr, (uint16_t)value, __ATOMIC_RELAXED); break;
		default: __atomic_store_n((volatile uint32_t *)addr, value, __ATOMIC_RELAXED); break;
		}
		return;
	}
	r = find_locked(phys, width);
	if (!r)
		hostk_bug("MMIO write%u of 0x%x at physical 0x%llx: no device there", width * 8,
			  value, (unsigned long long)phys);
	pthread_mutex_lock(&r->lock);
	hostk_ctx.in_mmio++;
	// A region without a write callback drops the value.
	if (r->write)
		r->write(r->opaque, phys - r->base, value, width);
	hostk_ctx.in_mmio--;
	pthread_mutex_unlock(&r->lock);
	pthread_rwlock_unlock(&regions_lock);
	hostk_irq_deliver_deferred();
}

/* ---- claims of register ranges (request_mem_region) --------------------- */

struct claim {
	struct claim *next;
	uint64_t start, n;
	// The resource is embedded in the claim, so the pointer handed out stays valid until the claim
	// is released.
	struct resource res;
};

static pthread_mutex_t claims_lock = PTHREAD_MUTEX_INITIALIZER;
static struct claim *claims;

struct resource *hostk_k_request_mem_region(unsigned long long start, unsigned long long n,
					    const char *name)
{
	struct claim *c;

	if (n == 0)
		return NULL;
	pthread_mutex_lock(&claims_lock);
	for (c = claims; c; c = c->next) {
		// Any overlap with an existing claim fails with NULL, the same result as a failed
		// allocation.
		if (start < c->start + c->n && c->start < start + n) {
			pthread_mutex_unlock(&claims_lock);
			return NULL;
		}
	}
	c = calloc(1, sizeof(*c));
	if (c) {
		c->start = start;
		c->n = n;
		c->res.start = start;
		// The end is inclusive: start 0x1000 with n 0x100 gives end 0x10ff.
		c->res.end = start + n - 1;
		c->res.name = name;
		c->res.flags = 0x00000200UL;	/* IORESOURCE_MEM */
		c->next = claims;
		claims = c;
	}
	pthread_mutex_unlock(&claims_lock);
	return c ? &c->res : NULL;
}

void hostk_k_release_mem_region(unsigned long long start, unsigned long long n)
{
	struct claim **pp, *c = NULL;

	pthread_mutex_lock(&claims_lock);
	for (pp = &claims; *pp; pp = &(*pp)->next) {
		// Only an exact match on both start and length releases a claim. Releasing part of a claim
		// finds nothing and warns.
		if ((*pp)->start == start && (*pp)->n == n) {
			c = *pp;
			*pp = c->next;
			break;
		}
	}
	pthread_mutex_unlock(&claims_lock);
	if (!c) {
		// The leading byte pair is the kernel's log-level prefix, here the warning level.
		printk("\0014Trying to free nonexistent resource <%016llx-%016llx>\n", start,
		       start + n - 1);
		return;
	}
	free(c);
}

bool hostk_mem_region_claimed(uint64_t phys)
{
	bool claimed = false;

	pthread_mutex_lock(&claims_lock);
	// The loop stops at the first claim that contains phys.
	for (struct claim *c = claims; c && !claimed; c = c->next)
		claimed = phys >= c->start && phys < c->start + c->n;
	pthread_mutex_unlock(&claims_lock);
	return claimed;
}
