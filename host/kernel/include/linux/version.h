/* SPDX-License-Identifier: GPL-2.0 */
/* The host layer stands in for kernel 6.1, as the Debian headers the module builds against. */
#ifndef _LINUX_VERSION_H
#define _LINUX_VERSION_H

#define KERNEL_VERSION(a, b, c) (((a) << 16) + ((b) << 8) + ((c) > 255 ? 255 : (c)))
/* A test may build a file as for an older kernel, e.g. 0x041300 for 4.19. */
#ifdef HOSTK_LINUX_VERSION_CODE
#define LINUX_VERSION_CODE HOSTK_LINUX_VERSION_CODE
#else
#define LINUX_VERSION_CODE KERNEL_VERSION(6, 1, 194)
#endif
#define LINUX_VERSION_MAJOR 6
#define LINUX_VERSION_PATCHLEVEL 1
#define LINUX_VERSION_SUBLEVEL 194

#endif
