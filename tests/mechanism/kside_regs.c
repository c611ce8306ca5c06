/* kside_regs.c - kernel-side helpers of the board tests (see kside_regs.h). */
#include <linux/kernel.h>
#include <linux/io.h>
#include <linux/interrupt.h>
#include <linux/atomic.h>

#include "kside_regs.h"

/* irq numbers index irqs directly, so any irq passed in must be below 256. */
#define MAX_IRQS 256

/* The one mapped FPGA window; every read and write is a byte offset from it. */
static void __iomem *base;
static struct {
	atomic_t count;
	u32 ack_offset;
	u32 ack;
} irqs[MAX_IRQS];

/* Returns -ENOMEM when ioremap yields no mapping. */
int kside_map(uint64_t phys, uint32_t size)
{
	base = ioremap(phys, size);
	return base ? 0 : -ENOMEM;
}

void kside_unmap(void)
{
	iounmap(base);
	base = NULL;
}

uint32_t kside_readl(uint32_t offset)
{
	return readl(base + offset);
}

void kside_writel(uint32_t value, uint32_t offset)
{
	writel(value, base + offset);
}

/* Looks up its slot by irq; dev_id is not read. A slot whose ack is 0 only counts, which leaves
   the source unacknowledged. */
static irqreturn_t count_irq(int irq, void *dev_id)
{
	atomic_inc(&irqs[irq].count);
	if (irqs[irq].ack)
		writel(irqs[irq].ack, base + irqs[irq].ack_offset);
	return IRQ_HANDLED;
}

int kside_irq_attach(unsigned int irq, uint32_t ack_offset, uint32_t ack)
{
	/* The slot is filled before request_irq, so a handler that runs at once already finds its
	   count and ack. */
	atomic_set(&irqs[irq].count, 0);
	irqs[irq].ack_offset = ack_offset;
	irqs[irq].ack = ack;
	/* IRQF_TRIGGER_RISING counts rising edges only, so a line held high is counted once. */
	return request_irq(irq, count_irq, IRQF_TRIGGER_RISING, "kside", &irqs[irq]);
}

void kside_irq_detach(unsigned int irq)
{
	/* The dev_id must be the same &irqs[irq] that kside_irq_attach passed. */
	free_irq(irq, &irqs[irq]);
}

unsigned int kside_irq_count(unsigned int irq)
{
	/* The count stays readable after detach; only the next attach sets it back to 0. */
	return atomic_read(&irqs[irq].count);
}
