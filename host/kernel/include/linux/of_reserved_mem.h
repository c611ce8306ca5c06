/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_OF_RESERVED_MEM_H
#define _LINUX_OF_RESERVED_MEM_H

#include <linux/device.h>
#include <linux/of.h>

#endif
