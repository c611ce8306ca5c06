// SPDX-License-Identifier: GPL-2.0
/*
 * The platform bus and its device-tree nodes. A test (or mechsim) describes a
 * node with hostk_platform_device_new and its properties, resources and
 * interrupts; registering it binds it to a registered driver whose
 * of_match_table names its "compatible" (or whose name is the device's name),
 * as the kernel's platform bus does. Managed (devm_) resources are released,
 * newest first, after remove() or after a failed probe().
 */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "internal.h"

#define IORESOURCE_MEM_HOST 0x00000200UL
#define IORESOURCE_IRQ_HOST 0x00000400UL
#define GFP_ZERO_HOST 0x100u
#define MAX_RESOURCES 16
#define CMA_ALIGN_HOST (4ULL << 20)		/* ARM's pageblock: order 10 of 4 KiB pages */
#define RESERVED_BASE_DEFAULT 0x20000000ULL

// A named u32. gpio marks values added by hostk_platform_add_gpio, the only ones
// hostk_node_gpio_line returns.
struct prop {
	struct prop *next;
	char *name;
	uint32_t value;
	bool gpio;
};

/* A device's own node, or the reserved-memory node its "memory-region" names. */
struct device_node {
	struct hostk_pdev *pdev;
	// Non-null only on the reserved-memory node. of_parse_phandle, of_reserved_mem_lookup and
	// of_node_full_name tell the two kinds of node apart by it.
	struct reserved_mem *rmem;
};

// The host's record of a platform device. The embedded platform_device is what drivers see, and
// dev.hostk->pdev leads back here.
struct hostk_pdev {
	struct hostk_pdev *next;
	struct platform_device pdev;
	struct device_node node;
	char *name;
	char *compatible;
	// pdev.resource points here, and pdev.num_resources counts the used entries, up to
	// MAX_RESOURCES.
	struct resource res[MAX_RESOURCES];
	struct prop *props;
	// The driver whose probe succeeded, NULL while unbound. Read and changed under bus_lock.
	struct platform_driver *bound;
	// Once set, adding resources or properties fails with -EBUSY.
	bool registered;
	struct device_node reserved_node;	/* the node "memory-region" names */
	struct reserved_mem reserved;
	char reserved_name[64];
	bool has_reserved;
	bool reserved_attached;		/* by of_reserved_mem_device_init */
	int refs;			/* the bus's, and get_device()'s */
	pthread_mutex_t refs_lock;
};

// One managed release. The per-device list is a stack, so releases run newest first.
struct hostk_devres {
	struct hostk_devres *next;
	void (*release)(struct device *dev, void *data);
	void *data;
};

struct drv_rec {
	struct drv_rec *next;
	struct platform_driver *drv;
};

// Recursive, because probe and remove run with bus_lock held. A driver calling back into this bus
// from them can take the lock again in the same thread.
static pthread_mutex_t bus_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
static struct hostk_pdev *pdevs;
static struct drv_rec *drivers;

/* ---- device bookkeeping and managed resources --------------------------- */

struct hostk_k_devinfo *hostk_devinfo_new(const char *name, const char *bus)
{
	struct hostk_k_devinfo *info = calloc(1, sizeof(*info));

	if (!info)
		return NULL;
	info->name = strdup(name);
	info->bus = bus;
	pthread_mutex_init(&info->lock, NULL);
	return info;
}

void hostk_devinfo_free(struct hostk_k_devinfo *info)
{
	if (!info)
		return;
	pthread_mutex_destroy(&info->lock);
	free(info->name);
	free(info);
}

const char *dev_name(const struct device *dev)
{
	// A device without host bookkeeping gets an empty name instead of a null pointer.
	return dev->hostk ? dev->hostk->name : "";
}

int hostk_k_devres_add(struct device *dev, void (*release)(struct device *dev, void *data),
		       void *data)
{
	struct hostk_devres *r;

	if (!dev->hostk)
		hostk_bug("managed resource on a device the host did not create");
	r = malloc(sizeof(*r));
	if (!r)
		return -ENOMEM;
	r->release = release;
	r->data = data;
	pthread_mutex_lock(&dev->hostk->lock);
	r->next = dev->hostk->devres;
	dev->hostk->devres = r;
	pthread_mutex_unlock(&dev->hostk->lock);
	return 0;
}

void hostk_devres_release_all(struct device *dev)
{
	// Pops one entry under the lock and calls its release without it. A release can then add or
	// free managed resources on this device, and anything it adds is released by this same loop.
	for (;;) {
		struct hostk_devres *r;

		pthread_mutex_lock(&dev->hostk->lock);
		r = dev->hostk->devres;
		if (r)
			dev->hostk->devres = r->next;
		pthread_mutex_unlock(&dev->hostk->lock);
		if (!r)
			return;
		r->release(dev, r->data);
		free(r);
	}
}

static void devm_free(struct device *dev, void *data)
{
	(void)dev;
	kfree(data);
}

void *devm_kmalloc(struct device *dev, size_t size, unsigned int gfp)
{
	void *p;

	// Zero size returns the ZERO_SIZE_PTR marker and records nothing; kfree ignores that marker.
	if (size == 0)
		return (void *)16;	/* ZERO_SIZE_PTR */
	p = kmalloc(size, gfp);
	// If recording fails, the block is freed so it cannot leak, and the caller sees an allocation
	// failure.
	if (p && hostk_k_devres_add(dev, devm_free, p)) {
		kfree(p);
		return NULL;
	}
	return p;
}

void *devm_kzalloc(struct device *dev, size_t size, unsigned int gfp)
{
	return devm_kmalloc(dev, size, gfp | GFP_ZERO_HOST);
}

void *devm_kcalloc(struct device *dev, size_t n, size_t size, unsigned int gfp)
{
	size_t bytes;

	// A product that overflows size_t, such as n = 2^33 and size = 2^32 on 64 bits, returns NULL
	// instead of a short block.
	if (__builtin_mul_overflow(n, size, &bytes))
		return NULL;
	return devm_kmalloc(dev, bytes, gfp | GFP_ZERO_HOST);
}

/* ---- the host's description of a node ----------------------------------- */

struct hostk_pdev *hostk_platform_device_new(const char *name, const char *compatible)
{
	struct hostk_pdev *d = calloc(1, sizeof(*d));

	if (!d)
		return NULL;
	d->name = strdup(name);
	d->compatible = compatible ? strdup(compatible) : NULL;
	// Points back at the device, so the device_node helpers reach its properties and resources.
	d->node.pdev = d;
	d->pdev.name = d->name;
	d->pdev.id = -1;
	d->pdev.resource = d->res;
	d->pdev.dev.of_node = &d->node;
	// dma_mask points at coherent_dma_mask, so both read the same 32-bit mask until a driver
	// changes it.
	d->pdev.dev.dma_mask = &d->pdev.dev.coherent_dma_mask;
	d->pdev.dev.coherent_dma_mask = 0xffffffffULL;
	d->pdev.dev.hostk = hostk_devinfo_new(name, "platform");
	d->pdev.dev.hostk->pdev = d;
	// This first reference is the bus's; hostk_platform_device_unregister drops it.
	d->refs = 1;
	pthread_mutex_init(&d->refs_lock, NULL);
	return d;
}

// Called only by put_device, once the count reaches zero.
static void pdev_free(struct hostk_pdev *d)
{
	while (d->props) {
		struct prop *p = d->props;

		d->props = p->next;
		free(p->name);
		free(p);
	}
	hostk_devinfo_free(d->pdev.dev.hostk);
	pthread_mutex_destroy(&d->refs_lock);
	free(d->name);
	free(d->compatible);
	free(d);
}

/*
 * A platform device lives until its last reference goes: the bus's, which
 * unregistering drops, and those drivers took with get_device(). Class
 * devices are freed by device_destroy() and not counted.
 */
struct device *get_device(struct device *dev)
{
	struct hostk_pdev *d = dev && dev->hostk ? dev->hostk->pdev : NULL;

	if (d) {
		pthread_mutex_lock(&d->refs_lock);
		// A get after the count has reached zero means the record is already freed.
		if (d->refs <= 0)
			hostk_bug("get_device of %s, which is already freed", d->name);
		d->refs++;
		pthread_mutex_unlock(&d->refs_lock);
	}
	return dev;
}

void put_device(struct device *dev)
{
	struct hostk_pdev *d = dev && dev->hostk ? dev->hostk->pdev : NULL;
	int left;

	if (!d)
		return;
	pthread_mutex_lock(&d->refs_lock);
	left = --d->refs;
	pthread_mutex_unlock(&d->refs_lock);
	// The count is checked after it is decremented: left == 0 frees the record, and left < 0 means
	// more puts than gets.
	if (left < 0)
		hostk_bug("put_device of %s: more puts than gets", d->name);
	if (left == 0)
		pdev_free(d);
}

static int add_resource(struct hostk_pdev *d, uint64_t start, uint64_t end, unsigned long flags)
{
	struct resource *r;

	// Resources are fixed at registration, so probe sees a stable array.
	if (d->registered)
		return -EBUSY;
	if (d->pdev.num_resources == MAX_RESOURCES)
		return -ENOSPC;
	r = &d->res[d->pdev.num_resources++];
	r->start = start;
	r->end = end;
	r->name = d->name;
	r->flags = flags;
	return 0;
}

int hostk_platform_add_mem(struct hostk_pdev *d, uint64_t phys_base, uint64_t size)
{
	if (size == 0)
		return -EINVAL;
	// end is inclusive: base 0x1000 with size 0x100 gives end 0x10ff.
	return add_resource(d, phys_base, phys_base + size - 1, IORESOURCE_MEM_HOST);
}

int hostk_platform_add_irq(struct hostk_pdev *d, unsigned int irq)
{
	// irq 0 is refused because irq_of_parse_and_map returns 0 to mean no interrupt.
	if (irq == 0 || irq >= HOSTK_NR_IRQS)
		return -EINVAL;
	return add_resource(d, irq, irq, IORESOURCE_IRQ_HOST);
}

static int add_prop(struct hostk_pdev *d, const char *name, uint32_t value, bool gpio)
{
	struct prop *p, **pp;

	if (d->registered)
		return -EBUSY;
	p = calloc(1, sizeof(*p));
	if (!p)
		return -ENOMEM;
	p->name = strdup(name);
	p->value = value;
	p->gpio = gpio;
	// Properties are appended at the tail, so find_prop returns the first one added under a name.
	for (pp = &d->props; *pp; pp = &(*pp)->next)
		;
	*pp = p;
	return 0;
}

int hostk_platform_add_u32(struct hostk_pdev *d, const char *property, uint32_t value)
{
	return add_prop(d, property, value, false);
}

int hostk_platform_add_gpio(struct hostk_pdev *d, const char *property, unsigned int line)
{
	if (line >= HOSTK_NR_GPIOS)
		return -EINVAL;
	return add_prop(d, property, line, true);
}

static const struct prop *find_prop(const struct device_node *np, const char *name)
{
	if (!np)
		return NULL;
	// np->pdev is the owning device for both node kinds, so a reserved-memory node answers with
	// its device's properties.
	for (const struct prop *p = np->pdev->props; p; p = p->next)
		if (strcmp(p->name, name) == 0)
			return p;
	return NULL;
}

int hostk_platform_add_reserved_mem(struct hostk_pdev *d, uint64_t size)
{
	return hostk_platform_add_reserved_mem_at(d, RESERVED_BASE_DEFAULT, size);
}

int hostk_platform_add_reserved_mem_at(struct hostk_pdev *d, uint64_t base, uint64_t size)
{
	int err;

	if (size == 0)
		return -EINVAL;
	// A device carries at most one reserved region.
	if (d->has_reserved)
		return -EBUSY;
	// Added as an ordinary property, so find_prop, and of_reserved_mem_device_init through it, can
	// see that the device names a region.
	err = add_prop(d, "memory-region", 1, false);
	if (err)
		return err;
	// For example, device "cam" gets "cam-memory". snprintf truncates longer names to 63
	// characters.
	snprintf(d->reserved_name, sizeof(d->reserved_name), "%s-memory", d->name);
	d->reserved.name = d->reserved_name;
	d->reserved.base = base;
	d->reserved.size = size;
	d->reserved_node.pdev = d;
	d->reserved_node.rmem = &d->reserved;
	d->has_reserved = true;
	return 0;
}

int hostk_node_gpio_line(const struct device_node *np, const char *propname)
{
	const struct prop *p = find_prop(np, propname);

	// Returns -ENOENT both for a missing property and for one added as a plain u32.
	return p && p->gpio ? (int)p->value : -ENOENT;
}

/* ---- binding ------------------------------------------------------------ */

static bool matches(const struct platform_driver *drv, const struct hostk_pdev *d)
{
	// A compatible match in the table wins. The table ends at an entry whose name, type and
	// compatible are all empty. Otherwise the driver's name must equal the device's name.
	const struct of_device_id *id = drv->driver.of_match_table;

	if (id && d->compatible)
		for (; id->name[0] || id->type[0] || id->compatible[0]; id++)
			if (id->compatible[0] && strcmp(id->compatible, d->compatible) == 0)
				return true;
	return drv->driver.name && strcmp(drv->driver.name, d->name) == 0;
}

static void probe_locked(struct platform_driver *drv, struct hostk_pdev *d)
{
	struct device *dev = &d->pdev.dev;
	int err;

	// Set before probe, so dev_printk calls made during probe print the driver's name.
	dev->driver = &drv->driver;
	/* probe and remove run as a process (insmod, rmmod) in the driver. */
	hostk_clock_hold();
	err = drv->probe ? drv->probe(&d->pdev) : 0;
	hostk_clock_release();
	// A failed probe releases managed resources and clears driver and drvdata. The device is left
	// unbound and another driver may still probe it.
	if (err) {
		hostk_devres_release_all(dev);
		dev->driver = NULL;
		dev->driver_data = NULL;
		// -ENODEV and -ENXIO are taken as "not this device" and logged nothing, as the kernel
		// does.
		if (err != -ENODEV && err != -ENXIO)
			printk("\0014%s: probe of %s failed with error %d\n", drv->driver.name,
			       d->name, err);
		return;
	}
	d->bound = drv;
}

static void unbind_locked(struct hostk_pdev *d)
{
	struct device *dev = &d->pdev.dev;

	if (!d->bound)
		return;
	if (d->bound->remove) {
		hostk_clock_hold();
		d->bound->remove(&d->pdev);
		hostk_clock_release();
	}
	// Managed resources go after remove() returns, so remove can still use them.
	hostk_devres_release_all(dev);
	dev->driver = NULL;
	dev->driver_data = NULL;
	d->bound = NULL;
}

int hostk_platform_device_register(struct hostk_pdev *d)
{
	pthread_mutex_lock(&bus_lock);
	if (d->registered) {
		pthread_mutex_unlock(&bus_lock);
		return -EBUSY;
	}
	d->registered = true;
	// Devices are pushed at the head of the list.
	d->next = pdevs;
	pdevs = d;
	// Tries drivers newest-registered first, because drivers is prepended, and stops at the first
	// successful probe.
	for (struct drv_rec *r = drivers; r && !d->bound; r = r->next)
		if (matches(r->drv, d))
			probe_locked(r->drv, d);
	pthread_mutex_unlock(&bus_lock);
	return 0;
}

void hostk_platform_device_unregister(struct hostk_pdev *d)
{
	struct hostk_pdev **pp;

	if (!d)
		return;
	pthread_mutex_lock(&bus_lock);
	unbind_locked(d);
	for (pp = &pdevs; *pp; pp = &(*pp)->next) {
		if (*pp == d) {
			*pp = d->next;
			break;
		}
	}
	pthread_mutex_unlock(&bus_lock);
	// Drops the bus's reference. The record is freed here, or later when the last get_device
	// reference is put.
	put_device(&d->pdev.dev);
}

bool hostk_platform_device_is_bound(const struct hostk_pdev *d)
{
	bool bound;

	pthread_mutex_lock(&bus_lock);
	bound = d->bound != NULL;
	pthread_mutex_unlock(&bus_lock);
	return bound;
}

void *hostk_platform_device_drvdata(const struct hostk_pdev *d)
{
	void *data;

	pthread_mutex_lock(&bus_lock);
	// Driver data is reported only while the device is bound.
	data = d->bound ? d->pdev.dev.driver_data : NULL;
	pthread_mutex_unlock(&bus_lock);
	return data;
}

int platform_driver_register(struct platform_driver *drv)
{
	struct drv_rec *r;

	hostk_k_might_sleep("platform_driver_register");
	pthread_mutex_lock(&bus_lock);
	// Registering the same driver twice fails with -EBUSY.
	for (r = drivers; r; r = r->next) {
		if (r->drv == drv) {
			pthread_mutex_unlock(&bus_lock);
			return -EBUSY;
		}
	}
	r = calloc(1, sizeof(*r));
	if (!r) {
		pthread_mutex_unlock(&bus_lock);
		return -ENOMEM;
	}
	r->drv = drv;
	r->next = drivers;
	drivers = r;
	// Binds every unbound matching device. Devices already bound to another driver are left alone.
	for (struct hostk_pdev *d = pdevs; d; d = d->next)
		if (!d->bound && matches(drv, d))
			probe_locked(drv, d);
	pthread_mutex_unlock(&bus_lock);
	return 0;
}

void platform_driver_unregister(struct platform_driver *drv)
{
	struct drv_rec **pp;

	hostk_k_might_sleep("platform_driver_unregister");
	pthread_mutex_lock(&bus_lock);
	// Unbinds this driver's devices before dropping its record.
	for (struct hostk_pdev *d = pdevs; d; d = d->next)
		if (d->bound == drv)
			unbind_locked(d);
	for (pp = &drivers; *pp; pp = &(*pp)->next) {
		if ((*pp)->drv == drv) {
			struct drv_rec *r = *pp;

			*pp = r->next;
			free(r);
			break;
		}
	}
	pthread_mutex_unlock(&bus_lock);
}

/* ---- what a probe asks of its device ------------------------------------ */

struct resource *platform_get_resource(struct platform_device *dev, unsigned int type,
				       unsigned int num)
{
	for (unsigned int i = 0; i < dev->num_resources; i++) {
		struct resource *r = &dev->resource[i];

		// num counts only resources of the asked type. With mem, irq, mem and num 1, a MEM query
		// returns the third entry.
		if ((r->flags & type) && num-- == 0)
			return r;
	}
	return NULL;
}

int platform_get_irq(struct platform_device *dev, unsigned int num)
{
	struct resource *r = platform_get_resource(dev, IORESOURCE_IRQ_HOST, num);

	if (!r) {
		hostk_k_dev_printk("\0013", &dev->dev, "IRQ index %u not found\n", num);
		return -ENXIO;
	}
	return (int)r->start;
}

unsigned int irq_of_parse_and_map(struct device_node *node, int index)
{
	struct resource *r;

	// 0 means no interrupt, as the kernel's irq_of_parse_and_map does.
	if (!node || index < 0)
		return 0;
	r = platform_get_resource(&node->pdev->pdev, IORESOURCE_IRQ_HOST, (unsigned int)index);
	return r ? (unsigned int)r->start : 0;
}

void *devm_ioremap_resource(struct device *dev, const struct resource *res)
{
	void *p;

	if (!res || !(res->flags & IORESOURCE_MEM_HOST)) {
		hostk_k_dev_printk("\0013", dev, "invalid resource\n");
		// The negative errno is returned cast to a pointer, as ERR_PTR does, for callers to test
		// with IS_ERR.
		return (void *)(long)-EINVAL;
	}
	// The length comes from the inclusive end: start 0x1000 and end 0x10ff map 0x100 bytes.
	p = ioremap(res->start, (unsigned long)(res->end - res->start + 1));
	if (!p) {
		hostk_k_dev_printk("\0013", dev, "ioremap failed for resource\n");
		return (void *)(long)-ENOMEM;
	}
	return p;
}

int of_property_read_u32(const struct device_node *np, const char *propname,
			 unsigned int *out_value)
{
	const struct prop *p = find_prop(np, propname);

	if (!p)
		return -EINVAL;
	*out_value = p->value;
	return 0;
}

const struct of_device_id *of_match_device(const struct of_device_id *matches,
					   const struct device *dev)
{
	const struct hostk_pdev *d;

	if (!matches || !dev->of_node)
		return NULL;
	d = dev->of_node->pdev;
	if (!d->compatible)
		return NULL;
	// Matches only on compatible, with the same table end as matches().
	for (; matches->name[0] || matches->type[0] || matches->compatible[0]; matches++)
		if (matches->compatible[0] && strcmp(matches->compatible, d->compatible) == 0)
			return matches;
	return NULL;
}

/*
 * The kernel sets a contiguous pool up at boot only when its base and size
 * are aligned to its pageblocks ("incorrect alignment of CMA region"); a pool
 * it refused has no operations, and attaching it fails, while the node still
 * names it with its size.
 */
int of_reserved_mem_device_init(struct device *dev)
{
	struct hostk_pdev *d;

	if (!dev || !dev->of_node)
		return -EINVAL;
	if (!find_prop(dev->of_node, "memory-region"))
		return -ENODEV;
	d = dev->of_node->pdev;
	// OR-ing base and size tests both against the 4 MiB power-of-two alignment at once. Base
	// 0x20000000 with size 6 MiB fails with -EINVAL, while size 8 MiB passes.
	if (d->has_reserved && (d->reserved.base | d->reserved.size) % CMA_ALIGN_HOST)
		return -EINVAL;
	// A "memory-region" property without a reserved region still returns 0 but attaches nothing.
	d->reserved_attached = d->has_reserved;
	return 0;
}

bool hostk_dev_dma_pool(const struct device *dev, uint64_t *size)
{
	const struct hostk_pdev *d = dev && dev->hostk ? dev->hostk->pdev : NULL;

	// hostk_dev_dma_pool reports a pool only between a successful attach and the release.
	if (!d || !d->reserved_attached)
		return false;
	*size = d->reserved.size;
	return true;
}

void of_reserved_mem_device_release(struct device *dev)
{
	if (dev && dev->of_node)
		dev->of_node->pdev->reserved_attached = false;
}

struct device_node *of_parse_phandle(const struct device_node *np, const char *phandle_name,
				     int index)
{
	// Only index 0 of "memory-region" resolves, and only from a device's own node; a
	// reserved-memory node has no phandles.
	if (!np || np->rmem || index != 0 || !phandle_name)
		return NULL;
	if (strcmp(phandle_name, "memory-region") != 0 || !np->pdev->has_reserved)
		return NULL;
	return &np->pdev->reserved_node;
}

void of_node_put(struct device_node *node)
{
	(void)node;	/* nodes live as long as their device */
}

struct reserved_mem *of_reserved_mem_lookup(struct device_node *np)
{
	return np ? np->rmem : NULL;
}

const char *of_node_full_name(const struct device_node *np)
{
	if (!np)
		return "<no-node>";
	// A reserved-memory node is named after its region, for example "cam-memory".
	return np->rmem ? np->rmem->name : np->pdev->name;
}

const char *of_node_get_device_type(const struct device_node *np)
{
	(void)np;
	return NULL;	/* host nodes carry no device_type */
}
