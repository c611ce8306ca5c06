// SPDX-License-Identifier: GPL-2.0
/*
 * records.c - the command records that write() carries.
 *
 * One record per write(): 64 bytes, 192 for the QA record, 37 for the
 * factory record, 256 for the print-buffer record. Most records only set a
 * request variable or a Status request byte that the loop thread consumes on
 * its next pass; stop, print-buffer, QA, factory and media-information
 * records do their work here, in the writer's thread.
 *
 * Multi-byte fields of a record are big-endian, except the print options and
 * the QA block, which are little-endian words.
 */
#include <linux/kernel.h>
#include <linux/bits.h>
#include <linux/build_bug.h>
#include <linux/module.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <asm/barrier.h>

#include "mechdrive.h"
#include "outside.h"

static inline u16 rec_be16(const u8 *p)
{
	return (u16)((p[0] << 8) | p[1]);
}

static inline u32 rec_be32(const u8 *p)
{
	return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}

static inline u32 rec_le32(const u8 *p)
{
	return ((u32)p[3] << 24) | ((u32)p[2] << 16) | ((u32)p[1] << 8) | p[0];
}

static inline void put_le32(u8 *p, u32 v)
{
	p[0] = v & 0xff;
	p[1] = (v >> 8) & 0xff;
	p[2] = (v >> 16) & 0xff;
	p[3] = (v >> 24) & 0xff;
}

/* Records 2, 42, 43, 44: select downloaded buffers for printing. */
static void select_pages(u8 mask, const u8 *r)
{
	WRITE_ONCE(Status->print_selected, mask);
	Status->image_cnt = mask;
	Status->seamless_flag = r[9];
	Status->seamless_move = rec_be16(&r[10]);
}

static void rec_single_print(const u8 *r)
{
	u8 buf = r[8];
	u8 mask = buf < 8 ? READ_ONCE(Status->downloaded_mask) & (1u << buf) : 0;

	stop_flag = 0;
	Status->page_count = 1;
	Status->single_buffer = buf;
	select_pages(mask, r);
	Status->print_type = 1;
	if (QA_DBG(QA_DEBUG_CMD))
		pr_info("single print start:buf:%d,select:%d,seamless:%d,move:%d\n",
			buf, mask, Status->seamless_flag, Status->seamless_move);
}

static void rec_multi_print(const u8 *r)
{
	u8 mask = r[8] & READ_ONCE(Status->downloaded_mask);

	stop_flag = 0;
	Status->page_count = rec_be16(&r[5]);
	select_pages(mask, r);
	if (QA_DBG(QA_DEBUG_CMD))
		pr_info("multi_page_print:%d,0x%x,0x%x\n", Status->page_count, mask,
			READ_ONCE(Status->downloaded_mask));
	Status->print_type = 1;
}

static void rec_zuva_print(const u8 *r, bool pre)
{
	u8 mask = r[8] & READ_ONCE(Status->downloaded_mask) & (pre ? 0x1 : 0x6);

	select_pages(mask, r);
	if (pre) {
		pr_info("Zuva Pre Print page_print:%d,0x%x,0x%x\n", rec_be16(&r[5]), mask,
			READ_ONCE(Status->downloaded_mask));
		Status->print_type = 3;
	} else {
		pr_info("Zuva Print :%d, %d %d  0x%x,0x%x\n", rec_be16(&r[5]),
			rec_be16(&r[12]), rec_be16(&r[14]), mask, READ_ONCE(Status->downloaded_mask));
		Status->print_type = 4;
	}
}

static void rec_check_paper(const u8 *r)
{
	int height;

	if (Status->error_code_bits & (ERR_JAM | ERR_PAPER_LOAD | ERR_PAPER_EJECT | ERR_PAPER_EMPTY))
		return;
	height = rec_be16(&r[5]);
	check_paper_height = height < CHECK_PAPER_HEIGHT_MIN ? CHECK_PAPER_HEIGHT_DEFAULT : height;
	/* the loop takes the height with the flag */
	smp_store_release(&g_check_paper_flag, 1);
}

void encpwm_set_servicing_cmd(u8 mode)
{
	if (mode == SVC_MODE_NEW_PEN) {
		if (QA->qa[QA_IGNORE_NEW_PEN] == 0) {
			g_iNewPenInstalled = 1;
			pr_notice("%s: PWMCMD_SVC_SERVICING New Pen Installed", __func__);
		} else {
			pr_notice("%s: PWMCMD_SVC_SERVICING SKIP New Pen Installed", __func__);
		}
		return;
	}
	WRITE_ONCE(g_iServicingMode, mode);
	request_post(&Status->service_request, SVC_REQ_SERVICING);
	pr_notice("%s: PWMCMD_SVC_SERVICING Mode is %d", __func__, mode);
}

/*
 * A paper check measures the stock the print server's settings describe:
 * while one runs, and until the print server has read what it measured (or
 * that it measured nothing), the settings' older values would overwrite the
 * measurement before the print server could store it.
 */
static bool media_check_held(void)
{
	return smp_load_acquire(&g_check_paper_flag) || smp_load_acquire(&g_media_check_unread);
}

/*
 * The loop and the feed code read these values while the record is written;
 * the paper type is published last, after the values that go with it.
 */
static void rec_printer_settings(const u8 *r)
{
	u8 type = r[12];
	int cut_mode = (int)rec_be32(&r[8]);
	int height = (int)rec_be32(&r[20]);
	int width = rec_be16(&r[14]);
	int threshold = (int)rec_be32(&r[16]);

	WRITE_ONCE(g_cut_mode, cut_mode);
	pr_info("[PWM] Printer Settings \n = g_cut_mode; %d \n PaperType = %d \n Media = %d \n",
		cut_mode, type, r[13]);

	if ((type == PAPER_GAP_LABEL || type == PAPER_BLACK_MARK) && media_check_held()) {
		smp_store_release(&QA->qa[QA_PAPER_TYPE], type);
		pr_info("[PWM] Set paper type %d: the paper check's measurement is kept (height %d, gap_width %d, threshold %d not taken)\n",
			type, height, width, threshold);
		return;
	}

	switch (type) {
	case PAPER_CONTINUOUS:
		WRITE_ONCE(QA->qa[QA_PAPER_TYPE], 0);
		break;
	case PAPER_GAP_LABEL:
		WRITE_ONCE(paper_height, height);
		WRITE_ONCE(gap_width, width);
		/*
		 * A threshold comes with the length the stock was measured at;
		 * without one it is the settings' default, which need not lie
		 * between this stock's labels and gaps: the gap search learns
		 * its own from the samples then.
		 */
		WRITE_ONCE(g_label_gap_th, height > 0 ? threshold : 0);
		smp_store_release(&QA->qa[QA_PAPER_TYPE], type);
		pr_info("[PWM] Set LABEL paper height = %d, gap_width %d threshold = %d \n",
			height, width, threshold);
		break;
	case PAPER_BLACK_MARK:
		WRITE_ONCE(paper_height, height);
		WRITE_ONCE(g_bmark_width, width);
		smp_store_release(&QA->qa[QA_PAPER_TYPE], type);
		pr_info("[PWM] Set BM paper height = %d, gap_width %d \n", height, width);
		break;
	default:
		break;
	}
}

static void rec_do_action(const u8 *r)
{
	u8 action = r[8];
	int offset;

	pr_info("[PWM][CMD] CMD_DO_ACTION : %d", action);
	switch (action) {
	case DO_ACTION_LABEL_ALIGN:
		pr_info("[PWM][CMD]  Label Align printer status is 1? = %d \n", READ_ONCE(Status->state));
		smp_store_release(&g_func_command, 1);
		break;
	case DO_ACTION_FEEDCUT_ALIGN:
		pr_info("[PWM][CMD]  Feed and Cut and Label Align printer status is 1? = %d \n",
			READ_ONCE(Status->state));
		smp_store_release(&g_func_command, 6);
		break;
	case DO_ACTION_2:
		smp_store_release(&g_func_command, 2);
		break;
	case DO_ACTION_CHECK_PAPER:
		pr_info("[PWM][CMD] Label CMD_DO_ACTION : check_paper start");
		if (!(Status->error_code_bits & 0xF0))
			smp_store_release(&g_check_paper_flag, 1);
		break;
	case DO_ACTION_NONE:
		break;
	case DO_ACTION_5:
		/*
		 * The check is asked for here, not on the loop's next pass, so
		 * that the media answer says it is pending from this write on:
		 * a print server reading it right after cannot take the values
		 * from before the check for its result.
		 */
		pr_info("[PWM]Function : Calc gap calibration and check paper flag\n");
		smp_store_release(&g_check_paper_flag, 1);
		break;
	case DO_ACTION_POWER_OFF:
		pr_info("[PWM] TAVOLIN POWER OFF \n");
		encpwm_line_set(LINE_PWR_OFF, 1);
		break;
	case DO_ACTION_SETLOADPOS:
		offset = (s16)rec_be16(&r[9]);
		pr_info("[PWM] DO_ACTION_SETLOADPOS = %d", offset);
		if (offset < -LOAD_POS_OFFSET_LIMIT || offset > LOAD_POS_OFFSET_LIMIT)
			offset = 0;
		g_iLoadPosOffset = offset;
		smp_store_release(&g_func_command, 4);
		break;
	case DO_ACTION_INSERTPAPERFRONT:
		pr_notice("%s: DO_ACTION_INSERTPAPERFRONT Start", __func__);
		smp_store_release(&g_func_command, 8);
		break;
	default:
		pr_info("[PWM] Command %d Set \n", READ_ONCE(g_func_command));
		smp_store_release(&g_func_command, action);
		break;
	}
}

/*
 * Feed steps to whole millimetres for the log (x 0.0274). The lengths come
 * from the print server's settings record as any 32-bit value: split, the
 * product cannot overflow an int, and every result is the one of
 * steps * 274 / 10000 where that did not overflow.
 */
static int feed_steps_mm(int steps)
{
	return steps / 10000 * 274 + steps % 10000 * 274 / 10000;
}

static void rec_media_info(struct answer_store *answers)
{
	u8 answer[MEDIA_ANSWER_LEN_LONG];
	u8 type = QA->qa[QA_PAPER_TYPE];
	size_t len = MEDIA_ANSWER_LEN_SHORT;
	int checking = smp_load_acquire(&g_check_paper_flag);

	pr_info("[PWM]CMD_MEDIA_INFO: check_paper_flag = %d \n", checking);
	answer[0] = MEDIA_ANSWER_CODE;
	answer[1] = (u8)checking;
	answer[2] = type;
	/* a finished check's outcome is read now: settings may replace it again */
	if (!checking)
		WRITE_ONCE(g_media_check_unread, 0);

	if (type == PAPER_GAP_LABEL) {
		pr_info("[PWM]LABEL paper height mm = %d, <= %d \n", paper_height,
			feed_steps_mm(paper_height));
		pr_info("[PWM]LABEL gap_width_mm = %d, <= %d \n", gap_width,
			feed_steps_mm(gap_width));
		put_le32(&answer[3], paper_height);
		put_le32(&answer[7], gap_width);
		put_le32(&answer[11], g_label_gap_th);
		len = MEDIA_ANSWER_LEN_LONG;
	} else if (type == PAPER_BLACK_MARK) {
		pr_info("[PWM]BM paper height mm = %d, <= %d \n", paper_height,
			feed_steps_mm(paper_height));
		pr_info("[PWM]BM gap_width_mm = %d, <= %d \n", g_bmark_width,
			feed_steps_mm(g_bmark_width));
		put_le32(&answer[3], paper_height);
		put_le32(&answer[7], g_bmark_width);
		put_le32(&answer[11], g_gap_threshold);
		len = MEDIA_ANSWER_LEN_LONG;
	}

	/* to the file that asked; sets response_ready with the bytes */
	answer_store_append(answers, answer, len);
}

/* The servo takes the words between moves (cr_params_set). */
static void rec_qa_motion(const u8 *r)
{
	const u8 *motion = &r[8 + QA_MOTION_OFFSET];
	s32 words[QA_MOTION_WORDS];
	int i;

	BUILD_BUG_ON(QA_MOTION_WORDS != CR_PARAM_WORDS);
	for (i = 0; i < QA_MOTION_WORDS; i++)
		words[i] = (s32)rec_le32(&motion[4 * i]);
	cr_params_set(words, BIT(QA_MOTION_WORDS) - 1);
	WRITE_ONCE(g_bStartRollChk, 1);
}

static void rec_sleep(const u8 *r)
{
	if (r[8] == 0) {
		pwm_ctrl_set(CTRL_LCD_OUT);
		feed_request_post(CMDACTION_ALIGN);
	} else {
		lcd_pwm_disable();
		fhu_pwm_disable();
		encpwm_line_set(LINE_FHU_EN, 1);
	}
}

static void rec_print_buffer(const u8 *r)
{
	const u8 *opt = &r[PRTOPT_RECORD_OFFSET];
	u32 words[sizeof(struct PrtOpt) / 4];
	unsigned int i;
	u32 index;

	for (i = 0; i < ARRAY_SIZE(words); i++)
		words[i] = rec_le32(&opt[4 * i]);
	index = words[offsetof(struct PrtOpt, iBufPos) / 4];
	if (index >= PI_BUFFER_COUNT) {
		pr_err("%s: Print Image Buffer index %u out of range, ignored\n", __func__, index);
		return;
	}
	memcpy(&g_PrtQ[index], words, sizeof(words));

	if (print_q_put(index))
		pr_warn("%s: print queue full, buffer %u not queued\n", __func__, index);
	pr_notice("%s: Print Image Buffer Mask %X = PrtOpt.iBufPos = %d", __func__,
		  READ_ONCE(Status->print_selected), index);
	if (!g_pj_printing) {
		pr_notice("%s: Print Image Mode ON", __func__);
		WRITE_ONCE(Status->waste_pages, 0);
		g_pj_printing = 1;
	}
}

static void rec_update_swath(const u8 *r)
{
	u8 index = r[8];
	int value = (int)rec_be32(&r[9]);

	if (index >= PI_BUFFER_COUNT) {
		pr_err("%s: swath update for buffer %d out of range, ignored\n", __func__, index);
		return;
	}
	if (g_ariPrtSwath[index] != value && QA_DBG(QA_DEBUG_PRINT))
		pr_notice("%s:  [iBufidx %d] Update Swath = %d -> %d", __func__, index,
			  g_ariPrtSwath[index], value);
	g_ariPrtSwath[index] = value;
}

static void dev_write_record(struct file *file, const u8 *r)
{
	u8 code = r[7];

	if (QA_DBG(QA_DEBUG_CMD)) {
		pr_info("cmd:%x\n", code);
		pr_info("load pos:%x,%d\n", (u32)(uintptr_t)QA, QA->load_pos);
	}

	switch (code) {
	case PWMCMD_CMA_INFO:
		printer_info->cma_copy_p_addr = printer_info->p_addr;
		printer_info->cma_copy_size = printer_info->cma_size;
		printer_info->cma_copy_addr = printer_info->cma_addr;
		WRITE_ONCE(printer_info->response_ready, PI_RESPONSE_CMA);
		pr_notice("%s: PWMCMD_CMA_INFO: QA load_pos addr:%x,data:%d ", __func__,
			  (u32)(uintptr_t)&QA->load_pos, QA->load_pos);
		break;
	case PWMCMD_STOPPRINT:
		pr_notice("%s: PWMCMD_STOPPRINT: STOP ", __func__);
		stop_flag = 1;
		mutex_lock(&g_pwm_printbuf_mutex);
		WRITE_ONCE(Status->print_selected, 0);
		mutex_unlock(&g_pwm_printbuf_mutex);
		print_cancel();
		break;
	case PWMCMD_SINGLEPRINT:
		rec_single_print(r);
		break;
	case PWMCMD_PREPAREPRINT:
		if (READ_ONCE(prepared_flag)) {
			pr_notice("%s: PWMCMD_PREPAREPRINT: already prepare\n", __func__);
		} else {
			WRITE_ONCE(prepare_flag, 1);
			pr_notice("%s: PWMCMD_PREPAREPRINT: print prepare", __func__);
		}
		break;
	case PWMCMD_ALIGNREQ:
		Status->align_request = 1;
		break;
	case PWMCMD_CHECKPAPER:
		rec_check_paper(r);
		break;
	case PWMCMD_GAPALIGN:
		if (QA->qa[QA_PAPER_TYPE] != PAPER_CONTINUOUS)
			move_to_gap_pos_align_flag = 1;
		break;
	case PWMCMD_GAPCUTALIGN:
		if (QA->qa[QA_PAPER_TYPE] != PAPER_CONTINUOUS)
			move_to_gap_pos_cut_and_align_flag = 1;
		break;
	case PWMCMD_EJECT:
		request_post(&Status->eject_request, 1);
		stop_flag = 0;
		Motor->eject_flag = 0;
		Motor->move2cut_flag = 0;
		break;
	case PWMCMD_FHUTEST_2:
		pr_notice("%s: PWMCMD_FHUTEST_2: fhu test\n", __func__);
		feed_request_post(CMDACTION_FEEDTEST);
		break;
	case PWMCMD_PRUTEST:
		pr_notice("%s: pru test\n", __func__);
		request_post(&Status->carriage_test_request, 2);
		break;
	case PWMCMD_MULTIPRINT:
		rec_multi_print(r);
		break;
	case PWMCMD_ZUVA_PREPRINT:
		rec_zuva_print(r, true);
		break;
	case PWMCMD_ZUVA_PRINT:
		rec_zuva_print(r, false);
		break;
	case PWMCMD_SPOT_ON:
		if (QA_DBG(QA_DEBUG_CMD))
			pr_info("spot on\n");
		encpwm_line_set(LINE_SPOT_PWR, 1);
		break;
	case PWMCMD_SPOT_OFF:
		if (QA_DBG(QA_DEBUG_CMD))
			pr_info("spot off\n");
		encpwm_line_set(LINE_SPOT_PWR, 0);
		break;
	case PWMCMD_CUT:
		request_post(&Status->cut_request, 1);
		break;
	case PWMCMD_ALIGNPAPER:
		feed_request_post(CMDACTION_ALIGN);
		break;
	case PWMCMD_FEED:
		feed_record_post(r[8], r[9], rec_be16(&r[5]));
		break;
	case PWMCMD_SETIDBIT:
		if (QA_DBG(QA_DEBUG_CMD))
			pr_info("set ink id bit:0x%x:%d\n", (int)rec_be32(&r[8]), r[12]);
		id_bit_post((int)rec_be32(&r[8]), r[12]);
		break;
	case PWMCMD_SVC_HOME:
		request_post(&Status->service_request, SVC_REQ_HOME);
		break;
	case PWMCMD_SVC_PRINTPOS:
		request_post(&Status->service_request, SVC_REQ_PRINT_POS);
		break;
	case PWMCMD_SVC_WIPE:
		request_post(&Status->service_request, SVC_REQ_WIPE);
		break;
	case PWMCMD_SVC_SERVICING:
		encpwm_set_servicing_cmd(r[8]);
		break;
	case PWMCMD_SVC_CAP:
		request_post(&Status->service_request, SVC_REQ_CAP);
		break;
	case PWMCMD_SVC_UNCAP:
		request_post(&Status->service_request, SVC_REQ_UNCAP);
		break;
	case PWMCMD_SPIT:
		pr_info("ENCPWM: TEST SPIT CMD\n");
		if (READ_ONCE(Status->state) == PRT_READY)
			request_post(&Status->spit_request, 1);
		break;
	case PWMCMD_INKPWR_ON:
		Status->pen_power_request = 1;
		break;
	case PWMCMD_INKPWR_OFF:
		Status->pen_power_request = 2;
		break;
	case PWMCMD_PRINTER_SETTINGS:
		rec_printer_settings(r);
		break;
	case PWMCMD_STATUS_CHECK:
		pr_info("[PWM]Check Printer Status Command \n");
		request_post(&Status->service_request, SVC_REQ_STATUS_CHECK);
		break;
	case PWMCMD_BUILD_DATE:
		pr_info("enc_pwm module build : %s - \n", MECHDRIVE_BUILD_DATE);
		get_hpinkjet_build_date();
		break;
	case CMD_DO_ACTION:
		rec_do_action(r);
		break;
	case PWMCMD_FEEDCUT_CURL:
		request_post(&Status->cut_request, 2);
		pr_info("Feed and Cut for CURL\n");
		break;
	case CMD_MEDIA_INFO:
		rec_media_info(file->private_data);
		break;
	case PWMCMD_QA_MOTION:
		rec_qa_motion(r);
		break;
	case PWMCMD_FACTORY:
		WRITE_ONCE(g_bBlackMarkAdc, r[35]);
		break;
	case PWMCMD_SLEEP:
		rec_sleep(r);
		break;
	case PWMCMD_STARTDOC:
		/*
		 * A stop the loop has not come to yet (it may be servicing after
		 * F2) was sent before this document. With no job open and nothing
		 * queued it has nothing left to stop; left set, the loop would
		 * take this document's pages with it, though the server was told
		 * they were taken. A new single or multi print drops it alike.
		 */
		if (stop_flag && !g_pj_printing && !print_q_len()) {
			pr_notice("%s: a stop with no job left before this document: dropped", __func__);
			stop_flag = 0;
		}
		if (!g_pj_printing) {
			pr_notice("%s: Print Start : ready to prepare", __func__);
			/* a new job: its own pages cut off as waste */
			WRITE_ONCE(Status->waste_pages, 0);
			g_pj_printing = 1;
		}
		g_pj_ready_to_endprint = 0;
		break;
	case PWMCMD_PRINTBUF:
		rec_print_buffer(r);
		break;
	case PWMCMD_ENDDOC:
		if (READ_ONCE(Status->print_selected)) {
			pr_notice("%s: PJ PRINTEND but it is  printing %x", __func__,
				  READ_ONCE(Status->print_selected));
		} else {
			g_pj_printing = 0;
			pr_notice("%s: PJ PRINTEND", __func__);
		}
		g_pj_ready_to_endprint = 1;
		break;
	case PWMCMD_PAUSE:
		g_iPausePrinting = 1;
		g_iPauseReady = 0;
		pr_notice("%s: PAUSE PRINTING! %d", __func__, g_iPausePrinting);
		break;
	case PWMCMD_RESUME:
		g_iPausePrinting = 0;
		pr_notice("%s: RESUME PRINTING!, %d", __func__, g_iPausePrinting);
		break;
	case PWMCMD_UPDATESWATH:
		rec_update_swath(r);
		break;
	default:
		break;
	}
}

/*
 * Returns the number of bytes taken (at most one record), or -EFAULT when
 * the record could not be copied whole; a damaged record is not acted on.
 */
ssize_t dev_write(struct file *file, const char __user *buf, size_t count, loff_t *pos)
{
	u8 record[PWMCMD_MAX_LEN];
	size_t n = min_t(size_t, count, sizeof(record));
	ssize_t ret = n;

	if (!encpwm_dev_enter())
		return -ENODEV;
	if (n) {
		memset(record, 0, sizeof(record));
		if (copy_from_user(record, buf, n))
			ret = -EFAULT;
		else
			dev_write_record(file, record);
	}
	encpwm_dev_leave();
	return ret;
}

int print_work(struct usb_page_header *header)
{
	if (QA_DBG(QA_DEBUG_PRINT))
		pr_info("!!!!!!! EncPwm Print Working...Width:%d,Height:%d,Buf:%x,usb:%d,t:%d\n",
			header->Width, header->Height, header->DataAddr, READ_ONCE(Status->usb_status),
			(int)READ_ONCE(g_tick_count));
	if (!READ_ONCE(prepared_flag))
		WRITE_ONCE(prepare_flag, 1);
	else if (QA_DBG(QA_DEBUG_PRINT))
		pr_info("usb already prepare\n");
	return 1;
}
EXPORT_SYMBOL(print_work);

void enc_pwm_set_usb_cut_mode(int mode, int pages)
{
	if (mode != 0 && mode != 1 && mode != 2 && mode != 4) {
		pr_err("%s: mode (%d) is invalid!", __func__, mode);
		return;
	}
	WRITE_ONCE(g_cut_pages, mode == 1 ? pages : 1);
	WRITE_ONCE(g_cut_mode, mode);
	pr_notice("%s: mode (%d), pages (%d) -> (%d), (%d) \n", __func__, mode, pages,
		  mode, mode == 1 ? pages : 1);
}
EXPORT_SYMBOL(enc_pwm_set_usb_cut_mode);
