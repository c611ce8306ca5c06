/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Module parameters: nothing sets them on the host, so each keeps the value
 * it was defined with. The macros only check that the variable exists.
 */
#ifndef _LINUX_MODULEPARAM_H
#define _LINUX_MODULEPARAM_H

#include <linux/types.h>

#define module_param(name, type, perm) \
	static const void *const __hostk_param_##name __attribute__((unused)) = &(name)
#define module_param_named(name, value, type, perm) \
	static const void *const __hostk_param_##name __attribute__((unused)) = &(value)
#define MODULE_PARM_DESC(_parm, desc) _Static_assert(sizeof(desc) > 0, #_parm)

#endif
