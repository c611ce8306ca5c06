// SPDX-License-Identifier: GPL-2.0
/*
 * Character devices and the part of the VFS that reaches them. Device numbers,
 * cdevs and class devices live in small tables; hostk_open() finds a device
 * created by device_create() by name and from then on every call goes through
 * the cdev's file_operations, with the arguments the system calls would pass.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "internal.h"

// The major sits above the low 20 minor bits: MKDEV_HOST(254, 3) is 254 << 20 | 3 = 266338307, and
// MAJOR_OF gives back 254.
#define MINORBITS_HOST 20
#define MINORMASK_HOST ((1U << MINORBITS_HOST) - 1)
#define MAJOR_OF(dev) ((unsigned int)((dev) >> MINORBITS_HOST))
#define MKDEV_HOST(ma, mi) (((ma) << MINORBITS_HOST) | (mi))
/* The kernel's dynamic major range, searched downwards. */
#define DYN_MAJOR_HIGH 254
#define DYN_MAJOR_LOW 234
// Every file from hostk_open gets both mode bits.
#define FMODE_READ_HOST 0x1
#define FMODE_WRITE_HOST 0x2
// Same bits as DEFAULT_POLLMASK, returned when a driver has no poll method.
#define DEFAULT_POLLMASK_HOST (0x0001 | 0x0004 | 0x0040 | 0x0100)

// A reserved range [first, first + count). The name is copied and cut to 63 characters.
struct chrdev_region {
	struct chrdev_region *next;
	unsigned int first, count;
	char name[64];
};

// The cdev belongs to the driver; removing the node never frees it.
struct cdev_rec {
	struct cdev_rec *next;
	struct cdev *cdev;
};

struct class {
	struct class *next;
	char *name;
};

struct class_dev {
	struct class_dev *next;
	struct device dev;
};

// Guards all four lists. Driver file operations run without it.
static pthread_mutex_t chr_lock = PTHREAD_MUTEX_INITIALIZER;
static struct chrdev_region *regions;
static struct cdev_rec *cdevs;
static struct class *classes;
static struct class_dev *class_devs;

// Half-open ranges overlap when each starts before the other ends: [10, 15) overlaps [14, 16) but
// not [15, 16).
static bool overlaps(unsigned int a, unsigned int an, unsigned int b, unsigned int bn)
{
	return a < b + bn && b < a + an;
}

// Caller holds chr_lock. Any overlap gives -EBUSY; a new region goes to the list head.
static int add_region_locked(unsigned int first, unsigned int count, const char *name)
{
	struct chrdev_region *r;

	for (r = regions; r; r = r->next)
		if (overlaps(first, count, r->first, r->count))
			return -EBUSY;
	r = calloc(1, sizeof(*r));
	if (!r)
		return -ENOMEM;
	r->first = first;
	r->count = count;
	snprintf(r->name, sizeof(r->name), "%s", name);
	r->next = regions;
	regions = r;
	return 0;
}

// Picks the highest major from 254 down to 234 that has no region at all, even if the wanted
// minors there are free. The loop stops at the first success. If all 21 majors are taken, err
// stays -EBUSY and *dev is not written. The check rejects count 0 and any range past minor 2^20 -
// 1, such as baseminor 1048575 with count 2.
int alloc_chrdev_region(unsigned int *dev, unsigned int baseminor, unsigned int count,
			const char *name)
{
	int err = -EBUSY;

	if (count == 0 || baseminor + count - 1 > MINORMASK_HOST)
		return -EINVAL;
	pthread_mutex_lock(&chr_lock);
	for (unsigned int major = DYN_MAJOR_HIGH; major >= DYN_MAJOR_LOW && err; major--) {
		bool used = false;

		for (struct chrdev_region *r = regions; r; r = r->next)
			used |= MAJOR_OF(r->first) == major;
		if (used)
			continue;
		err = add_region_locked(MKDEV_HOST(major, baseminor), count, name);
		if (!err)
			*dev = MKDEV_HOST(major, baseminor);
	}
	pthread_mutex_unlock(&chr_lock);
	return err;
}

// Applies the same overlap rule but skips the count and minor checks.
int register_chrdev_region(unsigned int from, unsigned int count, const char *name)
{
	int err;

	pthread_mutex_lock(&chr_lock);
	err = add_region_locked(from, count, name);
	pthread_mutex_unlock(&chr_lock);
	return err;
}

// Removes only a region whose first and count both match; any other pair changes nothing.
void unregister_chrdev_region(unsigned int from, unsigned int count)
{
	struct chrdev_region **pp;

	pthread_mutex_lock(&chr_lock);
	for (pp = &regions; *pp; pp = &(*pp)->next) {
		if ((*pp)->first == from && (*pp)->count == count) {
			struct chrdev_region *r = *pp;

			*pp = r->next;
			free(r);
			break;
		}
	}
	pthread_mutex_unlock(&chr_lock);
}

// Zeroes the whole cdev, so it must come before cdev_add, which fills in dev and count.
void cdev_init(struct cdev *cdev, const struct file_operations *fops)
{
	memset(cdev, 0, sizeof(*cdev));
	cdev->ops = fops;
}

// Rejects any range overlapping an added cdev. The list keeps the caller's pointer, so the cdev
// must stay valid until cdev_del.
int cdev_add(struct cdev *p, unsigned int dev, unsigned int count)
{
	struct cdev_rec *r;

	if (count == 0)
		return -EINVAL;
	pthread_mutex_lock(&chr_lock);
	for (r = cdevs; r; r = r->next) {
		if (overlaps(dev, count, r->cdev->dev, r->cdev->count)) {
			pthread_mutex_unlock(&chr_lock);
			return -EBUSY;
		}
	}
	r = calloc(1, sizeof(*r));
	if (!r) {
		pthread_mutex_unlock(&chr_lock);
		return -ENOMEM;
	}
	p->dev = dev;
	p->count = count;
	r->cdev = p;
	r->next = cdevs;
	cdevs = r;
	pthread_mutex_unlock(&chr_lock);
	return 0;
}

// Matches by pointer; a cdev that was never added is ignored.
void cdev_del(struct cdev *p)
{
	struct cdev_rec **pp;

	pthread_mutex_lock(&chr_lock);
	for (pp = &cdevs; *pp; pp = &(*pp)->next) {
		if ((*pp)->cdev == p) {
			struct cdev_rec *r = *pp;

			*pp = r->next;
			free(r);
			break;
		}
	}
	pthread_mutex_unlock(&chr_lock);
}

// Class names are unique. Errors come back as negative errno values cast to a pointer, which
// class_destroy recognises.
struct class *class_create(struct module *owner, const char *name)
{
	struct class *c;

	(void)owner;
	hostk_k_might_sleep("class_create");
	pthread_mutex_lock(&chr_lock);
	for (c = classes; c; c = c->next) {
		if (strcmp(c->name, name) == 0) {
			pthread_mutex_unlock(&chr_lock);
			return (struct class *)(long)-EEXIST;
		}
	}
	c = calloc(1, sizeof(*c));
	if (c)
		c->name = strdup(name);
	if (!c || !c->name) {
		free(c);
		pthread_mutex_unlock(&chr_lock);
		return (struct class *)(long)-ENOMEM;
	}
	c->next = classes;
	classes = c;
	pthread_mutex_unlock(&chr_lock);
	return c;
}

void class_destroy(struct class *cls)
{
	struct class **pp;

	// NULL and error pointers (the top 4095 addresses) are ignored. A class missing from the list
	// is still freed.
	if (!cls || (uintptr_t)cls >= (uintptr_t)-4095)
		return;
	pthread_mutex_lock(&chr_lock);
	for (pp = &classes; *pp; pp = &(*pp)->next) {
		if (*pp == cls) {
			*pp = cls->next;
			break;
		}
	}
	pthread_mutex_unlock(&chr_lock);
	free(cls->name);
	free(cls);
}

// Caller holds chr_lock; this is a linear exact match on the device_create name.
static struct class_dev *find_dev_locked(const char *name)
{
	for (struct class_dev *d = class_devs; d; d = d->next)
		if (strcmp(d->dev.hostk->name, name) == 0)
			return d;
	return NULL;
}

// The name is cut to 127 characters. Because the duplicate check happens under the lock after
// allocation, two concurrent calls with one name list only the first; the other frees its
// allocations, logs at KERN_ERR and returns -EEXIST.
struct device *device_create(struct class *cls, struct device *parent, unsigned int devt,
			     void *drvdata, const char *fmt, ...)
{
	struct class_dev *d;
	char name[128];
	va_list ap;

	hostk_k_might_sleep("device_create");
	va_start(ap, fmt);
	vsnprintf(name, sizeof(name), fmt, ap);
	va_end(ap);
	d = calloc(1, sizeof(*d));
	if (!d)
		return (struct device *)(long)-ENOMEM;
	d->dev.parent = parent;
	d->dev.class = cls;
	d->dev.devt = devt;
	d->dev.driver_data = drvdata;
	d->dev.hostk = hostk_devinfo_new(name, cls ? cls->name : NULL);
	if (!d->dev.hostk) {
		free(d);
		return (struct device *)(long)-ENOMEM;
	}
	pthread_mutex_lock(&chr_lock);
	if (find_dev_locked(name)) {
		pthread_mutex_unlock(&chr_lock);
		hostk_devinfo_free(d->dev.hostk);
		free(d);
		printk("\0013sysfs: cannot create duplicate filename '/dev/%s'\n", name);
		return (struct device *)(long)-EEXIST;
	}
	d->next = class_devs;
	class_devs = d;
	pthread_mutex_unlock(&chr_lock);
	return &d->dev;
}

// Unlinks the first device matching class and devt, then releases its devres entries and frees it
// outside the lock. With no match, nothing happens.
void device_destroy(struct class *cls, unsigned int devt)
{
	struct class_dev **pp, *d = NULL;

	pthread_mutex_lock(&chr_lock);
	for (pp = &class_devs; *pp; pp = &(*pp)->next) {
		if ((*pp)->dev.class == cls && (*pp)->dev.devt == devt) {
			d = *pp;
			*pp = d->next;
			break;
		}
	}
	pthread_mutex_unlock(&chr_lock);
	if (d) {
		hostk_devres_release_all(&d->dev);
		hostk_devinfo_free(d->dev.hostk);
		free(d);
	}
}

// Accepts the name with or without /dev/. minors gets the count of the region holding the device
// number, or 0 if none holds it. An unknown name returns -ENOENT and leaves the outputs untouched.
int hostk_device_describe(const char *devname, char *class_name, size_t len,
			  unsigned int *minors)
{
	struct class_dev *d;
	unsigned int count = 0;

	if (strncmp(devname, "/dev/", 5) == 0)
		devname += 5;
	pthread_mutex_lock(&chr_lock);
	d = find_dev_locked(devname);
	if (d) {
		for (struct chrdev_region *r = regions; r; r = r->next)
			if (overlaps(d->dev.devt, 1, r->first, r->count))
				count = r->count;
		if (class_name && len)
			snprintf(class_name, len, "%s", d->dev.class ? d->dev.class->name : "");
		if (minors)
			*minors = count;
	}
	pthread_mutex_unlock(&chr_lock);
	return d ? 0 : -ENOENT;
}

// Reports the position without moving it.
long long noop_llseek(struct file *file, long long offset, int whence)
{
	(void)offset;
	(void)whence;
	return file->f_pos;
}

long long no_llseek(struct file *file, long long offset, int whence)
{
	(void)file;
	(void)offset;
	(void)whence;
	return -ESPIPE;
}

/* ---- the VFS side ------------------------------------------------------- */

struct poll_node {
	// One node per wait queue the driver's poll joined; it stays linked until hostk_poll_wait
	// removes it.
	struct poll_node *next;
	struct hostk_wq_entry entry;
	struct wait_queue_head *wq;
};

struct poll_state {
	poll_table pt;		/* first: the driver's poll_wait hands it back */
	struct hostk_sleeper sleeper;	/* triggered and sleeper under the sim lock */
	bool triggered;
	struct poll_node *nodes;
};

// One allocation holds both; freeing the hostk_file frees the inode too.
struct hostk_file {
	struct file file;
	struct inode inode;
};

// On failure returns NULL and sets errno to ENOENT, ENXIO (no added cdev covers the number),
// ENOMEM, or the negated open error. In that last case release is never called.
struct hostk_file *hostk_open(const char *devname)
{
	struct hostk_file *f;
	struct class_dev *d;
	struct cdev *cdev = NULL;
	unsigned int devt = 0;
	int err;

	if (strncmp(devname, "/dev/", 5) == 0)
		devname += 5;
	pthread_mutex_lock(&chr_lock);
	d = find_dev_locked(devname);
	if (d) {
		devt = d->dev.devt;
		for (struct cdev_rec *r = cdevs; r; r = r->next)
			if (devt >= r->cdev->dev && devt < r->cdev->dev + r->cdev->count)
				cdev = r->cdev;
	}
	pthread_mutex_unlock(&chr_lock);
	if (!d) {
		errno = ENOENT;
		return NULL;
	}
	if (!cdev) {
		errno = ENXIO;
		return NULL;
	}
	f = calloc(1, sizeof(*f));
	if (!f) {
		errno = ENOMEM;
		return NULL;
	}
	f->inode.i_rdev = devt;
	f->inode.i_cdev = cdev;
	f->file.f_op = cdev->ops;
	f->file.f_flags = O_RDWR;
	f->file.f_mode = FMODE_READ_HOST | FMODE_WRITE_HOST;
	f->file.f_inode = &f->inode;
	if (f->file.f_op->open) {
		hostk_clock_hold();
		err = f->file.f_op->open(&f->inode, &f->file);
		hostk_clock_release();
		if (err) {
			free(f);
			errno = -err;
			return NULL;
		}
	}
	return f;
}

/* A thread inside a file operation is a simulated context: time stands still
 * while it runs in the driver. */
ptrdiff_t hostk_read(struct hostk_file *f, void *buf, size_t len)
{
	ptrdiff_t ret;

	// f_pos is passed by address, so the driver advances it from call to call.
	if (!f->file.f_op->read)
		return -EINVAL;
	hostk_clock_hold();
	ret = f->file.f_op->read(&f->file, buf, len, &f->file.f_pos);
	hostk_clock_release();
	return ret;
}

ptrdiff_t hostk_write(struct hostk_file *f, const void *buf, size_t len)
{
	ptrdiff_t ret;

	if (!f->file.f_op->write)
		return -EINVAL;
	hostk_clock_hold();
	ret = f->file.f_op->write(&f->file, buf, len, &f->file.f_pos);
	hostk_clock_release();
	return ret;
}

long hostk_ioctl(struct hostk_file *f, unsigned int cmd, unsigned long arg)
{
	long ret;

	if (!f->file.f_op->unlocked_ioctl)
		return -ENOTTY;
	hostk_clock_hold();
	ret = f->file.f_op->unlocked_ioctl(&f->file, cmd, arg);
	hostk_clock_release();
	return ret;
}

// Passing a NULL table registers nothing, so this only samples the current mask.
unsigned int hostk_poll(struct hostk_file *f)
{
	unsigned int mask;

	if (!f->file.f_op->poll)
		return DEFAULT_POLLMASK_HOST;
	hostk_clock_hold();
	mask = f->file.f_op->poll(&f->file, NULL);
	hostk_clock_release();
	return mask;
}

// Any wake counts, whatever its mode. The flag is set under the sim lock, the same lock the waiter
// checks it under.
static void poll_wake(struct hostk_wq_entry *e, unsigned int mode)
{
	struct poll_state *ps = e->priv;

	(void)mode;
	hostk_sim_lock();
	ps->triggered = true;
	hostk_sim_wake_locked(&ps->sleeper);
	hostk_sim_unlock();
}

// The table is the first member of a poll_state, so the cast gets back ps. Each node is linked
// both into its queue and onto ps->nodes.
static void poll_queue_proc(struct file *file, struct wait_queue_head *wq, poll_table *pt)
{
	struct poll_state *ps = (struct poll_state *)pt;
	struct poll_node *n = calloc(1, sizeof(*n));

	(void)file;
	if (!n)
		return;
	n->wq = wq;
	n->entry.task = get_current();
	n->entry.func = poll_wake;
	n->entry.priv = ps;
	n->next = ps->nodes;
	ps->nodes = n;
	hostk_wq_add(wq, &n->entry);
}

// A negative timeout_ms never expires. Otherwise the deadline is now plus timeout_ms * 1,000,000
// simulated ns. After a wake the driver is polled again, and a zero mask resumes the wait to the
// same deadline. After a timeout, one last poll decides the result, so a timeout of 0 polls twice
// and never blocks.
unsigned int hostk_poll_wait(struct hostk_file *f, int timeout_ms)
{
	struct poll_state ps = { .pt = { ._qproc = poll_queue_proc, ._key = ~0U } };
	uint64_t deadline;
	poll_table *pt = &ps.pt;
	unsigned int mask;
	bool timed_out = false;

	if (!f->file.f_op->poll)
		return DEFAULT_POLLMASK_HOST;
	hostk_clock_hold();
	hostk_sleeper_init(&ps.sleeper);
	hostk_sim_lock();
	deadline = timeout_ms < 0 ? UINT64_MAX
				  : hostk_sim_now_locked() + (uint64_t)timeout_ms * 1000000ULL;
	hostk_sim_unlock();
	for (;;) {
		hostk_sim_lock();
		// Cleared before each poll, so a wake that arrives while poll runs still stops the next
		// block.
		ps.triggered = false;
		hostk_sim_unlock();
		mask = f->file.f_op->poll(&f->file, pt);
		pt = NULL;	/* register on the queues once, as do_poll does */
		if (mask || timed_out)
			break;
		hostk_sim_lock();
		while (!ps.triggered && hostk_sim_now_locked() < deadline)
			hostk_sim_block_locked(&ps.sleeper, deadline);
		timed_out = !ps.triggered;
		hostk_sim_unlock();
	}
	// Leaves every queue, since ps lives on this stack.
	while (ps.nodes) {
		struct poll_node *n = ps.nodes;

		ps.nodes = n->next;
		hostk_wq_remove(n->wq, &n->entry);
		free(n);
	}
	hostk_sleeper_destroy(&ps.sleeper);
	hostk_clock_release();
	return mask;
}

int hostk_mmap(struct hostk_file *f, unsigned long offset, size_t len, void **addr)
{
	int ret;

	hostk_clock_hold();
	ret = hostk_mmap_file(&f->file, offset, len, addr);
	hostk_clock_release();
	return ret;
}

// The handle is freed whatever release returns, so it must not be used afterwards.
int hostk_release(struct hostk_file *f)
{
	int ret = 0;

	if (f->file.f_op->release) {
		hostk_clock_hold();
		ret = f->file.f_op->release(&f->inode, &f->file);
		hostk_clock_release();
	}
	free(f);
	return ret;
}
