/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_IOPORT_H
#define _LINUX_IOPORT_H

#include <linux/types.h>

#include "hostk_impl.h"

#define IORESOURCE_IO 0x00000100
#define IORESOURCE_MEM 0x00000200
#define IORESOURCE_REG 0x00000300
#define IORESOURCE_IRQ 0x00000400
#define IORESOURCE_DMA 0x00000800

/* Claims of register ranges; a range overlapping a claimed one is busy (NULL). */
#define request_mem_region(start, n, name) hostk_k_request_mem_region((start), (n), (name))
#define release_mem_region(start, n) hostk_k_release_mem_region((start), (n))

static inline resource_size_t resource_size(const struct resource *res)
{
	return res->end - res->start + 1;
}

#endif
