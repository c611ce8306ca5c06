/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The meeting point of the host kernel layer's two halves.
 *
 * The driver's translation units see the shadow headers in host/kernel/include;
 * the layer's own files (host/kernel/src) are ordinary glibc/pthread C and must
 * not see those headers, since glibc pulls in the system's <linux/...>. Both
 * include this file. It includes nothing and uses only built-in C types, so it
 * fits either side. It holds:
 *  - the layout of every kernel structure that both halves touch (the driver
 *    reads file->private_data, the layer calls file_operations), with the
 *    kernel's field names;
 *  - kernel types whose insides belong to the layer (struct mutex, spinlock_t,
 *    wait queues, timers) as opaque storage, checked against the real sizes by
 *    _Static_assert in the implementation;
 *  - the prototypes of every kernel function the layer implements, written with
 *    the built-in types the kernel typedefs resolve to (u32 = unsigned int,
 *    size_t = unsigned long, loff_t = long long, ...), and the hostk_k_*
 *    helpers that the shadow headers' macros and inline functions call.
 * Nothing here is for tests or the simulated hardware: they use hostk.h.
 */
#ifndef HOSTK_IMPL_H
#define HOSTK_IMPL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Uses the compiler's own size_t type, so size parameters match size_t on both halves without
   including <stddef.h>. */
typedef __SIZE_TYPE__ hostk_k_size_t;

/* Types declared but not defined in this file, so only pointers to them pass between the halves.
   inode, file, of_device_id and vm_area_struct are declared early so that members and prototypes
   above their definitions can point at them. */
struct module;
struct device_node;
struct class;
struct gpio_desc;
struct task_struct;
struct inode;
struct file;
struct of_device_id;
struct vm_area_struct;

/* ---- locking ------------------------------------------------------------ */

struct mutex {
	/* Eight 64-bit words give 64 bytes with 8-byte alignment. That fixed size lets driver
	   structures embed a mutex, while only the sync.c calls read or write the contents. */
	unsigned long long __opaque[8];
};

typedef struct spinlock {
	/* 48 bytes that driver code never reads directly; only the spinlock calls in sync.c interpret
	   them. */
	unsigned long long __opaque[6];
} spinlock_t;

/* ---- wait queues and poll ----------------------------------------------- */

struct wait_queue_head {
	/* 64 bytes of storage owned by the layer. init_waitqueue_head prepares it, and
	   prepare_to_wait_event, finish_wait and hostk_k_wake_up use it. */
	unsigned long long __opaque[8];
};
typedef struct wait_queue_head wait_queue_head_t;

struct wait_queue_entry {
	/* The record for one waiter, 48 bytes. init_wait_entry sets it up, prepare_to_wait_event
	   queues it on a head, and finish_wait removes it. */
	unsigned long long __opaque[6];
};

typedef struct poll_table_struct {
	/* Keeps the kernel's field names so driver poll code that reaches into the table still
	   compiles. A driver's poll method receives this table as its second argument. */
	void (*_qproc)(struct file *, struct wait_queue_head *, struct poll_table_struct *);
	unsigned int _key;
} poll_table;

/* ---- timers ------------------------------------------------------------- */

/* The layer's queue node; first member of both timer kinds. */
struct hostk_k_timer {
	/* The node sits at offset zero in both timer_list and hrtimer. A pointer to either kind of
	   timer therefore converts to a pointer to its node and back, which lets one layer queue hold
	   both kinds. */
	unsigned long long __opaque[8];
};

struct timer_list {
	struct hostk_k_timer __ht;
	/* Has the same type as hostk_k_jiffies() and as mod_timer's expires argument, so the deadline
	   compares directly against that clock. */
	unsigned long expires;
	/* Called with the timer itself, and the driver recovers its enclosing structure from that
	   pointer. timer_setup stores the callback together with flags. */
	void (*function)(struct timer_list *);
	unsigned int flags;
};

enum hrtimer_restart {
	HRTIMER_NORESTART,
	HRTIMER_RESTART,
};

/* These are bit flags. ABS is 0, so any mode without the REL bit is absolute, and each combined
   name is an OR of single bits. For example, HRTIMER_MODE_REL_PINNED is 0x01 | 0x02 = 0x03. */
enum hrtimer_mode {
	HRTIMER_MODE_ABS = 0x00,
	HRTIMER_MODE_REL = 0x01,
	HRTIMER_MODE_PINNED = 0x02,
	HRTIMER_MODE_SOFT = 0x04,
	HRTIMER_MODE_HARD = 0x08,
	HRTIMER_MODE_ABS_PINNED = HRTIMER_MODE_ABS | HRTIMER_MODE_PINNED,
	HRTIMER_MODE_REL_PINNED = HRTIMER_MODE_REL | HRTIMER_MODE_PINNED,
	HRTIMER_MODE_ABS_SOFT = HRTIMER_MODE_ABS | HRTIMER_MODE_SOFT,
	HRTIMER_MODE_REL_SOFT = HRTIMER_MODE_REL | HRTIMER_MODE_SOFT,
	HRTIMER_MODE_ABS_HARD = HRTIMER_MODE_ABS | HRTIMER_MODE_HARD,
	HRTIMER_MODE_REL_HARD = HRTIMER_MODE_REL | HRTIMER_MODE_HARD,
};

struct hrtimer {
	struct hostk_k_timer __ht;
	/* The callback's return value tells whether the timer is requeued (HRTIMER_RESTART) or left
	   stopped (HRTIMER_NORESTART). */
	enum hrtimer_restart (*function)(struct hrtimer *);
};

/* ---- devices ------------------------------------------------------------ */

struct hostk_k_devinfo;

struct device_driver {
	const char *name;
	struct module *owner;
	/* Points at an array of of_device_id entries, which of_match_device searches for the device. */
	const struct of_device_id *of_match_table;
};

/* Driver code reads and writes these fields directly; only hostk is private to the layer. */
struct device {
	struct device *parent;
	void *driver_data;
	struct device_node *of_node;
	struct device_driver *driver;
	struct class *class;
	/* dev_t in its built-in form. The same kind of number appears in cdev.dev and inode.i_rdev. */
	unsigned int devt;
	/* As in the kernel, dma_mask is a pointer to a mask while coherent_dma_mask holds the mask
	   itself. The dma_set_* calls take the new mask as a 64-bit value. */
	unsigned long long *dma_mask;
	unsigned long long coherent_dma_mask;
	struct hostk_k_devinfo *hostk;	/* name, managed resources */
};

struct of_device_id {
	/* Fixed-size character arrays let match tables be static initializers with no allocation. data
	   carries a per-entry pointer back to the driver after a match. */
	char name[32];
	char type[32];
	char compatible[128];
	const void *data;
};

struct resource {
	/* By the kernel's convention, end is the last byte and not one past it, so start 0x1000 and
	   end 0x1fff describe 0x1000 bytes. */
	unsigned long long start;
	unsigned long long end;
	const char *name;
	unsigned long flags;
};

/* a node of /reserved-memory, as a "memory-region" phandle names it */
struct reserved_mem {
	const char *name;
	unsigned long long base;
	unsigned long long size;
	void *priv;
};

struct platform_device {
	const char *name;
	int id;
	/* dev is embedded by value, so &pdev->dev lies inside the platform_device. A driver can
	   therefore get back to the platform_device from a struct device pointer. */
	struct device dev;
	unsigned int num_resources;
	/* An array of num_resources entries, which platform_get_resource searches by type and index. */
	struct resource *resource;
};

struct platform_driver {
	/* probe returns 0 on success or a negative error code. The device_driver below is embedded by
	   value, not pointed to. */
	int (*probe)(struct platform_device *);
	int (*remove)(struct platform_device *);
	void (*shutdown)(struct platform_device *);
	struct device_driver driver;
};

/* ---- files, character devices, memory mapping -------------------------- */

struct file_operations {
	/* The file methods both halves share, with the kernel's member names. The return and argument
	   types are the built-in forms of the kernel typedefs. */
	struct module *owner;
	long long (*llseek)(struct file *, long long, int);
	long (*read)(struct file *, char *, hostk_k_size_t, long long *);
	long (*write)(struct file *, const char *, hostk_k_size_t, long long *);
	unsigned int (*poll)(struct file *, struct poll_table_struct *);
	long (*unlocked_ioctl)(struct file *, unsigned int, unsigned long);
	long (*compat_ioctl)(struct file *, unsigned int, unsigned long);
	int (*mmap)(struct file *, struct vm_area_struct *);
	int (*open)(struct inode *, struct file *);
	int (*release)(struct inode *, struct file *);
};

struct cdev {
	struct module *owner;
	const struct file_operations *ops;
	/* dev is the first device number and count is the number of consecutive minors, as cdev_add
	   receives them. */
	unsigned int dev;
	unsigned int count;
};

struct inode {
	unsigned int i_rdev;
	/* i_cdev points to the cdev that covers i_rdev, so an open method can find its driver state
	   with container_of. */
	struct cdev *i_cdev;
	void *i_private;
};

struct file {
	const struct file_operations *f_op;
	/* Owned by the driver: an open method usually stores its per-open state here, and later
	   methods read it back. */
	void *private_data;
	unsigned int f_flags;
	unsigned int f_mode;
	long long f_pos;
	struct inode *f_inode;
};

/* Wrapped in a struct so a protection value can't be mixed up with plain integers by accident.
   pgprot_val and __pgprot in asm/pgtable.h convert in both directions. */
typedef struct pgprot {
	unsigned long pgprot;
} pgprot_t;

struct hostk_k_vma_map;
struct vm_area_struct;

/* What the layer calls of a mapping's operations: open when a mapping is
 * copied, close when it is unmapped (the kernel's struct has more). */
struct vm_operations_struct {
	void (*open)(struct vm_area_struct *area);
	void (*close)(struct vm_area_struct *area);
};

struct vm_area_struct {
	/* vm_end is one past the last address, so vm_end - vm_start is the length of the mapping.
	   vm_pgoff is the mmap offset counted in pages. */
	unsigned long vm_start;
	unsigned long vm_end;
	unsigned long vm_pgoff;
	unsigned long vm_flags;
	pgprot_t vm_page_prot;
	struct file *vm_file;
	const struct vm_operations_struct *vm_ops;
	void *vm_private_data;
	struct hostk_k_vma_map *hostk;	/* ranges recorded by remap_pfn_range */
};

/* ---- interrupts and GPIO ------------------------------------------------ */

enum irqreturn {
	/* Each value is a distinct bit, so a handler's result can be tested with masks.
	   IRQ_WAKE_THREAD is what a primary handler returns to make the thread_fn given to
	   request_threaded_irq run. */
	IRQ_NONE = (0 << 0),
	IRQ_HANDLED = (1 << 0),
	IRQ_WAKE_THREAD = (1 << 1),
};
typedef enum irqreturn irqreturn_t;
/* Receives the irq number and the dev pointer that was passed when the handler was requested. */
typedef irqreturn_t (*irq_handler_t)(int, void *);

/* Bit 0 marks that a direction is set, bit 1 selects output, bit 2 sets the initial level high and
   bit 3 selects open drain. So GPIOD_OUT_HIGH is 0x7 and GPIOD_OUT_HIGH_OPEN_DRAIN is 0xf. */
enum gpiod_flags {
	GPIOD_ASIS = 0,
	GPIOD_IN = (1 << 0),
	GPIOD_OUT_LOW = (1 << 0) | (1 << 1),
	GPIOD_OUT_HIGH = (1 << 0) | (1 << 1) | (1 << 2),
	GPIOD_OUT_LOW_OPEN_DRAIN = GPIOD_OUT_LOW | (1 << 3),
	GPIOD_OUT_HIGH_OPEN_DRAIN = GPIOD_OUT_HIGH | (1 << 3),
};

/* ======================================================================== */
/* Kernel functions implemented by the layer.                               */
/* ======================================================================== */

/* printk.c */
int printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* format(printf, 1, 0) checks the format string but not the va_list, whose arguments can't be
   checked at the call. */
int vprintk(const char *fmt, __builtin_va_list args) __attribute__((format(printf, 1, 0)));
void hostk_k_dev_printk(const char *level, const struct device *dev, const char *fmt, ...)
	__attribute__((format(printf, 3, 4)));

/* string.c */
long strscpy(char *dest, const char *src, hostk_k_size_t count);
/* Unlike snprintf, the result is the number of characters actually stored. It is never more than
   size - 1, and it is 0 when size is 0. */
int scnprintf(char *buf, hostk_k_size_t size, const char *fmt, ...)
	__attribute__((format(printf, 3, 4)));
int vscnprintf(char *buf, hostk_k_size_t size, const char *fmt, __builtin_va_list args)
	__attribute__((format(printf, 3, 0)));

/* context.c: what the calling thread is doing, in kernel terms */
int hostk_k_in_hardirq(void);
int hostk_k_in_softirq(void);
void hostk_k_might_sleep(const char *what);
void hostk_k_preempt_disable(void);
void hostk_k_preempt_enable(void);
/* noreturn lets the compiler treat code after a BUG() as unreachable, as the kernel's BUG does.
   hostk_k_warn, by contrast, returns. */
void hostk_k_bug(const char *file, int line) __attribute__((noreturn));
void hostk_k_warn(const char *file, int line);

/* clock.c */
unsigned long hostk_k_jiffies(void);
/* The count is 64 bits wide whatever the width of hostk_k_jiffies' unsigned long. */
unsigned long long get_jiffies_64(void);
/* The kernel's ktime_t is signed nanoseconds, hence long long. hrtimer_start and hrtimer_forward
   take times of the same type. */
long long ktime_get(void);
void msleep(unsigned int msecs);
unsigned long msleep_interruptible(unsigned int msecs);
void usleep_range(unsigned long min, unsigned long max);
void hostk_k_ndelay(unsigned long long nsecs);

/* kthread.c */
struct task_struct *get_current(void);
void hostk_k_set_current_state(unsigned int state);
void schedule(void);
/* By the kernel's contract, returns the time left when woken early and 0 when the full timeout has
   passed. */
long schedule_timeout(long timeout);
long schedule_timeout_interruptible(long timeout);
long schedule_timeout_uninterruptible(long timeout);
int cond_resched(void);
int wake_up_process(struct task_struct *tsk);
/* The name is built from a printf-style format (arguments 4 on). By the kernel's contract, the new
   thread does not run until wake_up_process is called. */
struct task_struct *kthread_create_on_node(int (*threadfn)(void *data), void *data, int node,
					   const char *namefmt, ...)
	__attribute__((format(printf, 4, 5)));
int kthread_stop(struct task_struct *k);
_Bool kthread_should_stop(void);
void set_user_nice(struct task_struct *p, long nice);

/* sync.c */
void mutex_init(struct mutex *lock);
void mutex_destroy(struct mutex *lock);
void mutex_lock(struct mutex *lock);
int mutex_lock_interruptible(struct mutex *lock);
/* Returns 1 when it took the lock and 0 when it did not, unlike pthread_mutex_trylock, which
   returns an error code. */
int mutex_trylock(struct mutex *lock);
void mutex_unlock(struct mutex *lock);
_Bool mutex_is_locked(struct mutex *lock);
void spin_lock_init(spinlock_t *lock);
void spin_lock(spinlock_t *lock);
void spin_unlock(spinlock_t *lock);
int spin_trylock(spinlock_t *lock);
void spin_lock_bh(spinlock_t *lock);
void spin_unlock_bh(spinlock_t *lock);
void spin_lock_irq(spinlock_t *lock);
void spin_unlock_irq(spinlock_t *lock);
/* Returns the saved flags instead of storing them through an argument. The kernel's
   spin_lock_irqsave is a macro that assigns to its flags variable, so the shadow header's macro
   makes that assignment from this result. */
unsigned long hostk_k_spin_lock_irqsave(spinlock_t *lock);
void spin_unlock_irqrestore(spinlock_t *lock, unsigned long flags);

/* wait.c */
void init_waitqueue_head(struct wait_queue_head *wq_head);
void init_wait_entry(struct wait_queue_entry *wq_entry, int flags);
/* Queues the entry and sets the task state. A nonzero result means a signal is pending and the
   wait is to end. */
long prepare_to_wait_event(struct wait_queue_head *wq_head, struct wait_queue_entry *wq_entry,
			   int state);
void finish_wait(struct wait_queue_head *wq_head, struct wait_queue_entry *wq_entry);
/* mode is the mask of task states whose waiters are woken, as wake_up and wake_up_interruptible
   pass it. */
void hostk_k_wake_up(struct wait_queue_head *wq_head, unsigned int mode);

/* timer.c */
void timer_setup(struct timer_list *timer, void (*callback)(struct timer_list *),
		 unsigned int flags);
/* Returns 1 if the timer was already pending and 0 if not. del_timer reports the same about the
   timer it removes. */
int mod_timer(struct timer_list *timer, unsigned long expires);
void add_timer(struct timer_list *timer);
int del_timer(struct timer_list *timer);
/* Also waits for a callback that is already running to finish. It must therefore not be called
   from that callback, nor while holding a lock the callback takes. */
int del_timer_sync(struct timer_list *timer);
int timer_pending(const struct timer_list *timer);
void hrtimer_init(struct hrtimer *timer, int which_clock, enum hrtimer_mode mode);
void hrtimer_start(struct hrtimer *timer, long long tim, const enum hrtimer_mode mode);
int hrtimer_cancel(struct hrtimer *timer);
int hrtimer_try_to_cancel(struct hrtimer *timer);
/* Moves the expiry forward by whole intervals until it is past now, and returns how many intervals
   were added. */
unsigned long long hrtimer_forward(struct hrtimer *timer, long long now, long long interval);
_Bool hrtimer_active(const struct hrtimer *timer);

/* irq.c */
int request_threaded_irq(unsigned int irq, irq_handler_t handler, irq_handler_t thread_fn,
			 unsigned long flags, const char *name, void *dev);
int request_irq(unsigned int irq, irq_handler_t handler, unsigned long flags, const char *name,
		void *dev);
int devm_request_threaded_irq(struct device *dev, unsigned int irq, irq_handler_t handler,
			      irq_handler_t thread_fn, unsigned long irqflags,
			      const char *devname, void *dev_id);
int devm_request_irq(struct device *dev, unsigned int irq, irq_handler_t handler,
		     unsigned long irqflags, const char *devname, void *dev_id);
/* Returns the name that was given when the handler was requested. */
const void *free_irq(unsigned int irq, void *dev_id);
void disable_irq(unsigned int irq);
void disable_irq_nosync(unsigned int irq);
void enable_irq(unsigned int irq);
void synchronize_irq(unsigned int irq);
/* The flags come back by value for the same reason as with hostk_k_spin_lock_irqsave. */
unsigned long hostk_k_local_irq_save(void);
void hostk_k_local_irq_restore(unsigned long flags);

/* io.c */
void *ioremap(unsigned long long offset, unsigned long size);
void iounmap(volatile void *addr);
/* width is the access size in bytes: 1, 2 or 4, as the asm/io.h accessors pass it. The result
   comes back in an unsigned int, and readb and readw narrow it. */
unsigned int hostk_k_mmio_read(const volatile void *addr, unsigned int width);
void hostk_k_mmio_write(volatile void *addr, unsigned int value, unsigned int width);

/* dma.c and mm.c */
void *dma_alloc_coherent(struct device *dev, hostk_k_size_t size,
			 unsigned long long *dma_handle, unsigned int gfp);
void dma_free_coherent(struct device *dev, hostk_k_size_t size, void *cpu_addr,
		       unsigned long long dma_handle);
int dma_set_mask(struct device *dev, unsigned long long mask);
int dma_set_coherent_mask(struct device *dev, unsigned long long mask);
int dma_set_mask_and_coherent(struct device *dev, unsigned long long mask);
void *memremap(unsigned long long offset, hostk_k_size_t size, unsigned long flags);
void memunmap(void *addr);
unsigned long long virt_to_phys(volatile void *address);
int remap_pfn_range(struct vm_area_struct *vma, unsigned long addr, unsigned long pfn,
		    unsigned long size, pgprot_t prot);

/* slab.c */
void *kmalloc(hostk_k_size_t size, unsigned int flags);
void *kzalloc(hostk_k_size_t size, unsigned int flags);
void *kmalloc_array(hostk_k_size_t n, hostk_k_size_t size, unsigned int flags);
void *kcalloc(hostk_k_size_t n, hostk_k_size_t size, unsigned int flags);
void *krealloc(const void *p, hostk_k_size_t new_size, unsigned int flags);
/* Takes a const pointer as the kernel does, so freeing a const object needs no cast. */
void kfree(const void *objp);
char *kstrdup(const char *s, unsigned int gfp);
void *kmemdup(const void *src, hostk_k_size_t len, unsigned int gfp);
void *vmalloc(unsigned long size);
void *vzalloc(unsigned long size);
void vfree(const void *addr);

/* uaccess.c */
unsigned long copy_to_user(void *to, const void *from, unsigned long n);
/* Both return the number of bytes not copied, so 0 means full success; the result is not an error
   code. Callers turn a nonzero result into -EFAULT. */
unsigned long copy_from_user(void *to, const void *from, unsigned long n);
unsigned long clear_user(void *to, unsigned long n);

/* chrdev.c */
int alloc_chrdev_region(unsigned int *dev, unsigned int baseminor, unsigned int count,
			const char *name);
int register_chrdev_region(unsigned int from, unsigned int count, const char *name);
void unregister_chrdev_region(unsigned int from, unsigned int count);
/* Only records fops. The device becomes reachable once cdev_add gives it a range of numbers. */
void cdev_init(struct cdev *cdev, const struct file_operations *fops);
int cdev_add(struct cdev *p, unsigned int dev, unsigned int count);
void cdev_del(struct cdev *p);
struct class *class_create(struct module *owner, const char *name);
void class_destroy(struct class *cls);
struct device *device_create(struct class *cls, struct device *parent, unsigned int devt,
			     void *drvdata, const char *fmt, ...)
	__attribute__((format(printf, 5, 6)));
void device_destroy(struct class *cls, unsigned int devt);
/* noop_llseek accepts any seek but leaves the position unchanged, while no_llseek refuses every
   seek. */
long long noop_llseek(struct file *file, long long offset, int whence);
long long no_llseek(struct file *file, long long offset, int whence);

/* platform.c */
const char *dev_name(const struct device *dev);
struct device *get_device(struct device *dev);
void put_device(struct device *dev);
/* devm_ allocations are released together with the device's other managed resources, so the driver
   does not kfree them. */
void *devm_kmalloc(struct device *dev, hostk_k_size_t size, unsigned int gfp);
void *devm_kzalloc(struct device *dev, hostk_k_size_t size, unsigned int gfp);
void *devm_kcalloc(struct device *dev, hostk_k_size_t n, hostk_k_size_t size, unsigned int gfp);
/* Registers release to be called with data when the device's managed resources are torn down. */
int hostk_k_devres_add(struct device *dev, void (*release)(struct device *dev, void *data),
		       void *data);
int platform_driver_register(struct platform_driver *drv);
void platform_driver_unregister(struct platform_driver *drv);
struct resource *platform_get_resource(struct platform_device *dev, unsigned int type,
				       unsigned int num);
int platform_get_irq(struct platform_device *dev, unsigned int num);
void *devm_ioremap_resource(struct device *dev, const struct resource *res);
int of_property_read_u32(const struct device_node *np, const char *propname,
			 unsigned int *out_value);
const struct of_device_id *of_match_device(const struct of_device_id *matches,
					   const struct device *dev);
int of_reserved_mem_device_init(struct device *dev);
void of_reserved_mem_device_release(struct device *dev);
unsigned int irq_of_parse_and_map(struct device_node *node, int index);
const char *of_node_full_name(const struct device_node *np);
const char *of_node_get_device_type(const struct device_node *np);
struct resource *hostk_k_request_mem_region(unsigned long long start, unsigned long long n,
					    const char *name);
void hostk_k_release_mem_region(unsigned long long start, unsigned long long n);

/* Each node this returns is to be paired with a later of_node_put. */
struct device_node *of_parse_phandle(const struct device_node *np, const char *phandle_name,
				     int index);
void of_node_put(struct device_node *node);
struct reserved_mem *of_reserved_mem_lookup(struct device_node *np);

/* gpio.c */
struct gpio_desc *gpiod_get(struct device *dev, const char *con_id, enum gpiod_flags flags);
/* Unlike gpiod_get, a GPIO that isn't described yields NULL rather than an error. */
struct gpio_desc *gpiod_get_optional(struct device *dev, const char *con_id,
				     enum gpiod_flags flags);
struct gpio_desc *gpiod_get_from_of_node(const struct device_node *node, const char *propname,
					 int index, enum gpiod_flags flags, const char *label);
struct gpio_desc *devm_gpiod_get(struct device *dev, const char *con_id,
				 enum gpiod_flags flags);
struct gpio_desc *devm_gpiod_get_optional(struct device *dev, const char *con_id,
					  enum gpiod_flags flags);
void gpiod_put(struct gpio_desc *desc);
int gpiod_direction_input(struct gpio_desc *desc);
int gpiod_direction_output(struct gpio_desc *desc, int value);
int gpiod_get_value(const struct gpio_desc *desc);
void gpiod_set_value(struct gpio_desc *desc, int value);
/* The _cansleep forms are for callers that may sleep; the plain forms are for atomic context. */
int gpiod_get_value_cansleep(const struct gpio_desc *desc);
void gpiod_set_value_cansleep(struct gpio_desc *desc, int value);
int gpiod_set_consumer_name(struct gpio_desc *desc, const char *name);
int desc_to_gpio(const struct gpio_desc *desc);

/* module.c */
void hostk_k_module_register(const char *unit, int (*init)(void), void (*exit)(void));

#ifdef __cplusplus
}
#endif

#endif /* HOSTK_IMPL_H */
