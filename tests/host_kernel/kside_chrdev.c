// SPDX-License-Identifier: GPL-2.0
/*
 * "ks-echo", a tiny character driver written as real kernel code for the
 * device tests: write queues bytes, read returns them, poll reports them, an
 * ioctl doubles an int, mmap maps a coherent buffer. It also prints the
 * printk samples.
 */
#define pr_fmt(fmt) "ks: " fmt

#include <linux/atomic.h>
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/dma-mapping.h>
#include <linux/fs.h>
#include <linux/io.h>
#include <linux/ioctl.h>
#include <linux/kernel.h>
#include <linux/kfifo.h>
#include <linux/mm.h>
#include <linux/module.h>
#include <linux/mutex.h>
#include <linux/poll.h>
#include <linux/slab.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

#include "kside.h"

// The ioctl number shared with the C++ tests must match the kernel's _IOWR encoding, or the build
// stops here.
static_assert(_IOWR('k', 1, int) == KS_IOC_DOUBLE, "ioctl encoding");

/* ---- ks-echo ------------------------------------------------------------ */

static struct {
	// One global instance serves every open; all opens share one FIFO, wait queue and DMA buffer.
	dev_t devt;
	struct cdev cdev;
	struct class *class;
	struct device *dev;
	// 256 bytes, the same size as the temporary buffers in read and write.
	DECLARE_KFIFO(data, u8, 256);
	struct mutex lock;
	wait_queue_head_t wq;
	void *dma_cpu;
	dma_addr_t dma_phys;
	void *dma_cached;
	atomic_t opens, releases;
	int remap_outside;
} echo;

static int echo_open(struct inode *inode, struct file *file)
{
	// private_data is set but never read; the other handlers use the global echo directly.
	file->private_data = container_of(inode->i_cdev, typeof(echo), cdev);
	atomic_inc(&echo.opens);
	return 0;
}

static int echo_release(struct inode *inode, struct file *file)
{
	(void)inode;
	(void)file;
	atomic_inc(&echo.releases);
	return 0;
}

static ssize_t echo_write(struct file *file, const char __user *buf, size_t len, loff_t *pos)
{
	u8 tmp[256];
	// At most 256 bytes are taken per call; a longer write returns a short count.
	size_t n = min_t(size_t, len, sizeof(tmp));

	(void)file;
	(void)pos;
	if (copy_from_user(tmp, buf, n))
		return -EFAULT;
	mutex_lock(&echo.lock);
	// kfifo_in stores only what fits, so with a full FIFO the write returns fewer bytes than
	// copied, possibly 0.
	n = kfifo_in(&echo.data, tmp, n);
	mutex_unlock(&echo.lock);
	// Wakes poll waiters even when nothing was stored.
	wake_up_interruptible(&echo.wq);
	return n;
}

static ssize_t echo_read(struct file *file, char __user *buf, size_t len, loff_t *pos)
{
	u8 tmp[256];
	unsigned int n;

	(void)file;
	(void)pos;
	mutex_lock(&echo.lock);
	// The bytes are only peeked first, so a failed copy_to_user leaves them in the FIFO for the
	// next read.
	n = kfifo_out_peek(&echo.data, tmp, min_t(size_t, len, sizeof(tmp)));
	if (copy_to_user(buf, tmp, n)) {
		mutex_unlock(&echo.lock);
		return -EFAULT;
	}
	// Removes exactly the bytes just copied; the lock held since the peek keeps the count the
	// same.
	n = kfifo_out(&echo.data, tmp, n);
	mutex_unlock(&echo.lock);
	return n;
}

static long echo_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
	int __user *p = (int __user *)arg;
	int v;

	(void)file;
	if (cmd != KS_IOC_DOUBLE)
		return -ENOTTY;
	if (get_user(v, p))
		return -EFAULT;
	// The result is 0 on success, or -EFAULT when the doubled value cannot be written back.
	return put_user(v * 2, p);
}

static __poll_t echo_poll(struct file *file, poll_table *wait)
{
	poll_wait(file, &echo.wq, wait);
	// Readable only while the FIFO holds data; there is never a writable mask.
	return kfifo_is_empty(&echo.data) ? 0 : EPOLLIN | EPOLLRDNORM;
}

static int echo_vma_closes;

static void echo_vma_close(struct vm_area_struct *vma)
{
	(void)vma;
	// Counts each unmapping of a mapping made by echo_mmap, reported by ks_echo_vma_closes.
	echo_vma_closes++;
}

static const struct vm_operations_struct echo_vm_ops = {
	.close = echo_vma_close,
};

int ks_echo_vma_closes(void)
{
	return echo_vma_closes;
}

void *ks_dma_alloc(unsigned long size, int nowarn, unsigned long long *phys)
{
	dma_addr_t handle = 0;
	// With a NULL device, so allocation rules come from the host kernel layer; `nowarn` adds
	// __GFP_NOWARN for sizes expected to fail.
	void *cpu = dma_alloc_coherent(NULL, size, &handle,
				       GFP_KERNEL | (nowarn ? __GFP_NOWARN : 0));

	*phys = handle;
	return cpu;
}

void ks_dma_free(void *cpu, unsigned long size, unsigned long long phys)
{
	dma_free_coherent(NULL, size, cpu, phys);
}

static int echo_mmap(struct file *file, struct vm_area_struct *vma)
{
	unsigned long size = vma->vm_end - vma->vm_start;
	// The page offset selects a page inside the DMA buffer, relative to its first page.
	unsigned long pfn = (echo.dma_phys >> PAGE_SHIFT) + vma->vm_pgoff;

	(void)file;
	// The window must end inside the 64 KiB buffer; with 4 KiB pages, offset 15 pages plus 8192
	// bytes reaches 69632 and is refused.
	if ((vma->vm_pgoff << PAGE_SHIFT) + size > KS_DMA_SIZE)
		return -EINVAL;
	if (READ_ONCE(echo.remap_outside))
		pfn = 0x1000;	/* 16 MiB: not a DMA buffer */
	vma->vm_flags |= VM_IO | VM_DONTEXPAND | VM_DONTDUMP;
	// The user mapping is uncached, like the coherent CPU address.
	vma->vm_page_prot = pgprot_noncached(vma->vm_page_prot);
	vma->vm_ops = &echo_vm_ops;
	// The result of remap_pfn_range is returned to mmap as it is.
	return remap_pfn_range(vma, vma->vm_start, pfn, size, vma->vm_page_prot);
}

static const struct file_operations echo_fops = {
	.owner = THIS_MODULE,
	.open = echo_open,
	.release = echo_release,
	.read = echo_read,
	.write = echo_write,
	.unlocked_ioctl = echo_ioctl,
	.poll = echo_poll,
	.mmap = echo_mmap,
	.llseek = noop_llseek,
};

static int __init echo_init(void)
{
	int err;

	INIT_KFIFO(echo.data);
	mutex_init(&echo.lock);
	init_waitqueue_head(&echo.wq);
	echo.dma_cpu = dma_alloc_coherent(NULL, KS_DMA_SIZE, &echo.dma_phys, GFP_KERNEL);
	if (!echo.dma_cpu)
		return -ENOMEM;
	// A write-back cached alias of the same physical pages, handed out by ks_echo_dma_cached.
	echo.dma_cached = memremap(echo.dma_phys, KS_DMA_SIZE, MEMREMAP_WB);
	if (!echo.dma_cached) {
		err = -ENOMEM;
		goto err_dma;
	}
	err = alloc_chrdev_region(&echo.devt, 0, 1, "ks-echo");
	if (err)
		goto err_remap;
	cdev_init(&echo.cdev, &echo_fops);
	echo.cdev.owner = THIS_MODULE;
	err = cdev_add(&echo.cdev, echo.devt, 1);
	if (err)
		goto err_region;
	echo.class = class_create(THIS_MODULE, "ks");
	if (IS_ERR(echo.class)) {
		err = PTR_ERR(echo.class);
		goto err_cdev;
	}
	// Creates the node named ks-echo under class ks.
	echo.dev = device_create(echo.class, NULL, echo.devt, NULL, "ks-%s", "echo");
	if (IS_ERR(echo.dev)) {
		err = PTR_ERR(echo.dev);
		goto err_class;
	}
	pr_info("echo ready as %u:%u\n", MAJOR(echo.devt), MINOR(echo.devt));
	return 0;

// Each label undoes the steps before the failing one, in reverse order, so a failure frees only
// what was set up.
err_class:
	class_destroy(echo.class);
err_cdev:
	cdev_del(&echo.cdev);
err_region:
	unregister_chrdev_region(echo.devt, 1);
err_remap:
	memunmap(echo.dma_cached);
err_dma:
	dma_free_coherent(NULL, KS_DMA_SIZE, echo.dma_cpu, echo.dma_phys);
	return err;
}

static void __exit echo_exit(void)
{
	// Teardown mirrors echo_init's unwinding, starting with the device node.
	device_destroy(echo.class, echo.devt);
	class_destroy(echo.class);
	cdev_del(&echo.cdev);
	unregister_chrdev_region(echo.devt, 1);
	memunmap(echo.dma_cached);
	dma_free_coherent(NULL, KS_DMA_SIZE, echo.dma_cpu, echo.dma_phys);
}

module_init(echo_init);
module_exit(echo_exit);
MODULE_LICENSE("GPL");

int ks_echo_open_count(void)
{
	return atomic_read(&echo.opens);
}

int ks_echo_release_count(void)
{
	return atomic_read(&echo.releases);
}

void *ks_echo_dma_cpu(void)
{
	return echo.dma_cpu;
}

unsigned long long ks_echo_dma_phys(void)
{
	return echo.dma_phys;
}

void *ks_echo_dma_cached(void)
{
	return echo.dma_cached;
}

int ks_echo_remap_outside(int on)
{
	WRITE_ONCE(echo.remap_outside, on);
	return 0;
}

/* ---- printk ------------------------------------------------------------- */

void ks_printk_samples(void)
{
	pr_err("sample err %d\n", 3);
	pr_warn("sample warn\n");
	pr_notice("sample notice\n");
	pr_info("sample info\n");
	printk("sample plain\n");
	printk(KERN_DEFAULT "sample default\n");
	// Printed only when debug output is enabled for this file.
	pr_debug("sample debug\n");
}

int ks_printk_cont_split(void)
{
	pr_info("cont start");
	pr_cont(" middle");
	pr_cont(" end\n");
	// A continuation after a line already ended with a newline, left with no line to join.
	pr_cont("orphan\n");
	return 0;
}

void ks_printk_numbered(int n)
{
	// Each line carries its index from 0 to n-1, so a reader can tell whether any were lost.
	for (int i = 0; i < n; i++)
		printk(KERN_INFO "numbered %d\n", i);
}
