// SPDX-License-Identifier: GPL-2.0
/*
 * region.c - the 256 MB DMA region and the shared block at its start.
 *
 * The region is reached through two kernel addresses: the coherent one that
 * the allocation returns (the block lives there, uncached) and a cached alias
 * of the same pages, cma_addr, through which buffer addresses are expressed.
 * Addresses are stored in the block as u32: the target is a 32-bit machine.
 *
 * Programs map the region (devif.c) and may keep their mappings after they
 * closed the device and after the device was unbound. The region therefore
 * counts its holders: the driver from probe to removal, and every mapping.
 * Removal only drops the driver's hold; the pages, and the device's reserved
 * memory they come from, go back when the last mapping goes, so that a
 * mapping never shows memory that was given to someone else.
 */
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/string.h>
#include <linux/io.h>
#include <linux/kref.h>
#include <linux/mm.h>
#include <linux/mutex.h>
#include <linux/slab.h>
#include <linux/dma-mapping.h>
#include <linux/of_reserved_mem.h>

#include "mechdrive.h"
#include "outside.h"

struct encpwm_region {
	struct kref ref;
	struct device *dev;             /* held until the region is freed */
	bool reserved_mem;              /* the device's reserved memory is attached for it */
	void *coherent;
	void *cached;
	dma_addr_t phys;
};

struct printer_info *printer_info;
EXPORT_SYMBOL(printer_info);

struct qa_block *QA;
struct status_area *Status;
struct pen_data *HP_pen;
void *g_cma_virt;
dma_addr_t g_cma_phys;

/* the driver's region, from probe to removal */
static struct encpwm_region *g_region;
/* regions not yet freed: the driver's and those that only mappings hold */
static DEFINE_MUTEX(g_regions_lock);
static unsigned int g_regions;

static void encpwm_region_release(struct kref *ref)
{
	struct encpwm_region *r = container_of(ref, struct encpwm_region, ref);

	memunmap(r->cached);
	dma_free_coherent(r->dev, PI_REGION_SIZE, r->coherent, r->phys);
	if (r->reserved_mem)
		of_reserved_mem_device_release(r->dev);
	put_device(r->dev);
	kfree(r);
	mutex_lock(&g_regions_lock);
	g_regions--;
	mutex_unlock(&g_regions_lock);
}

static void encpwm_region_put(struct encpwm_region *r)
{
	kref_put(&r->ref, encpwm_region_release);
}

/* True while a region of an earlier probe is still mapped by a program. */
bool encpwm_region_held(void)
{
	bool held;

	mutex_lock(&g_regions_lock);
	held = g_regions > 0;
	mutex_unlock(&g_regions_lock);
	return held;
}

/*
 * On success the region takes over the device's reserved memory (when
 * reserved_mem says it is attached) and gives it back when it is freed; on
 * failure it stays the caller's.
 */
int encpwm_region_alloc(struct device *dev, bool reserved_mem)
{
	struct encpwm_region *r;

	r = kzalloc(sizeof(*r), GFP_KERNEL);
	if (!r)
		return -ENOMEM;
	/* a failure is reported below, once: the allocator need not warn */
	r->coherent = dma_alloc_coherent(dev, PI_REGION_SIZE, &r->phys,
					 GFP_KERNEL | __GFP_NOWARN);
	if (!r->coherent) {
		pr_err("%s: dma_alloc_coherent of %u bytes failed\n", __func__, PI_REGION_SIZE);
		kfree(r);
		return -ENOMEM;
	}
	r->cached = memremap(r->phys, PI_REGION_SIZE, MEMREMAP_WB);
	if (!r->cached) {
		pr_err("%s: cached mapping of the region failed\n", __func__);
		dma_free_coherent(dev, PI_REGION_SIZE, r->coherent, r->phys);
		kfree(r);
		return -ENOMEM;
	}
	kref_init(&r->ref);
	r->dev = get_device(dev);
	r->reserved_mem = reserved_mem;
	mutex_lock(&g_regions_lock);
	g_regions++;
	mutex_unlock(&g_regions_lock);
	g_region = r;
	g_cma_phys = r->phys;
	g_cma_virt = r->cached;

	printer_info = r->coherent;
	printer_info->cma_size = PI_REGION_SIZE;
	printer_info->p_addr = (u32)g_cma_phys;
	pr_info("Allocated coherent memory, vaddr1 :0x%x, vaddr2 :0x%x\n",
		(u32)(uintptr_t)r->coherent, (u32)(uintptr_t)g_cma_virt);
	printer_info->cma_addr = (u32)(uintptr_t)g_cma_virt;
	pr_info("Allocated coherent memory, vaddr: 0x%X, paddr: 0x%X\n", printer_info->cma_addr,
		printer_info->p_addr);

	/* through the coherent view, so that the print server sees it at once */
	strscpy(printer_info->signature, PI_SIGNATURE_DRIVER, sizeof(printer_info->signature));
	ink_printer_info = printer_info;
	pr_info("printer_info size:%d\n", (int)sizeof(*printer_info));

	QA = &printer_info->qa;
	pr_info("enc-pwm QA load_pos addr:%x,data:%d\n", (u32)(uintptr_t)QA, QA->load_pos);
	Status = &printer_info->status;
	HP_pen = &printer_info->pen;
	printer_info->capture_buf = encpwm_cma_address(PI_CAPTURE_OFFSET);
	pr_info("capture_buf addr:0x%x,0x%x\n", printer_info->capture_buf,
		printer_info->capture_buf);
	return 0;
}

/*
 * The driver lets go of its region: nothing of the driver reaches it any
 * more. It is freed now, or when the last program unmaps it.
 */
void encpwm_region_free(struct device *dev)
{
	struct encpwm_region *r = g_region;

	if (!r)
		return;
	ink_printer_info = NULL;
	QA = NULL;
	Status = NULL;
	HP_pen = NULL;
	printer_info = NULL;
	g_cma_virt = NULL;
	g_region = NULL;
	encpwm_region_put(r);
}

/* A mapping copied (fork) or split holds the region too. */
static void encpwm_vma_open(struct vm_area_struct *vma)
{
	struct encpwm_region *r = vma->vm_private_data;

	kref_get(&r->ref);
}

static void encpwm_vma_close(struct vm_area_struct *vma)
{
	encpwm_region_put(vma->vm_private_data);
}

static const struct vm_operations_struct encpwm_vm_ops = {
	.open = encpwm_vma_open,
	.close = encpwm_vma_close,
};

/* A mapping of the region just made by mmap holds it until it is unmapped. */
void encpwm_region_map(struct vm_area_struct *vma)
{
	kref_get(&g_region->ref);
	vma->vm_private_data = g_region;
	vma->vm_ops = &encpwm_vm_ops;
}
