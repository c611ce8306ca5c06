// SPDX-License-Identifier: GPL-2.0
/*
 * Memory-mapped registers. ioremap() hands out a cookie: the physical address
 * with a tag in the high bits, which makes it a non-canonical pointer (a stray
 * dereference faults at once). readl/writel recognise the tag and call the
 * region registered by the hardware model; untagged addresses are ordinary
 * memory, as readl on RAM is in the kernel.
 */
#include <errno.h>
#include <stdlib.h>

#include "internal.h"

#define MMIO_TAG 0x4000000000000000ULL
#define MMIO_TAG_MASK 0xffff000000000000ULL
#define MMIO_PHYS_MASK 0x0000ffffffffffffULL

struct region {
	struct region *next;
	uint64_t base, size;
	hostk_mmio_read_fn read;
	hostk_mmio_write_fn write;
	void *opaque;
	pthread_mutex_t lock;
};

static pthread_rwlock_t regions_lock = PTHREAD_RWLOCK_INITIALIZER;
static struct region *regions;

int hostk_mmio_register(uint64_t phys_base, uint64_t size, hostk_mmio_read_fn read_cb,
			hostk_mmio_write_fn write_cb, void *opaque)
{
	struct region *r;
	int err = 0;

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
	for (struct region *o = regions; o; o = o->next)
		if (phys_base < o->base + o->size && o->base < phys_base + size)
			err = -EBUSY;
	if (!err) {
		r->next = regions;
		regions = r;
	}
	pthread_rwlock_unlock(&regions_lock);
	if (err) {
		pthread_mutex_destroy(&r->lock);
		free(r);
	}
	return err;
}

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
	(void)size;
	if (offset & ~MMIO_PHYS_MASK)
		return NULL;
	return (void *)(uintptr_t)(MMIO_TAG | offset);
}

void iounmap(volatile void *addr)
{
	(void)addr;
}

static struct region *find_locked(uint64_t phys, unsigned int width)
{
	for (struct region *r = regions; r; r = r->next)
		if (phys >= r->base && phys + width <= r->base + r->size)
			return r;
	return NULL;
}

static bool is_cookie(const volatile void *addr)
{
	return ((uintptr_t)addr & MMIO_TAG_MASK) == MMIO_TAG;
}

unsigned int hostk_k_mmio_read(const volatile void *addr, unsigned int width)
{
	uint64_t phys;
	struct region *r;
	unsigned int v = 0;

	if (!is_cookie(addr)) {
		switch (width) {
		case 1: return __atomic_load_n((const volatile uint8_t *)addr, __ATOMIC_RELAXED);
		case 2: return __atomic_load_n((const volatile uint16_t *)addr, __ATOMIC_RELAXED);
		default: return __atomic_load_n((const volatile uint32_t *)addr, __ATOMIC_RELAXED);
		}
	}
	phys = (uintptr_t)addr & MMIO_PHYS_MASK;
	pthread_rwlock_rdlock(&regions_lock);
	r = find_locked(phys, width);
	if (!r)
		hostk_bug("MMIO read%u at physical 0x%llx: no device there", width * 8,
			  (unsigned long long)phys);
	pthread_mutex_lock(&r->lock);
	hostk_ctx.in_mmio++;
	if (r->read)
		v = r->read(r->opaque, phys - r->base, width);
	hostk_ctx.in_mmio--;
	pthread_mutex_unlock(&r->lock);
	pthread_rwlock_unlock(&regions_lock);
	hostk_irq_deliver_deferred();
	return v;
}

void hostk_k_mmio_write(volatile void *addr, unsigned int value, unsigned int width)
{
	uint64_t phys;
	struct region *r;

	if (!is_cookie(addr)) {
		switch (width) {
		case 1: __atomic_store_n((volatile uint8_t *)addr, (uint8_t)value, __ATOMIC_RELAXED); break;
		case 2: __atomic_store_n((volatile uint16_t *)addr, (uint16_t)value, __ATOMIC_RELAXED); break;
		default: __atomic_store_n((volatile uint32_t *)addr, value, __ATOMIC_RELAXED); break;
		}
		return;
	}
	phys = (uintptr_t)addr & MMIO_PHYS_MASK;
	pthread_rwlock_rdlock(&regions_lock);
	r = find_locked(phys, width);
	if (!r)
		hostk_bug("MMIO write%u of 0x%x at physical 0x%llx: no device there", width * 8,
			  value, (unsigned long long)phys);
	pthread_mutex_lock(&r->lock);
	hostk_ctx.in_mmio++;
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
		if ((*pp)->start == start && (*pp)->n == n) {
			c = *pp;
			*pp = c->next;
			break;
		}
	}
	pthread_mutex_unlock(&claims_lock);
	if (!c) {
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
	for (struct claim *c = claims; c && !claimed; c = c->next)
		claimed = phys >= c->start && phys < c->start + c->n;
	pthread_mutex_unlock(&claims_lock);
	return claimed;
}
