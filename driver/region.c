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
#include "outside.h"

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
	printer_info = g_region;
	printer_info->cma_size = PI_REGION_SIZE;
	printer_info->p_addr = (u32)g_cma_phys;

	g_cma_virt = memremap(g_cma_phys, PI_REGION_SIZE, MEMREMAP_WB);
	if (!g_cma_virt) {
		pr_err("%s: cached mapping of the region failed\n", __func__);
		dma_free_coherent(dev, PI_REGION_SIZE, g_region, g_cma_phys);
		g_region = NULL;
		printer_info = NULL;
		return -ENOMEM;
	}
	pr_info("Allocated coherent memory, vaddr1 :0x%x, vaddr2 :0x%x\n",
		(u32)(uintptr_t)g_region, (u32)(uintptr_t)g_cma_virt);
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

void encpwm_region_free(struct device *dev)
{
	if (!g_region)
		return;
	ink_printer_info = NULL;
	QA = NULL;
	Status = NULL;
	HP_pen = NULL;
	printer_info = NULL;
	memunmap(g_cma_virt);
	g_cma_virt = NULL;
	dma_free_coherent(dev, PI_REGION_SIZE, g_region, g_cma_phys);
	g_region = NULL;
}
