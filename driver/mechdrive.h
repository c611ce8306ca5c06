/* SPDX-License-Identifier: GPL-2.0 */
/*
 * mechdrive.h - the driver's own declarations, shared by its .c files.
 *
 * The module is plain functions over global state: the records of write()
 * set request variables and Status bytes that the 10 ms loop thread consumes;
 * ioctls act on the hardware at once. Each mechanism keeps its functions in
 * its own .c file; this header lists what the files call of each other.
 */
#ifndef MECHDRIVE_H
#define MECHDRIVE_H

#include <linux/types.h>
#include <linux/atomic.h>
#include <linux/compiler.h>
#include <linux/fs.h>
#include <linux/mutex.h>
#include <linux/spinlock.h>
#include <linux/wait.h>
#include <linux/poll.h>
#include <linux/mm.h>
#include <linux/device.h>
#include <linux/interrupt.h>
#include <linux/timer.h>

#include "printer_info.h"

struct gpio_desc;

#define ENCPWM_NAME             "enc-pwm"

/* ---- region.c: the DMA region and the shared block ----------------------- */

extern struct printer_info *printer_info;       /* exported: the block */
extern struct qa_block *QA;                     /* block + 92 */
extern struct status_area *Status;              /* block + 276 */
extern struct pen_data *HP_pen;                 /* block + 508 */
extern void *g_cma_virt;                        /* cached alias of the region */
extern dma_addr_t g_cma_phys;                   /* physical address of the region */

int encpwm_region_alloc(struct device *dev, bool reserved_mem);
void encpwm_region_free(struct device *dev);
bool encpwm_region_held(void);
void encpwm_region_map(struct vm_area_struct *vma);

#define QA_DBG(bit)             (QA->qa[QA_DEBUG] & (bit))

/* cma_addr-based kernel address of a region offset, as stored in the block */
static inline u32 encpwm_cma_address(u32 region_offset)
{
	return printer_info->cma_addr + region_offset;
}

/* ---- requests.c: request variables set by records, consumed by the loop -- */

extern int stop_flag;
extern int prepare_flag;
extern int prepared_flag;
extern int g_check_paper_flag;
extern int check_paper_height;
extern int move_to_gap_pos_align_flag;
extern int move_to_gap_pos_cut_and_align_flag;
extern int g_cmd_action_flag;
extern int g_cmd_fhu_direction;
extern int g_cmd_fhu_cutting;
extern int g_cmd_fhu_move_amount;
extern int shiftData;
extern int idData;
extern int set_id_bit_flag;
extern int g_iNewPenInstalled;
extern int g_iServicingMode;
extern int g_func_command;
extern int g_iLoadPosOffset;
extern int g_cut_mode;
extern int g_cut_pages;
extern int paper_height;
extern int gap_width;
extern int g_label_gap_th;
extern int g_bmark_width;
extern int g_gap_threshold;
extern int g_bStartRollChk;
extern int g_bBlackMarkAdc;
extern int g_pj_printing;
extern int g_pj_ready_to_endprint;
extern int g_iPausePrinting;
extern int g_iPauseReady;
extern int g_ariPrtSwath[PI_BUFFER_COUNT];
extern int g_iCollectSwath;
extern int g_tsrtemp[2];
extern unsigned long g_tick_count;

#define CHECK_PAPER_HEIGHT_DEFAULT      10000
#define CHECK_PAPER_HEIGHT_MIN          1000
#define GAP_THRESHOLD_DEFAULT           3000

/* action codes of g_cmd_action_flag */
#define CMDACTION_FEED                  1
#define CMDACTION_FEEDTEST              2
#define CMDACTION_FEEDPAPERFEEDCUT      3
#define CMDACTION_ALIGN                 4

/*
 * Requests handed over to the loop (requests.c). A writer posts; the loop
 * takes a request, acts, and then marks it done, or keeps it for the next
 * pass. The Status request bytes are changed by single stores only.
 */
void request_post(u8 *request, u8 code);
u8 request_take(u8 *request);           /* the code to act on, 0 for none */
void request_done(u8 *request);         /* back to 0 unless posted again meanwhile */
void request_keep(u8 *request);         /* left as it is, for the next pass */
/* carriage test request 1 with its move block (ioctl 9) */
void carriage_test_post(const struct PWM_data *block);
u8 carriage_test_take(struct PWM_data *block);

/* A feed action of g_cmd_action_flag and the values it carries, taken as one. */
struct feed_request {
	int action;
	int direction;
	int cutting;
	int amount;
};

void feed_request_post(int action);     /* an action without values */
void feed_record_post(int direction, int cutting, int amount);
void feed_cut_post(int amount);         /* ioctl 19; the cutting flag stays */
bool feed_request_take(struct feed_request *r);
void id_bit_post(int id, int count);
bool id_bit_take(int *id, int *count);

/* ---- print_queue.c: the driver's queue of buffers to print --------------- */

extern struct PrtOpt g_PrtQ[PI_BUFFER_COUNT];
extern struct mutex g_pwm_printbuf_mutex;

int print_q_put(u32 buf_index);
int print_q_get(u32 *buf_index);
unsigned int print_q_len(void);
void print_q_Init(void);

/* ---- answer_store.c: bytes waiting for read() ---------------------------- */

extern spinlock_t g_pwmio_read_lock;
extern wait_queue_head_t g_WaitQueue_read;
extern wait_queue_head_t g_WaitQueue_write;

struct answer_store;

/* one store per open file, in file->private_data */
struct answer_store *answer_store_open(void);
void answer_store_close(struct answer_store *store);
bool answer_store_ready(struct answer_store *store);
int answer_store_append(struct answer_store *store, const u8 *data, size_t len);
ssize_t answer_store_take_to_user(struct answer_store *store, u8 __user *buf, size_t count);
int pwm_io_response_set(u8 code, const void *payload, u32 len);

/* ---- records.c, ioctl.c, devif.c: the device ----------------------------- */

ssize_t dev_write(struct file *file, const char __user *buf, size_t count, loff_t *pos);
long dev_ioctl(struct file *file, unsigned int cmd, unsigned long arg);
ssize_t dev_read(struct file *file, char __user *buf, size_t count, loff_t *pos);
__poll_t dev_poll(struct file *file, poll_table *wait);
int dev_mmap(struct file *file, struct vm_area_struct *vma);
int dev_open(struct inode *inode, struct file *file);
int dev_release(struct inode *inode, struct file *file);

int encpwm_chrdev_create(void);
void encpwm_chrdev_destroy(void);
bool encpwm_dev_enter(void);
void encpwm_dev_leave(void);

int print_work(struct usb_page_header *header);
void enc_pwm_set_usb_cut_mode(int mode, int pages);
void encpwm_set_servicing_cmd(u8 mode);

/* ---- pwm.c: the FPGA's PWM and encoder register block -------------------- */

#define ENC_REG_SET_OFFSET      0x14
#define CTRL_CR_OUT             0x001
#define CTRL_FHU_OUT            0x002
#define CTRL_SVC_OUT            0x004
#define CTRL_CUT_OUT            0x008
#define CTRL_LCD_OUT            0x010
#define CTRL_CR_INT             0x020
#define CTRL_FHU_INT            0x040
#define CTRL_SVC_INT            0x080
#define CTRL_ENC_RESET          0x400

/* interrupt pending bits of channels 0..4, acknowledged through enc_reg_clr */
#define PEND_CR                 0x010000
#define PEND_FHU                0x020000
#define PEND_SVC                0x040000
#define PEND_CUT                0x080000
#define PEND_LCD                0x100000
#define PEND_ALL                0x1F0000

#define BUSY_FHU                0x1
#define BUSY_CR                 0x2
#define BUSY_SVC                0x4

extern u32 busy_state;
extern u32 int_end_state;

/*
 * busy_state and int_end_state hold one bit per motor. Process context sets
 * a motor's bit when it starts a move, and that motor's interrupt clears it,
 * possibly on the other core while a third party changes another motor's
 * bit. Each change is a single atomic read-modify-write, so none of them can
 * write back a bit another has just changed; readers use READ_ONCE.
 */
static inline void state_bits_set(u32 *word, u32 bits)
{
	u32 old = READ_ONCE(*word);
	u32 seen;

	while ((seen = cmpxchg(word, old, old | bits)) != old)
		old = seen;
}

static inline void state_bits_clear(u32 *word, u32 bits)
{
	u32 old = READ_ONCE(*word);
	u32 seen;

	while ((seen = cmpxchg(word, old, old & ~bits)) != old)
		old = seen;
}
extern int fhu_stop_pos;
extern int iDivEncInterval;

void pwm_regs_init(void __iomem *base);
void pwm_block_init(void __iomem *base);
void pwm_ctrl_set(u32 bits);
void pwm_ctrl_clear(u32 bits);

void cr_pwm_enable(void);
void cr_pwm_disable(void);
void cr_pwm_int_enable(void);
void cr_pwm_int_disable(void);
void cr_pwm_duty_set(u32 duty);
u32 cr_pwm_duty_get(void);
void cr_pwm_period_set(u32 period);
u32 cr_pwm_period_get(void);
void fhu_pwm_enable(void);
void fhu_pwm_disable(void);
void fhu_pwm_int_enable(void);
void fhu_pwm_int_disable(void);
void fhu_pwm_duty_set(u32 duty);
u32 fhu_pwm_duty_get(void);
void fhu_pwm_period_set(u32 period);
u32 fhu_pwm_period_get(void);
void fhu_pwm_pulse_set(u32 mode, u32 count);
u32 fhu_pwm_pulse_get(void);
u32 fhu_pwm_count_get(void);            /* pulses since the channel started */
void svc_pwm_enable(void);
void svc_pwm_disable(void);
void svc_pwm_int_enable(void);
void svc_pwm_int_disable(void);
void svc_pwm_duty_set(u32 duty);
u32 svc_pwm_duty_get(void);
void svc_pwm_period_set(u32 period);
u32 svc_pwm_period_get(void);
u32 svc_pwm_count_get(void);
void cut_pwm_enable(void);
void cut_pwm_disable(void);
void cut_pwm_duty_set(u32 duty);
u32 cut_pwm_duty_get(void);
void cut_pwm_period_set(u32 period);
u32 cut_pwm_period_get(void);
void lcd_pwm_disable(void);
void lcd_pwm_duty_set(u32 duty);
u32 lcd_pwm_duty_get(void);
void lcd_pwm_period_set(u32 period);
u32 lcd_pwm_period_get(void);
s32 enc_positon_get(void);
u32 enc_interval_get(void);
void enc_positon_zero_set(void);

/* ---- motion.c: the motion state record ---------------------------------- */

struct Motor {
	u32 cr_vref;
	u32 cut_vref;
	u32 svc_vref;
	u32 vref;
	u8  load_paper_flag;
	u8  move2cut_flag;
	u8  swath_feed_flag;
	u8  cr_dir;
	u8  fhu_dir;
	u16 fhu_dist;
	s32 fhu_pos;
	u16 fhu_top;
	u16 fhu_decel;
	u8  fhu_stop_flag;
	u8  hold_mode;                  /* 1: feed motor left energised after its move */
	u8  hold_current_mark;          /* 1: lower the feed current to the hold current */
	u8  eject_flag;
	u8  svc_dir;
	u8  svc_target;
	u8  svc_stop_cnt;
	u16 svc_home_cnt;
	u16 svc_irq_cnt;
	u8  svc_err;
	u16 svc_top;
	u16 svc_decel;
	u16 svc_pos;
};

extern struct Motor *Motor;

int encpwm_motion_alloc(void);
void encpwm_motion_free(void);

/* ---- carriage.c: the carriage servo block -------------------------------- */

extern struct PWM_data *g_pwm_data;             /* servo block */
extern struct PWM_data g_enc_pwm_temp_data;     /* block of the next carriage move */

void BrushDC_Init(void);
void BrushDC_VariableInit(void);
void BrushDC_StateStop(void);
void BrushDC_StateError(void);
void BrushDC_Dir_Set(int negative);
void BrushDC_PwmCon(void);
int BrushDC_PwmLimit(int low, int value, int high);
void BrushDC_PIDServo(void);
void BrushDC_Controller_Isr(void);
void BrushDC_Encoder_isr(void);
void BrushDC_DataSave_Get(void);
void calcAccelDecelDistance(void);
void Slow_calcAccelDecelDistance(void);
void carridgeMove(void);
void Slow_PruMove(void);
/* Servo words 0..10 (mask bit n: word n) from the print server, taken
 * between moves; cr_params_apply is the loop's step that takes a waiting set. */
#define CR_PARAM_WORDS          11
void cr_params_set(const s32 *words, u32 mask);
void cr_params_apply(void);
void cr_params_get(struct PWM_data *out);       /* a waiting set shown in place */
extern int g_jamcheck_enc_pos;
extern int g_jamcheck_enc_arr[30];
extern int g_gotohome_mode;             /* 1 while pru_go_to_home runs */

/* servo words past the ones struct PWM_data names */
#define SERVO_WORD(n)           (((s32 *)g_pwm_data)[n])
#define SERVO_STATE             29
#define SERVO_CAPTURE           30
#define SERVO_OUTPUT            35
#define SERVO_REF_SPEED         33
#define SERVO_SPEED             26
#define SERVO_POSITION          16
#define SERVO_RETURN_PASS       41
#define SERVO_PRINT_MODE        42
#define SERVO_NO_EDGE           45

/* ---- capture.c: motion capture ------------------------------------------ */

extern u32 *debug_buffer;                       /* ten areas of 8192 words */
extern u32 *debug_ptr[PI_CAPTURE_AREAS];
extern u32 debugCount[PI_CAPTURE_AREAS];

int encpwm_capture_alloc(void);
void encpwm_capture_free(void);
void Debug_Data_Init(void);

/* ---- sensors.c: the sensor record ----------------------------------------- */

struct Sensor {
	u8  enc_dir;
	u8  cr_dc_fault;
	u8  cr_step_fault;
	u8  fhu_fault;
	u8  cutter_fault;
	u8  usb_otg_oc;
	u8  usb_hub_oc;
	u8  pwr_sw;
	u8  etc_sn;
	u8  svc_home_sn;
	u8  cr_home_sn;
	u8  jam_sn;
	u8  roll_latch;
	u8  black_mark_sn;
	u8  cover;
	u8  cutter_home_sn;
	u8  cutter_end_sn;
	u8  spot_sn;
	u16 adc16;
	u16 gap_sn;
	u16 adc18;
};

extern struct Sensor *Sensor;
extern int g_paper_width_left;
extern int g_paper_width_right;

void sensor_answer_fill(struct sensor_answer *answer);

/* ---- gpio_lines.c: the board's lines by name ----------------------------- */

/* In the order of the device tree's GPIO table: outputs first, then inputs. */
enum encpwm_line {
	LINE_CR_CTRL_MODE,
	LINE_CR_DIR,
	LINE_CR_SLEEP,
	LINE_CR_STEP_MODE0,
	LINE_CR_STEP_MODE1,
	LINE_CR_STEP_MODE2,
	LINE_FHU_DIR,
	LINE_FHU_EN,
	LINE_FHU_MODE0,
	LINE_FHU_MODE1,
	LINE_FHU_MODE2,
	LINE_FHU_NRST,
	LINE_SVC_DIR,
	LINE_SVC_MS1,           /* fan */
	LINE_SVC_MS2,           /* marks the encoder interrupt's run time */
	LINE_SVC_MS3,           /* pen ASIC reset, pulsed with ink-pwr */
	LINE_SVC_EN,
	LINE_SVC_NRST,
	LINE_CUTTER_CTRL_MODE,
	LINE_CUTTER_DIR,
	LINE_CUTTER_SLEEP,
	LINE_BUZZER,
	LINE_PWR_OFF,
	LINE_SPOT_PWR,
	LINE_INK_PWR,           /* pen and carriage board supply, active low */
	LINE_LED_G,             /* paper LED, active low */
	LINE_LED_Y,             /* status LED, active low */
	LINE_LED_R,             /* ink LED, active low */
	LINE_CUT,
	LINE_ENC_A,
	LINE_ENC_B,
	LINE_ENC_ERR,
	LINE_ENC_OUT,
	LINE_ENC_DIR,
	LINE_BTN1,
	LINE_BTN2,
	LINE_BTN3,
	LINE_CR_DC_FAULT,
	LINE_CR_STEP_FAULT,
	LINE_FHU_FAULT,
	LINE_CUTTER_FAULT,
	LINE_USB_OTG_OC,
	LINE_USB_HUB_OC,
	LINE_PWR_SW,
	LINE_ETC_SN,
	LINE_SVC_HOME_SN,       /* 1 = service station away from home */
	LINE_CR_HOME_SN,        /* 1 = carriage at home */
	LINE_JAM_SN,
	LINE_ROLL_SN,
	LINE_BLACK_MARK_SN,
	LINE_COV_SN,            /* 1 = cover open */
	LINE_CUTTER_HOME_SN,
	LINE_CUTTER_END_SN,
	LINE_SPOT_SN,
	LINE_COUNT
};

#define LINE_LAST_OUTPUT        LINE_CUT

const char *encpwm_line_name(enum encpwm_line line);
const char *encpwm_line_label(enum encpwm_line line);
int encpwm_lines_request(struct device *dev, int *numbers);
void encpwm_lines_free(void);
void encpwm_line_set(enum encpwm_line line, int value);
int encpwm_line_get(enum encpwm_line line);

/* ---- probe.c: the platform device ---------------------------------------- */

/* One per bound device. */
struct encpwm_device {
	int enc_irq;
	int pwm_irq;
	u32 mem_start;
	u32 mem_end;                    /* inclusive */
	void __iomem *base;
	int gpio[LINE_COUNT];           /* GPIO numbers, or the error of a missing line */
	int stop;                       /* the loop thread is asked to end */
	struct task_struct *loop;
};

unsigned long dma_get_cma_size_int_byte(struct device *dev);

/* ---- loop.c: the control loop thread -------------------------------------- */

int loop_thread(void *data);
void encpwm_loop_stop(struct encpwm_device *encdev);
/*
 * Removal has begun: every long wait of the loop thread ends early, and no
 * motor output or pen supply is switched on any more (pwm.c, gpio_lines.c).
 * Probe clears it before anything runs.
 */
void encpwm_removal_begin(void);
void encpwm_removal_clear(void);
bool encpwm_removing(void);
/* msleep(ms) that ends when removal begins; false when it did */
bool encpwm_sleep(unsigned int ms);
extern int g_bPruMoveHome;              /* the next home request homes the carriage first */
extern int idState;                     /* the last pen ID bit read-back */

/* ---- buttons.c: the three buttons, debounced over the loop's passes ------- */

#define LOOP_BUTTONS            3

struct loop_key {
	int raw;                        /* this pass */
	int last;                       /* the pass before */
	int pressed;
	int released;
	int stable;
	int count;                      /* equal samples in a row, 0..3 */
};

/* in the order of the lines "btn1", "btn2", "btn3" */
struct loop_buttons {
	struct loop_key key[LOOP_BUTTONS];
};

void check_key(struct loop_buttons *buttons, int index);
void check_btn(struct loop_buttons *buttons);
void keyHandler(struct loop_buttons *buttons);

/* ---- loop_requests.c: the loop's request handlers, in the pass's order ---- */

void checkReceiveCommand(void);
void checkServicingCommand(void);
void checkSpitCommand(void);
void checkEjectCommand(void);
void checkCutCommand(void);
void checkSetIDBitCommand(void);
void checkPruTestCommand(void);
void checkFhuTestCommand(void);
void checkGapAlignCommand(void);
void checkGapCutAlignCommand(void);
void checkPaperCommand(void);
void checkTestPwrCommand(void);
void checkAlignCommand(void);
void checkLoadPaperCommand(void);
void checkIdleTempDelay(void);
int loop_prepare_spit(const char *reset_message);
void loop_state_from_errors(void);
void loop_check_ink_status(void);

/* ---- print_requests.c: the loop's two printing handlers ------------------- */

void checkPreparePrintCommand(void);
void checkStopPrintCommand(void);

/* ---- print_state.c: the printing state at start ------------------------- */

void init_print(int mode);

/* ---- cutter.c ------------------------------------------------------------ */

extern struct timer_list cut_timer;
void cut_timeout_cb(struct timer_list *timer);

/* ---- feed.c: the paper-feed stepper --------------------------------------- */

extern int FHU_SWATH;
extern int g_fhuspeedmode;              /* 1: periods 0x7FFF, 2: 0xFFFF */
extern int g_loadpos_working;           /* slow positioning: top period 0xFFFF */
extern int g_check_label_bm_paper;      /* paper-type check: a third of the speed */
extern int g_iNowPrintingMode;
extern int g_iFhu_pluse_cnt;
extern int g_ifhu_load_gap_cnt;
extern int g_iGapDataPos;
extern int g_iGapDataValid;             /* samples the gap ring holds since its rewind */
extern int g_iBmADCDataPos;
extern u16 g_iBmADC;

/* more consecutive no-paper samples than this: the paper's edge */
#define FHU_LOAD_EDGE_SAMPLES   3

void Fhu_Pwm_Isr(void);
void FHU_START(int direction, int distance);
void FHU_STOP(void);
void FHU_HOLD(void);
void fhu_move(int direction, int distance);
void PAPER_FHU_Wait(int ms);
u32 DOTTOFHUUNIT(u32 rows);

/* ---- media.c: media sensing ----------------------------------------------- */

extern u16 *g_pGapSensorData;           /* gap sensor samples by feed position */
extern u32 *g_pGapSensorHisto;          /* threshold work area */
extern u16 *g_pBmADCSensorData;         /* black-mark sensor samples */
extern int g_iNewPaperCheck;
extern int g_gap_start1, g_gap_end1, g_gap_start2, g_gap_end2;
extern int g_gap_width1, gap_width2;
/* a paper check's outcome not read yet by the media record: its values stay */
extern int g_media_check_unread;
extern int g_bmark_start1, g_bmark_end1, g_bmark_width1, g_bmark_th;
extern int g_bmark_start2, g_bmark_end2, g_bmark_width2;

#define GAP_SAMPLES             0x6000
#define GAP_HISTO_VALUES        12400
#define BM_SAMPLES              0x9000

int encpwm_samples_alloc(void);
void encpwm_samples_free(void);
int get_black_mark_sn(void);

/* the scanner that finds gaps and marks in a ring */
struct edge_scan {
	int state;              /* 0 searching, 999 edge seen, 10..1 inside */
	int run;                /* samples counted in the mark */
	long sum;               /* their sum */
	int rising;
	int th, th2;
	int reset;
	int bm_rule;            /* the gap sensor's mark: count down on a clear rise only */
};
void edge_scan_init(struct edge_scan *s, int rising, int th, int th2, int reset, int bm_rule);
int edge_scan_step(struct edge_scan *s, int sample, int back);
int calc_label_th(int start, int count, int *out);
int calc_bm_th(int start, int count, int *out);
int calc_bmadc_th(int start, int count, int *out);
/* where the scanner ended a mark, and its run */
struct mark_found {
	int end;
	int width;
};
int PAPER_FHU_Wait_until_gap(int limit, int *th, struct mark_found *next);
int PAPER_FHU_Wait_until_bmark(int limit, int *th, struct mark_found *next);
int PAPER_FHU_Wait_until_bmark_using_gapsensor(int limit);
int label_using_gap(int last_move, int fed);
int bm_using_gap(int last_move, int fed);
int bm_using_bmadc(int last_move, int fed);
int check_paper_type(int max_height);
int print_line_ref(void);
/* the stock searched at most for a gap or mark: 300 mm */
#define LABEL_SEARCH_MAX        10946
int label_top_of_form(void);
void align_keep_bm_history(void);
void align_position(int full, int offset);

/* ---- paper_moves.c, cutter.c: paper movements and the cutter -------------- */
extern int g_cut_pages_current_val;
extern int current_page_start_pos;
int paper_empty_check(int printing);
int fhu_units(u32 qa_pos);
void cut_paper(void);
void test_cutter(void);
void print_feed_and_cut(void);
void move_to_cut(int unused);
void label_func_goto_cut_position(void);
int move_to_last2(int fed);
void PAPER_feed(int distance, int wait);
void PAPER_seamless_start(u32 fraction);
int PAPER_swath_feed(int fed, int last, int top_margin);
void PAPER_cut_before_page(int top_margin);
int PAPER_gap_feed(int fed);
int PAPER_go_back_paper_start_pos(void);
int PAPER_go_load_pos(int offset);
void PAPER_InsertPaperFront(void);
int do_paper_load(int attempt);
int remove_paper(void);

/* ---- service.c: the service station --------------------------------------- */

extern int g_bSide_fan;                 /* the side fan runs for the station */
extern int g_iSideFanTick;

void svc_step_isr(void);
int svc_move(int target);
void SVC_STOP(void);
void encpwm_do_cap(void);
void do_change_ink(void);
void do_svc_open(void);
void do_svc_close(int mode);
void do_capping(void);
void do_wiping(void);
void do_wiping_v1(int count);
void DoSpit(void);
void do_svc(void);
int encpwm_do_servicing(int mode);

/* ---- pen_power.c: pen supply, ASIC reset and heating ---------------------- */

extern int g_iTestFirePulseWidth;
extern int g_temp_delay_count;

void asic_power_reset(void);
void pj_ink_pwr_on(void);
void pj_ink_pwr_off(void);
void pru_3v3_power_on(const char *name);
void pru_3v3_power_off(void);
int encpwm_prepare_heat(int temperature, int report);
int encpwm_prepare_doheating(int temperature);

/* ---- carriage_moves.c: carriage moves and homing ------------------------- */

void slow_pru_motor(void);
void pru_go_to_home(int mode);
void pru_go_home(int change);
void PRU_HP_check(int cr);
void DoPruInitPosition(void);
void pru_move_slow(int backward, int distance);
void test_pru_motor1(void);
void test_pru_motor2(void);
int detect_width(void);

/* ---- page_print.c: page printing and firing -------------------------------- */

irqreturn_t enc_irq(int irq, void *dev_id);
extern int enc_irq_int;                 /* capture index of the width scan */
extern int g_iBeforePrintingTick;       /* 10 ms tick of the last page end */

/* What page_print made of a page. */
#define PAGE_PRINTED            1       /* every pass fired: the copy counts */
#define PAGE_STOPPED            0       /* the mechanism or a stop ended it before its end */
#define PAGE_NO_LABEL           (-1)    /* no label start on the stock */
#define PAGE_CUT_SHORT          (-2)    /* stopped after some passes: its paper is waste */
#define PAGE_NOT_BEGUN          (-3)    /* stopped before its first pass; its paper as it found it */

int page_print(int n);
void ChkPrintRun(void);
int print_ticks(void);                  /* 10 ms ticks, for any HZ */
int rest_limit(int collected, int g);   /* ticks of rest that clear the swath count */
int paper_empty_now(void);              /* the printing paper-empty test, into Status */
int fire_settings_pass(int *mode);
void ink_accounting(struct buf_info *info, int swaths);
void paper_counters(const struct buf_info *info, bool complete);

/* ---- print_job_loop.c: the print job worker ------------------------------- */

int pj_loop_worker(void);
int IsBreakPrinting(void);

/* ---- pwm.c: the PWM interrupt ---------------------------------------------- */

irqreturn_t pwm_irq(int irq, void *dev_id);
void pwm_all_off(void);

/* ---- sensors.c: sensors, status tests and LEDs ---------------------------- */

#define ERR_PEN_MASK            (ERR_NO_PEN | ERR_PEN_REJECTED | ERR_INK_EMPTY)
#define ERR_PAPER_MASK          (ERR_JAM | ERR_PAPER_LOAD | ERR_PAPER_EJECT | ERR_PAPER_EMPTY)
#define GAP_NO_PAPER_THRESHOLD  15000
#define ZYNQ_TEMP_FAN_ON        44500   /* XADC counts; the fan runs above it */

extern u16 zynq_temp;
extern int g_gap_no_paper_threshold;

void check_sensor(void);
int status_check_cover(u8 cover, u32 *bits, u8 *state);
int status_is_stop_printing(void);
int status_is_paper_empty_in_printing(int threshold, u32 *bits, u8 *state);
int status_is_paper_empty(int threshold, u32 *bits, u8 *state);
void status_check_printer_status_error_mask(u32 *bits, u8 *state);
void status_check_paperwidth_sensor(int failed, u32 *bits, u8 *state);
void status_check_ink_status(u32 *bits);
int status_check_status(int level);
void check_led_status(int *status_led, int *paper_led, int *ink_led);
void check_fhu_hold(u32 *last_bits);

#endif /* MECHDRIVE_H */
