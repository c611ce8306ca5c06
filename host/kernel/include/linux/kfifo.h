/* SPDX-License-Identifier: GPL-2.0 */
/*
 * A fifo of fixed-size elements in a power-of-two ring, with the kernel's
 * kfifo interface (without the record variants). Counts are in elements.
 * One reader and one writer may use it concurrently without a lock: the
 * writer publishes "in" after the data, the reader publishes "out" after
 * copying, both with release/acquire ordering.
 */
#ifndef _LINUX_KFIFO_H
#define _LINUX_KFIFO_H

#include <linux/errno.h>
#include <linux/gfp.h>
#include <linux/kernel.h>
#include <linux/slab.h>
#include <linux/types.h>

/* in and out are free-running element counters that are never masked when stored. in - out is the
   fill level even after the unsigned values wrap. mask is capacity minus one, esize is bytes per
   element, and data is the ring. */
struct __kfifo {
	unsigned int in;
	unsigned int out;
	unsigned int mask;
	unsigned int esize;
	void *data;
};

/* The typed members only carry types for the macros; kfifo is the state. */
#define __KFIFO_HEAD(datatype, ptrtype)          \
	union {                                  \
		struct __kfifo kfifo;            \
		datatype *type;                  \
		const datatype *const_type;      \
		ptrtype *ptr;                    \
		ptrtype const *ptr_const;        \
	}

/* Gives size back when it is a power of two of at least 2, else -1, which fails as an array
   length. For 6: 6 & 5 is 4, which is nonzero, so the result is -1. */
#define __KFIFO_CHECK_SIZE(size) (((size) < 2 || ((size) & ((size) - 1))) ? -1 : (size))

/* Keeps the ring inline in the struct, so no allocation is needed, but INIT_KFIFO or DEFINE_KFIFO
   must set up the header. */
#define STRUCT_KFIFO(type, size)                           \
	struct {                                           \
		__KFIFO_HEAD(type, type);                  \
		type buf[__KFIFO_CHECK_SIZE(size)];        \
	}

/* The zero-length buf marks a fifo whose ring kfifo_alloc must supply. */
#define STRUCT_KFIFO_PTR(type)                 \
	struct {                               \
		__KFIFO_HEAD(type, type);      \
		type buf[0];                   \
	}

/* A fifo of bytes whose buffer comes from kfifo_alloc. */
struct kfifo {
	/* Uses void as the pointer type, so kfifo_in and kfifo_out on a byte fifo accept any buffer
	   pointer. */
	__KFIFO_HEAD(unsigned char, void);
	unsigned char buf[0];
};

#define DECLARE_KFIFO_PTR(fifo, type) STRUCT_KFIFO_PTR(type) fifo
#define DECLARE_KFIFO(fifo, type, size) STRUCT_KFIFO(type, size) fifo

/* A zero-sized buf is how INIT_KFIFO tells an allocated fifo from an inline one. */
#define __kfifo_is_ptr(fifo) (sizeof((fifo)->buf) == 0)

/* For an inline fifo, sets mask to the array length minus one and data to buf. For the pointer
   form, leaves mask 0 and data NULL for kfifo_alloc to fill. */
#define INIT_KFIFO(fifo)                                                            \
	(void)({                                                                    \
		typeof(&(fifo)) __tmp = &(fifo);                                    \
		struct __kfifo *__kf = &__tmp->kfifo;                               \
		__kf->in = 0;                                                       \
		__kf->out = 0;                                                      \
		__kf->mask = __kfifo_is_ptr(__tmp) ? 0 : ARRAY_SIZE(__tmp->buf) - 1; \
		__kf->esize = sizeof(*__tmp->buf);                                  \
		__kf->data = __kfifo_is_ptr(__tmp) ? NULL : __tmp->buf;             \
	})

/* The static equivalent of DECLARE_KFIFO plus INIT_KFIFO, with the size checked at compile time. */
#define DEFINE_KFIFO(fifo, type, size)                                          \
	DECLARE_KFIFO(fifo, type, size) = { .kfifo = { .in = 0, .out = 0,       \
					    .mask = __KFIFO_CHECK_SIZE(size) - 1, \
					    .esize = sizeof(type),              \
					    .data = (fifo).buf } }

/* out is read before in. Since in only moves forward, the later read cannot be behind the earlier
   one, and the unsigned difference never wraps below zero. */
static inline unsigned int __kfifo_len(struct __kfifo *f)
{
	unsigned int out = __atomic_load_n(&f->out, __ATOMIC_ACQUIRE);

	return __atomic_load_n(&f->in, __ATOMIC_ACQUIRE) - out;
}

/* Splits a transfer at the end of the ring. With 8 slots, esize 1, off 6 and len 4, first is
   min(4, 2) = 2, so slots 6 and 7 are done, then 2 bytes at slot 0. Without a wrap the second
   memcpy has length 0. */
static inline void __kfifo_copy(struct __kfifo *f, void *dst, const void *src,
				unsigned int len, unsigned int off, bool in)
{
	unsigned int size = (f->mask + 1) * f->esize, first;

	off = (off & f->mask) * f->esize;
	len *= f->esize;
	first = min(len, size - off);
	if (in) {
		__builtin_memcpy((char *)f->data + off, src, first);
		__builtin_memcpy(f->data, (const char *)src + first, len - first);
	} else {
		__builtin_memcpy(dst, (const char *)f->data + off, first);
		__builtin_memcpy((char *)dst + first, f->data, len - first);
	}
}

/* Stores at most the free room and returns how many elements went in, which is 0 when full. The
   data is copied before the release store of in, so a reader that sees the new in also sees the
   data. */
static inline unsigned int __kfifo_in(struct __kfifo *f, const void *buf, unsigned int len)
{
	unsigned int in = __atomic_load_n(&f->in, __ATOMIC_RELAXED);
	unsigned int room = f->mask + 1 - (in - __atomic_load_n(&f->out, __ATOMIC_ACQUIRE));

	if (len > room)
		len = room;
	__kfifo_copy(f, NULL, buf, len, in, true);
	__atomic_store_n(&f->in, in + len, __ATOMIC_RELEASE);
	return len;
}

/* Copies up to the stored count without moving out, so the same elements can be read again. */
static inline unsigned int __kfifo_out_peek(struct __kfifo *f, void *buf, unsigned int len)
{
	unsigned int out = __atomic_load_n(&f->out, __ATOMIC_RELAXED);
	unsigned int used = __atomic_load_n(&f->in, __ATOMIC_ACQUIRE) - out;

	if (len > used)
		len = used;
	__kfifo_copy(f, buf, NULL, len, out, false);
	return len;
}

/* Only the single reader may call this, because out is read relaxed and then overwritten with out
   + len. */
static inline unsigned int __kfifo_out(struct __kfifo *f, void *buf, unsigned int len)
{
	unsigned int out = __atomic_load_n(&f->out, __ATOMIC_RELAXED);

	len = __kfifo_out_peek(f, buf, len);
	__atomic_store_n(&f->out, out + len, __ATOMIC_RELEASE);
	return len;
}

/* Rounds the size up to a power of two: 5 becomes 8, and values above 2^31 stop at 0x80000000. A
   size of 0 or 1 leaves n at 1 and fails with -EINVAL. On either failure, data is NULL and mask is
   0, so the fifo reads as empty. */
static inline int __kfifo_alloc(struct __kfifo *f, unsigned int size, size_t esize, gfp_t gfp)
{
	unsigned int n = 1;

	/* The free-running indices only wrap correctly on a power of two. */
	while (n < size && n < 0x80000000u)
		n <<= 1;
	f->in = 0;
	f->out = 0;
	f->esize = (unsigned int)esize;
	if (n < 2) {
		f->data = NULL;
		f->mask = 0;
		return -EINVAL;
	}
	f->data = kmalloc_array(esize, n, gfp);
	if (!f->data) {
		f->mask = 0;
		return -ENOMEM;
	}
	f->mask = n - 1;
	return 0;
}

/* Zeroes every field after freeing, so a freed fifo reports length 0 and size 1. */
static inline void __kfifo_free(struct __kfifo *f)
{
	kfree(f->data);
	f->in = 0;
	f->out = 0;
	f->esize = 0;
	f->data = NULL;
	f->mask = 0;
}

#define kfifo_alloc(fifo, size, gfp_mask) \
	__kfifo_alloc(&(fifo)->kfifo, (size), sizeof(*(fifo)->type), (gfp_mask))
#define kfifo_free(fifo) __kfifo_free(&(fifo)->kfifo)

/* Capacity in elements. It is 1 after a failed allocation or a free, since mask is then 0. */
#define kfifo_size(fifo) ((fifo)->kfifo.mask + 1)
#define kfifo_esize(fifo) ((fifo)->kfifo.esize)
#define kfifo_len(fifo) __kfifo_len(&(fifo)->kfifo)
#define kfifo_avail(fifo) (kfifo_size(fifo) - kfifo_len(fifo))
#define kfifo_is_empty(fifo) (kfifo_len(fifo) == 0)
/* Full means len equals capacity, because len can only exceed mask at mask + 1. */
#define kfifo_is_full(fifo) (kfifo_len(fifo) > (fifo)->kfifo.mask)
/* Discards the contents by zeroing both counters with unordered stores, so it should only run
   while neither reader nor writer is active. */
#define kfifo_reset(fifo)                                                   \
	do {                                                                \
		__atomic_store_n(&(fifo)->kfifo.in, 0, __ATOMIC_RELAXED);   \
		__atomic_store_n(&(fifo)->kfifo.out, 0, __ATOMIC_RELAXED);  \
	} while (0)

/* Assigning to a pointer of the fifo's element type makes the compiler check the buffer. n counts
   elements, not bytes. */
#define kfifo_in(fifo, buf, n)                                          \
	({                                                              \
		typeof((fifo)->ptr_const) __kin_buf = (buf);            \
		__kfifo_in(&(fifo)->kfifo, __kin_buf, (n));             \
	})

#define kfifo_out(fifo, buf, n)                                         \
	({                                                              \
		typeof((fifo)->ptr) __kout_buf = (buf);                 \
		__kfifo_out(&(fifo)->kfifo, __kout_buf, (n));           \
	})

#define kfifo_out_peek(fifo, buf, n)                                    \
	({                                                              \
		typeof((fifo)->ptr) __kpk_buf = (buf);                  \
		__kfifo_out_peek(&(fifo)->kfifo, __kpk_buf, (n));       \
	})

/* One element by value; 0 when the fifo is full. */
#define kfifo_put(fifo, val)                                            \
	({                                                              \
		typeof(*(fifo)->type) __kput_val = (val);               \
		__kfifo_in(&(fifo)->kfifo, &__kput_val, 1);             \
	})

/* One element into *val; 0 when the fifo is empty. */
#define kfifo_get(fifo, val)                                            \
	({                                                              \
		typeof((fifo)->ptr) __kget_val = (val);                 \
		__kfifo_out(&(fifo)->kfifo, __kget_val, 1);             \
	})

/* Copies the oldest element without removing it and returns 0 when the fifo is empty. */
#define kfifo_peek(fifo, val)                                           \
	({                                                              \
		typeof((fifo)->ptr) __kpeek_val = (val);                \
		__kfifo_out_peek(&(fifo)->kfifo, __kpeek_val, 1);       \
	})

#endif
