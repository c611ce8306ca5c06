// SPDX-License-Identifier: GPL-2.0
/*
 * answer_store.c - the bytes that read() hands to the print server.
 *
 * A growable byte queue created by open() and freed by release(). Appends
 * come from the write path (the media answer) and from pwm_io_response_set;
 * readers take the oldest bytes first. Every change happens under
 * g_pwmio_read_lock, so growing allocates atomically, and bytes are copied to
 * user space only after the lock is dropped.
 */
#include <linux/kernel.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "mechdrive.h"

#define ANSWER_STORE_INITIAL    4096

struct answer_store {
	u8 *data;
	size_t pending;
	size_t capacity;
};

static struct answer_store *g_answer_store;

DEFINE_SPINLOCK(g_pwmio_read_lock);
DECLARE_WAIT_QUEUE_HEAD(g_WaitQueue_read);
DECLARE_WAIT_QUEUE_HEAD(g_WaitQueue_write);

int answer_store_create(void)
{
	struct answer_store *store;
	unsigned long flags;

	store = kzalloc(sizeof(*store), GFP_KERNEL);
	if (!store)
		return -ENOMEM;
	store->data = kzalloc(ANSWER_STORE_INITIAL, GFP_KERNEL);
	if (!store->data) {
		kfree(store);
		return -ENOMEM;
	}
	store->capacity = ANSWER_STORE_INITIAL;

	spin_lock_irqsave(&g_pwmio_read_lock, flags);
	swap(store, g_answer_store);
	spin_unlock_irqrestore(&g_pwmio_read_lock, flags);

	/* a second open replaces the store of the first */
	if (store) {
		kfree(store->data);
		kfree(store);
	}
	return 0;
}

void answer_store_destroy(void)
{
	struct answer_store *store;
	unsigned long flags;

	spin_lock_irqsave(&g_pwmio_read_lock, flags);
	store = g_answer_store;
	g_answer_store = NULL;
	spin_unlock_irqrestore(&g_pwmio_read_lock, flags);

	if (store) {
		kfree(store->data);
		kfree(store);
	}
}

bool answer_store_exists(void)
{
	return READ_ONCE(g_answer_store) != NULL;
}

/*
 * Caller holds g_pwmio_read_lock. Makes room for len more bytes, doubling the
 * capacity as often as needed; the appends that follow cannot fail.
 */
static int answer_store_reserve_locked(struct answer_store *store, size_t len)
{
	size_t capacity = store->capacity;
	u8 *grown;

	while (store->pending + len > capacity) {
		pr_info("[RINGBUF]buffer over resize %d -> x2\n", (int)capacity);
		capacity *= 2;
	}
	if (capacity == store->capacity)
		return 0;
	grown = krealloc(store->data, capacity, GFP_ATOMIC);
	if (!grown) {
		pr_err("[RINGBUF][ERROR] no memory for %d bytes, %d dropped\n", (int)capacity,
		       (int)len);
		return -ENOMEM;
	}
	store->data = grown;
	store->capacity = capacity;
	return 0;
}

/* Caller holds g_pwmio_read_lock and has reserved the room. */
static void answer_store_put_locked(struct answer_store *store, const u8 *data, size_t len)
{
	memcpy(store->data + store->pending, data, len);
	store->pending += len;
	pr_info("[RINGBUF] counter = %d, size = %d \n", (int)store->pending, (int)len);
}

/*
 * Appends an answer and marks it readable in the same locked step, so that a
 * reader never sees response_ready set with the bytes not yet there, nor
 * clears it after bytes it has not taken.
 */
int answer_store_append(const u8 *data, size_t len)
{
	unsigned long flags;
	int ret = -ENODEV;

	spin_lock_irqsave(&g_pwmio_read_lock, flags);
	if (g_answer_store) {
		ret = answer_store_reserve_locked(g_answer_store, len);
		if (!ret) {
			answer_store_put_locked(g_answer_store, data, len);
			WRITE_ONCE(printer_info->response_ready, PI_RESPONSE_STORE);
		}
	}
	spin_unlock_irqrestore(&g_pwmio_read_lock, flags);
	return ret;
}

/* Caller holds g_pwmio_read_lock. Removes up to count oldest bytes into buf. */
static size_t answer_store_take_locked(struct answer_store *store, u8 *buf, size_t count)
{
	size_t n = min(count, store->pending);

	memcpy(buf, store->data, n);
	store->pending -= n;
	memmove(store->data, store->data + n, store->pending);
	return n;
}

size_t answer_store_take(u8 *buf, size_t count)
{
	unsigned long flags;
	size_t n = 0;

	spin_lock_irqsave(&g_pwmio_read_lock, flags);
	if (g_answer_store && buf)
		n = answer_store_take_locked(g_answer_store, buf, count);
	spin_unlock_irqrestore(&g_pwmio_read_lock, flags);
	return n;
}

/*
 * The bytes for user space go through a bounce buffer: copy_to_user may
 * fault and sleep, which it must not do under the spinlock. The buffer is
 * sized outside the lock and the bytes are taken under it, again if an append
 * came in between. A read clears response_ready whether or not it found
 * bytes. Bytes are taken even when the caller's buffer faults; the read then
 * fails with -EFAULT.
 */
ssize_t answer_store_take_to_user(u8 __user *buf, size_t count)
{
	unsigned long flags;
	size_t want, size = 0, n = 0, left = 0;
	u8 *bounce = NULL;

	for (;;) {
		spin_lock_irqsave(&g_pwmio_read_lock, flags);
		want = g_answer_store && buf ? min(count, g_answer_store->pending) : 0;
		if (want <= size) {
			if (g_answer_store) {
				if (want)
					n = answer_store_take_locked(g_answer_store, bounce, want);
				left = g_answer_store->pending;
				WRITE_ONCE(printer_info->response_ready, PI_RESPONSE_NONE);
			}
			spin_unlock_irqrestore(&g_pwmio_read_lock, flags);
			break;
		}
		spin_unlock_irqrestore(&g_pwmio_read_lock, flags);
		kfree(bounce);
		bounce = kmalloc(want, GFP_KERNEL);
		if (!bounce)
			return -ENOMEM;
		size = want;
	}

	if (!n) {
		pr_err("[RINGBUF][ERROR] getElementsToUser : %d %x\n", (int)count,
		       (u32)(uintptr_t)buf);
		kfree(bounce);
		return 0;
	}
	pr_info("[RINGBUF]getElementsToUser: ret = %d\n", (int)n);
	if (copy_to_user(buf, bounce, n)) {
		pr_err("[RINGBUF]getElementsToUser: Failed to copy to user \n");
		kfree(bounce);
		return -EFAULT;
	}
	kfree(bounce);
	pr_info("[RINGBUF]getElementsToUser: after ret = %d, %d\n", (int)n, (int)left);
	return n;
}

bool answer_store_pending(void)
{
	unsigned long flags;
	bool pending = false;

	spin_lock_irqsave(&g_pwmio_read_lock, flags);
	if (g_answer_store)
		pending = g_answer_store->pending != 0;
	spin_unlock_irqrestore(&g_pwmio_read_lock, flags);
	return pending;
}

int pwm_io_response_set(u8 code, const void *payload, u32 len)
{
	u8 head[7] = { 0x55, 0xAA, code, len & 0xff, (len >> 8) & 0xff,
		       (len >> 16) & 0xff, (len >> 24) & 0xff };
	unsigned long flags;
	int ret;

	spin_lock_irqsave(&g_pwmio_read_lock, flags);
	if (!g_answer_store) {
		spin_unlock_irqrestore(&g_pwmio_read_lock, flags);
		pr_err("[PWM][ERROR] PWM Port not opened!\n");
		return -ENODEV;
	}
	/* head and payload go in whole or not at all */
	ret = answer_store_reserve_locked(g_answer_store, sizeof(head) + len);
	if (!ret) {
		answer_store_put_locked(g_answer_store, head, sizeof(head));
		if (len)
			answer_store_put_locked(g_answer_store, payload, len);
		WRITE_ONCE(printer_info->response_ready, PI_RESPONSE_STORE);
	}
	spin_unlock_irqrestore(&g_pwmio_read_lock, flags);

	if (!ret)
		wake_up_interruptible(&g_WaitQueue_read);
	return ret;
}
