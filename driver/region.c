// SPDX-License-Identifier: GPL-2.0
/*
 * region.c - the 256 MB DMA region and the shared block at its start.
 *
 * The region is reached through two kernel addresses: the coherent one that
 * the allocation returns (the block lives there, uncached) and a cached alias
 * of the same pages, cma_addr, through which buffer addresses are expressed.
 * Addresses are stored in the block as u32: the target is a 32-bit machine.
 */
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/string.h>
#include <linux/io.h>
#include <linux/dma-mapping.h>

#include "mechdrive.h"

struct printer_info *printer_info;
EXPORT_SYMBOL(printer_info);

struct qa_block *QA;
struct status_area *Status;
struct pen_data *HP_pen;
void *g_cma_virt;
dma_addr_t g_cma_phys;

static void *g_region;

int encpwm_region_alloc(struct device *dev)
{
	g_region = dma_alloc_coherent(dev, PI_REGION_SIZE, &g_cma_phys, GFP_KERNEL);
	if (!g_region) {
		pr_err("%s: dma_alloc_coherent of %u bytes failed\n", __func__, PI_REGION_SIZE);
		return -ENOMEM;
	}

	g_cma_virt = memremap(g_cma_phys, PI_REGION_SIZE, MEMREMAP_WB);
	if (!g_cma_virt) {
		pr_err("%s: cached mapping of the region failed\n", __func__);
		dma_free_coherent(dev, PI_REGION_SIZE, g_region, g_cma_phys);
		g_region = NULL;
		return -ENOMEM;
	}

	printer_info = g_region;
	strscpy(printer_info->signature, PI_SIGNATURE_DRIVER, sizeof(printer_info->signature));
	printer_info->cma_size = PI_REGION_SIZE;
	printer_info->cma_addr = (u32)(uintptr_t)g_cma_virt;
	printer_info->p_addr = (u32)g_cma_phys;
	printer_info->capture_buf = encpwm_cma_address(PI_CAPTURE_OFFSET);

	QA = &printer_info->qa;
	Status = &printer_info->status;
	HP_pen = &printer_info->pen;
	return 0;
}

void encpwm_region_free(struct device *dev)
{
	if (!g_region)
		return;
	QA = NULL;
	Status = NULL;
	HP_pen = NULL;
	printer_info = NULL;
	memunmap(g_cma_virt);
	g_cma_virt = NULL;
	dma_free_coherent(dev, PI_REGION_SIZE, g_region, g_cma_phys);
	g_region = NULL;
}
