// SPDX-License-Identifier: GPL-2.0
/*
 * printk into a bounded in-memory log that tests can search. A record is one
 * printk call; KERN_CONT appends to the previous record while that one has no
 * terminating newline, as the kernel does.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "internal.h"

#define LOG_LINE_MAX 1024
#define DEFAULT_LEVEL 4

// len is the stored text length without the terminator, which is at most LOG_LINE_MAX - 1.
struct record {
	int level;
	size_t len;
	char text[LOG_LINE_MAX];
};

static pthread_mutex_t log_lock = PTHREAD_MUTEX_INITIALIZER;
static struct record log_ring[HOSTK_LOG_LINES];
static size_t log_first;	/* index of the oldest record */
static size_t log_used;
static bool last_open;		/* newest record still accepts KERN_CONT */
// -1 until the first vprintk reads HOSTK_ECHO_PRINTK; after that 0 or 1.
static int echo = -1;

static struct record *newest(void)
{
	// Valid only while log_used > 0.
	return &log_ring[(log_first + log_used - 1) % HOSTK_LOG_LINES];
}

static struct record *new_record(int level)
{
	struct record *r;

	// When the ring is full, the oldest slot is reused by moving log_first forward.
	if (log_used == HOSTK_LOG_LINES)
		log_first = (log_first + 1) % HOSTK_LOG_LINES;
	else
		log_used++;
	r = newest();
	r->level = level;
	r->len = 0;
	r->text[0] = '\0';
	return r;
}

static void append(struct record *r, const char *text, size_t len)
{
	// One byte is kept for the terminator. Text past 1023 bytes, including overflowing KERN_CONT
	// text, is dropped.
	size_t room = LOG_LINE_MAX - 1 - r->len;

	if (len > room)
		len = room;
	memcpy(r->text + r->len, text, len);
	r->len += len;
	r->text[r->len] = '\0';
}

int vprintk(const char *fmt, va_list args)
{
	char buf[LOG_LINE_MAX];
	const char *text = buf;
	int level = -1;
	bool cont = false, ends_line;
	size_t len;
	int n;
	struct record *r;

	n = vsnprintf(buf, sizeof(buf), fmt, args);
	if (n < 0)
		return n;
	// Strips every leading "\001x" pair. A digit sets the level, 'c' marks KERN_CONT, and any
	// other character is dropped silently.
	while (text[0] == '\001' && text[1]) {
		if (text[1] >= '0' && text[1] <= '7')
			level = text[1] - '0';
		else if (text[1] == 'c')
			cont = true;
		text += 2;
	}
	len = strlen(text);
	// The trailing newline is not stored; it only decides, through last_open, whether the record
	// stays open to KERN_CONT.
	ends_line = len > 0 && text[len - 1] == '\n';
	if (ends_line)
		len--;

	pthread_mutex_lock(&log_lock);
	if (echo < 0)
		echo = getenv("HOSTK_ECHO_PRINTK") != NULL;
	// Text is appended only for KERN_CONT with no explicit level, while the newest record is still
	// open. Otherwise it starts a new record, at level 4 by default.
	if (cont && level < 0 && last_open && log_used > 0) {
		r = newest();
	} else {
		r = new_record(level < 0 ? DEFAULT_LEVEL : level);
		if (echo) {
			uint64_t ns = hostk_clock_now_ns();

			// Closes the previous echoed line first if it was left without a newline.
			fprintf(stderr, "%s[%5llu.%06llu] <%d>", last_open ? "\n" : "",
				(unsigned long long)(ns / 1000000000ULL),
				(unsigned long long)(ns % 1000000000ULL / 1000ULL), r->level);
		}
	}
	append(r, text, len);
	last_open = !ends_line;
	if (echo)
		fprintf(stderr, "%.*s%s", (int)len, text, ends_line ? "\n" : "");
	pthread_mutex_unlock(&log_lock);
	// n is vsnprintf's untruncated length; the level prefix bytes are subtracted from it.
	return n - (int)(text - buf);
}

int printk(const char *fmt, ...)
{
	va_list args;
	int r;

	va_start(args, fmt);
	r = vprintk(fmt, args);
	va_end(args);
	return r;
}

void hostk_k_dev_printk(const char *level, const struct device *dev, const char *fmt, ...)
{
	char msg[LOG_LINE_MAX];
	const char *drv = "", *name = "(NULL device *)";
	va_list args;

	va_start(args, fmt);
	vsnprintf(msg, sizeof(msg), fmt, args);
	va_end(args);
	if (dev) {
		name = dev_name(dev);
		if (dev->driver && dev->driver->name)
			drv = dev->driver->name;
		else if (dev->hostk && dev->hostk->bus)
			drv = dev->hostk->bus;
		// Prints "driver name: msg", using the bus name when no driver is bound.
		printk("%s%s %s: %s", level, drv, name, msg);
	} else {
		printk("%s%s: %s", level, name, msg);
	}
}

size_t hostk_log_count(void)
{
	size_t n;

	pthread_mutex_lock(&log_lock);
	n = log_used;
	pthread_mutex_unlock(&log_lock);
	return n;
}

int hostk_log_line(size_t i, char *buf, size_t len, int *level)
{
	const struct record *r;
	int full;

	pthread_mutex_lock(&log_lock);
	if (i >= log_used) {
		pthread_mutex_unlock(&log_lock);
		return -1;
	}
	r = &log_ring[(log_first + i) % HOSTK_LOG_LINES];
	if (len > 0)
		snprintf(buf, len, "%s", r->text);
	if (level)
		*level = r->level;
	// Returns the full stored length even when buf was too small, as snprintf does.
	full = (int)r->len;
	pthread_mutex_unlock(&log_lock);
	return full;
}

void hostk_log_clear(void)
{
	pthread_mutex_lock(&log_lock);
	log_first = 0;
	log_used = 0;
	last_open = false;
	pthread_mutex_unlock(&log_lock);
}

size_t hostk_log_contains(const char *substring)
{
	size_t i, n = 0;

	pthread_mutex_lock(&log_lock);
	// Counts matching records, not occurrences within them.
	for (i = 0; i < log_used; i++)
		if (strstr(log_ring[(log_first + i) % HOSTK_LOG_LINES].text, substring))
			n++;
	pthread_mutex_unlock(&log_lock);
	return n;
}
