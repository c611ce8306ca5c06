/*
 * Plain C functions implemented by small kernel-side files (compiled against
 * the shadow headers) so that the C++ tests can drive kernel API that only
 * exists as macros and inline functions there. No includes: both worlds.
 */
#ifndef KSIDE_H
#define KSIDE_H

#ifdef __cplusplus
extern "C" {
#endif

/* kside_time.c */
unsigned long ks_jiffies(void);
unsigned long ks_initial_jiffies(void);
unsigned long ks_msecs_to_jiffies(unsigned int m);
unsigned int ks_jiffies_to_msecs(unsigned long j);
unsigned long ks_usecs_to_jiffies(unsigned int u);
int ks_time_after(unsigned long a, unsigned long b);
long long ks_ktime_get(void);
void ks_msleep(unsigned int ms);
void ks_mdelay(unsigned int ms);

int ks_timer_start(unsigned long delay_jiffies);	/* mod_timer result */
int ks_timer_del(void);
int ks_timer_pending(void);
int ks_timer_fired(void);
unsigned long ks_timer_fired_jiffies(void);
int ks_timer_saw_interrupt(void);	/* in_interrupt() in the callback */
int ks_timer_saw_irq(void);		/* in_irq() in the callback */

void ks_slow_timer_start(unsigned long delay_jiffies, unsigned int busy_ms);
int ks_slow_timer_started(void);
int ks_slow_timer_finished(void);
int ks_slow_timer_del_sync(void);
void ks_timer_sleeping_callback(void);	/* arms a timer whose callback sleeps */

void ks_hr_start(long long period_ns, int ticks);	/* restarts until ticks reached */
int ks_hr_ticks(void);
int ks_hr_cancel(void);

void ks_wq_reset(void);
void ks_wq_set_and_wake(int interruptible_only);
long ks_wq_wait_timeout(long timeout);
long ks_wq_wait_interruptible_timeout(long timeout);

int ks_kthread_counting_run(void);	/* starts a thread that counts until stopped */
int ks_kthread_counting_started(void);
int ks_kthread_counting_stop(void);	/* kthread_stop result: the count */
int ks_kthread_never_woken(int *ran);	/* kthread_stop result of a never-woken thread */

/* kside_sync.c */
void ks_fifo_init(void);
unsigned int ks_fifo_put(unsigned short v);
unsigned int ks_fifo_get(unsigned short *v);
unsigned int ks_fifo_peek(unsigned short *v);
unsigned int ks_fifo_in(const unsigned short *buf, unsigned int n);
unsigned int ks_fifo_out(unsigned short *buf, unsigned int n);
unsigned int ks_fifo_len(void);
unsigned int ks_fifo_avail(void);
unsigned int ks_fifo_size(void);
int ks_fifo_is_full(void);
int ks_fifo_is_empty(void);
int ks_bytefifo_alloc(unsigned int size, unsigned int *got_size);
unsigned int ks_bytefifo_in(const void *buf, unsigned int n);
unsigned int ks_bytefifo_out(void *buf, unsigned int n);
void ks_bytefifo_free(void);
unsigned int ks_static_fifo_roundtrip(void);

int ks_mutex_trylock(void);
void ks_mutex_lock(void);
void ks_mutex_unlock(void);
int ks_mutex_is_locked(void);

enum ks_irq_action { KS_IRQ_COUNT, KS_IRQ_MSLEEP, KS_IRQ_MUTEX, KS_IRQ_KMALLOC_KERNEL,
		     KS_IRQ_KMALLOC_ATOMIC, KS_IRQ_COPY_TO_USER, KS_IRQ_WAIT_EVENT };
int ks_irq_request(unsigned int irq, int threaded);
void ks_irq_free(unsigned int irq);
void ks_irq_set_action(int action);
int ks_irq_hard_count(void);
int ks_irq_thread_count(void);
int ks_irq_hard_saw_irq(void);	/* in_irq() in the handler */
int ks_irq_thread_saw_interrupt(void);	/* in_interrupt() in the thread function */
void ks_irq_disable(unsigned int irq);
void ks_irq_enable(unsigned int irq);
void ks_local_irq_save(void);
void ks_local_irq_restore(void);
void ks_spin_lock_irqsave(void);
void ks_spin_unlock_irqrestore(void);
void ks_spin_lock_then_msleep(void);

void *ks_ioremap(unsigned long long phys, unsigned long size);
unsigned int ks_readl(void *base, unsigned long off);
void ks_writel(void *base, unsigned long off, unsigned int v);
unsigned int ks_readb(void *base, unsigned long off);
void ks_writeb(void *base, unsigned long off, unsigned int v);

unsigned long ks_copy_to_user(void *to, const void *from, unsigned long n);
unsigned long ks_copy_from_user(void *to, const void *from, unsigned long n);
unsigned long ks_clear_user(void *to, unsigned long n);
int ks_get_user_u32(unsigned int *x, const void *uptr);
int ks_put_user_u16(unsigned short x, void *uptr);

int ks_errno_value(const char *name);
long ks_strscpy(char *dst, unsigned long size, const char *src);
int ks_scnprintf_len(char *dst, unsigned long size, const char *word);
int ks_zero_size_alloc_roundtrip(void);

/* kside_chrdev.c: a character device "ks-echo" (module_init) */
#define KS_IOC_DOUBLE 0xc0046b01u	/* _IOWR('k', 1, int) */
#define KS_DMA_SIZE (64 * 1024)
int ks_echo_open_count(void);
int ks_echo_release_count(void);
void *ks_echo_dma_cpu(void);		/* the driver's coherent address */
unsigned long long ks_echo_dma_phys(void);
void *ks_echo_dma_cached(void);		/* memremap alias */
int ks_echo_remap_outside(int on);	/* make mmap remap a pfn outside DMA */
int ks_echo_vma_closes(void);		/* vm_ops->close calls of its mappings */
/* dma_alloc_coherent(NULL, size) with GFP_KERNEL, | __GFP_NOWARN when nowarn */
void *ks_dma_alloc(unsigned long size, int nowarn, unsigned long long *phys);
void ks_dma_free(void *cpu, unsigned long size, unsigned long long phys);

/* kside_plat.c: a platform driver "ks-plat" for "tavolin,ks-test" nodes
 * (module_platform_driver) */
int ks_plat_probe_count(void);
int ks_plat_remove_count(void);
int ks_plat_last_probe_error(void);
unsigned int ks_plat_rate(void);	/* "ks,rate" read by the last probe */
int ks_plat_led_present(void);
int ks_plat_irq(void);
int ks_plat_irq_count(void);	/* its interrupt handler's calls */
unsigned int ks_plat_read_reg(unsigned long off);
void ks_plat_set_power(int on);
int ks_plat_read_button(void);
int ks_plat_reserved_mem(void);
/* Size of the region the node's "memory-region" names, 0 without one. */
unsigned long long ks_plat_reserved_size(void);

/* kside_chrdev.c */
void ks_printk_samples(void);
int ks_printk_cont_split(void);
void ks_printk_numbered(int n);

#ifdef __cplusplus
}
#endif

#endif
