// SPDX-License-Identifier: GPL-2.0
/*
 * requests.c - request variables: set by the write() records and the USB
 * entry points, consumed by the 10 ms loop thread in its fixed order.
 * They are plain integers; each has one writer at a time, but for the
 * requests handed over below.
 */
#include <linux/kernel.h>
#include <linux/spinlock.h>
#include <asm/barrier.h>

#include "mechdrive.h"

int stop_flag;
int prepare_flag;
int prepared_flag;
int g_check_paper_flag;
int check_paper_height = CHECK_PAPER_HEIGHT_DEFAULT;
int move_to_gap_pos_align_flag;
int move_to_gap_pos_cut_and_align_flag;
int g_cmd_action_flag;
int g_cmd_fhu_direction;
int g_cmd_fhu_cutting;
int g_cmd_fhu_move_amount;
int shiftData;
int idData;
int set_id_bit_flag;
int g_iNewPenInstalled;
int g_iServicingMode;
int g_func_command;
int g_iLoadPosOffset;
int g_cut_mode;
int g_cut_pages = 1;
int paper_height;
int gap_width;
int g_label_gap_th;
int g_bmark_width;
int g_gap_threshold = GAP_THRESHOLD_DEFAULT;
int g_bStartRollChk;
int g_bBlackMarkAdc;
int g_pj_printing;
int g_pj_ready_to_endprint;
int g_iPausePrinting;
int g_iPauseReady;
int g_ariPrtSwath[PI_BUFFER_COUNT];
int g_iCollectSwath;
int g_tsrtemp[2];
unsigned long g_tick_count;

/* ---- handing requests over to the loop ------------------------------------ */

/*
 * The request bytes of Status lie in the shared block, which is the region's
 * DMA-coherent mapping: on the board's ARMv7 that memory is mapped uncached,
 * in the kernel and in the print server alike. The exclusive loads and stores
 * that an exchange is made of there are only sure to work on cacheable
 * memory; on uncached memory whether a store-exclusive ever succeeds depends
 * on the interconnect, and a loop retrying it could spin for ever. So no
 * request byte is changed with an atomic read-modify-write; each is handed
 * over with single loads and stores in a fixed order:
 *
 *  - a writer stores its code after the values the request carries;
 *  - the loop reads the code, acts on it, and only then stores 0, with
 *    release order: whoever sees the byte back at 0 also sees what the action
 *    did (a carriage move marked busy, a removal's error bits);
 *  - a request that has to wait is left as it is.
 *
 * The driver's own writers (records, ioctls, the buttons, the cover check in
 * the loop and in the PWM interrupt) and the loop meet under request_lock,
 * which lies in ordinary cached memory. A code that one of them writes while
 * the loop acts on the same byte is kept for a later pass instead of being
 * cleared with the request before it. The print server stores its codes
 * without the lock: one byte holds one request, and a code it writes while
 * the loop acts on that byte counts as asked already.
 *
 * The loop's actions that carry values (the feed record and ioctl 19, the
 * pen's ID bits) live in driver variables; their values are written and
 * taken together with the action under the same lock, so that a record that
 * comes while the loop takes the one before is neither mixed with it nor run
 * twice.
 */
static DEFINE_SPINLOCK(request_lock);
static u8 *request_acting;              /* the byte the loop acts on */
static bool request_again;              /* a writer set it again meanwhile */

/* Caller holds request_lock. */
static void request_store(u8 *request, u8 code)
{
	WRITE_ONCE(*request, code);
	if (request == request_acting)
		request_again = true;
}

void request_post(u8 *request, u8 code)
{
	unsigned long flags;

	spin_lock_irqsave(&request_lock, flags);
	request_store(request, code);
	spin_unlock_irqrestore(&request_lock, flags);
}

/* Caller holds request_lock. */
static u8 request_take_locked(u8 *request)
{
	u8 code = READ_ONCE(*request);

	if (code) {
		request_acting = request;
		request_again = false;
	}
	return code;
}

u8 request_take(u8 *request)
{
	unsigned long flags;
	u8 code;

	if (!READ_ONCE(*request))
		return 0;
	spin_lock_irqsave(&request_lock, flags);
	code = request_take_locked(request);
	spin_unlock_irqrestore(&request_lock, flags);
	return code;
}

void request_done(u8 *request)
{
	unsigned long flags;

	spin_lock_irqsave(&request_lock, flags);
	if (request == request_acting && !request_again)
		smp_store_release(request, 0);
	request_acting = NULL;
	spin_unlock_irqrestore(&request_lock, flags);
}

void request_keep(u8 *request)
{
	unsigned long flags;

	spin_lock_irqsave(&request_lock, flags);
	if (request == request_acting)
		request_acting = NULL;
	spin_unlock_irqrestore(&request_lock, flags);
}

void carriage_test_post(const struct PWM_data *block)
{
	unsigned long flags;

	spin_lock_irqsave(&request_lock, flags);
	g_enc_pwm_temp_data = *block;
	request_store(&Status->carriage_test_request, 1);
	spin_unlock_irqrestore(&request_lock, flags);
}

u8 carriage_test_take(struct PWM_data *block)
{
	unsigned long flags;
	u8 code;

	if (!READ_ONCE(Status->carriage_test_request))
		return 0;
	spin_lock_irqsave(&request_lock, flags);
	code = request_take_locked(&Status->carriage_test_request);
	*block = g_enc_pwm_temp_data;
	spin_unlock_irqrestore(&request_lock, flags);
	return code;
}

void feed_request_post(int action)
{
	unsigned long flags;

	spin_lock_irqsave(&request_lock, flags);
	WRITE_ONCE(g_cmd_action_flag, action);
	spin_unlock_irqrestore(&request_lock, flags);
}

void feed_record_post(int direction, int cutting, int amount)
{
	unsigned long flags;

	spin_lock_irqsave(&request_lock, flags);
	g_cmd_fhu_direction = direction;
	g_cmd_fhu_cutting = cutting;
	g_cmd_fhu_move_amount = amount;
	WRITE_ONCE(g_cmd_action_flag, CMDACTION_FEED);
	spin_unlock_irqrestore(&request_lock, flags);
}

void feed_cut_post(int amount)
{
	unsigned long flags;

	spin_lock_irqsave(&request_lock, flags);
	g_cmd_fhu_move_amount = amount;
	WRITE_ONCE(g_cmd_action_flag, CMDACTION_FEEDPAPERFEEDCUT);
	spin_unlock_irqrestore(&request_lock, flags);
}

bool feed_request_take(struct feed_request *r)
{
	unsigned long flags;

	if (!READ_ONCE(g_cmd_action_flag))
		return false;
	spin_lock_irqsave(&request_lock, flags);
	r->action = READ_ONCE(g_cmd_action_flag);
	r->direction = g_cmd_fhu_direction;
	r->cutting = g_cmd_fhu_cutting;
	r->amount = g_cmd_fhu_move_amount;
	WRITE_ONCE(g_cmd_action_flag, 0);
	spin_unlock_irqrestore(&request_lock, flags);
	return r->action != 0;
}

void id_bit_post(int id, int count)
{
	unsigned long flags;

	spin_lock_irqsave(&request_lock, flags);
	shiftData = id;
	idData = count;
	WRITE_ONCE(set_id_bit_flag, 1);
	spin_unlock_irqrestore(&request_lock, flags);
}

bool id_bit_take(int *id, int *count)
{
	unsigned long flags;
	bool asked;

	if (!READ_ONCE(set_id_bit_flag))
		return false;
	spin_lock_irqsave(&request_lock, flags);
	asked = READ_ONCE(set_id_bit_flag);
	*id = shiftData;
	*count = idData;
	WRITE_ONCE(set_id_bit_flag, 0);
	spin_unlock_irqrestore(&request_lock, flags);
	return asked;
}
