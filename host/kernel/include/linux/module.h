/* SPDX-License-Identifier: GPL-2.0 */
/*
 * module_init/module_exit register their functions from a constructor; the
 * host runs them with hostk_module_init()/hostk_module_exit(). A file that is
 * never linked in registers nothing: link the driver as an object library (or
 * whole archive).
 */
#ifndef _LINUX_MODULE_H
#define _LINUX_MODULE_H

#include <linux/export.h>
#include <linux/init.h>
#include <linux/kernel.h>
#include <linux/moduleparam.h>
#include <linux/stddef.h>
#include <linux/types.h>

#include "hostk_impl.h"

/* There is no module object on the host, so every owner field receives a null pointer. */
#define THIS_MODULE ((struct module *)0)

/* The constructor runs before main and only records initfn under the source file name;
   hostk_module_init() is what calls it. The _Static_assert(1, ...) is an empty declaration that
   lets the caller's trailing semicolon stand at file scope. */
#define module_init(initfn)                                                       \
	static void __attribute__((constructor)) __hostk_module_init_##initfn(void)   \
	{                                                                         \
		hostk_k_module_register(__FILE__, initfn, NULL);                  \
	}                                                                         \
	_Static_assert(1, "module_init")

/* Records exitfn with a NULL init in the same way. The generated name contains the function name,
   so a given function can be passed only once per file. */
#define module_exit(exitfn)                                                       \
	static void __attribute__((constructor)) __hostk_module_exit_##exitfn(void)   \
	{                                                                         \
		hostk_k_module_register(__FILE__, NULL, exitfn);                  \
	}                                                                         \
	_Static_assert(1, "module_exit")

/* Stores nothing: the assert only requires info to be a complete, nonempty expression, and #tag
   becomes the unused assert message. */
#define MODULE_INFO(tag, info) _Static_assert(sizeof(info) > 0, #tag)
#define MODULE_LICENSE(license) MODULE_INFO(license, license)
#define MODULE_AUTHOR(author) MODULE_INFO(author, author)
#define MODULE_DESCRIPTION(description) MODULE_INFO(description, description)
#define MODULE_ALIAS(alias) MODULE_INFO(alias, alias)
#define MODULE_VERSION(version) MODULE_INFO(version, version)
#define MODULE_SOFTDEP(softdep) MODULE_INFO(softdep, softdep)
/* Takes the table's address into an unused static pointer, so the table must exist and counts as
   referenced. */
#define MODULE_DEVICE_TABLE(type, name) \
	static const void *const __hostk_devtable_##type##_##name __maybe_unused = &(name)

#endif
