// SPDX-License-Identifier: GPL-2.0
/* Kernel-side helpers for kfifo, locking, interrupt, MMIO and uaccess tests. */
#include <linux/atomic.h>
#include <linux/delay.h>
#include <linux/errno.h>
#include <linux/interrupt.h>
#include <linux/io.h>
#include <linux/kfifo.h>
#include <linux/mutex.h>
#include <linux/slab.h>
#include <linux/spinlock.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

#include "kside.h"

/* ---- kfifo -------------------------------------------------------------- */

static DECLARE_KFIFO(fifo, u16, 8);
// Byte-wide kfifo with no storage until ks_bytefifo_alloc succeeds; ks_bytefifo_in and
// ks_bytefifo_out must only run between that call and ks_bytefifo_free.
static struct kfifo bytefifo;
static DEFINE_KFIFO(static_fifo, int, 4);

// DECLARE_KFIFO only reserves the eight u16 slots, so INIT_KFIFO must run here before any other
// ks_fifo_* call; running it again also empties the fifo.
void ks_fifo_init(void)
{
	INIT_KFIFO(fifo);
}

// kfifo_put copies one element and returns 1, or returns 0 and leaves the fifo unchanged when all
// 8 slots are taken.
unsigned int ks_fifo_put(unsigned short v)
{
	return kfifo_put(&fifo, v);
}

unsigned int ks_fifo_get(unsigned short *v)
{
	return kfifo_get(&fifo, v);
}

// Like ks_fifo_get but leaves the element in place, so a later get returns the same value.
unsigned int ks_fifo_peek(unsigned short *v)
{
	return kfifo_peek(&fifo, v);
}

// Counts are in u16 elements, not bytes; the copy stops at the free space, so n = 10 into an empty
// fifo stores 8 and returns 8.
unsigned int ks_fifo_in(const unsigned short *buf, unsigned int n)
{
	return kfifo_in(&fifo, buf, n);
}

unsigned int ks_fifo_out(unsigned short *buf, unsigned int n)
{
	return kfifo_out(&fifo, buf, n);
}

unsigned int ks_fifo_len(void)
{
	return kfifo_len(&fifo);
}

unsigned int ks_fifo_avail(void)
{
	return kfifo_avail(&fifo);
}

unsigned int ks_fifo_size(void)
{
	return kfifo_size(&fifo);
}

int ks_fifo_is_full(void)
{
	return kfifo_is_full(&fifo);
}

int ks_fifo_is_empty(void)
{
	return kfifo_is_empty(&fifo);
}

int ks_bytefifo_alloc(unsigned int size, unsigned int *got_size)
{
	// kfifo sizes are powers of two, so the capacity reported through got_size can differ from the
	// request; on failure it is 0.
	int err = kfifo_alloc(&bytefifo, size, GFP_KERNEL);

	*got_size = err ? 0 : kfifo_size(&bytefifo);
	return err;
}

unsigned int ks_bytefifo_in(const void *buf, unsigned int n)
{
	return kfifo_in(&bytefifo, buf, n);
}

unsigned int ks_bytefifo_out(void *buf, unsigned int n)
{
	return kfifo_out(&bytefifo, buf, n);
}

void ks_bytefifo_free(void)
{
	kfifo_free(&bytefifo);
}

/* Fills the statically defined fifo past capacity and drains it: returns
 * size * 100 + accepted * 10 + sum check (0 when the order was kept). */
unsigned int ks_static_fifo_roundtrip(void)
{
	// With the capacity of 4, the six puts accept 4 and the drain reads 1..4 in order, giving 4 *
	// 100 + 4 * 10 + 0 = 440; draining to empty makes each call start from the same state.
	unsigned int accepted = 0, bad = 0;
	int v;

	for (int i = 1; i <= 6; i++)
		accepted += kfifo_put(&static_fifo, i);
	for (int i = 1; kfifo_get(&static_fifo, &v); i++)
		bad += v != i;
	return kfifo_size(&static_fifo) * 100 + accepted * 10 + bad;
}

/* ---- mutex -------------------------------------------------------------- */

static DEFINE_MUTEX(ks_mutex);

// Returns 1 when the lock was taken and 0 when it was already held, without sleeping.
int ks_mutex_trylock(void)
{
	return mutex_trylock(&ks_mutex);
}

void ks_mutex_lock(void)
{
	mutex_lock(&ks_mutex);
}

void ks_mutex_unlock(void)
{
	mutex_unlock(&ks_mutex);
}

int ks_mutex_is_locked(void)
{
	return mutex_is_locked(&ks_mutex);
}

/* ---- interrupts --------------------------------------------------------- */

static atomic_t hard_count, thread_count;
// Read by ks_hard on every interrupt to pick which call it makes; reset to KS_IRQ_COUNT by
// ks_irq_request.
static int irq_action;
static int hard_saw_irq, thread_saw_interrupt;
static DEFINE_MUTEX(irq_mutex);
static DECLARE_WAIT_QUEUE_HEAD(irq_wq);
static char irq_user_buf[8];
// Its address is the dev_id for request_irq and free_irq, which must match for the handler to be
// removed; its value is the condition the KS_IRQ_WAIT_EVENT case waits on.
static int irq_cookie;
static int irq_threaded;

// Records whether it ran in hard-interrupt context, performs the call selected by irq_action, then
// counts itself.
static irqreturn_t ks_hard(int irq, void *dev_id)
{
	void *p;

	(void)irq;
	(void)dev_id;
	WRITE_ONCE(hard_saw_irq, in_irq());
	switch (READ_ONCE(irq_action)) {
	case KS_IRQ_MSLEEP:
		msleep(1);
		break;
	case KS_IRQ_MUTEX:
		mutex_lock(&irq_mutex);
		mutex_unlock(&irq_mutex);
		break;
	case KS_IRQ_KMALLOC_KERNEL:
		kfree(kmalloc(16, GFP_KERNEL));
		break;
	case KS_IRQ_KMALLOC_ATOMIC:
		p = kmalloc(16, GFP_ATOMIC);
		// A failed allocation or copy returns IRQ_NONE early, so that interrupt is not added to
		// hard_count.
		if (!p)
			return IRQ_NONE;
		kfree(p);
		break;
	case KS_IRQ_COPY_TO_USER:
		if (copy_to_user(irq_user_buf, "x", 1))
			return IRQ_NONE;
		break;
	case KS_IRQ_WAIT_EVENT:
		wait_event(irq_wq, READ_ONCE(irq_cookie));
		break;
	}
	atomic_inc(&hard_count);
	// IRQ_WAKE_THREAD makes the kernel run ks_thread afterwards; it is only returned when the
	// handler was registered as threaded.
	return READ_ONCE(irq_threaded) ? IRQ_WAKE_THREAD : IRQ_HANDLED;
}

static irqreturn_t ks_thread(int irq, void *dev_id)
{
	(void)irq;
	(void)dev_id;
	WRITE_ONCE(thread_saw_interrupt, in_interrupt());
	msleep(1);	/* allowed: not interrupt context */
	atomic_inc(&thread_count);
	return IRQ_HANDLED;
}

int ks_irq_request(unsigned int irq, int threaded)
{
	// State is reset before registering because an interrupt can arrive as soon as the handler is
	// installed.
	atomic_set(&hard_count, 0);
	atomic_set(&thread_count, 0);
	WRITE_ONCE(irq_action, KS_IRQ_COUNT);
	WRITE_ONCE(irq_threaded, threaded);
	// IRQF_ONESHOT keeps the line masked until ks_thread returns, so the hard handler does not
	// fire again while the thread runs.
	if (threaded)
		return request_threaded_irq(irq, ks_hard, ks_thread, IRQF_ONESHOT, "ks", &irq_cookie);
	return request_irq(irq, ks_hard, 0, "ks", &irq_cookie);
}

void ks_irq_free(unsigned int irq)
{
	free_irq(irq, &irq_cookie);
}

void ks_irq_set_action(int action)
{
	WRITE_ONCE(irq_action, action);
}

int ks_irq_hard_count(void)
{
	return atomic_read(&hard_count);
}

int ks_irq_thread_count(void)
{
	return atomic_read(&thread_count);
}

int ks_irq_hard_saw_irq(void)
{
	return READ_ONCE(hard_saw_irq);
}

int ks_irq_thread_saw_interrupt(void)
{
	return READ_ONCE(thread_saw_interrupt);
}

void ks_irq_disable(unsigned int irq)
{
	// disable_irq waits for a running handler to finish; disables nest, so each needs a matching
	// ks_irq_enable.
	disable_irq(irq);
}

void ks_irq_enable(unsigned int irq)
{
	enable_irq(irq);
}

// Holds the flags between the save and restore calls; being per thread, each save must be restored
// on the same thread, and a second save before the restore overwrites the first.
static __thread unsigned long saved_flags;
static DEFINE_SPINLOCK(ks_lock);

void ks_local_irq_save(void)
{
	unsigned long flags;

	local_irq_save(flags);
	saved_flags = flags;
}

void ks_local_irq_restore(void)
{
	local_irq_restore(saved_flags);
}

void ks_spin_lock_irqsave(void)
{
	unsigned long flags;

	spin_lock_irqsave(&ks_lock, flags);
	saved_flags = flags;
}

void ks_spin_unlock_irqrestore(void)
{
	spin_unlock_irqrestore(&ks_lock, saved_flags);
}

void ks_spin_lock_then_msleep(void)
{
	spin_lock(&ks_lock);
	msleep(1);
	spin_unlock(&ks_lock);
}

/* ---- MMIO --------------------------------------------------------------- */

void *ks_ioremap(unsigned long long phys, unsigned long size)
{
	return ioremap(phys, size);
}

unsigned int ks_readl(void *base, unsigned long off)
{
	// The base is cast to a char pointer, so off counts bytes: off 4 reads the second 32-bit
	// register.
	return readl((char __iomem *)base + off);
}

void ks_writel(void *base, unsigned long off, unsigned int v)
{
	writel(v, (char __iomem *)base + off);
}

unsigned int ks_readb(void *base, unsigned long off)
{
	return readb((char __iomem *)base + off);
}

void ks_writeb(void *base, unsigned long off, unsigned int v)
{
	// Only the low byte is written: v = 0x1ff stores 0xff.
	writeb((u8)v, (char __iomem *)base + off);
}

/* ---- user access -------------------------------------------------------- */

unsigned long ks_copy_to_user(void *to, const void *from, unsigned long n)
{
	// Returns the number of bytes that could not be copied, 0 when all n were copied;
	// ks_copy_from_user and ks_clear_user report the same way.
	return copy_to_user((void __user *)to, from, n);
}

unsigned long ks_copy_from_user(void *to, const void *from, unsigned long n)
{
	return copy_from_user(to, (const void __user *)from, n);
}

unsigned long ks_clear_user(void *to, unsigned long n)
{
	return clear_user((void __user *)to, n);
}

int ks_get_user_u32(unsigned int *x, const void *uptr)
{
	u32 v = 0xdeadbeef;
	// v is preset and handed back even when err is nonzero, so the caller sees what a failed
	// get_user leaves in it.
	int err = get_user(v, (const u32 __user *)uptr);

	*x = v;
	return err;
}

int ks_put_user_u16(unsigned short x, void *uptr)
{
	return put_user(x, (u16 __user *)uptr);
}

long ks_strscpy(char *dst, unsigned long size, const char *src)
{
	// The wrapper takes size before src; strscpy returns the copied length, or -E2BIG after
	// truncating, e.g. size 4 and "hello" leave "hel".
	return strscpy(dst, src, size);
}

int ks_scnprintf_len(char *dst, unsigned long size, const char *word)
{
	// Returns the characters actually stored, excluding the NUL: with size 4 and word "ab" the
	// buffer holds "<ab" and 3 is returned.
	return scnprintf(dst, size, "<%s>", word);
}

/* kmalloc(0) gives ZERO_SIZE_PTR, which kfree and krealloc accept. */
int ks_zero_size_alloc_roundtrip(void)
{
	void *p = kmalloc(0, GFP_KERNEL);
	char *q;
	int ok = p == ZERO_SIZE_PTR && ZERO_OR_NULL_PTR(p);

	// Growing ZERO_SIZE_PTR acts as a fresh 8-byte allocation, which must be a real pointer.
	q = krealloc(p, 8, GFP_KERNEL);
	ok = ok && q && !ZERO_OR_NULL_PTR(q);
	kfree(q);
	kfree(ZERO_SIZE_PTR);
	kfree(NULL);
	q = kcalloc(4, 16, GFP_KERNEL);
	for (int i = 0; q && i < 64; i++)
		ok = ok && q[i] == 0;
	kfree(q);
	// (~0UL / 2) * 4 overflows the size, so kcalloc must refuse it rather than allocate a wrapped,
	// smaller size.
	return ok && kcalloc(~0UL / 2, 4, GFP_KERNEL) == NULL;
}

// Maps an errno name to its positive value by exact, case-sensitive match against this build's
// headers.
int ks_errno_value(const char *name)
{
	static const struct {
		const char *name;
		int value;
	} table[] = {
		{ "EPERM", EPERM },   { "ENOENT", ENOENT }, { "EIO", EIO },
		{ "ENXIO", ENXIO },   { "EAGAIN", EAGAIN }, { "ENOMEM", ENOMEM },
		{ "EFAULT", EFAULT }, { "EBUSY", EBUSY },   { "EEXIST", EEXIST },
		{ "ENODEV", ENODEV }, { "EINVAL", EINVAL }, { "ENOTTY", ENOTTY },
		{ "ENOSPC", ENOSPC }, { "ESPIPE", ESPIPE }, { "ERANGE", ERANGE },
		{ "ENOSYS", ENOSYS }, { "ENODATA", ENODATA }, { "ETIME", ETIME },
		{ "EOVERFLOW", EOVERFLOW }, { "EOPNOTSUPP", EOPNOTSUPP },
		{ "ETIMEDOUT", ETIMEDOUT }, { "EINPROGRESS", EINPROGRESS },
		{ "ECANCELED", ECANCELED }, { "EREMOTEIO", EREMOTEIO },
		{ "ENOMEDIUM", ENOMEDIUM },
	};

	for (size_t i = 0; i < ARRAY_SIZE(table); i++)
		if (strcmp(table[i].name, name) == 0)
			return table[i].value;
	// -1 marks a name not in the table; no listed errno value is negative.
	return -1;
}
