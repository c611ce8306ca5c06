/*
 * other_owner.h - resources of the platform that another driver holds, taken
 * as kernel code takes them, so that a test can see the driver's probe meet
 * an interrupt line or a device class that is not free.
 */
#ifndef OTHER_OWNER_H
#define OTHER_OWNER_H

#ifdef __cplusplus
extern "C" {
#endif

/* hold 1: request irq for a handler of its own (exclusive); 0: free it. */
int other_owner_irq(unsigned int irq, int hold);
/* hold 1: create the device class name; 0: destroy it. */
int other_owner_class(const char *name, int hold);
/* size > 0: take a coherent DMA buffer of size bytes (as another driver
 * would, from the default area) and return its kernel address, NULL when
 * none; size 0: give it back. */
void *other_owner_dma(unsigned long size);

#ifdef __cplusplus
}
#endif

#endif
