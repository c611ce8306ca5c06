// SPDX-License-Identifier: GPL-2.0
/*
 * GPIO lines of the simulated board. A driver gets a line through a GPIO
 * property of its device's node ("<con_id>-gpios" or "<con_id>-gpio"); the
 * hardware model reads what the driver drives and sets what it reads.
 * Values are raw levels: active-low flags are not modelled.
 */
#include <errno.h>
#include <stdio.h>

#include "internal.h"

// These bits are tested against enum gpiod_flags in request_line. DIR_SET means the request sets a
// direction, DIR_OUT chooses output, and VAL is the first output level. For example, all three
// bits drive the line high at request time, while DIR_SET alone makes it an input.
#define FLAGS_DIR_SET (1 << 0)
#define FLAGS_DIR_OUT (1 << 1)
#define FLAGS_VAL (1 << 2)

// There is one entry per line, held in the static lines[] array. The output field selects which
// level gpiod_get_value returns: out, which only drive sets, or in, which only
// hostk_gpio_set_input sets.
struct gpio_desc {
	unsigned int line;
	char label[32];		/* the consumer's name while requested */
	bool requested;
	bool output;
	int out;
	int in;
};

static pthread_mutex_t gpio_lock = PTHREAD_MUTEX_INITIALIZER;
static struct gpio_desc lines[HOSTK_NR_GPIOS];
// A single listener serves all lines. It receives the line number and the new level.
static hostk_gpio_listener_fn listener;
static void *listener_opaque;

// This runs before main, so each entry's line matches its index before any request. desc_to_gpio
// and the listener report that number.
__attribute__((constructor)) static void gpio_table_init(void)
{
	for (unsigned int i = 0; i < HOSTK_NR_GPIOS; i++)
		lines[i].line = i;
}

static bool bad_desc(const struct gpio_desc *desc)
{
	// Error codes cast to pointers fall in the last 4095 addresses. For example, the -EBUSY that
	// request_line returns is one of them, and so is NULL.
	return !desc || (uintptr_t)desc >= (uintptr_t)-4095;
}

/* Drives desc as an output; calls the listener outside the lock on a change. */
static void drive(struct gpio_desc *desc, int value)
{
	hostk_gpio_listener_fn cb = NULL;
	void *opaque = NULL;

	value = !!value;
	pthread_mutex_lock(&gpio_lock);
	// Only a switch to output or a new level counts as a change. Driving the same level again on
	// an output calls no one. The listener is copied under the lock and called after unlocking, so
	// the callback may take gpio_lock itself.
	if (!desc->output || desc->out != value) {
		cb = listener;
		opaque = listener_opaque;
	}
	desc->output = true;
	desc->out = value;
	pthread_mutex_unlock(&gpio_lock);
	if (cb)
		cb(opaque, desc->line, value);
}

/* Takes line for a consumer named label, as flags set it up. */
static struct gpio_desc *request_line(int line, const char *label, enum gpiod_flags flags)
{
	struct gpio_desc *desc;

	if (line < 0)
		return (struct gpio_desc *)(long)-ENOENT;
	desc = &lines[line];
	pthread_mutex_lock(&gpio_lock);
	// A line can be held by one consumer until gpiod_put. A second request gets -EBUSY.
	if (desc->requested) {
		pthread_mutex_unlock(&gpio_lock);
		return (struct gpio_desc *)(long)-EBUSY;
	}
	desc->requested = true;
	snprintf(desc->label, sizeof(desc->label), "%s", label ? label : "?");
	// Without DIR_SET, the direction stays as it was. An output request drives the line only after
	// unlocking, because drive takes gpio_lock itself.
	if ((flags & FLAGS_DIR_SET) && !(flags & FLAGS_DIR_OUT))
		desc->output = false;
	pthread_mutex_unlock(&gpio_lock);
	if ((flags & FLAGS_DIR_SET) && (flags & FLAGS_DIR_OUT))
		drive(desc, flags & FLAGS_VAL);
	return desc;
}

/* As the kernel does, the consumer is named after con_id. */
struct gpio_desc *gpiod_get(struct device *dev, const char *con_id, enum gpiod_flags flags)
{
	static const char *const suffixes[] = { "gpios", "gpio" };
	char prop[128];
	int line = -ENOENT;

	hostk_k_might_sleep("gpiod_get");
	// This tries "<con_id>-gpios" first, then "<con_id>-gpio", and stops at the first line found.
	// With no con_id it tries "gpios" and then "gpio".
	for (unsigned int i = 0; i < 2 && line < 0; i++) {
		if (con_id)
			snprintf(prop, sizeof(prop), "%s-%s", con_id, suffixes[i]);
		else
			snprintf(prop, sizeof(prop), "%s", suffixes[i]);
		line = hostk_node_gpio_line(dev->of_node, prop);
	}
	return request_line(line, con_id, flags);
}

/* The line of the node's property propname itself, named label. */
struct gpio_desc *gpiod_get_from_of_node(const struct device_node *node, const char *propname,
					 int index, enum gpiod_flags flags, const char *label)
{
	hostk_k_might_sleep("gpiod_get_from_of_node");
	// Only the property's first entry is modelled.
	if (index != 0)
		return (struct gpio_desc *)(long)-ENOENT;
	return request_line(hostk_node_gpio_line(node, propname), label, flags);
}

struct gpio_desc *gpiod_get_optional(struct device *dev, const char *con_id,
				     enum gpiod_flags flags)
{
	struct gpio_desc *desc = gpiod_get(dev, con_id, flags);

	// Only a missing property becomes NULL. Errors such as -EBUSY pass through.
	return desc == (struct gpio_desc *)(long)-ENOENT ? NULL : desc;
}

void gpiod_put(struct gpio_desc *desc)
{
	if (bad_desc(desc))
		return;
	pthread_mutex_lock(&gpio_lock);
	// Direction and level are kept, so the model still sees the last driven output.
	desc->requested = false;
	desc->label[0] = '\0';
	pthread_mutex_unlock(&gpio_lock);
}

int gpiod_set_consumer_name(struct gpio_desc *desc, const char *name)
{
	// A NULL line, as gpiod_get_optional may return, is accepted as a no-op. Error pointers are
	// rejected.
	if (!desc)
		return 0;
	if (bad_desc(desc))
		return -EINVAL;
	pthread_mutex_lock(&gpio_lock);
	snprintf(desc->label, sizeof(desc->label), "%s", name ? name : "?");
	pthread_mutex_unlock(&gpio_lock);
	return 0;
}

int desc_to_gpio(const struct gpio_desc *desc)
{
	return bad_desc(desc) ? -EINVAL : (int)desc->line;
}

static void devm_gpiod_release(struct device *dev, void *data)
{
	(void)dev;
	gpiod_put(data);
}

static struct gpio_desc *devm_track(struct device *dev, struct gpio_desc *desc)
{
	// Error pointers pass through unchanged. If the devres cannot be added, the line is put back
	// so it does not stay requested.
	if (bad_desc(desc))
		return desc;
	if (hostk_k_devres_add(dev, devm_gpiod_release, desc)) {
		gpiod_put(desc);
		return (struct gpio_desc *)(long)-ENOMEM;
	}
	return desc;
}

struct gpio_desc *devm_gpiod_get(struct device *dev, const char *con_id,
				 enum gpiod_flags flags)
{
	return devm_track(dev, gpiod_get(dev, con_id, flags));
}

struct gpio_desc *devm_gpiod_get_optional(struct device *dev, const char *con_id,
					  enum gpiod_flags flags)
{
	return devm_track(dev, gpiod_get_optional(dev, con_id, flags));
}

int gpiod_direction_input(struct gpio_desc *desc)
{
	if (!desc)
		return 0;
	if (bad_desc(desc))
		return -EINVAL;
	pthread_mutex_lock(&gpio_lock);
	desc->output = false;
	pthread_mutex_unlock(&gpio_lock);
	return 0;
}

int gpiod_direction_output(struct gpio_desc *desc, int value)
{
	if (!desc)
		return 0;
	if (bad_desc(desc))
		return -EINVAL;
	drive(desc, value);
	return 0;
}

int gpiod_get_value(const struct gpio_desc *desc)
{
	int v;

	// A NULL line reads 0, and an error pointer reads -EINVAL.
	if (bad_desc(desc))
		return desc ? -EINVAL : 0;
	pthread_mutex_lock(&gpio_lock);
	v = desc->output ? desc->out : desc->in;
	pthread_mutex_unlock(&gpio_lock);
	return v;
}

void gpiod_set_value(struct gpio_desc *desc, int value)
{
	bool output;

	if (bad_desc(desc))
		return;
	pthread_mutex_lock(&gpio_lock);
	// The direction is read under the lock, and the lock is released before drive takes it again.
	output = desc->output;
	pthread_mutex_unlock(&gpio_lock);
	/* Setting an input line changes nothing on the wire. */
	if (output)
		drive(desc, value);
}

int gpiod_get_value_cansleep(const struct gpio_desc *desc)
{
	hostk_k_might_sleep("gpiod_get_value_cansleep");
	return gpiod_get_value(desc);
}

void gpiod_set_value_cansleep(struct gpio_desc *desc, int value)
{
	hostk_k_might_sleep("gpiod_set_value_cansleep");
	gpiod_set_value(desc, value);
}

int hostk_gpio_get_output(unsigned int line)
{
	int v;

	if (line >= HOSTK_NR_GPIOS)
		return -1;
	pthread_mutex_lock(&gpio_lock);
	// -1 marks an input or an out-of-range line, so the model can tell an undriven line from a low
	// one.
	v = lines[line].output ? lines[line].out : -1;
	pthread_mutex_unlock(&gpio_lock);
	return v;
}

void hostk_gpio_set_input(unsigned int line, int value)
{
	if (line >= HOSTK_NR_GPIOS)
		return;
	pthread_mutex_lock(&gpio_lock);
	// The level is only seen through gpiod_get_value while the line is an input. Setting it calls
	// no listener.
	lines[line].in = !!value;
	pthread_mutex_unlock(&gpio_lock);
}

void hostk_gpio_set_listener(hostk_gpio_listener_fn cb, void *opaque)
{
	pthread_mutex_lock(&gpio_lock);
	listener = cb;
	listener_opaque = opaque;
	pthread_mutex_unlock(&gpio_lock);
}

bool hostk_gpio_requested(unsigned int line, char *label, size_t len)
{
	bool requested;

	if (line >= HOSTK_NR_GPIOS)
		return false;
	pthread_mutex_lock(&gpio_lock);
	requested = lines[line].requested;
	// The label is copied under the lock. An unrequested line yields an empty string.
	if (label && len)
		snprintf(label, len, "%s", requested ? lines[line].label : "");
	pthread_mutex_unlock(&gpio_lock);
	return requested;
}
