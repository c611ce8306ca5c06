// SPDX-License-Identifier: GPL-2.0
/*
 * Coherent DMA buffers. Each buffer is a memfd mapped below 4 GiB (the driver
 * keeps kernel addresses in u32 fields: MAP_32BIT on x86-64, any address on a
 * 32-bit machine) and owns one 256 MiB slot of made-up
 * physical address space, so a physical address names its buffer. memremap()
 * of such a range maps the same memfd again (the driver's cached alias), and
 * user mappings (mm.c) map it a third time: all see the same bytes.
 *
 * Freeing gives the pages back as the kernel does: the memfd's contents are
 * dropped (they read zero) and the slot keeps the memfd, so the next buffer
 * in that slot gets the same pages at the same physical addresses. A user
 * mapping left over from the freed buffer then shows the next owner's data,
 * as it would on the board.
 *
 * Where a buffer may come from is modelled as the kernel's DMA code takes
 * it: the pool attached to the device, else the default contiguous area,
 * else the page allocator, which cannot give more than 4 MiB in one piece.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include "internal.h"

#define DMA_BASE 0x10000000ULL
#define DMA_SLOT 0x10000000ULL
#define DMA_SLOTS 15		/* 0x10000000 .. 0xffffffff */
#define PAGE 4096ULL
#define GFP_DIRECT_RECLAIM_HOST 0x400u
#define GFP_NOWARN_HOST 0x2000u
#define PAGE_ALLOC_MAX (4ULL << 20)	/* MAX_ORDER - 1 = order 10 */

#ifdef MAP_32BIT
#define MAP_BELOW_4G MAP_32BIT
#else
_Static_assert(sizeof(void *) == 4, "kernel addresses must fit the driver's u32 fields");
#define MAP_BELOW_4G 0
#endif

enum dma_source { FROM_DEVICE_POOL, FROM_DEFAULT_AREA, FROM_PAGES };

struct dma_buf {
	uint64_t phys;
	uint64_t size;		/* page-aligned */
	int fd;			/* kept when freed: the slot's pages; 0 never had one */
	uint64_t fd_size;	/* the memfd's length */
	void *vaddr;		/* NULL: the slot is free */
	const struct device *dev;
	enum dma_source source;
};

struct alias {
	struct alias *next;
	void *addr;		/* page-aligned start of the mapping */
	size_t len;
	uint64_t phys;		/* physical address of addr */
};

static pthread_mutex_t dma_lock = PTHREAD_MUTEX_INITIALIZER;
static struct dma_buf bufs[DMA_SLOTS];	/* fd 0 never: unused slots have vaddr NULL */
static struct alias *aliases;
static uint64_t default_area = UINT64_MAX;

static uint64_t page_align(uint64_t n)
{
	return (n + PAGE - 1) & ~(PAGE - 1);
}

void hostk_dma_set_default_area(uint64_t bytes)
{
	pthread_mutex_lock(&dma_lock);
	default_area = bytes;
	pthread_mutex_unlock(&dma_lock);
}

/* Bytes in use from one source (of one device, for its pool). */
static uint64_t used_locked(enum dma_source source, const struct device *dev)
{
	uint64_t used = 0;

	for (int i = 0; i < DMA_SLOTS; i++)
		if (bufs[i].vaddr && bufs[i].source == source &&
		    (source != FROM_DEVICE_POOL || bufs[i].dev == dev))
			used += bufs[i].size;
	return used;
}

/*
 * The kernel's order of sources: a device with a contiguous pool of its own
 * takes from it, any other from the default area; what they cannot give
 * falls back to the page allocator. 0, or -ENOMEM.
 */
static int source_locked(const struct device *dev, uint64_t len, unsigned int gfp,
			 enum dma_source *source)
{
	uint64_t pool;

	if (hostk_dev_dma_pool(dev, &pool)) {
		if (used_locked(FROM_DEVICE_POOL, dev) + len <= pool) {
			*source = FROM_DEVICE_POOL;
			return 0;
		}
	} else if (default_area != UINT64_MAX ? used_locked(FROM_DEFAULT_AREA, NULL) + len <= default_area
					      : true) {
		*source = FROM_DEFAULT_AREA;
		return 0;
	}
	if (len <= PAGE_ALLOC_MAX) {
		*source = FROM_PAGES;
		return 0;
	}
	/* __alloc_pages: WARN_ON_ONCE_GFP(order >= MAX_ORDER, gfp) */
	if (!(gfp & GFP_NOWARN_HOST))
		printk("\0014WARNING: at mm/page_alloc.c: __alloc_pages of %llu bytes\n",
		       (unsigned long long)len);
	return -ENOMEM;
}

void *dma_alloc_coherent(struct device *dev, size_t size, unsigned long long *dma_handle,
			 unsigned int gfp)
{
	struct dma_buf *b = NULL;
	enum dma_source source;
	uint64_t len = page_align(size);
	void *p;
	int i;

	if (gfp & GFP_DIRECT_RECLAIM_HOST)
		hostk_k_might_sleep("dma_alloc_coherent with a sleeping gfp");
	if (size == 0 || len > DMA_SLOT)
		return NULL;
	pthread_mutex_lock(&dma_lock);
	if (source_locked(dev, len, gfp, &source)) {
		pthread_mutex_unlock(&dma_lock);
		return NULL;
	}
	for (i = 0; i < DMA_SLOTS && !b; i++)
		if (!bufs[i].vaddr)
			b = &bufs[i];
	if (!b)
		goto fail;
	if (!b->fd) {
		b->fd = memfd_create("hostk-dma", MFD_CLOEXEC);
		if (b->fd < 0) {
			b->fd = 0;
			goto fail;
		}
		b->fd_size = 0;
	}
	/* the pages read zero: new, or dropped when the last buffer was freed */
	if (b->fd_size < len) {
		if (ftruncate(b->fd, (off_t)len) != 0)
			goto fail;
		b->fd_size = len;
	}
	p = mmap(NULL, len, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_BELOW_4G, b->fd, 0);
	if (p == MAP_FAILED)
		goto fail;
	b->phys = DMA_BASE + (uint64_t)(b - bufs) * DMA_SLOT;
	b->size = len;
	b->vaddr = p;
	b->dev = dev;
	b->source = source;
	pthread_mutex_unlock(&dma_lock);
	*dma_handle = b->phys;
	return p;
fail:
	pthread_mutex_unlock(&dma_lock);
	return NULL;
}

void dma_free_coherent(struct device *dev, size_t size, void *cpu_addr,
		       unsigned long long dma_handle)
{
	int i;

	(void)dev;
	(void)size;
	pthread_mutex_lock(&dma_lock);
	for (i = 0; i < DMA_SLOTS; i++) {
		struct dma_buf *b = &bufs[i];

		if (b->vaddr && b->vaddr == cpu_addr) {
			if (b->phys != dma_handle)
				hostk_bug("dma_free_coherent: handle 0x%llx does not match %p", dma_handle,
					  cpu_addr);
			munmap(b->vaddr, b->size);
			/* the pages go back: their contents are gone */
			if (fallocate(b->fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0,
				      (off_t)b->fd_size) != 0)
				hostk_bug("dma_free_coherent: the pages of %p stay", cpu_addr);
			b->vaddr = NULL;
			b->dev = NULL;
			pthread_mutex_unlock(&dma_lock);
			return;
		}
	}
	pthread_mutex_unlock(&dma_lock);
	hostk_bug("dma_free_coherent of %p, which dma_alloc_coherent did not return", cpu_addr);
}

int dma_set_mask(struct device *dev, unsigned long long mask)
{
	if (dev->dma_mask)
		*dev->dma_mask = mask;
	return 0;
}

int dma_set_coherent_mask(struct device *dev, unsigned long long mask)
{
	dev->coherent_dma_mask = mask;
	return 0;
}

int dma_set_mask_and_coherent(struct device *dev, unsigned long long mask)
{
	dma_set_mask(dev, mask);
	return dma_set_coherent_mask(dev, mask);
}

static struct dma_buf *buf_of_phys_locked(uint64_t phys, uint64_t len)
{
	for (int i = 0; i < DMA_SLOTS; i++) {
		struct dma_buf *b = &bufs[i];

		if (b->vaddr && phys >= b->phys && phys + len <= b->phys + b->size && phys + len >= phys)
			return b;
	}
	return NULL;
}

int hostk_dma_lookup(uint64_t phys, uint64_t len, int *fd, uint64_t *offset)
{
	struct dma_buf *b;

	pthread_mutex_lock(&dma_lock);
	b = buf_of_phys_locked(phys, len);
	if (b) {
		*fd = b->fd;
		*offset = phys - b->phys;
	}
	pthread_mutex_unlock(&dma_lock);
	return b ? 0 : -ENOENT;
}

int hostk_dma_region_fd(uint64_t phys, uint64_t *offset)
{
	int fd;

	if (hostk_dma_lookup(phys, 1, &fd, offset))
		return -ENOENT;
	return fd;
}

void *memremap(unsigned long long offset, size_t size, unsigned long flags)
{
	struct dma_buf *b;
	struct alias *a;
	uint64_t start, len;
	void *p = NULL;

	(void)flags;
	a = calloc(1, sizeof(*a));
	if (!a)
		return NULL;
	pthread_mutex_lock(&dma_lock);
	b = buf_of_phys_locked(offset, size ? size : 1);
	if (b) {
		start = (offset - b->phys) & ~(PAGE - 1);
		len = page_align(offset - b->phys + size) - start;
		p = mmap(NULL, len, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_BELOW_4G, b->fd,
			 (off_t)start);
		if (p == MAP_FAILED) {
			p = NULL;
		} else {
			a->addr = p;
			a->len = len;
			a->phys = b->phys + start;
			a->next = aliases;
			aliases = a;
			p = (char *)p + (offset - a->phys);
		}
	}
	pthread_mutex_unlock(&dma_lock);
	if (!p) {
		free(a);
		printk("\0014memremap: 0x%llx+0x%zx is not DMA memory\n", offset, size);
	}
	return p;
}

void memunmap(void *addr)
{
	struct alias **pp, *a = NULL;

	pthread_mutex_lock(&dma_lock);
	for (pp = &aliases; *pp; pp = &(*pp)->next) {
		if ((char *)addr >= (char *)(*pp)->addr &&
		    (char *)addr < (char *)(*pp)->addr + (*pp)->len) {
			a = *pp;
			*pp = a->next;
			break;
		}
	}
	pthread_mutex_unlock(&dma_lock);
	if (!a)
		hostk_bug("memunmap of %p, which memremap did not return", addr);
	munmap(a->addr, a->len);
	free(a);
}

unsigned long long virt_to_phys(volatile void *address)
{
	uintptr_t p = (uintptr_t)address;
	unsigned long long phys = 0;
	bool found = false;

	pthread_mutex_lock(&dma_lock);
	for (int i = 0; i < DMA_SLOTS && !found; i++) {
		struct dma_buf *b = &bufs[i];

		if (b->vaddr && p >= (uintptr_t)b->vaddr && p < (uintptr_t)b->vaddr + b->size) {
			phys = b->phys + (p - (uintptr_t)b->vaddr);
			found = true;
		}
	}
	for (struct alias *a = aliases; a && !found; a = a->next) {
		if (p >= (uintptr_t)a->addr && p < (uintptr_t)a->addr + a->len) {
			phys = a->phys + (p - (uintptr_t)a->addr);
			found = true;
		}
	}
	pthread_mutex_unlock(&dma_lock);
	if (!found)
		hostk_bug("virt_to_phys(%p): not DMA memory; the host only knows DMA buffers",
			  (void *)p);
	return phys;
}
