/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Tasks are pthreads. Any thread that calls into the driver has a task_struct
 * (user threads get one on first use); its members are the layer's own.
 */
#ifndef _LINUX_SCHED_H
#define _LINUX_SCHED_H

#include <linux/kernel.h>
#include <linux/limits.h>
#include <linux/preempt.h>
#include <linux/types.h>

#include "hostk_impl.h"

#define TASK_RUNNING 0x00000000
#define TASK_INTERRUPTIBLE 0x00000001
#define TASK_UNINTERRUPTIBLE 0x00000002
#define TASK_KILLABLE TASK_UNINTERRUPTIBLE
#define TASK_NORMAL (TASK_INTERRUPTIBLE | TASK_UNINTERRUPTIBLE)

#define MAX_SCHEDULE_TIMEOUT LONG_MAX

#define current get_current()

#define __set_current_state(state_value) hostk_k_set_current_state(state_value)
#define set_current_state(state_value) hostk_k_set_current_state(state_value)

#endif
