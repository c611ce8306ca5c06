// SPDX-License-Identifier: GPL-2.0
/*
 * probe.c - the platform driver "enc-pwm" for the FPGA's encoder and PWM
 * block (compatible "xlnx,enc-pwm-int-1.0"): set-up and removal of all the
 * mechanism driver uses, in a fixed order. The control loop thread starts
 * last, when everything it touches exists, and stops first.
 *
 * Limitations: the driver serves one device. The DMA region, the register
 * pointers and the lines are module-wide, so a second node fails to probe
 * at its register range or its lines.
 */
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/version.h>
#include <linux/platform_device.h>
#include <linux/of.h>
#include <linux/of_device.h>
#include <linux/of_reserved_mem.h>
#include <linux/interrupt.h>
#include <linux/io.h>
#include <linux/ioport.h>
#include <linux/kthread.h>
#include <linux/slab.h>
#include <linux/timer.h>
#include <linux/dma-mapping.h>

#include "mechdrive.h"

static int myint;
static char *mystr = "";
module_param(myint, int, 0444);
MODULE_PARM_DESC(myint, "an integer logged at load");
module_param(mystr, charp, 0444);
MODULE_PARM_DESC(mystr, "a text logged at load");

static const struct of_device_id enc_pwm_of_match[] = {
	{ .compatible = "xlnx,enc-pwm-int-1.0", },
	{ /* end of table */ }
};
MODULE_DEVICE_TABLE(of, enc_pwm_of_match);

/*
 * The device's own reserved area, the node's "memory-region", or NULL. The
 * kernel keeps its contiguous-memory pools to itself (neither cma_get_size()
 * nor the default area is exported to modules), so the node is all a module
 * can ask.
 */
static struct reserved_mem *enc_pwm_node_pool(struct device *dev)
{
	struct device_node *np;
	struct reserved_mem *rmem = NULL;

	np = of_parse_phandle(dev->of_node, "memory-region", 0);
	if (np) {
		rmem = of_reserved_mem_lookup(np);
		of_node_put(np);
	}
	return rmem;
}

/* Size of the device's own reserved area; a device without one reports none. */
unsigned long dma_get_cma_size_int_byte(struct device *dev)
{
	struct reserved_mem *rmem;

	if (!dev) {
		pr_err("CMA:NULL DEV\n");
		return 0;
	}
	rmem = enc_pwm_node_pool(dev);
	if (!rmem) {
		pr_err("CMA:NO CMA region\n");
		return 0;
	}
	return (unsigned long)rmem->size;
}

/*
 * Whether the region can come from the pool the node names. A pool that the
 * kernel did not set up (it refuses a misaligned one at boot), one that is
 * not page-aligned or one too small for the region cannot serve it: the
 * allocation would only fail deep in the allocator, and warn there. A node
 * without a pool of its own is served by the default area, if at all; that
 * failure is reported where the region is allocated.
 */
static int enc_pwm_check_pool(struct device *dev, bool attached)
{
	struct reserved_mem *rmem = enc_pwm_node_pool(dev);

	if (!rmem)
		return 0;
	if (!attached) {
		pr_err("printer memory pool %s (%llu MB) is not usable: the kernel did not set it up\n",
		       rmem->name ? rmem->name : "", (unsigned long long)rmem->size / 0x100000);
		return -ENOMEM;
	}
	if (!PAGE_ALIGNED(rmem->base) || !PAGE_ALIGNED(rmem->size)) {
		pr_err("printer memory pool %s at 0x%llx+0x%llx is not page-aligned\n",
		       rmem->name ? rmem->name : "", (unsigned long long)rmem->base,
		       (unsigned long long)rmem->size);
		return -ENOMEM;
	}
	if (rmem->size < PI_REGION_SIZE) {
		pr_err("printer memory pool %s (%llu MB) is smaller than the %u MB region\n",
		       rmem->name ? rmem->name : "", (unsigned long long)rmem->size / 0x100000,
		       PI_REGION_SIZE / 0x100000);
		return -ENOMEM;
	}
	return 0;
}

static void enc_pwm_log_node(struct device *dev)
{
	struct device_node *np = dev->of_node;
	const struct of_device_id *id = of_match_device(enc_pwm_of_match, dev);
	u32 phandle = 0;
#if LINUX_VERSION_CODE >= KERNEL_VERSION(5, 0, 0)
	const char *type = of_node_get_device_type(np);
#else
	const char *type = np->type;
#endif

	of_property_read_u32(np, "phandle", &phandle);
	pr_info("node name:%s,type:%s,phandle:%x,fullname:%s,propertyName:%s\n",
		of_node_full_name(np), type ? type : "", phandle, of_node_full_name(np),
		id ? id->compatible : "");
}

/*
 * Takes one of the block's two interrupt lines. Without it there is no
 * device: the probe ends with the error.
 */
static int enc_pwm_request_irq(struct platform_device *pdev, struct encpwm_device *encdev,
			       unsigned int index, const char *what, irq_handler_t handler,
			       int *irq_out)
{
	int irq = platform_get_irq(pdev, index);
	int ret;

	if (irq <= 0) {
		pr_err("no IRQ found\n");
		pr_info("%s at 0x%08x mapped to 0x%08x\n", what, encdev->mem_start,
			(u32)(uintptr_t)encdev->base);
		return irq ? irq : -ENXIO;
	}
	pr_info("%s irq:%s,start:%x,end:%x\n", what, dev_name(&pdev->dev), irq, irq);
	ret = request_irq(irq, handler, IRQF_TRIGGER_RISING, ENCPWM_NAME, encdev);
	if (ret) {
		pr_err("testmodule: Could not allocate interrupt %d.\n", irq);
		return ret;
	}
	*irq_out = irq;
	return 0;
}

/* Everything that could move or interrupt is stopped. */
static void enc_pwm_quiesce(void)
{
	del_timer_sync(&cut_timer);
	pwm_all_off();
}

static int enc_pwm_probe(struct platform_device *pdev)
{
	struct device *dev = &pdev->dev;
	struct encpwm_device *encdev;
	struct resource *res;
	unsigned long pool_size;
	bool reserved_mem;
	int ret;

	pr_info("enc_pwm probe\n");
	pr_info("Device Tree Probing\n");

	/* the previous device's region is still mapped: there is no room for two */
	if (encpwm_region_held()) {
		pr_err("%s: the region of the last probe is still mapped by a program\n", __func__);
		return -EBUSY;
	}
	encpwm_removal_clear();

	reserved_mem = of_reserved_mem_device_init(dev) == 0;
	if (reserved_mem)
		pr_info("printer memory resource defined.\n");
	else
		pr_info("printer memory resource undefined.\n");
	/* the size of a pool that does not serve the device is none */
	pool_size = dma_get_cma_size_int_byte(dev);
	pr_info("printer cma memory pool size: %d MB\n",
		reserved_mem ? (int)(pool_size / 0x100000) : 0);
	ret = enc_pwm_check_pool(dev, reserved_mem);
	if (ret)
		goto err_reserved;

	ret = dma_set_coherent_mask(dev, DMA_BIT_MASK(32));
	if (ret) {
		pr_err("%s: no 32-bit coherent DMA (%d)\n", __func__, ret);
		goto err_reserved;
	}
	ret = encpwm_region_alloc(dev, reserved_mem);
	if (ret)
		goto err_reserved;
	/* the region gives the reserved memory back when it is freed */
	reserved_mem = false;
	ret = encpwm_motion_alloc();
	if (ret)
		goto err_region;

	res = platform_get_resource(pdev, IORESOURCE_MEM, 0);
	if (!res) {
		pr_err("invalid address\n");
		ret = -ENODEV;
		goto err_motion;
	}
	encdev = kzalloc(sizeof(*encdev), GFP_KERNEL);
	if (!encdev) {
		pr_err("Cound not allocate enc-pwm device\n");
		ret = -ENOMEM;
		goto err_motion;
	}
	platform_set_drvdata(pdev, encdev);
	encdev->mem_start = (u32)res->start;
	encdev->mem_end = (u32)res->end;

	if (!request_mem_region(res->start, resource_size(res), ENCPWM_NAME)) {
		pr_err("Couldn't lock memory region at %p\n", (void *)(uintptr_t)res->start);
		ret = -EBUSY;
		goto err_encdev;
	}
	encdev->base = ioremap(res->start, resource_size(res));
	if (!encdev->base) {
		pr_err("enc-pwm: Could not allocate iomem\n");
		ret = -EIO;
		goto err_mem_region;
	}

	ret = encpwm_capture_alloc();
	if (ret)
		goto err_iounmap;
	ret = encpwm_samples_alloc();
	if (ret)
		goto err_capture;

	timer_setup(&cut_timer, cut_timeout_cb, 0);
	pwm_block_init(encdev->base);

	ret = enc_pwm_request_irq(pdev, encdev, 0, "enc", enc_irq, &encdev->enc_irq);
	if (ret)
		goto err_block;
	ret = enc_pwm_request_irq(pdev, encdev, 1, "pwm", pwm_irq, &encdev->pwm_irq);
	if (ret)
		goto err_enc_irq;

	pr_info("enc-pwm at 0x%08x mapped to 0x%08x, irq1=%d, irq2=%d\n", encdev->mem_start,
		(u32)(uintptr_t)encdev->base, encdev->enc_irq, encdev->pwm_irq);
	pr_info("enc-pwm at 0x%08x mapped from 0x%08x to 0x%08x, irq1=%d, irq2=%d\n",
		(u32)(uintptr_t)encdev->base, encdev->mem_start, encdev->mem_end, encdev->enc_irq,
		encdev->pwm_irq);
	enc_pwm_log_node(dev);

	ret = encpwm_lines_request(dev, encdev->gpio);
	if (ret)
		goto err_pwm_irq;

	/* wait queues, the answer lock and the queue mutex are initialised statically */
	ret = encpwm_chrdev_create();
	if (ret)
		goto err_lines;

	encdev->loop = kthread_run(loop_thread, encdev, "loop_thread");
	if (IS_ERR(encdev->loop)) {
		pr_err("!!!! kthread_create fail\n");
		ret = PTR_ERR(encdev->loop);
		goto err_chrdev;
	}
	return 0;

err_chrdev:
	encpwm_chrdev_destroy();
err_lines:
	encpwm_lines_free();
err_pwm_irq:
	enc_pwm_quiesce();
	free_irq(encdev->pwm_irq, encdev);
err_enc_irq:
	enc_pwm_quiesce();
	free_irq(encdev->enc_irq, encdev);
err_block:
	enc_pwm_quiesce();
	encpwm_samples_free();
err_capture:
	encpwm_capture_free();
err_iounmap:
	iounmap(encdev->base);
err_mem_region:
	release_mem_region(res->start, resource_size(res));
err_encdev:
	platform_set_drvdata(pdev, NULL);
	kfree(encdev);
err_motion:
	encpwm_motion_free();
err_region:
	encpwm_region_free(dev);
err_reserved:
	if (reserved_mem)
		of_reserved_mem_device_release(dev);
	return ret;
}

/*
 * The device node and the character device go first, so that no file
 * operation runs or starts while the rest is freed (files still open get
 * -ENODEV); then the loop thread ends, and the cut timer and every motor
 * output and channel interrupt are stopped before anything is freed.
 */
static int enc_pwm_remove(struct platform_device *pdev)
{
	struct encpwm_device *encdev = platform_get_drvdata(pdev);

	pr_info("enc irq1:%d,enc irq1:%d,mem start:%x,mem end:%x,base:%x\n", encdev->enc_irq,
		encdev->pwm_irq, encdev->mem_start, encdev->mem_end, (u32)(uintptr_t)encdev->base);

	/* from here on nothing starts on the mechanism, and long waits end */
	encpwm_removal_begin();
	encpwm_chrdev_destroy();
	encpwm_loop_stop(encdev);

	enc_pwm_quiesce();
	free_irq(encdev->enc_irq, encdev);
	free_irq(encdev->pwm_irq, encdev);
	iounmap(encdev->base);
	release_mem_region(encdev->mem_start, encdev->mem_end - encdev->mem_start + 1);

	encpwm_motion_free();
	encpwm_capture_free();
	encpwm_samples_free();

	/* freed with the reserved memory now, or when the last mapping goes */
	encpwm_region_free(&pdev->dev);

	encpwm_lines_free();

	platform_set_drvdata(pdev, NULL);
	kfree(encdev);
	pr_info("enc_pwm remove\n");
	return 0;
}

static struct platform_driver enc_pwm_driver = {
	.probe = enc_pwm_probe,
	.remove = enc_pwm_remove,
	.driver = {
		.name = ENCPWM_NAME,
		.owner = THIS_MODULE,
		.of_match_table = of_match_ptr(enc_pwm_of_match),
	},
};

static int __init enc_pwm_init(void)
{
	pr_notice("%s:  START", __func__);
	pr_notice("%s:  Module parameters were (0x%08x) and \"%s\"\n", __func__, myint, mystr);
	return platform_driver_register(&enc_pwm_driver);
}

static void __exit enc_pwm_exit(void)
{
	platform_driver_unregister(&enc_pwm_driver);
}

module_init(enc_pwm_init);
module_exit(enc_pwm_exit);
