/* SPDX-License-Identifier: GPL-2.0 */
/*
 * struct file, struct inode and struct file_operations carry the members a
 * character driver uses; their layout is shared with the layer (hostk_impl.h).
 */
#ifndef _LINUX_FS_H
#define _LINUX_FS_H

#include <linux/err.h>
#include <linux/errno.h>
#include <linux/fcntl.h>
#include <linux/kdev_t.h>
#include <linux/types.h>
#include <linux/wait.h>

#include "hostk_impl.h"

#define FMODE_READ ((fmode_t)0x1)
#define FMODE_WRITE ((fmode_t)0x2)

#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

static inline unsigned iminor(const struct inode *inode)
{
	return MINOR(inode->i_rdev);
}

static inline unsigned imajor(const struct inode *inode)
{
	return MAJOR(inode->i_rdev);
}

static inline struct inode *file_inode(const struct file *f)
{
	return f->f_inode;
}

#endif
