/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_ATOMIC_H
#define _LINUX_ATOMIC_H

#include <linux/types.h>

/* Brace initializer for atomic_t's single counter member, so it can appear in static definitions. */
#define ATOMIC_INIT(i) { (i) }

/* Plain operations are unordered, value-returning ones fully ordered. */
#define atomic_read(v) __atomic_load_n(&(v)->counter, __ATOMIC_RELAXED)
#define atomic_set(v, i) __atomic_store_n(&(v)->counter, (i), __ATOMIC_RELAXED)
#define atomic_add(i, v) ((void)__atomic_fetch_add(&(v)->counter, (i), __ATOMIC_RELAXED))
#define atomic_sub(i, v) ((void)__atomic_fetch_sub(&(v)->counter, (i), __ATOMIC_RELAXED))
#define atomic_inc(v) atomic_add(1, v)
#define atomic_dec(v) atomic_sub(1, v)
#define atomic_add_return(i, v) __atomic_add_fetch(&(v)->counter, (i), __ATOMIC_SEQ_CST)
#define atomic_sub_return(i, v) __atomic_sub_fetch(&(v)->counter, (i), __ATOMIC_SEQ_CST)
#define atomic_inc_return(v) atomic_add_return(1, v)
#define atomic_dec_return(v) atomic_sub_return(1, v)
/* True only when the new value is zero; for example, a counter at -1 makes atomic_inc_and_test
   return true. */
#define atomic_inc_and_test(v) (atomic_inc_return(v) == 0)
#define atomic_dec_and_test(v) (atomic_dec_return(v) == 0)
#define atomic_xchg(v, i) __atomic_exchange_n(&(v)->counter, (i), __ATOMIC_SEQ_CST)

/* When the exchange fails, the builtin writes the counter's current value into old; when it
   succeeds, old already equals that value. Either way the function returns what the counter held
   before the call. */
static inline int atomic_cmpxchg(atomic_t *v, int old, int new)
{
	__atomic_compare_exchange_n(&v->counter, &old, new, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
	return old;
}

/* On plain words: both fully ordered; cmpxchg returns the word's old value. */
#define xchg(ptr, v) __atomic_exchange_n((ptr), (v), __ATOMIC_SEQ_CST)
/* A GNU statement expression. The temporary keeps the caller's old argument from being overwritten
   and takes on the pointed-to type, so the same macro works for any word size. */
#define cmpxchg(ptr, old, new)                                                  \
	({                                                                      \
		__typeof__(*(ptr)) __cx_old = (old);                            \
		__atomic_compare_exchange_n((ptr), &__cx_old, (new), 0,         \
					    __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST); \
		__cx_old;                                                       \
	})

#endif
