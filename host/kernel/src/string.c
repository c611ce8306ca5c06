// SPDX-License-Identifier: GPL-2.0
/* The kernel's string helpers that glibc lacks. */
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "internal.h"

// Copies at most count-1 bytes and always NUL-terminates when count is nonzero; returns the copied
// length, or -E2BIG on truncation or count 0. For example, src "abcd" with count 4 gives strnlen 4
// == count, so "abc" is stored and -E2BIG returned.
long strscpy(char *dest, const char *src, size_t count)
{
	size_t len;

	if (count == 0)
		return -E2BIG;
	len = strnlen(src, count);
	if (len == count) {
		memcpy(dest, src, count - 1);
		dest[count - 1] = '\0';
		return -E2BIG;
	}
	memcpy(dest, src, len + 1);
	return (long)len;
}

int vscnprintf(char *buf, size_t size, const char *fmt, va_list args)
{
	int i;

	if (size == 0)
		return 0;
	i = vsnprintf(buf, size, fmt, args);
	if (i < 0)
		return 0;
	// vsnprintf reports the untruncated length; the result is clamped to what was actually stored,
	// so size 8 with 12 characters of output returns 7.
	if ((size_t)i < size)
		return i;
	return (int)(size - 1);
}

int scnprintf(char *buf, size_t size, const char *fmt, ...)
{
	va_list args;
	int i;

	va_start(args, fmt);
	i = vscnprintf(buf, size, fmt, args);
	va_end(args);
	return i;
}
