// SPDX-License-Identifier: GPL-2.0
/*
 * answer_store.c - the bytes that read() hands to the print server.
 *
 * Each open file has its own growable byte queue, created by open() and
 * freed by its release(), so that a second opener (a service tool next to
 * the print server) neither replaces nor frees what the first one reads. The
 * answer to a record goes to the file that wrote the record; a framed answer
 * of the driver's own (pwm_io_response_set) goes to every open file. Readers
 * take the oldest bytes first. Every change happens under g_pwmio_read_lock,
 * so growing allocates atomically, and bytes are copied to user space only
 * after the lock is dropped.
 *
 * response_ready in the shared block says that some file has an answer
 * waiting; each store keeps its own mark, and a read clears the block's byte
 * only when no other file's answer is still waiting.
 */
#include <linux/kernel.h>
#include <linux/slab.h>
#include <linux/string.h>
#include <linux/uaccess.h>

#include "mechdrive.h"

#define ANSWER_STORE_INITIAL    4096

struct answer_store {
	struct answer_store *next;      /* the open files' stores */
	u8 *data;
	size_t pending;
	size_t capacity;
	bool ready;                     /* an answer came since this file's last read */
};

static struct answer_store *g_answer_stores;

DEFINE_SPINLOCK(g_pwmio_read_lock);
DECLARE_WAIT_QUEUE_HEAD(g_WaitQueue_read);
DECLARE_WAIT_QUEUE_HEAD(g_WaitQueue_write);

struct answer_store *answer_store_open(void)
{
	struct answer_store *store;
	unsigned long flags;

	store = kzalloc(sizeof(*store), GFP_KERNEL);
	if (!store)
		return NULL;
	store->data = kzalloc(ANSWER_STORE_INITIAL, GFP_KERNEL);
	if (!store->data) {
		kfree(store);
		return NULL;
	}
	store->capacity = ANSWER_STORE_INITIAL;

	spin_lock_irqsave(&g_pwmio_read_lock, flags);
	store->next = g_answer_stores;
	g_answer_stores = store;
	spin_unlock_irqrestore(&g_pwmio_read_lock, flags);
	return store;
}

/* Caller holds g_pwmio_read_lock. */
static bool answer_store_other_ready_locked(const struct answer_store *store)
{
	const struct answer_store *s;

	for (s = g_answer_stores; s; s = s->next)
		if (s != store && s->ready)
			return true;
	return false;
}

/* Caller holds g_pwmio_read_lock: store's answer is taken or gone. */
static void answer_store_unready_locked(struct answer_store *store)
{
	WRITE_ONCE(store->ready, false);
	if (printer_info && !answer_store_other_ready_locked(store))
		WRITE_ONCE(printer_info->response_ready, PI_RESPONSE_NONE);
}

void answer_store_close(struct answer_store *store)
{
	struct answer_store **pp;
	unsigned long flags;

	if (!store)
		return;
	spin_lock_irqsave(&g_pwmio_read_lock, flags);
	for (pp = &g_answer_stores; *pp; pp = &(*pp)->next) {
		if (*pp == store) {
			*pp = store->next;
			break;
		}
	}
	/* an answer nobody will read no longer marks the block */
	if (store->ready && printer_info &&
	    READ_ONCE(printer_info->response_ready) == PI_RESPONSE_STORE)
		answer_store_unready_locked(store);
	spin_unlock_irqrestore(&g_pwmio_read_lock, flags);

	kfree(store->data);
	kfree(store);
}

bool answer_store_ready(struct answer_store *store)
{
	return store && READ_ONCE(store->ready);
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

/* Caller holds g_pwmio_read_lock and has reserved the room. */
static void answer_store_mark_locked(struct answer_store *store)
{
	WRITE_ONCE(store->ready, true);
	if (printer_info)
		WRITE_ONCE(printer_info->response_ready, PI_RESPONSE_STORE);
}

/*
 * Appends an answer and marks it readable in the same locked step, so that a
 * reader never sees response_ready set with the bytes not yet there, nor
 * clears it after bytes it has not taken. An answer that finds no room is
 * dropped whole and logged.
 */
int answer_store_append(struct answer_store *store, const u8 *data, size_t len)
{
	unsigned long flags;
	int ret = -ENODEV;

	spin_lock_irqsave(&g_pwmio_read_lock, flags);
	if (store) {
		ret = answer_store_reserve_locked(store, len);
		if (!ret) {
			answer_store_put_locked(store, data, len);
			answer_store_mark_locked(store);
		}
	}
	spin_unlock_irqrestore(&g_pwmio_read_lock, flags);
	if (ret == -ENODEV)
		pr_err("[PWM][ERROR] PWM Port not opened!\n");
	else if (ret)
		pr_err("[PWM][ERROR] answer of %d bytes lost (%d)\n", (int)len, ret);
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

/*
 * The bytes for user space go through a bounce buffer: copy_to_user may
 * fault and sleep, which it must not do under the spinlock. The buffer is
 * sized outside the lock and the bytes are taken under it, again if an append
 * came in between. A read takes the file's answer mark whether or not it
 * found bytes. Bytes are taken even when the caller's buffer faults; the read
 * then fails with -EFAULT.
 */
ssize_t answer_store_take_to_user(struct answer_store *store, u8 __user *buf, size_t count)
{
	unsigned long flags;
	size_t want, size = 0, n = 0, left = 0;
	u8 *bounce = NULL;

	for (;;) {
		spin_lock_irqsave(&g_pwmio_read_lock, flags);
		want = buf ? min(count, store->pending) : 0;
		if (want <= size) {
			if (want)
				n = answer_store_take_locked(store, bounce, want);
			left = store->pending;
			answer_store_unready_locked(store);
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

/*
 * A framed answer of the driver's own goes to every open file. A file whose
 * store cannot grow loses it, and that is logged; the others still get it.
 */
int pwm_io_response_set(u8 code, const void *payload, u32 len)
{
	u8 head[7] = { 0x55, 0xAA, code, len & 0xff, (len >> 8) & 0xff,
		       (len >> 16) & 0xff, (len >> 24) & 0xff };
	struct answer_store *store;
	unsigned long flags;
	int delivered = 0, lost = 0;

	spin_lock_irqsave(&g_pwmio_read_lock, flags);
	for (store = g_answer_stores; store; store = store->next) {
		/* head and payload go in whole or not at all */
		if (answer_store_reserve_locked(store, sizeof(head) + len)) {
			lost++;
			continue;
		}
		answer_store_put_locked(store, head, sizeof(head));
		if (len)
			answer_store_put_locked(store, payload, len);
		answer_store_mark_locked(store);
		delivered++;
	}
	spin_unlock_irqrestore(&g_pwmio_read_lock, flags);

	if (!delivered && !lost) {
		pr_err("[PWM][ERROR] PWM Port not opened!\n");
		return -ENODEV;
	}
	if (lost)
		pr_err("[PWM][ERROR] answer %d of %d bytes lost for %d of %d open files\n", code,
		       (int)len, lost, lost + delivered);
	if (delivered)
		wake_up_interruptible(&g_WaitQueue_read);
	return delivered ? 0 : -ENOMEM;
}
