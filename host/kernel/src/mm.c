// SPDX-License-Identifier: GPL-2.0
/*
 * mmap of a character device. hostk_mmap reserves an address range (no access),
 * lets the driver's mmap handler fill the vm_area_struct, and each
 * remap_pfn_range() maps the DMA buffer's memfd over its part of the range, as
 * the kernel would install its page-table entries: all of them at once
 * (MAP_POPULATE), so that touching the range later takes no page fault, as on
 * the board, where the buffer's memory is there and the entries are set when
 * mapped. Parts the driver did not remap stay inaccessible. The mapping keeps
 * the vm_area_struct the handler filled; hostk_munmap() unmaps the range and
 * then calls its vm_ops->close, as the kernel does when it removes the area.
 */
#include <errno.h>
#include <stdlib.h>
#include <sys/mman.h>

#include "internal.h"

#define PAGE 4096UL
#define MAX_SEGS 8

#define VM_READ_HOST 0x00000001UL
#define VM_WRITE_HOST 0x00000002UL
#define VM_SHARED_HOST 0x00000008UL
#define VM_MAYREAD_HOST 0x00000010UL
#define VM_MAYWRITE_HOST 0x00000020UL
#define VM_MAYSHARE_HOST 0x00000080UL
#define VM_PFNMAP_HOST 0x00000400UL
#define VM_IO_HOST 0x00004000UL
#define VM_DONTEXPAND_HOST 0x00040000UL
#define VM_DONTDUMP_HOST 0x04000000UL

struct seg {
	unsigned long addr, len;
	int fd;
	uint64_t offset;
};

struct hostk_k_vma_map {
	struct hostk_k_vma_map *next;
	unsigned long start, len;
	int nsegs;
	struct seg segs[MAX_SEGS];
	struct vm_area_struct vma;	/* as the driver's mmap handler left it */
};

static pthread_mutex_t maps_lock = PTHREAD_MUTEX_INITIALIZER;
static struct hostk_k_vma_map *maps;

int remap_pfn_range(struct vm_area_struct *vma, unsigned long addr, unsigned long pfn,
		    unsigned long size, pgprot_t prot)
{
	struct hostk_k_vma_map *map = vma->hostk;
	uint64_t phys = (uint64_t)pfn * PAGE, offset;
	struct seg *s;
	void *p;
	int fd;

	(void)prot;
	if (!map)
		hostk_bug("remap_pfn_range outside an mmap handler");
	if (addr % PAGE || size == 0 || addr < vma->vm_start || addr + size > vma->vm_end ||
	    addr + size < addr)
		return -EINVAL;
	if (hostk_dma_lookup(phys, size, &fd, &offset)) {
		printk("\0013remap_pfn_range: pfn 0x%lx+0x%lx is not DMA memory\n", pfn, size);
		return -EAGAIN;
	}
	if (map->nsegs == MAX_SEGS)
		return -ENOMEM;
	p = mmap((void *)addr, (size + PAGE - 1) & ~(PAGE - 1), PROT_READ | PROT_WRITE,
		 MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, (off_t)offset);
	if (p == MAP_FAILED)
		return -ENOMEM;
	s = &map->segs[map->nsegs++];
	s->addr = addr;
	s->len = size;
	s->fd = fd;
	s->offset = offset;
	vma->vm_flags |= VM_IO_HOST | VM_PFNMAP_HOST | VM_DONTEXPAND_HOST | VM_DONTDUMP_HOST;
	return 0;
}

int hostk_mmap_file(struct file *file, unsigned long offset, size_t len, void **addr)
{
	struct vm_area_struct vma = { 0 };
	struct hostk_k_vma_map *map;
	unsigned long alen = (len + PAGE - 1) & ~(PAGE - 1);
	void *base;
	int err;

	if (offset % PAGE || len == 0)
		return -EINVAL;
	if (!file->f_op->mmap)
		return -ENODEV;
	map = calloc(1, sizeof(*map));
	if (!map)
		return -ENOMEM;
	base = mmap(NULL, alen, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	if (base == MAP_FAILED) {
		free(map);
		return -ENOMEM;
	}
	vma.vm_start = (unsigned long)base;
	vma.vm_end = vma.vm_start + alen;
	vma.vm_pgoff = offset / PAGE;
	vma.vm_flags = VM_READ_HOST | VM_WRITE_HOST | VM_SHARED_HOST | VM_MAYREAD_HOST |
		       VM_MAYWRITE_HOST | VM_MAYSHARE_HOST;
	vma.vm_page_prot.pgprot = 0x27;	/* present, rw, user, accessed: x86's PAGE_SHARED */
	vma.vm_file = file;
	vma.hostk = map;
	err = file->f_op->mmap(file, &vma);
	if (err) {
		munmap(base, alen);
		free(map);
		return err;
	}
	map->start = vma.vm_start;
	map->len = alen;
	map->vma = vma;
	pthread_mutex_lock(&maps_lock);
	map->next = maps;
	maps = map;
	pthread_mutex_unlock(&maps_lock);
	*addr = base;
	return 0;
}

int hostk_mmap_info(const void *addr, int *fd, uint64_t *offset, size_t *len)
{
	unsigned long a = (unsigned long)addr;
	int err = -EINVAL;

	pthread_mutex_lock(&maps_lock);
	for (struct hostk_k_vma_map *m = maps; m; m = m->next) {
		if (a < m->start || a >= m->start + m->len)
			continue;
		for (int i = 0; i < m->nsegs; i++) {
			const struct seg *s = &m->segs[i];

			if (a >= s->addr && a < s->addr + s->len) {
				*fd = s->fd;
				*offset = s->offset + (a - s->addr);
				*len = s->addr + s->len - a;
				err = 0;
			}
		}
	}
	pthread_mutex_unlock(&maps_lock);
	return err;
}

int hostk_munmap(void *addr, size_t len)
{
	struct hostk_k_vma_map **pp, *m = NULL;

	pthread_mutex_lock(&maps_lock);
	for (pp = &maps; *pp; pp = &(*pp)->next) {
		if ((*pp)->start == (unsigned long)addr) {
			m = *pp;
			*pp = m->next;
			break;
		}
	}
	pthread_mutex_unlock(&maps_lock);
	if (!m)
		return -EINVAL;
	(void)len;
	munmap(addr, m->len);
	if (m->vma.vm_ops && m->vma.vm_ops->close) {
		hostk_clock_hold();
		m->vma.vm_ops->close(&m->vma);
		hostk_clock_release();
	}
	free(m);
	return 0;
}
