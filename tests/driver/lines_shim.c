// SPDX-License-Identifier: GPL-2.0
/*
 * A platform driver "lines-test" that takes the mechanism's lines the way the
 * driver's probe does and gives them back at removal, for a test that builds
 * the line code on its own (also as for an older kernel).
 */
#include <linux/kernel.h>
#include <linux/platform_device.h>

#include "mechdrive.h"
#include "lines_shim.h"

static int lines_numbers[LINE_COUNT];
static int lines_result;

static int lines_probe(struct platform_device *pdev)
{
	lines_result = encpwm_lines_request(&pdev->dev, lines_numbers);
	return lines_result;
}

static int lines_remove(struct platform_device *pdev)
{
	encpwm_lines_free();
	return 0;
}

static struct platform_driver lines_driver = {
	.probe = lines_probe,
	.remove = lines_remove,
	.driver = { .name = "lines-test" },
};

int lines_shim_register(void)
{
	return platform_driver_register(&lines_driver);
}

int lines_shim_result(void)
{
	return lines_result;
}

int lines_shim_count(void)
{
	return LINE_COUNT;
}

const char *lines_shim_name(int i)
{
	return encpwm_line_name(i);
}

const char *lines_shim_label(int i)
{
	return encpwm_line_label(i);
}

/* The line code alone: no driver around it is ever being removed. */
bool encpwm_removing(void)
{
	return false;
}
