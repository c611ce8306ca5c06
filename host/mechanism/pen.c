// SPDX-License-Identifier: GPL-2.0
/*
 * pen.c - the simulated pen module hp_inkjet (see pen.h). The functions are
 * defined with the signatures of the driver's outside.h. They may be called
 * in interrupt context (the fire FIFO, the encoder position), so they only
 * take the model's own short lock.
 */
#include <pthread.h>
#include <string.h>

#include "board_wiring.h"
#include "hostk.h"
#include "pen.h"
#include "printer_info.h"
#include "station.h"

#define FPGA_VERSION_DEFAULT    0x20200101u
#define TEMPERATURE_DEFAULT     45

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
};

#define SCENARIO_DEFAULT                                                        \
	((struct pen_scenario){ .presence = PEN_PRESENT,                        \
				.fpga_version = FPGA_VERSION_DEFAULT,           \
				.temperature = TEMPERATURE_DEFAULT,             \
				.prepare_spit_result = 1 })

static struct {
	struct pen_record last[PEN_CALL_COUNT];
	struct pen_scenario sc;
	unsigned int fifo_count;
} pen = { .sc = SCENARIO_DEFAULT };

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
	pthread_mutex_unlock(&pen_lock);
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

void pen_encoder_step(int step)
{
	pthread_mutex_lock(&pen_lock);
	pen.sc.encoder_pos += (uint32_t)step;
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

void print_cancel(void);
const char *get_hpinkjet_build_date(void);
uint32_t get_encoder_pos(void);
int test_fpga(void);
int set_asic_mclk_30mhz(int mode);
int read_id_bit(void);
int hp_check_cartridge(void);
int set_idle_temp(void);
int init_pen(void);
int set_ID_BIT(uint32_t id, int count);
int read_ID_Bin(uint32_t id, int count);
int prepare_spit(void);
int test_spit(void);
int hpinkjet_do_spit(int count, int value);
uint32_t get_fpga_ver(void);
int read_tsr(void);
int temp_2_count(int sensor, int temperature);
int config_pen_termal_mode(int mode, int count);
int wait_check_temp(void);
int read_pen_temperature(void);
void fifo_write(uint32_t position);
void fifo_cancel(void);
void fpga_fire(int direction);
int hpinkjet_prepare_print(int direction, int mode);
int prepare_print(int direction, int mode);
int init_printer(int mode, int swath, int direction);
int work_prt(int swath, int last);
int check_print_end(void);
int hp_update_ink_guage_from_dropcount(void);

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

int read_tsr(void)
{
	PEN_CALL(PEN_READ_TSR, 0, 0, 0);
	return pen_powered() ? scenario().temperature : 0;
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
	return pen_powered() ? scenario().temperature : 0;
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
	pthread_mutex_unlock(&pen_lock);
}

void fpga_fire(int direction)
{
	PEN_CALL(PEN_FPGA_FIRE, direction, 0, 0);
}

int hpinkjet_prepare_print(int direction, int mode)
{
	PEN_CALL(PEN_HP_PREPARE_PRINT, direction, mode, 0);
	return pen_powered() ? 1 : 0;
}

int prepare_print(int direction, int mode)
{
	PEN_CALL(PEN_PREPARE_PRINT, direction, mode, 0);
	return pen_powered() ? 1 : 0;
}

int init_printer(int mode, int swath, int direction)
{
	PEN_CALL(PEN_INIT_PRINTER, mode, swath, direction);
	return 0;
}

int work_prt(int swath, int last)
{
	PEN_CALL(PEN_WORK_PRT, swath, last, 0);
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
