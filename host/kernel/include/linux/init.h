/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_INIT_H
#define _LINUX_INIT_H

#include <linux/compiler.h>

/* Nothing is discarded after boot on the host. */
#define __init
#define __exit
#define __initdata
#define __exitdata
#define __initconst

#endif
