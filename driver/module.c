// SPDX-License-Identifier: GPL-2.0
/*
 * mechdrive - driver of the Tavolin printer mechanism: the FPGA encoder and
 * PWM block, the carriage, paper feed, service station and cutter motors,
 * the media sensors and LEDs, and the print job engine that fires the pen
 * through the hp_inkjet module. User space reaches it through /dev/enc-pwm.
 */
#include <linux/module.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Tavolin mechanism driver (enc-pwm)");
MODULE_SOFTDEP("pre: ad8801 hp_inkjet");
