/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_FCNTL_H
#define _LINUX_FCNTL_H

/* Access modes are a two-bit field, not flags: test (flags & O_ACCMODE) == O_WRONLY rather than
   flags & O_WRONLY, because O_RDONLY is 0. */
#define O_ACCMODE 00000003
#define O_RDONLY 00000000
#define O_WRONLY 00000001
#define O_RDWR 00000002
#define O_NONBLOCK 00004000
#define O_NDELAY O_NONBLOCK

#endif
