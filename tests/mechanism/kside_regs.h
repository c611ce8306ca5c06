// kside_regs.h - register accesses and interrupt handlers as kernel code
// makes them (readl/writel on an ioremap'ed window, request_irq), for tests
// of the simulated hardware without the driver.
#pragma once

#ifdef __KERNEL__
#include <linux/types.h>
#else
#include <stdint.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

int kside_map(uint64_t phys, uint32_t size);
void kside_unmap(void);
uint32_t kside_readl(uint32_t offset);
void kside_writel(uint32_t value, uint32_t offset);

// A handler on irq that counts its calls and, when ack is non-zero, writes
// ack to the register at ack_offset (as a handler acknowledging its source).
int kside_irq_attach(unsigned int irq, uint32_t ack_offset, uint32_t ack);
void kside_irq_detach(unsigned int irq);
unsigned int kside_irq_count(unsigned int irq);

#ifdef __cplusplus
}
#endif
