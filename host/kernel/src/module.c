// SPDX-License-Identifier: GPL-2.0
/*
 * The module loader's part: module_init/module_exit record their functions
 * (from constructors, one record per source file), and the host runs them.
 */
#include <stdlib.h>
#include <string.h>

#include "internal.h"

// One record per unit name. live is set when init succeeds and cleared by exit_from, so
// hostk_module_init skips records that are already live and never runs their init twice.
struct module_rec {
	struct module_rec *next;
	const char *unit;
	int (*init)(void);
	void (*exit)(void);
	bool live;
};

static pthread_mutex_t module_lock = PTHREAD_MUTEX_INITIALIZER;
static struct module_rec *modules;	/* in order of recording */

void hostk_k_module_register(const char *unit, int (*init)(void), void (*exit)(void))
{
	struct module_rec **pp, *m;

	pthread_mutex_lock(&module_lock);
	// Finds the unit's record, so that module_init and module_exit from the same unit fill one
	// record. A new unit is linked at the tail, which keeps recording order.
	for (pp = &modules; *pp; pp = &(*pp)->next)
		if (strcmp((*pp)->unit, unit) == 0)
			break;
	m = *pp;
	if (!m) {
		m = calloc(1, sizeof(*m));
		if (!m)
			hostk_bug("out of memory recording module %s", unit);
		m->unit = unit;
		*pp = m;
	}
	// A second non-null init or exit for a unit that already has one is fatal.
	if ((init && m->init) || (exit && m->exit))
		hostk_bug("%s: a second module_%s in one module", unit, init ? "init" : "exit");
	if (init)
		m->init = init;
	if (exit)
		m->exit = exit;
	pthread_mutex_unlock(&module_lock);
}

int hostk_module_init(void)
{
	struct module_rec *m;
	int err = 0;

	pthread_mutex_lock(&module_lock);
	// Stops at the first failing init and leaves it and every later record not live. Because live
	// records are skipped, a later call resumes at the failed one.
	for (m = modules; m && !err; m = m->next) {
		if (m->live)
			continue;
		hostk_clock_hold();
		err = m->init ? m->init() : 0;
		hostk_clock_release();
		if (err)
			printk("\0014hostk: init of %s failed: %d\n", m->unit, err);
		else
			m->live = true;
	}
	pthread_mutex_unlock(&module_lock);
	return err;
}

static void exit_from(struct module_rec *m)
{
	if (!m)
		return;
	// Recursing to the tail first runs exits in reverse recording order, newest first.
	exit_from(m->next);
	if (m->live && m->exit) {
		hostk_clock_hold();
		m->exit();
		hostk_clock_release();
	}
	m->live = false;
}

void hostk_module_exit(void)
{
	pthread_mutex_lock(&module_lock);
	exit_from(modules);
	pthread_mutex_unlock(&module_lock);
}
