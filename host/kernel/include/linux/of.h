/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_OF_H
#define _LINUX_OF_H

#include <linux/errno.h>
#include <linux/mod_devicetable.h>
#include <linux/types.h>

#include "hostk_impl.h"

/* Passes the pointer through unchanged, so match tables stay referenced. */
#define of_match_ptr(_ptr) (_ptr)

#endif
