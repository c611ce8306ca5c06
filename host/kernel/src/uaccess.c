// SPDX-License-Identifier: GPL-2.0
/*
 * User-space access. "User" pointers are ordinary pointers; the first page and
 * a window chosen by a test fault. A copy stops at the first faulting byte and
 * reports how many bytes it did not copy, as the kernel's does.
 */
#include <string.h>

#include "internal.h"

#define NULL_PAGE 4096u

static pthread_mutex_t fault_lock = PTHREAD_MUTEX_INITIALIZER;
static uintptr_t fault_start;
static size_t fault_len;

void hostk_uaccess_set_fault(const void *addr, size_t len)
{
	pthread_mutex_lock(&fault_lock);
	fault_start = (uintptr_t)addr;
	fault_len = len;
	pthread_mutex_unlock(&fault_lock);
}

void hostk_uaccess_clear_fault(void)
{
	hostk_uaccess_set_fault(NULL, 0);
}

/* How many bytes from p on can be accessed before the first fault (<= n). */
static size_t accessible(uintptr_t p, size_t n)
{
	size_t ok = n;

	if (p < NULL_PAGE)
		return 0;
	if (p + n < p)
		ok = UINTPTR_MAX - p + 1;
	pthread_mutex_lock(&fault_lock);
	if (fault_len && fault_start < p + ok && fault_start + fault_len > p)
		ok = fault_start > p ? fault_start - p : 0;
	pthread_mutex_unlock(&fault_lock);
	return ok;
}

unsigned long copy_to_user(void *to, const void *from, unsigned long n)
{
	size_t ok;

	hostk_k_might_sleep("copy_to_user");
	ok = accessible((uintptr_t)to, n);
	if (ok)
		memcpy(to, from, ok);
	return n - ok;
}

unsigned long copy_from_user(void *to, const void *from, unsigned long n)
{
	size_t ok;

	hostk_k_might_sleep("copy_from_user");
	ok = accessible((uintptr_t)from, n);
	if (ok)
		memcpy(to, from, ok);
	if (ok < n)
		memset((char *)to + ok, 0, n - ok);
	return n - ok;
}

unsigned long clear_user(void *to, unsigned long n)
{
	size_t ok;

	hostk_k_might_sleep("clear_user");
	ok = accessible((uintptr_t)to, n);
	if (ok)
		memset(to, 0, ok);
	return n - ok;
}
