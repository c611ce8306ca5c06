// SPDX-License-Identifier: GPL-2.0
/*
 * devif.c - the character device /dev/enc-pwm: open, release, the answer
 * reads, poll and the memory map of the shared block and the print buffers.
 *
 * Every open file has its own answer store (answer_store.c). A file may
 * outlive the device: removal takes the node and the character device away
 * first, and from then on every operation on a file still open fails with
 * -ENODEV (poll reports an error and hang-up); only its release still runs,
 * and frees the file's store.
 */
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/version.h>
#include <linux/fs.h>
#include <linux/cdev.h>
#include <linux/device.h>
#include <linux/delay.h>
#include <linux/uaccess.h>

#include "mechdrive.h"

#define ENCPWM_CLASS            "CLASS_TEST"
#define READ_POLLS              51
#define READ_POLL_US            10000

static dev_t g_encpwm_devt;
static struct cdev g_encpwm_cdev;
static struct class *g_encpwm_class;
static struct device *g_encpwm_device;

/*
 * Operations in progress on the device, and whether it is gone. Removal marks
 * it gone and waits until every operation that got in has left, before it
 * frees what they use.
 */
static DEFINE_SPINLOCK(g_encpwm_users_lock);
static DECLARE_WAIT_QUEUE_HEAD(g_encpwm_users_wq);
static unsigned int g_encpwm_users;
static bool g_encpwm_gone = true;

bool encpwm_dev_enter(void)
{
	unsigned long flags;
	bool in;

	spin_lock_irqsave(&g_encpwm_users_lock, flags);
	in = !READ_ONCE(g_encpwm_gone);
	if (in)
		g_encpwm_users++;
	spin_unlock_irqrestore(&g_encpwm_users_lock, flags);
	return in;
}

void encpwm_dev_leave(void)
{
	unsigned long flags;
	bool last;

	spin_lock_irqsave(&g_encpwm_users_lock, flags);
	last = --g_encpwm_users == 0;
	spin_unlock_irqrestore(&g_encpwm_users_lock, flags);
	if (last)
		wake_up(&g_encpwm_users_wq);
}

static bool encpwm_dev_idle(void)
{
	unsigned long flags;
	bool idle;

	spin_lock_irqsave(&g_encpwm_users_lock, flags);
	idle = g_encpwm_users == 0;
	spin_unlock_irqrestore(&g_encpwm_users_lock, flags);
	return idle;
}

static void encpwm_dev_gone(void);

int dev_open(struct inode *inode, struct file *file)
{
	struct answer_store *store;

	if (!encpwm_dev_enter())
		return -ENODEV;
	pr_info("enc_pwm open\n");
	store = answer_store_open();
	if (store) {
		/*
		 * A print server started again while the last one's job still
		 * prints (it was killed) opens the device mid-page: resetting
		 * the carriage servo under a moving carriage stalls it, and the
		 * page ends as a carriage fault and a jam. The job's own start
		 * has set the servo up.
		 */
		if (!READ_ONCE(g_iNowPrintingMode) && !(READ_ONCE(busy_state) & BUSY_CR)) {
			BrushDC_Init();
			Debug_Data_Init();
		} else {
			pr_notice("%s: a job prints: the carriage servo is left as it runs", __func__);
		}
		file->private_data = store;
	}
	encpwm_dev_leave();
	return store ? 0 : -ENOMEM;
}

/* Runs also after removal: the file's store is all it touches. */
int dev_release(struct inode *inode, struct file *file)
{
	answer_store_close(file->private_data);
	file->private_data = NULL;
	pr_info("enc_pwm release\n");
	return 0;
}

static ssize_t enc_pwm_read(struct file *file, char __user *buf, size_t count)
{
	const size_t cma_copy_len = offsetof(struct printer_info, rsv28) -
				    offsetof(struct printer_info, cma_copy_p_addr);
	struct answer_store *store = file->private_data;
	u8 ready = 0;
	ssize_t taken;
	size_t n;
	int i;

	/*
	 * Answer bytes waiting for another open file are not this file's: it
	 * waits for its own.
	 */
	for (i = 0; i < READ_POLLS; i++) {
		ready = READ_ONCE(printer_info->response_ready);
		if (ready && (ready != PI_RESPONSE_STORE || answer_store_ready(store)))
			break;
		ready = 0;
		if (READ_ONCE(g_encpwm_gone))
			return -ENODEV;
		/* msleep() would round 10 ms up to two jiffies */
		usleep_range(READ_POLL_US, READ_POLL_US + 500);
	}
	if (!ready) {
		pr_info("[PWM] dev_read is failed (Timeout) \n");
		return 0;
	}

	if (ready == PI_RESPONSE_CMA) {
		pr_info("[PWM] CHECKCHECK READ TYPE 1 \n");
		n = min(count, cma_copy_len);
		if (copy_to_user(buf, &printer_info->cma_copy_p_addr, n))
			return -EFAULT;
		WRITE_ONCE(printer_info->response_ready, PI_RESPONSE_NONE);
		pr_info("[PWM] enc_pwm read end:%d,%d\n", (int)READ_ONCE(g_tick_count), (int)n);
		return n;
	}

	if (!store) {
		pr_err("[PWM][ERROR] READ PWM Port not opened2!\n");
		return 0;
	}
	taken = answer_store_take_to_user(store, (u8 __user *)buf, count);
	if (taken < 0)
		return taken;
	pr_info("[PWM] enc_pwm read end:%d,%d\n", (int)READ_ONCE(g_tick_count), (int)taken);
	return taken;
}

ssize_t dev_read(struct file *file, char __user *buf, size_t count, loff_t *pos)
{
	ssize_t ret;

	if (!encpwm_dev_enter())
		return -ENODEV;
	pr_notice("%s:  read length :%d,%d\n", __func__, (int)READ_ONCE(g_tick_count), (int)count);
	ret = enc_pwm_read(file, buf, count);
	encpwm_dev_leave();
	return ret;
}

__poll_t dev_poll(struct file *file, poll_table *wait)
{
	__poll_t mask = 0;

	if (!encpwm_dev_enter())
		return POLLERR | POLLHUP;
	poll_wait(file, &g_WaitQueue_read, wait);
	poll_wait(file, &g_WaitQueue_write, wait);
	if (READ_ONCE(printer_info->response_ready))
		mask = POLLIN | POLLRDNORM;
	encpwm_dev_leave();
	return mask;
}

/*
 * Offset 0 maps the shared block uncached, so both sides see each other's
 * stores at once; other offsets map the print buffers cached for speed.
 */
static int enc_pwm_mmap(struct file *file, struct vm_area_struct *vma)
{
	unsigned long offset = vma->vm_pgoff << PAGE_SHIFT;
	unsigned long length = vma->vm_end - vma->vm_start;
	phys_addr_t phys = printer_info->p_addr + offset;
	int ret;

	pr_info("mmap vma:%x,%x,%x,%x\n", (u32)vma->vm_start, (u32)vma->vm_end, (u32)offset,
		(u32)length);
	if (length == 0) {
		pr_info("vma_size is 0\n");
		return -EAGAIN;
	}
	if (offset >= PI_REGION_SIZE || length > PI_REGION_SIZE - offset) {
		pr_err("%s: mapping %lx+%lx lies outside the region\n", __func__, offset, length);
		return -EINVAL;
	}

	if (offset == 0) {
		vma->vm_page_prot = pgprot_noncached(vma->vm_page_prot);
		vma->vm_flags |= VM_IO | VM_DONTEXPAND | VM_DONTDUMP;
	} else {
		vma->vm_flags &= ~VM_EXEC;
	}

	pr_info("mmap:%x,%x,%x,%x\n", (u32)vma->vm_start, (u32)vma->vm_end, (u32)phys,
		(u32)pgprot_val(vma->vm_page_prot));
	ret = remap_pfn_range(vma, vma->vm_start, phys >> PAGE_SHIFT, length, vma->vm_page_prot);
	if (ret) {
		pr_err("set_cached: failed remap_pfn_range\n");
		return -EAGAIN;
	}
	/* the region stays while this mapping does, also after removal */
	encpwm_region_map(vma);
	pr_info("p_info_addr:0x%x,cma_addr:0x%x,size:%d,p_addr:0x%x\n",
		(u32)(uintptr_t)printer_info, printer_info->cma_addr, printer_info->cma_size,
		printer_info->p_addr);
	return 0;
}

int dev_mmap(struct file *file, struct vm_area_struct *vma)
{
	int ret;

	if (!encpwm_dev_enter())
		return -ENODEV;
	ret = enc_pwm_mmap(file, vma);
	encpwm_dev_leave();
	return ret;
}

static const struct file_operations enc_pwm_fops = {
	.owner = THIS_MODULE,
	.read = dev_read,
	.write = dev_write,
	.unlocked_ioctl = dev_ioctl,
	.poll = dev_poll,
	.mmap = dev_mmap,
	.open = dev_open,
	.release = dev_release,
};

/*
 * The node /dev/enc-pwm with one minor number in the class "CLASS_TEST".
 * The character device is added before the node appears, so that an open
 * never finds a node without its device.
 */
int encpwm_chrdev_create(void)
{
	int ret;

	ret = alloc_chrdev_region(&g_encpwm_devt, 0, 1, ENCPWM_NAME);
	if (ret) {
		pr_alert("alloc_chrdev_region failed\n");
		return ret;
	}
	WRITE_ONCE(g_encpwm_gone, false);
	cdev_init(&g_encpwm_cdev, &enc_pwm_fops);
	g_encpwm_cdev.owner = THIS_MODULE;
	ret = cdev_add(&g_encpwm_cdev, g_encpwm_devt, 1);
	if (ret) {
		pr_alert("Create character device failed\n");
		goto err_region;
	}
#if LINUX_VERSION_CODE >= KERNEL_VERSION(6, 4, 0)
	g_encpwm_class = class_create(ENCPWM_CLASS);
#else
	g_encpwm_class = class_create(THIS_MODULE, ENCPWM_CLASS);
#endif
	if (IS_ERR(g_encpwm_class)) {
		ret = PTR_ERR(g_encpwm_class);
		pr_alert("Create class failed\n");
		goto err_cdev;
	}
	g_encpwm_device = device_create(g_encpwm_class, NULL, g_encpwm_devt, NULL, ENCPWM_NAME);
	if (IS_ERR(g_encpwm_device)) {
		ret = PTR_ERR(g_encpwm_device);
		pr_alert("Create device failed\n");
		goto err_class;
	}
	return 0;

err_class:
	class_destroy(g_encpwm_class);
err_cdev:
	cdev_del(&g_encpwm_cdev);
err_region:
	unregister_chrdev_region(g_encpwm_devt, 1);
	encpwm_dev_gone();
	g_encpwm_class = NULL;
	g_encpwm_device = NULL;
	return ret;
}

/*
 * No new operation gets in once this returns, and none is still running.
 * Those that run see the mark and end early (a read waiting for an answer
 * stops waiting, a poller wakes up to the error).
 */
static void encpwm_dev_gone(void)
{
	unsigned long flags;

	spin_lock_irqsave(&g_encpwm_users_lock, flags);
	WRITE_ONCE(g_encpwm_gone, true);
	spin_unlock_irqrestore(&g_encpwm_users_lock, flags);
	/* pollers look again and find the device gone */
	wake_up_interruptible_all(&g_WaitQueue_read);
	wait_event(g_encpwm_users_wq, encpwm_dev_idle());
}

/*
 * The node and the character device go first, so that nothing can open the
 * device while the rest of it is taken down; files still open are cut off.
 */
void encpwm_chrdev_destroy(void)
{
	if (!g_encpwm_class)
		return;
	device_destroy(g_encpwm_class, g_encpwm_devt);
	cdev_del(&g_encpwm_cdev);
	encpwm_dev_gone();
	class_destroy(g_encpwm_class);
	unregister_chrdev_region(g_encpwm_devt, 1);
	g_encpwm_class = NULL;
	g_encpwm_device = NULL;
}
