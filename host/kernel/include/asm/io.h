/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Register access. ioremap() returns a cookie, not memory: the accessors hand
 * it to the layer, which calls the simulated device owning that physical
 * address. On ordinary memory they are plain single accesses.
 */
#ifndef _ASM_IO_H
#define _ASM_IO_H

#include <asm/barrier.h>
#include <linux/compiler_types.h>
#include <linux/types.h>

#include "hostk_impl.h"

static inline u8 readb(const volatile void __iomem *addr)
{
	return (u8)hostk_k_mmio_read(addr, 1);
}

static inline u16 readw(const volatile void __iomem *addr)
{
	return (u16)hostk_k_mmio_read(addr, 2);
}

static inline u32 readl(const volatile void __iomem *addr)
{
	return hostk_k_mmio_read(addr, 4);
}

static inline void writeb(u8 value, volatile void __iomem *addr)
{
	hostk_k_mmio_write(addr, value, 1);
}

static inline void writew(u16 value, volatile void __iomem *addr)
{
	hostk_k_mmio_write(addr, value, 2);
}

static inline void writel(u32 value, volatile void __iomem *addr)
{
	hostk_k_mmio_write(addr, value, 4);
}

#define readb_relaxed(a) readb(a)
#define readw_relaxed(a) readw(a)
#define readl_relaxed(a) readl(a)
#define writeb_relaxed(v, a) writeb(v, a)
#define writew_relaxed(v, a) writew(v, a)
#define writel_relaxed(v, a) writel(v, a)

static inline unsigned int ioread8(const void __iomem *addr)
{
	return readb(addr);
}

static inline unsigned int ioread16(const void __iomem *addr)
{
	return readw(addr);
}

static inline unsigned int ioread32(const void __iomem *addr)
{
	return readl(addr);
}

static inline void iowrite8(u8 value, void __iomem *addr)
{
	writeb(value, addr);
}

static inline void iowrite16(u16 value, void __iomem *addr)
{
	writew(value, addr);
}

static inline void iowrite32(u32 value, void __iomem *addr)
{
	writel(value, addr);
}

#endif
