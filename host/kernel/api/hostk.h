/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Host control of the user-space kernel layer.
 *
 * The driver runs on this machine over host/kernel: its kernel calls are
 * served by pthreads, one simulated clock and tables of simulated resources.
 * This header is how tests, the simulated hardware (host/mechanism) and
 * mechsim describe the "board" and act as user space. Plain C, usable from
 * C++; it never exposes kernel types.
 *
 * Contexts. Functions here may be called from any thread unless noted. The
 * calling thread acts as a user process (it may sleep). Callbacks that the
 * layer makes into the hardware model (MMIO, GPIO listeners) can run in the
 * driver's interrupt context: they must not sleep and must not wait for a
 * thread that could itself be waiting for the irq lock.
 *
 * Errors are returned as negative errno values (the system's numbers) unless
 * a function says otherwise.
 */
#ifndef HOSTK_H
#define HOSTK_H

#ifdef __KERNEL__
/* Included by kernel C on the host: bool, size_t and uint64_t & co. are the
 * kernel's (same sizes), from <linux/types.h>, which must come first. */
#ifndef _LINUX_TYPES_H
#error "include a <linux/...> header before hostk.h in kernel code"
#endif
#else
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- simulated clock --------------------------------------------------- */
/*
 * One simulated monotonic clock drives jiffies (HZ = 100), ktime_get(),
 * msleep/schedule_timeout, timers, wait time-outs and the hardware model.
 *
 * Simulated time stands still while any simulated context runs: a kernel
 * thread, a timer callback, an interrupt handler, a thread inside a file
 * operation (hostk_open/read/write/ioctl/poll/mmap/release), probe and remove,
 * module init and exit, and a thread that holds the clock. When all of them
 * wait, time moves to the earliest deadline: a sleep, a timer, a wait's
 * time-out or the next event of a clock source (the hardware). Busy-waits
 * (udelay & co.) take simulated time. Other threads (a test's main thread, a
 * server's socket threads) do not hold time while they run.
 *
 * The speed caps simulated time at F times real time (default 1, as a real
 * board); HOSTK_CLOCK_UNCAPPED lets it jump at once. While nothing runs and
 * the cap allows, time also flows with real time between deadlines.
 */
#define HOSTK_CLOCK_UNCAPPED __builtin_inf()
void hostk_clock_set_speed(double factor);	/* factor > 0, or HOSTK_CLOCK_UNCAPPED */
double hostk_clock_speed(void);
uint64_t hostk_clock_now_ns(void);		/* simulated ns since start */
/* Sleep the calling thread for ns of simulated time, or until a time. From a
 * thread that holds the clock, this advances it by exactly that much: all
 * due before it runs, and time stands still again when it returns. */
void hostk_clock_sleep_ns(uint64_t ns);
void hostk_clock_sleep_until_ns(uint64_t deadline_ns);
/* The calling thread counts as a running simulated context (nests): a test
 * that calls driver functions directly, as the driver's own threads do, holds
 * the clock meanwhile and lets time pass only by sleeping. */
void hostk_clock_hold(void);
void hostk_clock_release(void);

/*
 * A clock source: the hardware model's next event. fn(opaque, now) runs on the
 * clock's thread when simulated time reaches the scheduled time, while every
 * other context waits, one event at a time, as a running context (not in
 * interrupt context; it may call hostk_irq_raise(), whose handlers then run in
 * it). An event is consumed when it runs: fn schedules the next one. Sources
 * may be scheduled from any thread, but fn must not sleep nor remove a source.
 */
typedef void (*hostk_source_fn)(void *opaque, uint64_t now_ns);
struct hostk_clock_source;
struct hostk_clock_source *hostk_clock_add_source(hostk_source_fn fn, void *opaque);
/* The next event at when_ns (UINT64_MAX: none); replaces a scheduled one. */
void hostk_clock_source_at(struct hostk_clock_source *src, uint64_t when_ns);
/* Waits for a running fn. Not from inside fn. */
void hostk_clock_remove_source(struct hostk_clock_source *src);

/*
 * Run cb(opaque, now_ns) every period_ns of simulated time, as a clock source,
 * until removed. Returns a handle, or NULL on failure.
 */
typedef void (*hostk_tick_fn)(void *opaque, uint64_t now_ns);
struct hostk_tick_listener;
struct hostk_tick_listener *hostk_clock_add_tick_listener(hostk_tick_fn cb, void *opaque,
							   uint64_t period_ns);
/* Stops the listener and waits for a running callback. Not from inside cb. */
void hostk_clock_remove_tick_listener(struct hostk_tick_listener *listener);

/* ---- kernel log -------------------------------------------------------- */
/*
 * Every printk record is kept with its level (the KERN_* prefix, 4 when
 * absent; KERN_CONT appends to the previous record while it has no newline).
 * The log holds the most recent HOSTK_LOG_LINES records; the trailing newline
 * is not stored. With HOSTK_ECHO_PRINTK set in the environment, each record is
 * also written to stderr.
 */
#define HOSTK_LOG_LINES 4096
size_t hostk_log_count(void);
/* Copies record i (0 = oldest kept) into buf (NUL-terminated, truncated to
 * len). Returns the record's full length, or -1 when i is out of range. */
int hostk_log_line(size_t i, char *buf, size_t len, int *level);
void hostk_log_clear(void);
/* Number of kept records containing substring. */
size_t hostk_log_contains(const char *substring);

/* ---- modules ----------------------------------------------------------- */
/*
 * module_init/module_exit record their functions when the driver's object
 * files are loaded. hostk_module_init() runs every init not yet run, in the
 * order recorded, and stops at the first failure, returning its error.
 * hostk_module_exit() runs the exit of every initialised module in reverse.
 */
int hostk_module_init(void);
void hostk_module_exit(void);

/* ---- interrupts -------------------------------------------------------- */
/*
 * Interrupt numbers are 1..HOSTK_NR_IRQS-1 (0 means "no interrupt" to
 * platform code). hostk_irq_raise() runs the handlers of irq in the calling
 * thread, under the global irq lock and in hardirq context, then returns; a
 * threaded handler runs afterwards on the irq's own thread. If the line is
 * disabled, or the calling thread itself has interrupts off (it is inside an
 * MMIO callback, or the driver holds local_irq_save in this thread), the
 * interrupt stays pending and is delivered when that ends. An interrupt with
 * no handler is dropped. Never call it while holding a lock that an MMIO or
 * GPIO callback takes: the handler may need that callback.
 */
#define HOSTK_NR_IRQS 256
void hostk_irq_raise(unsigned int irq);
/* Handlers requested on irq; *flags (if given) gets the first one's IRQF_ flags. */
unsigned int hostk_irq_actions(unsigned int irq, unsigned long *flags);

/* ---- memory-mapped registers ------------------------------------------ */
/*
 * The hardware model registers physical register windows. ioremap() and
 * devm_ioremap_resource() return cookies that readl/writel & co. turn back
 * into (region, offset) and pass to these callbacks, with the access width in
 * bytes (1, 2 or 4). Accesses to a region are serialised by its own mutex;
 * callbacks may run in interrupt context. An access outside every region
 * aborts the program.
 */
typedef uint32_t (*hostk_mmio_read_fn)(void *opaque, uint64_t offset, unsigned width);
typedef void (*hostk_mmio_write_fn)(void *opaque, uint64_t offset, uint32_t value,
				    unsigned width);
int hostk_mmio_register(uint64_t phys_base, uint64_t size, hostk_mmio_read_fn read_cb,
			hostk_mmio_write_fn write_cb, void *opaque);
void hostk_mmio_unregister(uint64_t phys_base);
/* True while a request_mem_region() claim covers phys. */
bool hostk_mem_region_claimed(uint64_t phys);

/* ---- GPIO lines -------------------------------------------------------- */
/*
 * Lines 0..HOSTK_NR_GPIOS-1. Values are raw logical levels (0/1); active-low
 * flags are not modelled. An output reports what the driver drives; an input
 * reads what the model set with hostk_gpio_set_input().
 */
#define HOSTK_NR_GPIOS 512
/* Driven value of line, or -1 when the driver has not made it an output. */
int hostk_gpio_get_output(unsigned int line);
void hostk_gpio_set_input(unsigned int line, int value);
/* Called on every change of a driven value (including becoming an output),
 * from the driver's thread, possibly in interrupt context. One listener; a
 * new call replaces it, NULL removes it. */
typedef void (*hostk_gpio_listener_fn)(void *opaque, unsigned int line, int value);
void hostk_gpio_set_listener(hostk_gpio_listener_fn cb, void *opaque);
/* True while the driver holds line (gpiod_get); label (if given) gets the
 * consumer name it was requested with or set to, "" when it is free. */
bool hostk_gpio_requested(unsigned int line, char *label, size_t len);

/* ---- platform devices (a device-tree node each) ------------------------ */
struct hostk_pdev;
/* compatible may be NULL (then only a driver of the same name binds). */
struct hostk_pdev *hostk_platform_device_new(const char *name, const char *compatible);
int hostk_platform_add_mem(struct hostk_pdev *dev, uint64_t phys_base, uint64_t size);
int hostk_platform_add_irq(struct hostk_pdev *dev, unsigned int irq);
int hostk_platform_add_u32(struct hostk_pdev *dev, const char *property, uint32_t value);
/* A GPIO property, e.g. "spot-pwr-gpio" or "reset-gpios", naming a line. */
int hostk_platform_add_gpio(struct hostk_pdev *dev, const char *property, unsigned int line);
/* A reserved-memory region of size bytes that the node's "memory-region"
 * names: of_parse_phandle() finds its node, of_reserved_mem_lookup() its
 * size, of_reserved_mem_device_init() attaches it to the device. */
int hostk_platform_add_reserved_mem(struct hostk_pdev *dev, uint64_t size);
/* The same at a physical base of its own. A pool whose base or size is not
 * a multiple of 4 MiB is refused as the kernel refuses a misaligned CMA pool
 * at boot: the node names it, attaching it fails. */
int hostk_platform_add_reserved_mem_at(struct hostk_pdev *dev, uint64_t base, uint64_t size);
/* Adds the device and binds it to a registered matching driver (probe). */
int hostk_platform_device_register(struct hostk_pdev *dev);
/* Unbinds (remove, then managed resources are released) and frees dev. */
void hostk_platform_device_unregister(struct hostk_pdev *dev);
/* True while a driver is bound (its probe succeeded and it was not removed). */
bool hostk_platform_device_is_bound(const struct hostk_pdev *dev);
/* What the bound driver's probe set as its driver data, NULL when unbound. */
void *hostk_platform_device_drvdata(const struct hostk_pdev *dev);

/* ---- user-space access ------------------------------------------------- */
/*
 * Pointers the driver receives as __user are ordinary pointers here. Accesses
 * to the first page (address < 4096) and to the window set below fault byte
 * by byte as on the target: copy_*_user copy up to the first faulting byte.
 */
void hostk_uaccess_set_fault(const void *addr, size_t len);
void hostk_uaccess_clear_fault(void);

/* ---- memory allocation --------------------------------------------------- */
/* The next kmalloc or krealloc of at least min_size bytes fails (once). */
void hostk_slab_fail_next(size_t min_size);

/* ---- DMA memory -------------------------------------------------------- */
/*
 * dma_alloc_coherent() backs each buffer with a memfd mapped below 4 GiB and
 * gives it a made-up physical address (from 0x10000000, one 256 MiB slot per
 * buffer). Returns that memfd (owned by the layer, do not close) and puts the
 * byte offset of phys in it into *offset; -ENOENT when phys is in no buffer.
 */
int hostk_dma_region_fd(uint64_t phys, uint64_t *offset);
/*
 * Where the memory comes from, as the kernel's DMA code takes it: from the
 * pool attached to the device (its reserved memory) when it has one, else
 * from the default contiguous area, whose size this sets (default: no limit;
 * 0: none), else from the page allocator, which has nothing above 4 MiB and
 * then logs a "WARNING:" unless the caller asked with __GFP_NOWARN.
 * A freed buffer's pages are given back: they read zero, and the next buffer
 * takes the same pages (and physical addresses), so a user mapping that
 * outlived the buffer would show the next owner's data.
 */
void hostk_dma_set_default_area(uint64_t bytes);

/* ---- character devices, as the VFS calls them -------------------------- */
/*
 * A user-space file on a device created by device_create(). Calls go through
 * the driver's file_operations exactly like the system calls do; data
 * pointers are "user" pointers. Concurrent calls on one file are allowed
 * (as with threads sharing a descriptor) except against hostk_release().
 */
struct hostk_file;
/* devname as given to device_create ("enc-pwm"; a "/dev/" prefix is
 * accepted). Opens O_RDWR. Returns NULL and sets errno (ENOENT, ENXIO or the
 * error of fops->open) on failure. */
struct hostk_file *hostk_open(const char *devname);
/* What a device created by device_create() is registered as: the name of
 * its class and the number of minors of the device-number region that holds
 * it (either may be NULL). 0, or -ENOENT when no device has that name. */
int hostk_device_describe(const char *devname, char *class_name, size_t len,
			  unsigned int *minors);
ptrdiff_t hostk_read(struct hostk_file *f, void *buf, size_t len);
ptrdiff_t hostk_write(struct hostk_file *f, const void *buf, size_t len);
long hostk_ioctl(struct hostk_file *f, unsigned int cmd, unsigned long arg);
/* fops->poll once; the kernel's default mask when the driver has none. */
unsigned int hostk_poll(struct hostk_file *f);
/* Like poll(2) on one descriptor: polls, and while the mask is 0 sleeps until
 * a wake-up on a queue the driver registered with poll_wait(), or until
 * timeout_ms of simulated time pass (< 0: no timeout). Returns the mask, 0 on
 * timeout. */
unsigned int hostk_poll_wait(struct hostk_file *f, int timeout_ms);
/*
 * mmap(NULL, len, PROT_READ|PROT_WRITE, MAP_SHARED, fd, offset): builds the
 * vm_area_struct, calls fops->mmap; each range the driver remapped with
 * remap_pfn_range() is mapped from the DMA buffer's memfd at its place.
 * offset must be page-aligned. Returns 0 and the address, or a negative error.
 */
int hostk_mmap(struct hostk_file *f, unsigned long offset, size_t len, void **addr);
/* For an address inside a hostk_mmap() mapping: the memfd (owned by the
 * layer), the byte offset in it that addr maps, and how many bytes from addr
 * on are backed by it, so that another process can map the same memory. */
int hostk_mmap_info(const void *addr, int *fd, uint64_t *offset, size_t *len);
int hostk_munmap(void *addr, size_t len);
/* Calls fops->release and frees f. Returns the release result. */
int hostk_release(struct hostk_file *f);

#ifdef __cplusplus
}
#endif

#endif /* HOSTK_H */
