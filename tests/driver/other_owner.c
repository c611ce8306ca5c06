/* other_owner.c - another driver's interrupt and class (see other_owner.h). */
#include <linux/kernel.h>
#include <linux/err.h>
#include <linux/module.h>
#include <linux/device.h>
#include <linux/interrupt.h>
#include <linux/dma-mapping.h>

#include "other_owner.h"

/* Its address is the dev_id that marks this holder's request; free_irq must be given the same
   pointer to release it. */
static int irq_cookie;
static struct class *held_class;
static void *held_dma;
static unsigned long held_dma_size;
static dma_addr_t held_dma_phys;

static irqreturn_t other_irq(int irq, void *dev_id)
{
	return IRQ_HANDLED;
}

int other_owner_irq(unsigned int irq, int hold)
{
	if (!hold) {
		free_irq(irq, &irq_cookie);
		return 0;
	}
	/* IRQF_SHARED is not set, so while this holds the line, another request for it fails. */
	return request_irq(irq, other_irq, IRQF_TRIGGER_RISING, "other", &irq_cookie);
}

int other_owner_class(const char *name, int hold)
{
	if (!hold) {
		class_destroy(held_class);
		held_class = NULL;
		return 0;
	}
	held_class = class_create(THIS_MODULE, name);
	if (IS_ERR(held_class)) {
		int err = (int)PTR_ERR(held_class);

		/* The error pointer is not kept, so a later release call gets NULL. */
		held_class = NULL;
		return err;
	}
	return 0;
}

void *other_owner_dma(unsigned long size)
{
	if (!size) {
		/* The free needs the size, address and bus address the allocation used, which is why all
		   three are kept. */
		if (held_dma)
			dma_free_coherent(NULL, held_dma_size, held_dma, held_dma_phys);
		held_dma = NULL;
		return NULL;
	}
	held_dma = dma_alloc_coherent(NULL, size, &held_dma_phys, GFP_KERNEL);
	held_dma_size = size;
	return held_dma;
}
