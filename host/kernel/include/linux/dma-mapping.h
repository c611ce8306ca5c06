/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Coherent buffers are memfds mapped below 4 GiB; their "physical" (DMA)
 * addresses are made up, one 256 MiB slot per buffer from 0x10000000.
 */
#ifndef _LINUX_DMA_MAPPING_H
#define _LINUX_DMA_MAPPING_H

#include <linux/device.h>
#include <linux/err.h>
#include <linux/gfp.h>
#include <linux/types.h>

#include "hostk_impl.h"

#define DMA_BIT_MASK(n) (((n) == 64) ? ~0ULL : ((1ULL << (n)) - 1))

#endif
