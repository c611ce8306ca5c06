/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_MUTEX_H
#define _LINUX_MUTEX_H

#include <linux/types.h>

#include "hostk_impl.h"

/* All-zero is an unlocked mutex. */
#define DEFINE_MUTEX(mutexname) struct mutex mutexname = { { 0 } }

#endif
