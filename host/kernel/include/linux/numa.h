/* SPDX-License-Identifier: GPL-2.0 */
#ifndef _LINUX_NUMA_H
#define _LINUX_NUMA_H

/* A node id of -1 means no particular node is requested. */
#define NUMA_NO_NODE (-1)

#endif
