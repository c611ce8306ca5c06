// SPDX-License-Identifier: GPL-2.0
/*
 * "ks-plat", a platform driver for "tavolin,ks-test" nodes written as real
 * kernel code for the device tests: its probe takes a power GPIO, optional LED
 * and button GPIOs, a register window, an interrupt and a property.
 */
#include <linux/atomic.h>
#include <linux/device.h>
#include <linux/dma-mapping.h>
#include <linux/gpio/consumer.h>
#include <linux/interrupt.h>
#include <linux/io.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/of.h>
#include <linux/of_device.h>
#include <linux/of_irq.h>
#include <linux/of_reserved_mem.h>
#include <linux/platform_device.h>
#include <linux/slab.h>

#include "kside.h"

/* ---- ks-plat ------------------------------------------------------------ */

static atomic_t plat_irqs;

// Per-device data allocated with devm_kzalloc, so it is freed when the device is unbound.
struct ks_plat {
	struct device *dev;
	void __iomem *regs;
	struct gpio_desc *power;
	struct gpio_desc *led;
	struct gpio_desc *button;
	int irq;
	u32 rate;
};

// The most recently probed device; the ks_plat_* accessors read through it and assume a successful
// probe.
static struct ks_plat *last_plat;
static atomic_t probes, removes;
static int last_probe_error;
// The return of of_reserved_mem_device_init; remove releases the reserved memory only when this is
// 0.
static int reserved_mem_result;
static unsigned long long reserved_mem_size;

static irqreturn_t ks_plat_isr(int irq, void *dev_id)
{
	(void)irq;
	(void)dev_id;
	atomic_inc(&plat_irqs);
	return IRQ_HANDLED;
}

static int ks_plat_probe(struct platform_device *pdev)
{
	struct device *dev = &pdev->dev;
	struct ks_plat *p;
	int err;

	p = devm_kzalloc(dev, sizeof(*p), GFP_KERNEL);
	if (!p)
		return -ENOMEM;
	p->dev = dev;
	// Counted before any resource is taken, so failed probes count too.
	atomic_inc(&probes);

	// Requested high, so the power line is on as soon as probe gets it.
	p->power = devm_gpiod_get(dev, "spot-pwr", GPIOD_OUT_HIGH);
	if (IS_ERR(p->power)) {
		err = PTR_ERR(p->power);
		dev_err(dev, "no spot-pwr gpio: %d\n", err);
		goto fail;
	}
	// Missing optional GPIOs give NULL rather than an error; only lookup errors fail the probe.
	p->led = devm_gpiod_get_optional(dev, "led", GPIOD_OUT_LOW);
	if (IS_ERR(p->led)) {
		err = PTR_ERR(p->led);
		goto fail;
	}
	p->button = devm_gpiod_get_optional(dev, "button", GPIOD_IN);
	if (IS_ERR(p->button)) {
		err = PTR_ERR(p->button);
		goto fail;
	}
	p->regs = devm_ioremap_resource(dev, platform_get_resource(pdev, IORESOURCE_MEM, 0));
	if (IS_ERR(p->regs)) {
		err = PTR_ERR(p->regs);
		goto fail;
	}
	p->irq = platform_get_irq(pdev, 0);
	// A missing interrupt is not an error; a handler is registered only for a positive number.
	if (p->irq > 0) {
		err = devm_request_irq(dev, p->irq, ks_plat_isr, 0, "ks-plat", p);
		if (err)
			goto fail;
	}
	if (of_property_read_u32(dev->of_node, "ks,rate", &p->rate))
		p->rate = 1000;
	reserved_mem_result = of_reserved_mem_device_init(dev);
	{
		struct device_node *np = of_parse_phandle(dev->of_node, "memory-region", 0);
		// The size is looked up independently of reserved_mem_result, so it is reported even when
		// device init failed.
		struct reserved_mem *rmem = np ? of_reserved_mem_lookup(np) : NULL;

		of_node_put(np);
		reserved_mem_size = rmem ? rmem->size : 0;
	}
	err = dma_set_mask_and_coherent(dev, DMA_BIT_MASK(32));
	if (err)
		goto fail;
	// A device reaching probe without matching the OF table fails with -ENODEV.
	if (!of_match_device(dev->driver->of_match_table, dev)) {
		err = -ENODEV;
		goto fail;
	}
	platform_set_drvdata(pdev, p);
	WRITE_ONCE(last_plat, p);
	WRITE_ONCE(last_probe_error, 0);
	dev_info(dev, "probed, rate %u irq %d\n", p->rate, p->irq);
	return 0;

fail:
	// Only failures and full successes write this, so it always holds the latest probe's outcome.
	WRITE_ONCE(last_probe_error, err);
	return err;
}

static int ks_plat_remove(struct platform_device *pdev)
{
	struct ks_plat *p = platform_get_drvdata(pdev);

	if (!reserved_mem_result)
		of_reserved_mem_device_release(&pdev->dev);
	// Power goes off before the device is forgotten.
	gpiod_set_value(p->power, 0);
	// last_plat is cleared only if it still points at this device, so removing an older device
	// leaves the newest in place.
	if (READ_ONCE(last_plat) == p)
		WRITE_ONCE(last_plat, NULL);
	atomic_inc(&removes);
	return 0;
}

static const struct of_device_id ks_plat_of_match[] = {
	{ .compatible = "tavolin,ks-test" },
	{}
};
MODULE_DEVICE_TABLE(of, ks_plat_of_match);

static struct platform_driver ks_plat_driver = {
	.probe = ks_plat_probe,
	.remove = ks_plat_remove,
	.driver = {
		.name = "ks-plat",
		.of_match_table = of_match_ptr(ks_plat_of_match),
	},
};
module_platform_driver(ks_plat_driver);

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("host kernel layer test platform driver");

int ks_plat_probe_count(void)
{
	return atomic_read(&probes);
}

int ks_plat_remove_count(void)
{
	return atomic_read(&removes);
}

int ks_plat_last_probe_error(void)
{
	return READ_ONCE(last_probe_error);
}

unsigned int ks_plat_rate(void)
{
	return READ_ONCE(last_plat)->rate;
}

int ks_plat_led_present(void)
{
	return READ_ONCE(last_plat)->led != NULL;
}

int ks_plat_irq(void)
{
	return READ_ONCE(last_plat)->irq;
}

unsigned int ks_plat_read_reg(unsigned long off)
{
	return readl(READ_ONCE(last_plat)->regs + off);
}

void ks_plat_set_power(int on)
{
	struct ks_plat *p = READ_ONCE(last_plat);

	gpiod_set_value(p->power, on);
	gpiod_set_value(p->led, on);	/* NULL when absent: a no-op */
}

int ks_plat_read_button(void)
{
	// The cansleep variant; when no button was found, the descriptor is NULL.
	return gpiod_get_value_cansleep(READ_ONCE(last_plat)->button);
}

int ks_plat_reserved_mem(void)
{
	return reserved_mem_result;
}

unsigned long long ks_plat_reserved_size(void)
{
	return reserved_mem_size;
}


int ks_plat_irq_count(void)
{
	return atomic_read(&plat_irqs);
}
