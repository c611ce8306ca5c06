/* SPDX-License-Identifier: GPL-2.0 */
/*
 * outside_calls.h - the driver's outside.h as the simulated modules see it.
 *
 * The modules are user-space C built against the system's headers, whose
 * <linux/types.h> has only the __u16/__u32 forms; the kernel's short names
 * are given here, then the driver's own header is read. Each module that
 * answers one of the driver's calls includes this, so a prototype that
 * drifts from the driver's stops the build instead of linking.
 */
#ifndef MECHANISM_OUTSIDE_CALLS_H
#define MECHANISM_OUTSIDE_CALLS_H

#include <linux/types.h>

typedef __u16 u16;
typedef __u32 u32;

#include "outside.h"

#endif /* MECHANISM_OUTSIDE_CALLS_H */
