/* SPDX-License-Identifier: GPL-2.0 */
/* Shared between the layer's own files only (glibc side). */
#ifndef HOSTK_INTERNAL_H
#define HOSTK_INTERNAL_H

#include <pthread.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "hostk.h"
#include "hostk_impl.h"

#define HZ_HOST 100
#define JIFFY_NS (1000000000ULL / HZ_HOST)
/* As the kernel: jiffies start 5 minutes before wrapping 32 bits. */
#define INITIAL_JIFFIES_HOST ((unsigned long)(unsigned int)(-300 * HZ_HOST))
#define MAX_SCHEDULE_TIMEOUT_HOST __LONG_MAX__

/* Task states, as the kernel's. */
#define TASK_RUNNING_HOST 0x0000
#define TASK_INTERRUPTIBLE_HOST 0x0001
#define TASK_UNINTERRUPTIBLE_HOST 0x0002

/* Prints "BUG: ..." with the calling context and aborts. */
void hostk_bug(const char *fmt, ...) __attribute__((noreturn, format(printf, 1, 2)));

/* What the calling thread is doing, in kernel terms. */
struct hostk_ctx {
	int irq_depth;		/* nesting of the irq lock held by this thread */
	int hardirq;		/* running an interrupt handler */
	int softirq;		/* running a timer callback */
	int preempt;		/* spinlocks held */
	int in_mmio;		/* inside an MMIO callback */
};
extern __thread struct hostk_ctx hostk_ctx;
bool hostk_in_atomic(void);

uint64_t hostk_jiffy_to_ns(unsigned long j);	/* simulated time jiffy j begins */

/* clock.c: the simulated clock's lock and its sleepers (see clock.c) */
extern pthread_mutex_t hostk_sim_mutex;
void hostk_sim_lock(void);
void hostk_sim_unlock(void);
uint64_t hostk_sim_now_locked(void);
void hostk_sim_kick_locked(void);		/* a deadline or source changed */
/* Whether the calling thread is a counted context, and making it one (a
 * kernel thread, from its first instruction). */
bool hostk_sim_counted(void);
void hostk_sim_set_counted(bool counted);
/* Counts contexts that start (+1, on behalf of a thread about to run) or end. */
void hostk_sim_count_locked(int delta);

/* One blocked thread. A wake-up of a sleeper that is not waiting is kept as a
 * token and ends its next block at once; every block sits in a loop that
 * checks its own condition, so a stale token only costs a turn. */
struct hostk_sleeper {
	struct hostk_sleeper *next, *prev;
	uint64_t deadline;		/* UINT64_MAX: none */
	pthread_cond_t cond;
	bool waiting, released, timed_out, token, counted;
};
void hostk_sleeper_init(struct hostk_sleeper *s);
void hostk_sleeper_destroy(struct hostk_sleeper *s);
/* sim lock held: blocks until woken (true) or the simulated deadline (false).
 * A counted caller stops counting while it waits and counts again, by the
 * hand of its waker, before it returns. */
bool hostk_sim_block_locked(struct hostk_sleeper *s, uint64_t deadline);
void hostk_sim_wake_locked(struct hostk_sleeper *s);

/* timer.c, called by the clock thread with the sim lock held */
uint64_t hostk_timers_next_locked(void);
/* Runs one timer due at now (dropping the lock meanwhile); false if none. */
bool hostk_timers_run_due_locked(uint64_t now);

/* kthread.c */
struct task_struct;
/* Wakes tsk if its state matches mode; returns 1 if it was woken. */
int hostk_wake_task(struct task_struct *tsk, unsigned int mode);
/* The calling thread's own sleeper (every blocked thread waits on its own). */
struct hostk_sleeper *hostk_current_sleeper(void);

/* wait.c */
struct hostk_wq_entry {
	struct hostk_wq_entry *next, *prev;
	struct task_struct *task;
	void (*func)(struct hostk_wq_entry *e, unsigned int mode);
	void *priv;
	bool queued;
};
void hostk_wq_add(struct wait_queue_head *wq, struct hostk_wq_entry *e);
void hostk_wq_remove(struct wait_queue_head *wq, struct hostk_wq_entry *e);

/* irq.c */
void hostk_irq_lock(void);
void hostk_irq_unlock(void);	/* delivers pending interrupts at the outermost level */
void hostk_irq_deliver_deferred(void);

/* platform.c */
struct hostk_devres;
struct hostk_pdev;
struct hostk_k_devinfo {
	char *name;
	const char *bus;	/* "platform" or the class name, printed while unbound */
	struct hostk_pdev *pdev;	/* NULL for class devices */
	pthread_mutex_t lock;
	struct hostk_devres *devres;	/* newest first */
};
struct hostk_k_devinfo *hostk_devinfo_new(const char *name, const char *bus);
void hostk_devinfo_free(struct hostk_k_devinfo *info);
void hostk_devres_release_all(struct device *dev);
/* The contiguous pool attached to dev by of_reserved_mem_device_init():
 * true and its size, or false when dev has none (the default area serves). */
bool hostk_dev_dma_pool(const struct device *dev, uint64_t *size);
/* Looks up a GPIO property of the device's node; returns the line or -ENOENT. */
int hostk_node_gpio_line(const struct device_node *np, const char *propname);

/* dma.c */
/* Finds the DMA buffer holding [phys, phys+len): its memfd and the offset. */
int hostk_dma_lookup(uint64_t phys, uint64_t len, int *fd, uint64_t *offset);

/* mm.c */
int hostk_mmap_file(struct file *file, unsigned long offset, size_t len, void **addr);

#endif
