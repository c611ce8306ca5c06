/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The contiguous-memory pool of a device: the reserved memory of its node
 * once of_reserved_mem_device_init() attached it (hostk_platform_add_reserved_mem).
 * The host has no default pool, so a device without its own gets NULL.
 */
#ifndef _LINUX_DMA_MAP_OPS_H
#define _LINUX_DMA_MAP_OPS_H

#include <linux/dma-mapping.h>

#endif
