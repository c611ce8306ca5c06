// SPDX-License-Identifier: GPL-2.0
/*
 * board.c - the simulated printer board (see board.h): wiring of the models
 * to the host kernel layer, the node, the lines and the scenario controls.
 */
#include <errno.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "board.h"
#include "hostk.h"
#include "paper.h"

// Capacity of the event ring; once it is full, each new event overwrites the oldest one. Each
// event is cut to 39 characters plus a NUL.
#define EVENTS 1024
#define DIE_AT_REST_C           40.0
#define COVER_WATCH_NS          1000000ull      /* the armed cover looks at the pen every ms */

// A single lock guards every field here and the inputs array below.
static struct {
	pthread_mutex_t lock;
	bool created;
	unsigned int changes[BOARD_LINE_COUNT];
	char events[EVENTS][40];
	size_t event_next;
	size_t event_count;
	bool paper;
	struct hostk_clock_source *cover_source;
	// Pass count at which the armed cover opens; 0 means disarmed.
	unsigned int cover_at_pass;             /* 0: not armed */
} board = { .lock = PTHREAD_MUTEX_INITIALIZER };

static void cover_watch(void *opaque, uint64_t now_ns);

/* Driven lines change from the driver's threads, interrupts included. */
static void line_changed(void *opaque, unsigned int gpio, int level)
{
	const char *name = board_gpio_name(gpio);

	(void)opaque;
	// GPIOs without a board name are ignored entirely: they are neither counted nor logged.
	if (!name)
		return;
	pthread_mutex_lock(&board.lock);
	board.changes[gpio - BOARD_GPIO_BASE]++;
	snprintf(board.events[board.event_next], sizeof(board.events[0]), "%s=%d", name, level);
	board.event_next = (board.event_next + 1) % EVENTS;
	if (board.event_count < EVENTS)
		board.event_count++;
	pthread_mutex_unlock(&board.lock);
	// The models are told after board.lock is dropped. board_set_input and board_event take that
	// non-recursive lock, so a model calling either of them from here would otherwise deadlock.
	paper_line_changed(name, level);
	station_line_changed(name, level);
	if (strncmp(name, "cr-", 3) == 0 || strcmp(name, "spot-pwr") == 0 ||
	    strcmp(name, "ink-pwr") == 0)
		carriage_poke();
}

uint16_t board_die_counts(double celsius)
{
	/* XADC temperature transfer: T = code * 503.975 / 65536 - 273.15 */
	double code = (celsius + 273.15) * 65536.0 / 503.975;

	// 40 °C gives (313.15 × 65536 / 503.975) ≈ 40721.46, which rounds to 40721. Temperatures below
	// -273.15 °C clamp to 0, and those above about 230.8 °C clamp to 65535.
	return code < 0 ? 0 : code > 65535 ? 65535 : (uint16_t)(code + 0.5);
}

double board_die_celsius(uint16_t xadc_counts)
{
	return xadc_counts * 503.975 / 65536.0 - 273.15;
}

static void inputs_at_rest(void)
{
	// Every input goes low first; the home sensor and paper are then set to their resting states.
	for (unsigned int n = 0; n < BOARD_LINE_COUNT; n++) {
		const char *name = board_line_name(n);

		if (!board_line_is_output(name))
			board_set_input(name, 0);
	}
	board_set_input("cr-home-sn", 1);
	board_set_paper(true);
	board_set_die_temperature(board_die_counts(DIE_AT_REST_C));
	xadc_set(XADC_AUX16, 0);
	xadc_set(XADC_AUX18, 0);
}

int board_create(void)
{
	int err;

	pthread_mutex_lock(&board.lock);
	// created is set under the lock before the models are built, so a concurrent second create
	// gets -EBUSY.
	if (board.created) {
		pthread_mutex_unlock(&board.lock);
		return -EBUSY;
	}
	memset(board.changes, 0, sizeof(board.changes));
	board.event_next = 0;
	board.event_count = 0;
	board.created = true;
	pthread_mutex_unlock(&board.lock);

	err = fpga_create(BOARD_FPGA_PHYS);
	if (err) {
		board.created = false;
		return err;
	}
	dac_reset();
	xadc_reads_clear();
	pen_reset();
	paper_create();
	inputs_at_rest();
	station_reset();
	// When the carriage fails, the already created FPGA is destroyed and created is cleared, so a
	// later create can retry.
	err = carriage_create();
	if (err) {
		fpga_destroy();
		board.created = false;
		return err;
	}
	// The line listener and the cover source are installed only after every model is ready. The
	// cover starts disarmed.
	hostk_gpio_set_listener(line_changed, NULL);
	board.cover_at_pass = 0;
	board.cover_source = hostk_clock_add_source(cover_watch, NULL);
	return 0;
}

void board_destroy(void)
{
	if (!board.created)
		return;
	// The clock source and the listener are removed first, so no callback reaches a model while it
	// is being torn down.
	hostk_clock_remove_source(board.cover_source);
	board.cover_source = NULL;
	hostk_gpio_set_listener(NULL, NULL);
	carriage_destroy();
	fpga_destroy();
	paper_destroy();
	pthread_mutex_lock(&board.lock);
	board.created = false;
	pthread_mutex_unlock(&board.lock);
}

struct hostk_pdev *board_node_new(const struct board_node_options *options)
{
	static const struct board_node_options complete;
	struct hostk_pdev *node;
	char property[64];
	int err = 0;

	// A null options pointer means the all-zero options: a node with every resource.
	if (!options)
		options = &complete;
	node = hostk_platform_device_new(BOARD_NODE_NAME, BOARD_COMPATIBLE);
	if (!node)
		return NULL;
	if (!options->omit_mem)
		err = hostk_platform_add_mem(node, BOARD_FPGA_PHYS, BOARD_FPGA_SIZE);
	if (!err && !options->omit_enc_irq) {
		err = hostk_platform_add_irq(node, BOARD_IRQ_ENC);
		// The PWM irq is only added when the encoder irq is, which keeps their order in the node
		// fixed.
		if (!err && !options->omit_pwm_irq)
			err = hostk_platform_add_irq(node, BOARD_IRQ_PWM);
	}
	// A nonzero reserved_base places the reserved memory at that address; otherwise it is
	// allocated. A size of 0 means BOARD_CMA_SIZE in both cases.
	if (!err && !options->omit_reserved_mem && options->reserved_base)
		err = hostk_platform_add_reserved_mem_at(node, options->reserved_base,
							 options->reserved_size ? options->reserved_size
										: BOARD_CMA_SIZE);
	else if (!err && !options->omit_reserved_mem)
		err = hostk_platform_add_reserved_mem(node, options->reserved_size ? options->reserved_size
										 : BOARD_CMA_SIZE);
	for (unsigned int n = 0; !err && n < BOARD_LINE_COUNT; n++) {
		const char *name = board_line_name(n);

		// omit_gpio leaves out one line by name; every other line gets a "<name>-gpio" property
		// for GPIO BOARD_GPIO_BASE + n.
		if (options->omit_gpio && strcmp(options->omit_gpio, name) == 0)
			continue;
		snprintf(property, sizeof(property), "%s-gpio", name);
		err = hostk_platform_add_gpio(node, property, BOARD_GPIO_BASE + n);
	}
	if (!err)
		err = hostk_platform_add_u32(node, "phandle", 0x2f);
	// Any failure unregisters the half-built node, so the caller gets either a complete node or
	// NULL.
	if (err) {
		hostk_platform_device_unregister(node);
		return NULL;
	}
	return node;
}

/* ---- lines ------------------------------------------------------------------ */

static int gpio_of(const char *line)
{
	// Unknown names are reported on stderr and give a negative GPIO, which each caller turns into
	// its own failure value.
	int gpio = board_line_gpio(line);

	if (gpio < 0)
		fprintf(stderr, "board: no line named %s\n", line);
	return gpio;
}

int board_output(const char *line)
{
	int gpio = gpio_of(line);

	return gpio < 0 ? -1 : hostk_gpio_get_output((unsigned int)gpio);
}

unsigned int board_output_changes(const char *line)
{
	int gpio = gpio_of(line);
	unsigned int n;

	if (gpio < 0)
		return 0;
	pthread_mutex_lock(&board.lock);
	n = board.changes[gpio - BOARD_GPIO_BASE];
	pthread_mutex_unlock(&board.lock);
	return n;
}

// Last level set per line, normalised to 0 or 1; it is only changed by board_set_input.
static int inputs[BOARD_LINE_COUNT];

void board_set_input(const char *line, int level)
{
	int gpio = gpio_of(line);

	if (gpio < 0)
		return;
	pthread_mutex_lock(&board.lock);
	inputs[gpio - BOARD_GPIO_BASE] = !!level;
	pthread_mutex_unlock(&board.lock);
	hostk_gpio_set_input((unsigned int)gpio, level);
}

int board_input(const char *line)
{
	int gpio = gpio_of(line);
	int level;

	if (gpio < 0)
		return -1;
	pthread_mutex_lock(&board.lock);
	level = inputs[gpio - BOARD_GPIO_BASE];
	pthread_mutex_unlock(&board.lock);
	return level;
}

bool board_line_held(const char *line, char *label, size_t len)
{
	int gpio = gpio_of(line);

	return gpio >= 0 && hostk_gpio_requested((unsigned int)gpio, label, len);
}

// Copies oldest first. When max is smaller than the count, the oldest max events are returned, not
// the newest. For example, after wrapping with event_next 5 and count 1024, first is 5.
size_t board_events(char (*out)[40], size_t max)
{
	size_t n, first;

	pthread_mutex_lock(&board.lock);
	n = board.event_count < max ? board.event_count : max;
	first = (board.event_next + EVENTS - board.event_count) % EVENTS;
	for (size_t i = 0; i < n; i++)
		memcpy(out[i], board.events[(first + i) % EVENTS], sizeof(out[i]));
	pthread_mutex_unlock(&board.lock);
	return n;
}

void board_event(const char *format, ...)
{
	va_list args;

	pthread_mutex_lock(&board.lock);
	va_start(args, format);
	vsnprintf(board.events[board.event_next], sizeof(board.events[0]), format, args);
	va_end(args);
	board.event_next = (board.event_next + 1) % EVENTS;
	if (board.event_count < EVENTS)
		board.event_count++;
	pthread_mutex_unlock(&board.lock);
}

// Only the event ring is emptied; the per-line change counters keep counting.
void board_events_clear(void)
{
	pthread_mutex_lock(&board.lock);
	board.event_next = 0;
	board.event_count = 0;
	pthread_mutex_unlock(&board.lock);
}

/* ---- scenario ------------------------------------------------------------ */

void board_press_button(int button, bool pressed)
{
	static const char *const names[] = { "btn1", "btn2", "btn3" };

	// Buttons outside 1 to 3 are ignored.
	if (button >= 1 && button <= 3)
		board_set_input(names[button - 1], pressed);
}

void board_set_cover_open(bool open)
{
	board_set_input("cov-sn", open);
}

/*
 * Runs every simulated millisecond while armed: the cover opens as the pen
 * has fired the pass it waits for, before the driver's next move.
 */
static void cover_watch(void *opaque, uint64_t now_ns)
{
	// The pass count is read before board.lock is taken. Disarming under the lock makes the cover
	// open once per arming.
	unsigned int passes = pen_passes_fired();
	unsigned int at;
	bool open;

	(void)opaque;
	pthread_mutex_lock(&board.lock);
	at = board.cover_at_pass;
	open = at && passes >= at;
	if (open)
		board.cover_at_pass = 0;
	pthread_mutex_unlock(&board.lock);
	if (open) {
		board_event("cover opened after pass %u", at);
		board_set_cover_open(true);
	} else if (at) {
		hostk_clock_source_at(board.cover_source, now_ns + COVER_WATCH_NS);
	}
}

void board_open_cover_after_pass(unsigned int passes)
{
	pthread_mutex_lock(&board.lock);
	board.cover_at_pass = passes;
	pthread_mutex_unlock(&board.lock);
	// Passes 0 disarms by moving the source to UINT64_MAX. Before board_create there is no source,
	// so only the pass count is stored.
	if (board.cover_source)
		hostk_clock_source_at(board.cover_source,
				      passes ? hostk_clock_now_ns() + COVER_WATCH_NS : UINT64_MAX);
}

unsigned int board_cover_at_pass(void)
{
	unsigned int at;

	pthread_mutex_lock(&board.lock);
	at = board.cover_at_pass;
	pthread_mutex_unlock(&board.lock);
	return at;
}

void board_set_roll_end(bool end)
{
	board_set_input("roll-sn", end);
}

void board_set_paper(bool present)
{
	pthread_mutex_lock(&board.lock);
	board.paper = present;
	pthread_mutex_unlock(&board.lock);
	// Presence loads the default stock into the paper model, and absence pulls the paper out; the
	// flag is only what board_paper reports.
	if (present) {
		struct paper_stock stock;

		paper_stock_default(&stock);
		paper_load(&stock);
	} else {
		paper_pull_out();
	}
}

void board_set_die_temperature(uint16_t xadc_counts)
{
	xadc_set(XADC_DIE_TEMP, xadc_counts);
}

void board_set_pen(enum pen_presence presence)
{
	pen_set_presence(presence);
}

bool board_paper(void)
{
	bool present;

	pthread_mutex_lock(&board.lock);
	present = board.paper;
	pthread_mutex_unlock(&board.lock);
	return present;
}

uint16_t board_die_temperature(void)
{
	return xadc_value(XADC_DIE_TEMP);
}

/* ---- outside calls --------------------------------------------------------- */

/* In the order of enum pen_call: the names the driver calls them by. */
static const char *const pen_functions[] = {
	"print_cancel", "get_hpinkjet_build_date", "get_encoder_pos", "test_fpga",
	"set_asic_mclk_30mhz", "read_id_bit", "hp_check_cartridge", "set_idle_temp",
	"init_pen", "set_ID_BIT", "read_ID_Bin", "prepare_spit", "test_spit",
	"hpinkjet_do_spit", "get_fpga_ver", "read_tsr", "temp_2_count",
	"config_pen_termal_mode", "wait_check_temp", "read_pen_temperature", "fifo_write",
	"fifo_cancel", "fpga_fire", "hpinkjet_prepare_print", "prepare_print",
	"init_printer", "work_prt", "check_print_end", "hp_update_ink_guage_from_dropcount",
};
// Only the count is checked, so the order must still be kept in step with enum pen_call by hand.
_Static_assert(sizeof(pen_functions) / sizeof(pen_functions[0]) == PEN_CALL_COUNT,
	       "one name per pen call");

#define DAC_FUNCTION    "ad8801_write"
#define XADC_FUNCTION   "xadc_axi_read_reg"

static int pen_call_of(const char *function)
{
	for (int n = 0; n < PEN_CALL_COUNT; n++)
		if (strcmp(pen_functions[n], function) == 0)
			return n;
	return -1;
}

const char *board_outside_function(unsigned int n)
{
	// Indices run over the pen calls, then the DAC function, then the XADC function; anything
	// beyond returns NULL.
	if (n < PEN_CALL_COUNT)
		return pen_functions[n];
	if (n == PEN_CALL_COUNT)
		return DAC_FUNCTION;
	if (n == PEN_CALL_COUNT + 1)
		return XADC_FUNCTION;
	return NULL;
}

long board_outside_calls(const char *function)
{
	int call = pen_call_of(function);

	if (call >= 0)
		return (long)pen_calls((enum pen_call)call);
	if (strcmp(function, DAC_FUNCTION) == 0)
		return (long)dac_writes_total();
	if (strcmp(function, XADC_FUNCTION) == 0)
		return (long)xadc_reads_total();
	// An unknown function name gives -1, which is distinct from a count of 0.
	return -1;
}

bool board_pen_last(const char *function, struct pen_record *out)
{
	int call = pen_call_of(function);

	// Only pen calls keep a last record, so the DAC and XADC names return false here.
	if (call < 0)
		return false;
	*out = pen_last((enum pen_call)call);
	return true;
}
