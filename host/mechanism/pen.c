// SPDX-License-Identifier: GPL-2.0
/*
 * pen.c - the simulated pen module hp_inkjet (see pen.h). The functions are
 * compiled against the driver's outside.h, so a signature cannot drift from
 * the driver's. They may be called in interrupt context (the fire FIFO, the
 * encoder position), so they only take the model's own short lock.
 */
#include <pthread.h>
#include <string.h>

#include "board_wiring.h"
#include "carriage.h"
#include "hostk.h"
#include "nozzle_map.h"
#include "outside_calls.h"
#include "paper.h"
#include "pen.h"
#include "printer_info.h"
#include "station.h"

#define FPGA_VERSION_DEFAULT    0x20200101u
#define TEMPERATURE_DEFAULT     45
/* The identity an accepted pen reports, as the print server keeps its ink
 * totals by it; 0 is a pen that reports none. */
#define PEN_ID_DEFAULT          0x0A5E0001u

void *ink_printer_info;
int g_dynamic_fire_pos_offset;

static pthread_mutex_t pen_lock = PTHREAD_MUTEX_INITIALIZER;

struct pen_scenario {
	enum pen_presence presence;
	int cartridge_result;
	int fpga_test;
	uint32_t fpga_version;
	int temperature;
	int prepare_spit_result;
	uint32_t encoder_pos;
	int heat_misses;        /* waits for the temperature still to miss, -1: all */
	int prepare_failures;   /* print preparations still to fail, -1: all */
	uint32_t id;
};

#define SCENARIO_DEFAULT                                                        \
	((struct pen_scenario){ .presence = PEN_PRESENT,                        \
				.fpga_version = FPGA_VERSION_DEFAULT,           \
				.temperature = TEMPERATURE_DEFAULT,             \
				.prepare_spit_result = 1,                       \
				.id = PEN_ID_DEFAULT })

/*
 * What the pen reports in its data area: the kind whose colour arrays lie
 * 28 counts apart (PEN_KIND_NARROW) and the channel order of its planes.
 * Order 0 gives cyan the drop byte of the page's red, magenta green's and
 * yellow blue's, so a page printed without colour conversion comes out in
 * the inks that make its colours.
 */
#define PEN_KIND                4
#define PEN_KIND_NARROW         4
#define PEN_CHANNEL_ORDER       0

#define PASS_COLUMNS_600        2624
#define PASS_COLUMNS_300        1312
#define RECORD_BYTES            270
#define RECORD_BYTES_DRAFT      135
#define PLANE_ROWS              342
#define PASS_WAIT_MS            2000
#define PASS_STILL_NS           20000000ull     /* no encoder edge this long: stopped */

/* One pass being fired: a swath of the buffer being printed. */
struct pen_pass {
	bool armed;             /* set up by init_printer and not yet over */
	bool started;
	int reverse;
	int swath;
	const uint8_t *data;    /* the swath's first column record */
	int columns;
	int record_bytes;
	int step;               /* encoder counts per column record */
	int32_t fire_position;
	int next;               /* the next record to fire */
	uint64_t last_edge_ns;  /* the encoder's last edge during the pass */
	bool moved;
	int32_t first;          /* where pixel column 0 lands */
};

static struct {
	struct pen_record last[PEN_CALL_COUNT];
	struct pen_scenario sc;
	unsigned int fifo_count;
	struct pen_pass pass;
	unsigned long drop_units[3];
	unsigned int passes_fired;
} pen = { .sc = SCENARIO_DEFAULT };

/*
 * Each bit of a column record, decoded: the nozzle's colour plane and row,
 * its drop units (1 for a row's first nozzle in bytes 0..134, 2 for its
 * second) and its forward shift in counts at 600 dpi, the plane's colour
 * offset left out. A record's bit for pixel column x lies that many records
 * after x in a forward swath, so a nozzle sits that many counts behind the
 * carriage's reference.
 */
struct nozzle_bit {
	int16_t row;            /* -1: no nozzle */
	uint8_t plane;
	uint8_t units;
	uint8_t shift;
};

static struct nozzle_bit nozzle_bits[RECORD_BYTES][8];
static pthread_once_t nozzle_bits_once = PTHREAD_ONCE_INIT;

static void nozzle_bits_build(void)
{
	/* slot m's bit from each map */
	static const uint8_t bit_a[NOZZLE_MAP_SLOTS] = { 0x80, 0x40, 0x08, 0x04 };
	static const uint8_t bit_b[NOZZLE_MAP_SLOTS] = { 0x20, 0x10, 0x02, 0x01 };

	for (int j = 0; j < RECORD_BYTES; j++)
		for (int b = 0; b < 8; b++)
			nozzle_bits[j][b].row = -1;
	for (int i = 0; i < NOZZLE_MAP_GROUPS; i++)
		for (int k = 0; k < NOZZLE_MAP_BYTES; k++)
			for (int m = 0; m < NOZZLE_MAP_SLOTS; m++) {
				int index = NOZZLE_MAP_INDEX(i, k, m);
				int32_t numbers[2] = { NozzleMap_A[index], NozzleMap_B[index] };
				uint8_t masks[2] = { bit_a[m], bit_b[m] };

				for (int t = 0; t < 2; t++) {
					int n = numbers[t], c, r, b;
					bool first = i < NOZZLE_MAP_LOW_GROUPS;
					struct nozzle_bit *nb;

					if (n < 1 || n > NOZZLE_COUNT)
						continue;
					c = (n - 1) / 2;
					r = c % PLANE_ROWS;
					b = __builtin_ctz(masks[t]);
					nb = &nozzle_bits[NOZZLE_MAP_BYTES * i + k][b];
					nb->row = (int16_t)r;
					nb->plane = (uint8_t)(c / PLANE_ROWS);
					nb->units = first ? 1 : 2;
					/* the 600-dpi pairing: even rows put the first
					 * nozzle 11 records on, the second 1; odd rows 0
					 * and 10 */
					if (r % 2 == 0)
						nb->shift = first ? 11 : 1;
					else
						nb->shift = first ? 0 : 10;
				}
			}
}

/* Colour offset of a plane's array in counts, as a forward swath places it. */
static int plane_offset(int plane)
{
	return plane * (PEN_KIND == PEN_KIND_NARROW ? 28 : 32);
}

bool pen_powered(void)
{
	int line = board_line_gpio("ink-pwr");

	return line >= 0 && hostk_gpio_get_output((unsigned int)line) == 0;
}

/* Counts a call with what the pen sees now. Caller holds pen_lock. */
static void record(enum pen_call call, int a0, int a1, int a2)
{
	struct pen_record *r = &pen.last[call];
	const struct printer_info *block = ink_printer_info;

	r->calls++;
	r->arg[0] = a0;
	r->arg[1] = a1;
	r->arg[2] = a2;
	r->powered = pen_powered();
	r->power_request = block ? block->status.pen_power_request : 0;
	r->spit_amount = block ? block->qa.spitAmount1 : 0;
	if (ink_printer_info) {
		struct printer_info *info = ink_printer_info;

		info->pen.param1 = PEN_CHANNEL_ORDER;
		info->pen.param2 = PEN_KIND;
	}
}

#define PEN_CALL(call, a0, a1, a2)                              \
	do {                                                    \
		pthread_mutex_lock(&pen_lock);                  \
		record((call), (a0), (a1), (a2));               \
		pthread_mutex_unlock(&pen_lock);                \
	} while (0)

/* ---- scenario and records ------------------------------------------------ */

void pen_reset(void)
{
	pthread_mutex_lock(&pen_lock);
	memset(pen.last, 0, sizeof(pen.last));
	pen.sc = SCENARIO_DEFAULT;
	pen.fifo_count = 0;
	memset(&pen.pass, 0, sizeof(pen.pass));
	memset(pen.drop_units, 0, sizeof(pen.drop_units));
	pen.passes_fired = 0;
	pthread_mutex_unlock(&pen_lock);
}

unsigned long pen_drop_units(int plane)
{
	unsigned long n = 0;

	pthread_mutex_lock(&pen_lock);
	if (plane >= 0 && plane < 3)
		n = pen.drop_units[plane];
	pthread_mutex_unlock(&pen_lock);
	return n;
}

unsigned int pen_passes_fired(void)
{
	unsigned int n;

	pthread_mutex_lock(&pen_lock);
	n = pen.passes_fired;
	pthread_mutex_unlock(&pen_lock);
	return n;
}

unsigned int pen_calls(enum pen_call call)
{
	unsigned int n;

	pthread_mutex_lock(&pen_lock);
	n = pen.last[call].calls;
	pthread_mutex_unlock(&pen_lock);
	return n;
}

struct pen_record pen_last(enum pen_call call)
{
	struct pen_record r;

	pthread_mutex_lock(&pen_lock);
	r = pen.last[call];
	pthread_mutex_unlock(&pen_lock);
	return r;
}

unsigned int pen_fifo_count(void)
{
	unsigned int n;

	pthread_mutex_lock(&pen_lock);
	n = pen.fifo_count;
	pthread_mutex_unlock(&pen_lock);
	return n;
}

#define PEN_SETTER(fn, type, field)                     \
	void fn(type value)                             \
	{                                               \
		pthread_mutex_lock(&pen_lock);          \
		pen.sc.field = value;                   \
		pthread_mutex_unlock(&pen_lock);        \
	}

PEN_SETTER(pen_set_presence, enum pen_presence, presence)
PEN_SETTER(pen_set_cartridge_result, int, cartridge_result)
PEN_SETTER(pen_set_fpga_test, int, fpga_test)
PEN_SETTER(pen_set_fpga_version, uint32_t, fpga_version)
PEN_SETTER(pen_set_temperature, int, temperature)
PEN_SETTER(pen_set_prepare_spit_result, int, prepare_spit_result)
PEN_SETTER(pen_set_encoder_pos, uint32_t, encoder_pos)
PEN_SETTER(pen_set_heat_misses, int, heat_misses)
PEN_SETTER(pen_set_prepare_failures, int, prepare_failures)
PEN_SETTER(pen_set_id, uint32_t, id)

uint32_t pen_id(void)
{
	uint32_t id;

	pthread_mutex_lock(&pen_lock);
	id = pen.sc.id;
	pthread_mutex_unlock(&pen_lock);
	return id;
}

/* ---- firing -------------------------------------------------------------- */

/* Fires column record X of the pass where the carriage stands for it. Caller
 * holds pen_lock.
 *
 * A draft record (135 bytes) holds the second nozzles of the record before
 * it: the print server writes a second-pair bit at its byte 135..269 of
 * record X, which with 135-byte records is byte 0..134 of record X + 1. Its
 * bits are those second nozzles (two units each, on their own rows), fired
 * where record X - 1 fires. */
static void fire_record_locked(int x)
{
	struct pen_pass *p = &pen.pass;
	const uint8_t *rec = p->data + (size_t)x * (size_t)p->record_bytes;
	bool draft = p->record_bytes == RECORD_BYTES_DRAFT;
	int fired = draft ? x - 1 : x;
	int32_t at = p->reverse ? p->fire_position - fired * p->step
				: p->fire_position + fired * p->step;

	if (fired < 0)
		return;
	for (int j = 0; j < p->record_bytes; j++) {
		uint8_t byte = rec[j];

		while (byte) {
			int b = __builtin_ctz(byte);
			const struct nozzle_bit *nb = &nozzle_bits[draft ? j + RECORD_BYTES_DRAFT : j][b];

			byte &= (uint8_t)(byte - 1);
			if (nb->row < 0)
				continue;
			pen.drop_units[nb->plane] += nb->units;
			paper_drop(at - plane_offset(nb->plane) - nb->shift, nb->row, nb->plane,
				   nb->units);
		}
	}
}

/* The pass starts firing: the paper's log notes where it lies now. */
static void start_locked(void)
{
	pen.pass.started = true;
	paper_pass(pen.pass.reverse, pen.pass.first);
}

/* Fires every record whose position the encoder has reached. */
static void fire_due_locked(int32_t position)
{
	struct pen_pass *p = &pen.pass;

	if (!p->armed || !p->started)
		return;
	while (p->next < p->columns) {
		int32_t at = p->reverse ? p->fire_position - p->next * p->step
					: p->fire_position + p->next * p->step;

		if (p->reverse ? position > at : position < at)
			break;
		if (pen_powered())
			fire_record_locked(p->next);
		p->next++;
	}
	if (p->next >= p->columns) {
		p->armed = false;
		pen.passes_fired++;
	}
}

void pen_encoder_step(int step)
{
	struct pen_pass *p = &pen.pass;

	pthread_mutex_lock(&pen_lock);
	pen.sc.encoder_pos += (uint32_t)step;
	if (p->armed) {
		p->moved = true;
		p->last_edge_ns = hostk_clock_now_ns();
		/* a reverse pass starts by itself at its fire position */
		if (p->reverse && !p->started && (int32_t)pen.sc.encoder_pos <= p->fire_position)
			start_locked();
		fire_due_locked((int32_t)pen.sc.encoder_pos);
	}
	pthread_mutex_unlock(&pen_lock);
}

/* The scenario as it stands. */
static struct pen_scenario scenario(void)
{
	struct pen_scenario sc;

	pthread_mutex_lock(&pen_lock);
	sc = pen.sc;
	pthread_mutex_unlock(&pen_lock);
	return sc;
}

/* ---- what the driver calls ------------------------------------------------ */

void print_cancel(void)
{
	PEN_CALL(PEN_PRINT_CANCEL, 0, 0, 0);
}

const char *get_hpinkjet_build_date(void)
{
	PEN_CALL(PEN_BUILD_DATE, 0, 0, 0);
	return "host";
}

uint32_t get_encoder_pos(void)
{
	uint32_t pos;

	pthread_mutex_lock(&pen_lock);
	record(PEN_ENCODER_POS, 0, 0, 0);
	pos = pen.sc.encoder_pos;
	pthread_mutex_unlock(&pen_lock);
	return pos;
}

int test_fpga(void)
{
	PEN_CALL(PEN_TEST_FPGA, 0, 0, 0);
	return scenario().fpga_test;
}

int set_asic_mclk_30mhz(int mode)
{
	PEN_CALL(PEN_SET_MCLK, mode, 0, 0);
	return 0;
}

int read_id_bit(void)
{
	enum pen_presence presence;

	PEN_CALL(PEN_READ_ID_BIT, 0, 0, 0);
	if (!pen_powered())
		return 1;
	presence = scenario().presence;
	return presence == PEN_ABSENT ? 1 : presence == PEN_REJECTED ? 2 : 0;
}

/* An accepted pen puts its identity into the data area. */
int hp_check_cartridge(void)
{
	struct pen_scenario sc;

	PEN_CALL(PEN_CHECK_CARTRIDGE, 0, 0, 0);
	if (!pen_powered())
		return 1;
	sc = scenario();
	switch (sc.presence) {
	case PEN_ABSENT:
		return 1;
	case PEN_REJECTED:
		return 2;
	default:
		if (sc.cartridge_result == 0 && ink_printer_info)
			((struct printer_info *)ink_printer_info)->pen.pen_id = sc.id;
		return sc.cartridge_result;
	}
}

int set_idle_temp(void)
{
	PEN_CALL(PEN_SET_IDLE_TEMP, 0, 0, 0);
	return 0;
}

int init_pen(void)
{
	PEN_CALL(PEN_INIT_PEN, 0, 0, 0);
	return 0;
}

int set_ID_BIT(uint32_t id, int count)
{
	PEN_CALL(PEN_SET_ID_BIT, (int)id, count, 0);
	return 0;
}

int read_ID_Bin(uint32_t id, int count)
{
	PEN_CALL(PEN_READ_ID_BIN, (int)id, count, 0);
	return pen_powered() ? 0 : -1;
}

int prepare_spit(void)
{
	PEN_CALL(PEN_PREPARE_SPIT, 0, 0, 0);
	return pen_powered() ? scenario().prepare_spit_result : -1;
}

int test_spit(void)
{
	PEN_CALL(PEN_TEST_SPIT, 0, 0, 0);
	station_spit("test_spit", -1);
	return 0;
}

int hpinkjet_do_spit(int count, int value)
{
	PEN_CALL(PEN_DO_SPIT, count, value, 0);
	station_spit("hpinkjet_do_spit", count);
	return 0;
}

uint32_t get_fpga_ver(void)
{
	PEN_CALL(PEN_GET_FPGA_VER, 0, 0, 0);
	return scenario().fpga_version;
}

/*
 * A sensor reading is also kept in the data area's TSR byte (26), where the
 * print server reads it for the panel: the last value read, clamped to the
 * byte.
 */
static int keep_tsr(int value)
{
	struct printer_info *info = ink_printer_info;

	if (info)
		__atomic_store_n(&info->pen.temperature,
				 (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : value),
				 __ATOMIC_RELAXED);
	return value;
}

int read_tsr(void)
{
	PEN_CALL(PEN_READ_TSR, 0, 0, 0);
	return keep_tsr(pen_powered() ? scenario().temperature : 0);
}

int temp_2_count(int sensor, int temperature)
{
	PEN_CALL(PEN_TEMP_2_COUNT, sensor, temperature, 0);
	return temperature;
}

int config_pen_termal_mode(int mode, int count)
{
	PEN_CALL(PEN_CONFIG_THERMAL, mode, count, 0);
	return 0;
}

int wait_check_temp(void)
{
	bool missed;

	PEN_CALL(PEN_WAIT_CHECK_TEMP, 0, 0, 0);
	if (!pen_powered())
		return 1;
	pthread_mutex_lock(&pen_lock);
	missed = pen.sc.heat_misses != 0;
	if (pen.sc.heat_misses > 0)
		pen.sc.heat_misses--;
	pthread_mutex_unlock(&pen_lock);
	return missed ? 1 : 0;
}

int read_pen_temperature(void)
{
	PEN_CALL(PEN_READ_TEMPERATURE, 0, 0, 0);
	return keep_tsr(pen_powered() ? scenario().temperature : 0);
}

void fifo_write(uint32_t position)
{
	pthread_mutex_lock(&pen_lock);
	record(PEN_FIFO_WRITE, (int)position, 0, 0);
	pen.fifo_count++;
	pthread_mutex_unlock(&pen_lock);
}

void fifo_cancel(void)
{
	pthread_mutex_lock(&pen_lock);
	record(PEN_FIFO_CANCEL, 0, 0, 0);
	pen.fifo_count = 0;
	pen.pass.armed = false;
	pthread_mutex_unlock(&pen_lock);
}

void fpga_fire(int direction)
{
	pthread_mutex_lock(&pen_lock);
	record(PEN_FPGA_FIRE, direction, 0, 0);
	if (pen.pass.armed && !pen.pass.reverse && direction == 0 && !pen.pass.started) {
		start_locked();
		fire_due_locked((int32_t)pen.sc.encoder_pos);
	}
	pthread_mutex_unlock(&pen_lock);
}

/* A print preparation: 0 (failed) unpowered or while the scenario says so. */
static int prepare_result(void)
{
	bool fails;

	if (!pen_powered())
		return 0;
	pthread_mutex_lock(&pen_lock);
	fails = pen.sc.prepare_failures != 0;
	if (pen.sc.prepare_failures > 0)
		pen.sc.prepare_failures--;
	pthread_mutex_unlock(&pen_lock);
	return fails ? 0 : 1;
}

int hpinkjet_prepare_print(int direction, int mode)
{
	PEN_CALL(PEN_HP_PREPARE_PRINT, direction, mode, 0);
	return prepare_result();
}

int prepare_print(int direction, int mode)
{
	PEN_CALL(PEN_PREPARE_PRINT, direction, mode, 0);
	return prepare_result();
}

/*
 * Two-way printing. The print server writes a drop into a forward swath at
 * record x plus the plane's forward colour offset and its nozzle column's
 * offset, and into a reverse swath at record columns - K - x plus the
 * reverse offsets (K: 75 at 600 dpi, 68 at 300 dpi high quality, 35 at
 * 300 dpi, 37 in draft). A plane's two colour offsets add up to twice the
 * middle plane's and a nozzle's two offsets to the pairing (11 records, 5
 * at 300 dpi; a draft record's second nozzles, which spill into the
 * following record, fire where the record before it fires): for every drop
 * of a mode the two records add up to the same mirror sum M. A reverse pass whose record X fires where a
 * forward pass fires record M - X puts each drop where the forward pass
 * puts it.
 *
 * A forward pass fires its record 0 at fire1_pos. The pen is built to the
 * driver's default fire positions (823 and 3454, PEN_SPAN apart): a reverse
 * pass fires its record M at fire2_pos less PEN_SPAN, so the two directions
 * meet when the positions lie PEN_SPAN apart, and each count more between
 * them puts the reverse passes a count further right. (Firing record 0 at
 * fire2_pos itself put them 15 counts right at 600 dpi, 8 at 300 dpi high
 * quality and 11 at 300 dpi.)
 */
#define PEN_SPAN                2631

static int mirror_sum(const struct pen_pass *p, struct page_mode mode)
{
	int far = mode.dpi600 ? 75 : mode.high ? 68 : mode.draft ? 37 : 35;
	int offset = mode.wide ? plane_offset(1) : plane_offset(1) / 2;

	return p->columns - far + 2 * offset + (mode.wide ? 11 : 5);
}

/* Where a reverse pass fires its record 0. */
static int32_t reverse_fire_position(const struct pen_pass *p, int32_t fire2, struct page_mode mode)
{
	return fire2 - PEN_SPAN + mirror_sum(p, mode) * p->step;
}

/*
 * Where pixel column 0 of a swath lands, in carriage counts, from where a
 * forward pass fires record 0 (for a reverse pass, where record M fires):
 * plane 0's drop on the print line, from an even row's first nozzle, 11
 * records on and 11 counts behind the carriage's reference (5 records at
 * 300 dpi, draft's second nozzles landing with them).
 */
static int32_t first_column_at(const struct pen_pass *p, struct page_mode mode)
{
	int x = mode.wide ? 11 : 5;
	int32_t origin = p->reverse ? p->fire_position - mirror_sum(p, mode) * p->step
				    : p->fire_position;

	return origin + x * p->step - 11;
}

int init_printer(int mode, int swath, int direction)
{
	struct printer_info *info = ink_printer_info;
	struct pen_pass *p = &pen.pass;
	const struct buf_info *b;
	struct page_mode page;
	size_t swath_bytes;

	pthread_once(&nozzle_bits_once, nozzle_bits_build);
	pthread_mutex_lock(&pen_lock);
	record(PEN_INIT_PRINTER, mode, swath, direction);
	memset(p, 0, sizeof(*p));
	if (!info || info->status.printing_buffer >= PI_BUFFER_COUNT) {
		pthread_mutex_unlock(&pen_lock);
		return -1;
	}
	b = &info->buf_info[info->status.printing_buffer];
	page = page_mode_decode(b->dpi_mode, b->nozzle_mode);
	p->columns = page.wide ? PASS_COLUMNS_600 : PASS_COLUMNS_300;
	p->record_bytes = page.draft ? RECORD_BYTES_DRAFT : RECORD_BYTES;
	p->step = PASS_COLUMNS_600 / p->columns;
	swath_bytes = (size_t)p->columns * (size_t)p->record_bytes;
	p->reverse = direction != 0;
	p->swath = swath;
	p->fire_position = p->reverse ? reverse_fire_position(p, info->qa.fire2_pos, page)
				      : info->qa.fire1_pos;
	info->status.fire_position = (uint16_t)p->fire_position;
	info->status.fire_started = 0;
	/* a page may run on past its buffer's 8 MB into the next ones (its
	 * claim keeps them free): only the print area, which buffer addresses
	 * count from cma_addr, bounds it */
	if (swath < 0 || swath >= b->swath_count || !b->buf ||
	    (uint64_t)b->buf < (uint64_t)info->cma_addr + PI_PRINT_AREA_OFFSET ||
	    (uint64_t)b->buf + (uint64_t)(swath + 1) * swath_bytes >
		    (uint64_t)info->cma_addr + PI_REGION_SIZE) {
		pthread_mutex_unlock(&pen_lock);
		return -1;
	}
	p->data = (const uint8_t *)(uintptr_t)b->buf + (size_t)swath * swath_bytes;
	p->armed = true;
	p->first = first_column_at(p, page);
	pthread_mutex_unlock(&pen_lock);
	return 0;
}

/* The pass is over: fired, cancelled, or its carriage has come to rest. */
static bool pass_over(void)
{
	bool over;

	pthread_mutex_lock(&pen_lock);
	over = !pen.pass.armed ||
	       (pen.pass.moved && hostk_clock_now_ns() - pen.pass.last_edge_ns > PASS_STILL_NS);
	if (over)
		pen.pass.armed = false;
	pthread_mutex_unlock(&pen_lock);
	return over;
}

int work_prt(int swath, int last)
{
	PEN_CALL(PEN_WORK_PRT, swath, last, 0);
	for (int ms = 0; ms < PASS_WAIT_MS && !pass_over(); ms++)
		hostk_clock_sleep_ns(1000000);
	pthread_mutex_lock(&pen_lock);
	pen.pass.armed = false;
	pthread_mutex_unlock(&pen_lock);
	return 0;
}

int check_print_end(void)
{
	PEN_CALL(PEN_CHECK_PRINT_END, 0, 0, 0);
	return 0;
}

int hp_update_ink_guage_from_dropcount(void)
{
	PEN_CALL(PEN_UPDATE_GAUGE, 0, 0, 0);
	return 0;
}
