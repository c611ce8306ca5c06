/*
 * driver_fixture.c - compiled as driver code (kernel headers of the host
 * layer), so it can call the driver's set-up functions as probe does.
 */
#include <linux/kernel.h>
#include <linux/io.h>
#include <linux/string.h>
#include <linux/stddef.h>
#include <linux/jiffies.h>
#include <linux/timer.h>
#include <linux/ioport.h>

#include "mechdrive.h"
#include "driver_fixture.h"

/* Mapping of the fixture's register window, held from drv_setup until drv_teardown unmaps it. */
static void __iomem *fpga_base;

/* The steps follow probe's order: registers are registered, mapped and handed to pwm_regs_init,
   then the region, motion, capture and character device are allocated. Each allocation runs only
   while ret is still 0, so the first nonzero result is the one returned. */
int drv_setup(void)
{
	int ret;

	ret = board_regs_register();
	if (ret)
		return ret;
	fpga_base = ioremap(FIXTURE_FPGA_PHYS, FIXTURE_FPGA_SIZE);
	pwm_regs_init(fpga_base);
	ret = encpwm_region_alloc(NULL, false);
	if (!ret)
		ret = encpwm_motion_alloc();
	if (!ret)
		ret = encpwm_capture_alloc();
	if (!ret)
		ret = encpwm_chrdev_create();
	return ret;
}

/* Frees in the reverse order of drv_setup, then drains the print queue and puts the driver's
   request globals back to their start values, so the next test starts from the same state. */
void drv_teardown(void)
{
	u32 index;

	encpwm_chrdev_destroy();
	encpwm_capture_free();
	encpwm_motion_free();
	encpwm_region_free(NULL);
	iounmap(fpga_base);
	board_regs_unregister();
	/* print_q_get keeps returning nonzero while it can take an index, so the loop ends once the
	   queue is empty. */
	while (print_q_get(&index))
		;
	memset(g_PrtQ, 0, sizeof(g_PrtQ));
	memset(g_ariPrtSwath, 0, sizeof(g_ariPrtSwath));
	stop_flag = prepare_flag = prepared_flag = g_check_paper_flag = 0;
	/* Not every global goes back to zero: check_paper_height takes its default constant and
	   g_cut_pages is set to 1. */
	check_paper_height = CHECK_PAPER_HEIGHT_DEFAULT;
	move_to_gap_pos_align_flag = move_to_gap_pos_cut_and_align_flag = 0;
	g_cmd_action_flag = g_func_command = g_iLoadPosOffset = 0;
	g_cmd_fhu_direction = g_cmd_fhu_cutting = g_cmd_fhu_move_amount = 0;
	shiftData = idData = set_id_bit_flag = 0;
	g_iPausePrinting = g_iPauseReady = g_iCollectSwath = 0;
	memset(g_tsrtemp, 0, sizeof(g_tsrtemp));
	g_iNewPenInstalled = g_iServicingMode = 0;
	g_pj_printing = g_pj_ready_to_endprint = 0;
	g_bStartRollChk = g_bBlackMarkAdc = 0;
	g_cut_mode = 0;
	g_cut_pages = 1;
	paper_height = gap_width = g_label_gap_th = g_bmark_width = 0;
	g_media_check_unread = 0;
}

struct printer_info *drv_block(void)
{
	return printer_info;
}

uint32_t drv_cma_virt(void)
{
	return (u32)(uintptr_t)g_cma_virt;
}

/* A linear strcmp search over the name table. An unknown name is logged and hits BUG(), so a
   misspelt name in a test stops there instead of touching some other variable. */
static int *var_by_name(const char *name)
{
	static const struct { const char *name; int *var; } vars[] = {
		{ "stop_flag", &stop_flag },
		{ "prepare_flag", &prepare_flag },
		{ "prepared_flag", &prepared_flag },
		{ "g_check_paper_flag", &g_check_paper_flag },
		{ "check_paper_height", &check_paper_height },
		{ "move_to_gap_pos_align_flag", &move_to_gap_pos_align_flag },
		{ "move_to_gap_pos_cut_and_align_flag", &move_to_gap_pos_cut_and_align_flag },
		{ "g_cmd_action_flag", &g_cmd_action_flag },
		{ "g_cmd_fhu_direction", &g_cmd_fhu_direction },
		{ "g_cmd_fhu_cutting", &g_cmd_fhu_cutting },
		{ "g_cmd_fhu_move_amount", &g_cmd_fhu_move_amount },
		{ "shiftData", &shiftData },
		{ "idData", &idData },
		{ "set_id_bit_flag", &set_id_bit_flag },
		{ "g_iNewPenInstalled", &g_iNewPenInstalled },
		{ "g_iServicingMode", &g_iServicingMode },
		{ "g_func_command", &g_func_command },
		{ "g_iLoadPosOffset", &g_iLoadPosOffset },
		{ "g_cut_mode", &g_cut_mode },
		{ "g_cut_pages", &g_cut_pages },
		{ "paper_height", &paper_height },
		{ "gap_width", &gap_width },
		{ "g_label_gap_th", &g_label_gap_th },
		{ "g_bmark_width", &g_bmark_width },
		{ "g_media_check_unread", &g_media_check_unread },
		{ "g_gap_threshold", &g_gap_threshold },
		{ "g_bStartRollChk", &g_bStartRollChk },
		{ "g_bBlackMarkAdc", &g_bBlackMarkAdc },
		{ "g_pj_printing", &g_pj_printing },
		{ "g_pj_ready_to_endprint", &g_pj_ready_to_endprint },
		{ "g_iPausePrinting", &g_iPausePrinting },
		{ "g_iPauseReady", &g_iPauseReady },
		{ "g_iCollectSwath", &g_iCollectSwath },
		{ "g_iNewPaperCheck", &g_iNewPaperCheck },
		{ "iDivEncInterval", &iDivEncInterval },
		{ "fhu_stop_pos", &fhu_stop_pos },
	};
	unsigned int i;

	for (i = 0; i < ARRAY_SIZE(vars); i++)
		if (!strcmp(vars[i].name, name))
			return vars[i].var;
	pr_err("driver_fixture: unknown variable %s\n", name);
	BUG();
	return NULL;
}

int drv_var(const char *name)
{
	return *var_by_name(name);
}

void drv_set_var(const char *name, int value)
{
	*var_by_name(name) = value;
}

/* The index is not range-checked, so callers must keep it inside g_PrtQ. drv_swath below has the
   same rule for g_ariPrtSwath. */
struct PrtOpt *drv_prtq(unsigned int index)
{
	return &g_PrtQ[index];
}

struct PWM_data *drv_servo(void)
{
	return g_pwm_data;
}

unsigned int drv_print_q_len(void)
{
	return print_q_len();
}

int drv_print_q_get(uint32_t *index)
{
	return print_q_get(index);
}

void drv_print_q_init(void)
{
	print_q_Init();
}

int drv_response_set(uint8_t code, const void *payload, uint32_t len)
{
	return pwm_io_response_set(code, payload, len);
}

int drv_swath(unsigned int index)
{
	return g_ariPrtSwath[index];
}

/* ---- the sensor and motion records, by field name ------------------------ */

#define FIELD(rec, f) { #f, sizeof((rec)->f), offsetof(typeof(*(rec)), f) }

/* One entry per member: the name is the member's name turned into a string by FIELD, and the size
   and offset come from sizeof and offsetof. This lets one lookup read or write members of 1, 2 or
   4 bytes. */
struct field {
	const char *name;
	size_t size;
	size_t offset;
};

static const struct field sensor_fields[] = {
	FIELD(Sensor, enc_dir), FIELD(Sensor, svc_home_sn), FIELD(Sensor, cr_home_sn),
	FIELD(Sensor, jam_sn), FIELD(Sensor, roll_latch), FIELD(Sensor, black_mark_sn),
	FIELD(Sensor, cover), FIELD(Sensor, cutter_home_sn), FIELD(Sensor, cutter_end_sn),
	FIELD(Sensor, adc16), FIELD(Sensor, gap_sn), FIELD(Sensor, adc18),
};

static const struct field motor_fields[] = {
	FIELD(Motor, vref), FIELD(Motor, fhu_dir), FIELD(Motor, hold_mode),
	FIELD(Motor, hold_current_mark),
	FIELD(Motor, svc_irq_cnt), FIELD(Motor, load_paper_flag), FIELD(Motor, svc_pos),
	FIELD(Motor, fhu_pos), FIELD(Motor, fhu_dist), FIELD(Motor, fhu_top),
	FIELD(Motor, fhu_stop_flag), FIELD(Motor, move2cut_flag), FIELD(Motor, swath_feed_flag),
	FIELD(Motor, eject_flag), FIELD(Motor, cut_vref),
	FIELD(Motor, svc_target), FIELD(Motor, svc_dir), FIELD(Motor, svc_err),
	FIELD(Motor, svc_home_cnt), FIELD(Motor, svc_stop_cnt), FIELD(Motor, svc_top),
	FIELD(Motor, svc_decel), FIELD(Motor, svc_vref),
};

/* Finds the entry by name, reports its size through size and returns the record's address plus the
   offset. An unknown name is logged and hits BUG(). */
static void *field_at(void *record, const struct field *fields, size_t n, const char *name,
		      size_t *size)
{
	size_t i;

	for (i = 0; i < n; i++) {
		if (!strcmp(fields[i].name, name)) {
			*size = fields[i].size;
			return (u8 *)record + fields[i].offset;
		}
	}
	pr_err("driver_fixture: unknown field %s\n", name);
	BUG();
	return NULL;
}

static int field_get(void *p, size_t size)
{
	/* A 1-byte field reads as u8 and a 2-byte field as u16, both zero-extended, so 0xFF reads as
	   255, not -1. Any other size is read as s32. */
	return size == 1 ? *(u8 *)p : size == 2 ? *(u16 *)p : *(s32 *)p;
}

static void field_set(void *p, size_t size, int value)
{
	/* Narrow fields keep only the low bits of value: 300 written to a u8 field stores 44. */
	if (size == 1)
		*(u8 *)p = (u8)value;
	else if (size == 2)
		*(u16 *)p = (u16)value;
	else
		*(s32 *)p = value;
}

int drv_sensor_field(const char *name)
{
	size_t size;
	void *p = field_at(Sensor, sensor_fields, ARRAY_SIZE(sensor_fields), name, &size);

	return field_get(p, size);
}

void drv_set_sensor_field(const char *name, int value)
{
	size_t size;
	void *p = field_at(Sensor, sensor_fields, ARRAY_SIZE(sensor_fields), name, &size);

	field_set(p, size, value);
}

int drv_motor_field(const char *name)
{
	size_t size;
	void *p = field_at(Motor, motor_fields, ARRAY_SIZE(motor_fields), name, &size);

	return field_get(p, size);
}

void drv_set_motor_field(const char *name, int value)
{
	size_t size;
	void *p = field_at(Motor, motor_fields, ARRAY_SIZE(motor_fields), name, &size);

	field_set(p, size, value);
}

uint32_t drv_busy_state(void)
{
	/* busy_state is read through READ_ONCE and written through WRITE_ONCE, so each access is one
	   whole read or write of the word. */
	return READ_ONCE(busy_state);
}

void drv_set_busy_state(uint32_t bits)
{
	/* Replaces the whole word, unlike drv_busy_bits_set, which sets bits through state_bits_set. */
	WRITE_ONCE(busy_state, bits);
}

void drv_busy_bits_set(uint32_t bits)
{
	state_bits_set(&busy_state, bits);
}

uint16_t drv_zynq_temp(void)
{
	return zynq_temp;
}

void drv_line_set(const char *name, int value)
{
	int i;

	/* Searches the LINE_COUNT line names and sets the first one that matches. An unknown name is
	   logged and hits BUG(). */
	for (i = 0; i < LINE_COUNT; i++) {
		if (!strcmp(encpwm_line_name(i), name)) {
			encpwm_line_set(i, value);
			return;
		}
	}
	pr_err("driver_fixture: unknown line %s\n", name);
	BUG();
}

void drv_cut_timer_arm(unsigned int ms)
{
	/* The delay is converted from milliseconds to jiffies. mod_timer also re-arms a timer that is
	   already pending. */
	mod_timer(&cut_timer, jiffies + msecs_to_jiffies(ms));
}

int drv_cut_timer_pending(void)
{
	return timer_pending(&cut_timer);
}

/* Another owner of a register range, as a second driver would claim it. */
int drv_claim_range(uint64_t start, uint64_t size, int claim)
{
	/* Passing 0 releases the range. Otherwise a claim that request_mem_region refuses returns
	   -EBUSY. */
	if (!claim) {
		release_mem_region(start, size);
		return 0;
	}
	return request_mem_region(start, size, "other") ? 0 : -EBUSY;
}

void drv_loop_stop(void *drvdata)
{
	/* drvdata must be the encpwm_device of a bound device. */
	struct encpwm_device *encdev = drvdata;

	WRITE_ONCE(encdev->stop, 1);
}

void drv_removal_begun(int begun)
{
	if (begun)
		encpwm_removal_begin();
	else
		encpwm_removal_clear();
}


int drv_take_feed(int *action, int *direction, int *cutting, int *amount)
{
	struct feed_request r;

	/* The four outputs are written only when a request was taken. On 0 they keep whatever the
	   caller put in them. */
	if (!feed_request_take(&r))
		return 0;
	*action = r.action;
	*direction = r.direction;
	*cutting = r.cutting;
	*amount = r.amount;
	return 1;
}

int drv_take_id_bits(int *id, int *count)
{
	return id_bit_take(id, count);
}

int drv_take_carriage_move(struct PWM_data *block)
{
	u8 code = carriage_test_take(block);

	/* Code 0 means no carriage move was pending. Any other code marks the carriage test request
	   done, but only code 1 returns 1. */
	if (!code)
		return 0;
	request_done(&Status->carriage_test_request);
	return code == 1;
}
