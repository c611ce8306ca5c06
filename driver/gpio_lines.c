// SPDX-License-Identifier: GPL-2.0
/*
 * gpio_lines.c - the board's 54 lines, driven and read by name.
 *
 * Each line comes from the device-tree property "<name>-gpio" of the node and
 * is requested under its label; lines 0..28 are outputs, requested low, the
 * rest inputs. A consumer takes its name from the lookup's con_id, the
 * property name: newer kernels rename it afterwards, while 4.19, which has
 * no call for that, takes the line by its property with the label at once. Values are raw levels: the LEDs and the pen supply "ink-pwr"
 * are active low, and their callers write 0 to switch them on.
 *
 * Limitations: a line that is not held (before probe, after removal) reads 0
 * and ignores writes, as an absent optional GPIO does.
 */
#include <linux/kernel.h>
#include <linux/err.h>
#include <linux/gpio/consumer.h>
#include <linux/version.h>

#include "mechdrive.h"

struct encpwm_line_desc {
	const char *name;       /* property name without "-gpio" */
	const char *label;
};

static const struct encpwm_line_desc encpwm_line_table[LINE_COUNT] = {
	[LINE_CR_CTRL_MODE]     = { "cr-ctrl-mode", "cr-ctrl-mode" },
	[LINE_CR_DIR]           = { "cr-dir", "cr-dir" },
	[LINE_CR_SLEEP]         = { "cr-sleep", "cr-sleep" },
	[LINE_CR_STEP_MODE0]    = { "cr-step-mode0", "cr-step-mode0" },
	[LINE_CR_STEP_MODE1]    = { "cr-step-mode1", "cr-step-mode1" },
	[LINE_CR_STEP_MODE2]    = { "cr-step-mode2", "cr-step-mode2" },
	[LINE_FHU_DIR]          = { "fhu-dir", "fhu-dir" },
	[LINE_FHU_EN]           = { "fhu-en", "fhu-en" },
	[LINE_FHU_MODE0]        = { "fhu-mode0", "fhu-mode0" },
	[LINE_FHU_MODE1]        = { "fhu-mode1", "fhu-mode1" },
	[LINE_FHU_MODE2]        = { "fhu-mode2", "fhu-mode2" },
	[LINE_FHU_NRST]         = { "fhu-nrst", "fhu-nrst" },
	[LINE_SVC_DIR]          = { "svc-dir", "svc-dir" },
	[LINE_SVC_MS1]          = { "svc-ms1", "svc-ms1" },
	[LINE_SVC_MS2]          = { "svc-ms2", "svc-ms2" },
	[LINE_SVC_MS3]          = { "svc-ms3", "svc-ms3" },
	[LINE_SVC_EN]           = { "svc-en", "svc-en" },
	[LINE_SVC_NRST]         = { "svc-nrst", "svc-nrst" },
	[LINE_CUTTER_CTRL_MODE] = { "cutter-ctrl-mode", "cutter-ctrl-mode" },
	[LINE_CUTTER_DIR]       = { "cutter-dir", "cutter-dir" },
	[LINE_CUTTER_SLEEP]     = { "cutter-sleep", "cutter-sleep" },
	[LINE_BUZZER]           = { "buzzer", "buzzer" },
	[LINE_PWR_OFF]          = { "pwr-off", "pwr-off" },
	[LINE_SPOT_PWR]         = { "spot-pwr", "spot-pwr" },
	[LINE_INK_PWR]          = { "ink-pwr", "INK PWR" },
	[LINE_LED_G]            = { "led-g", "LED G" },
	[LINE_LED_Y]            = { "led-y", "LED Y" },
	[LINE_LED_R]            = { "led-r", "LED R" },
	[LINE_CUT]              = { "cut", "CUT" },
	[LINE_ENC_A]            = { "enc-a", "ENC A" },
	[LINE_ENC_B]            = { "enc-b", "ENC B" },
	[LINE_ENC_ERR]          = { "enc-err", "ENC Err" },
	[LINE_ENC_OUT]          = { "enc-out", "ENC Out" },
	[LINE_ENC_DIR]          = { "enc-dir", "ENC Dir" },
	[LINE_BTN1]             = { "btn1", "BTN 1" },
	[LINE_BTN2]             = { "btn2", "BTN 2" },
	[LINE_BTN3]             = { "btn3", "BTN 3" },
	[LINE_CR_DC_FAULT]      = { "cr-dc-fault", "cr-dc-fault" },
	[LINE_CR_STEP_FAULT]    = { "cr-step-fault", "cr-step-fault" },
	[LINE_FHU_FAULT]        = { "fhu-fault", "fhu-fault" },
	[LINE_CUTTER_FAULT]     = { "cutter-fault", "cutter-fault" },
	[LINE_USB_OTG_OC]       = { "usb-otg-oc", "usb-otg-oc" },
	[LINE_USB_HUB_OC]       = { "usb-hub-oc", "usb-hub-oc" },
	[LINE_PWR_SW]           = { "pwr-sw", "pwr-sw" },
	[LINE_ETC_SN]           = { "etc-sn", "etc-sn" },
	[LINE_SVC_HOME_SN]      = { "svc-home-sn", "svc-home-sn" },
	[LINE_CR_HOME_SN]       = { "cr-home-sn", "cr-home-sn" },
	[LINE_JAM_SN]           = { "jam-sn", "jam-sn" },
	[LINE_ROLL_SN]          = { "roll-sn", "roll-sn" },
	[LINE_BLACK_MARK_SN]    = { "black-mark-sn", "black-mark-sn" },
	[LINE_COV_SN]           = { "cov-sn", "cov-sn" },
	[LINE_CUTTER_HOME_SN]   = { "cutter-home-sn", "cutter-home-sn" },
	[LINE_CUTTER_END_SN]    = { "cutter-end-sn", "cutter-end-sn" },
	[LINE_SPOT_SN]          = { "spot-sn", "spot-sn" },
};

static struct gpio_desc *encpwm_lines[LINE_COUNT];

const char *encpwm_line_name(enum encpwm_line line)
{
	return encpwm_line_table[line].name;
}

const char *encpwm_line_label(enum encpwm_line line)
{
	return encpwm_line_table[line].label;
}

/* GPIO numbers of the lines, or the error of a line that could not be taken. */
static void encpwm_lines_log_numbers(struct device *dev, const int *numbers)
{
	static const struct {
		enum encpwm_line line;
		const char *name;
	} logged[] = {
		{ LINE_LED_G, "led_g" }, { LINE_LED_Y, "led_y" }, { LINE_LED_R, "led_r" },
		{ LINE_INK_PWR, "ink_pwr" }, { LINE_ENC_A, "enc_a" }, { LINE_ENC_B, "enc_b" },
		{ LINE_ENC_ERR, "enc_err" }, { LINE_ENC_OUT, "enc_out" },
		{ LINE_ENC_DIR, "enc_dir" }, { LINE_BTN1, "btn1" }, { LINE_BTN2, "btn2" },
		{ LINE_BTN3, "btn3" },
	};
	unsigned int i;

	for (i = 0; i < ARRAY_SIZE(logged); i++)
		pr_info("enc-pwm %s: %s_gpio: 0x%lx\n", dev_name(dev), logged[i].name,
			(unsigned long)numbers[logged[i].line]);
}

static struct gpio_desc *encpwm_line_take(struct device *dev, const struct encpwm_line_desc *line,
					 enum gpiod_flags flags)
{
#if LINUX_VERSION_CODE >= KERNEL_VERSION(5, 0, 0)
	struct gpio_desc *desc = gpiod_get(dev, line->name, flags);

	if (!IS_ERR(desc))
		gpiod_set_consumer_name(desc, line->label);
	return desc;
#else
	char prop[32];

	snprintf(prop, sizeof(prop), "%s-gpio", line->name);
	return gpiod_get_from_of_node(dev->of_node, prop, 0, flags, line->label);
#endif
}

/*
 * Takes all 54 lines, outputs driven low. Every line that cannot be taken is
 * logged with its label; then none is kept and the first error is returned,
 * since the mechanism cannot run with part of its lines.
 */
int encpwm_lines_request(struct device *dev, int *numbers)
{
	int status = 0;
	int i;

	for (i = 0; i < LINE_COUNT; i++) {
		enum gpiod_flags flags = i <= LINE_LAST_OUTPUT ? GPIOD_OUT_LOW : GPIOD_IN;
		struct gpio_desc *desc = encpwm_line_take(dev, &encpwm_line_table[i], flags);

		if (IS_ERR(desc)) {
			numbers[i] = (int)PTR_ERR(desc);
			pr_err(" gpio is invalid for GPIO %d,%s:status:%d\n", numbers[i],
			       encpwm_line_table[i].label, 0);
			if (!status)
				status = (int)PTR_ERR(desc);
			continue;
		}
		numbers[i] = desc_to_gpio(desc);
		encpwm_lines[i] = desc;
	}
	encpwm_lines_log_numbers(dev, numbers);

	if (status) {
		pr_err("gpio request array FAILED:status:%d\n", status);
		encpwm_lines_free();
	}
	return status;
}

void encpwm_lines_free(void)
{
	int i;

	for (i = 0; i < LINE_COUNT; i++) {
		if (encpwm_lines[i])
			gpiod_put(encpwm_lines[i]);
		encpwm_lines[i] = NULL;
	}
}

void encpwm_line_set(enum encpwm_line line, int value)
{
	/*
	 * Once removal has begun, the pen's supply (active low) stays off and
	 * the cutter does not start.
	 */
	if (((line == LINE_INK_PWR && value == 0) || (line == LINE_CUT && value)) &&
	    encpwm_removing())
		return;
	gpiod_set_value(encpwm_lines[line], value);
}

int encpwm_line_get(enum encpwm_line line)
{
	return gpiod_get_value(encpwm_lines[line]);
}
