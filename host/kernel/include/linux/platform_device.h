/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_PLATFORM_DEVICE_H
#define _LINUX_PLATFORM_DEVICE_H

#include <linux/device.h>
#include <linux/ioport.h>
#include <linux/mod_devicetable.h>
#include <linux/module.h>

#include "hostk_impl.h"

/* Gets back the platform_device from a pointer to its embedded dev member. */
#define to_platform_device(x) container_of((x), struct platform_device, dev)

/* Driver data lives on the embedded struct device, so this pair and
   dev_get_drvdata/dev_set_drvdata on &pdev->dev use the same slot. */
static inline void *platform_get_drvdata(const struct platform_device *pdev)
{
	return dev_get_drvdata(&pdev->dev);
}

static inline void platform_set_drvdata(struct platform_device *pdev, void *data)
{
	dev_set_drvdata(&pdev->dev, data);
}

/* Builds an init that registers the driver and an exit that unregisters it, and hands them to
   module_init and module_exit. The driver is therefore registered only when hostk_module_init()
   runs. Its variable name becomes part of the generated function names. */
#define module_platform_driver(__platform_driver)                             \
	static int __init __platform_driver##_init(void)                      \
	{                                                                     \
		return platform_driver_register(&(__platform_driver));        \
	}                                                                     \
	module_init(__platform_driver##_init);                                \
	static void __exit __platform_driver##_exit(void)                     \
	{                                                                     \
		platform_driver_unregister(&(__platform_driver));             \
	}                                                                     \
	module_exit(__platform_driver##_exit)

#endif
