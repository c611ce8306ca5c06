// SPDX-License-Identifier: GPL-2.0
/*
 * feed.c - the paper-feed stepper on PWM channel 1: the FPGA emits a
 * programmed number of pulses by itself and interrupts on each of them; the
 * handler ramps the period, samples the media sensors by feed position,
 * stops at a paper edge or mark and ramps down over the last 31 pulses.
 *
 * busy_state bit 0 is the only handshake between a starter (loop thread or
 * a write/ioctl path) and the interrupt: set before the channel starts,
 * cleared by FHU_STOP/FHU_HOLD.
 */
#include <linux/kernel.h>
#include <linux/delay.h>
#include <linux/io.h>

#include "mechdrive.h"
#include "outside.h"

// Register indices passed to xadc_axi_read_reg in fhu_sample; the gap reading goes to
// g_pGapSensorData and the black-mark reading to g_pBmADCSensorData.
#define XADC_GAP                17
#define XADC_BLACK_MARK         19
// Once fhu_dist drops to this many pulses or fewer, the interrupt hands the rest of the move to
// the ramp-down branch.
#define FHU_RAMP_PULSES         31
// When black-mark paper is loaded and the gap edge is seen, fhu_dist is set to this many pulses so
// the move runs on instead of holding.
#define FHU_BM_RUN_ON           950
#define FHU_PULSE_MAX           0xFFFF

// Bytes are numbered from 61, so QA_B(78) reads QA->qa[17].
#define QA_B(byte)              (QA->qa[(byte) - 61])
#define MOTION_LOG()            QA_DBG(QA_DEBUG_MOTION)
#define FEED_LOG()              QA_DBG(QA_DEBUG_FEED)

// Denominator of the rows-to-feed-units ratio in DOTTOFHUUNIT.
int FHU_SWATH = 341;
int g_fhuspeedmode;
int g_loadpos_working;
int g_check_label_bm_paper;
int g_iNowPrintingMode;
int g_iFhu_pluse_cnt;
int g_ifhu_load_gap_cnt;
int g_iGapDataPos;
int g_iGapDataValid;
int g_iBmADCDataPos;
u16 g_iBmADC;

// In this file, every write to LINE_FHU_EN goes through here. On other variants the level is
// inverted, so fhu_en_level(1) writes 0.
static inline int fhu_en_level(int energised)
{
	/* the driver variant of QA byte 78 drives the enable line active high */
	return QA_B(78) == 1 ? energised : !energised;
}

// Scales rows by fhuMoveStep/FHU_SWATH in 8-bit fixed point, truncating the ratio first. For
// example, fhuMoveStep 682 gives 682*256/341 = 512, and 10 rows give 5120 >> 8 = 20 units. The
// product rows * ratio is a u32.
u32 DOTTOFHUUNIT(u32 rows)
{
	return (rows * (((u32)QA->fhuMoveStep * 256) / (u32)FHU_SWATH)) >> 8;
}

static void log_gap_values(void)
{
	if (MOTION_LOG())
		pr_info("gap_start1:%d,gap_end1:%d,gap_start2:%d,gap_end2:%d\n",
			g_gap_start1, g_gap_end1, g_gap_start2, g_gap_end2);
}

// After a stop or hold, fhu_pos is set to the end planned in FHU_START. A move cut short by edge
// sensing therefore also leaves fhu_pos at the planned end.
static void snap_stop_pos(const char *what)
{
	if (Motor->fhu_pos != fhu_stop_pos) {
		if (MOTION_LOG())
			pr_info("%s pos:%d,%d\n", what, Motor->fhu_pos, fhu_stop_pos);
		Motor->fhu_pos = fhu_stop_pos;
	}
}

// Clearing BUSY_FHU releases FHU_START's wait and PAPER_FHU_Wait. Clearing int_end_state bit 0
// keeps a one-pulse flag from reaching the next move.
void FHU_STOP(void)
{
	int hold;

	fhu_pwm_disable();
	// The winding stays energised after the stop if stopHoldMode is set or a print type is active;
	// otherwise it is released.
	hold = QA->stopHoldMode || Status->print_type;
	encpwm_line_set(LINE_FHU_EN, fhu_en_level(hold));
	Motor->hold_mode = hold ? 1 : 0;
	Motor->fhu_stop_flag = 0;
	state_bits_clear(&busy_state, BUSY_FHU);
	state_bits_clear(&int_end_state, 1u);
	log_gap_values();
	if (MOTION_LOG()) {
		pr_info("fhu stop dist:%d,H:%d\n", Motor->fhu_dist, Motor->hold_mode);
		pr_info("FHU stop pos:%d,hold_mode:%d\n", Motor->fhu_pos, Motor->hold_mode);
	}
	snap_stop_pos("fhu stop");
	if (MOTION_LOG())
		pr_info("fhu stop pos:%d,%d,h:%d,%d\n", Motor->fhu_pos, fhu_stop_pos,
			QA->stopHoldMode, Motor->hold_mode);
	if (paper_empty_check(0)) {
		/* paper ran out: let it be pulled out */
		encpwm_line_set(LINE_FHU_EN, fhu_en_level(0));
		Motor->hold_mode = 0;
	}
}

// Unlike FHU_STOP, this always energises the winding first. It releases it on empty paper only
// outside printing mode and when QA_B(67) is not 4.
void FHU_HOLD(void)
{
	fhu_pwm_disable();
	encpwm_line_set(LINE_FHU_EN, fhu_en_level(1));
	log_gap_values();
	Motor->fhu_stop_flag = 0;
	Motor->hold_mode = 1;
	state_bits_clear(&busy_state, BUSY_FHU);
	state_bits_clear(&int_end_state, 1u);
	if (MOTION_LOG())
		pr_info("fhu hold dist:%d\n", Motor->fhu_dist);
	snap_stop_pos("fhu hold");
	if (paper_empty_check(0) && g_iNowPrintingMode == 0 && QA_B(67) != 4) {
		encpwm_line_set(LINE_FHU_EN, fhu_en_level(0));
		Motor->hold_mode = 0;
	}
}

/* Pulses of a distance in the microstep mode; the pins follow the mode. */
static long fhu_mode_pulses(int mode, int distance)
{
	// Row m holds bits 0, 1 and 2 of m for MODE0..2. Only mode 2 takes its MODE2 level from the
	// variant instead.
	static const u8 pins[8][3] = {
		{ 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 },
		{ 0, 0, 1 }, { 1, 0, 1 }, { 0, 1, 1 }, { 1, 1, 1 },
	};
	// Modes above 7 are driven as mode 7 and take 16 pulses per unit, the same as modes 5 and 6.
	// For example, distance 100 in mode 3 gives 200 pulses.
	int m = mode > 7 ? 7 : mode;
	int mode2 = pins[m][2];

	if (m == 2)
		mode2 = QA_B(78) == 1;
	encpwm_line_set(LINE_FHU_MODE0, pins[m][0]);
	encpwm_line_set(LINE_FHU_MODE1, pins[m][1]);
	encpwm_line_set(LINE_FHU_MODE2, mode2);
	switch (m) {
	case 0: return distance >> 2;
	case 1: return distance >> 1;
	case 2: return distance;
	case 3: return (long)distance * 2;
	case 4: return (long)distance * 4;
	default: return (long)distance * 16;
	}
}

// Pairs with fhu_mode_pulses: for modes 0 to 4, pulses times period stays distance*period/2, so at
// a constant period the move takes the same time in each of those modes.
static u32 fhu_scale(u32 period, int mode)
{
	switch (mode) {
	case 0: return period << 1;
	case 1: return period;
	case 2: return period >> 1;
	case 3: return period >> 2;
	case 4: return period >> 3;
	default: return period >> 4;
	}
}

// Waits without a limit, polling every 10 ms, for a running move to clear BUSY_FHU. It then sets
// the reference current, programs the pulse count and the periods, and starts the channel.
void FHU_START(int direction, int distance)
{
	int mode = QA->fhu_motor_mode;
	long pulses;
	u32 top, start, reg;
	u8 eject;

	if (QA->mechaDisable & 1) {
		if (MOTION_LOG())
			pr_info("mecha disabled\n");
		return;
	}
	if (distance <= 0) {
		if (MOTION_LOG())
			pr_info("fhu move distance is less than 0,%d\n", distance);
		return;
	}
	while (READ_ONCE(busy_state) & BUSY_FHU) {
		if (MOTION_LOG())
			pr_info(".");
		msleep(10);
	}
	Motor->vref = QA->fhuCurrent2 > 127 ? 127 : QA->fhuCurrent2;
	ad8801_write(0, Motor->vref);
	if (MOTION_LOG())
		pr_info("fhu mode:%d\n", mode);
	pulses = fhu_mode_pulses(mode, distance);
	/*
	 * The pulse register and fhu_dist hold 16 bits. A larger count would
	 * wrap to a short move; none at all would never interrupt, so busy bit
	 * 0 would stay set and the next start wait for ever.
	 */
	if (pulses > FHU_PULSE_MAX) {
		pr_warn("fhu pulse count %ld clamped to %d\n", pulses, FHU_PULSE_MAX);
		pulses = FHU_PULSE_MAX;
	}
	if (pulses <= 0) {
		pr_info("dist=0\n");
		return;
	}
	// Larger periods are slower. The top period is doubled for move-to-cut or eject and tripled
	// for the label/black-mark check, then scaled to the mode.
	top = QA->fhuSpeed;
	eject = READ_ONCE(Status->eject_request);
	if (Motor->move2cut_flag || eject) {
		top *= 2;
		pr_info("%s:  move2cut_flag = %d, eject_flag = %d", __func__,
			Motor->move2cut_flag, eject);
	}
	if (g_check_label_bm_paper) {
		top *= 3;
		pr_info("%s:  load_paper_flag = %d, check_label_bm_paper = %d", __func__,
			Motor->load_paper_flag, g_check_label_bm_paper);
	}
	top = fhu_scale(top, mode);
	if (mode <= 3 && top >= 0x10000)
		top = 0xFFFF;
	if (g_loadpos_working)
		top = 0xFFFF;
	if (g_fhuspeedmode == 1)
		top = 0x7FFF;
	else if (g_fhuspeedmode == 2)
		top = 0xFFFF;
	/* the period register holds 16 bits */
	if (top > 0xFFFF)
		top = 0xFFFF;
	Motor->fhu_top = (u16)top;

	// The ramp starts at the slower of the start and top periods. For example, in mode 2,
	// fhuStartSpeed 4000 and fhuSpeed 1000 give start 2000, top 500 and fhu_decel 46.
	start = fhu_scale(QA->fhuStartSpeed, mode);
	if (start > 0xFFFF)
		start = 0xFFFF;
	if (g_fhuspeedmode == 1)
		start = 0x7FFF;
	else if (g_fhuspeedmode == 2)
		start = 0xFFFF;
	else if (start < top)
		start = top;
	Motor->fhu_decel = (u16)((start - top) / 32);
	/*
	 * A period of 0 never pulses: the move would never end, and busy bit 0
	 * would hold every wait for the feed, the loop's and a removal's, for
	 * ever. A QA block without a feed speed gets no move.
	 */
	if (!top) {
		pr_err("[PWM] fhu move refused: no feed speed (QA fhuSpeed %u, mode %d)\n",
		       QA->fhuSpeed, mode);
		return;
	}
	Motor->fhu_dist = (u16)pulses;
	if (MOTION_LOG())
		pr_info("fhu start vref:%d,dist:%d\n", Motor->vref, Motor->fhu_dist);
	SERVO_WORD(43) = Motor->fhu_dist - 1;

	// Set before the channel starts, because the interrupt returns at once while this bit is
	// clear.
	state_bits_set(&busy_state, BUSY_FHU);
	// On a direction change, fhu_pos is shifted by fhuBackrashOffset before the stop position is
	// computed from it.
	if (direction != Motor->fhu_dir) {
		if (Motor->fhu_dir == 1)
			Motor->fhu_pos += QA->fhuBackrashOffset;
		else
			Motor->fhu_pos -= QA->fhuBackrashOffset;
	}
	Motor->fhu_dir = (u8)direction;
	// Bit 0 of QA_B(90) inverts the direction line.
	encpwm_line_set(LINE_FHU_DIR, (direction == 1) ^ (QA_B(90) & 1));
	encpwm_line_set(LINE_FHU_NRST, QA_B(78) == 1 ? 0 : 1);
	Motor->fhu_stop_flag = 0;

	if (MOTION_LOG()) {
		pr_info("fhu speed:start:%d,top:%d,decel:%d\n", start, top, Motor->fhu_decel);
		pr_info("fhu,dir:%d, distance:%d, pos:%d\n", direction, distance, Motor->fhu_pos);
		pr_info("fhu_stop_flag:%d, %d\n", Motor->fhu_stop_flag, Motor->svc_stop_cnt);
		pr_info("fhu,dir:%d, distance:%d, pos:%d\n", direction, distance, Motor->fhu_pos);
	}
	// Direction 1 counts the position down and direction 0 counts it up, matching the interrupt,
	// which adds 1 when fhu_dir is 0.
	if (direction == 1)
		fhu_stop_pos = Motor->fhu_pos - Motor->fhu_dist;
	else
		fhu_stop_pos = Motor->fhu_pos + Motor->fhu_dist;

	fhu_pwm_period_set(start);
	fhu_pwm_duty_set(start / 2);
	// The register takes mode bits and the count; the read-back only feeds the log.
	fhu_pwm_pulse_set(4 | (QA_B(97) & 3), Motor->fhu_dist);
	reg = fhu_pwm_pulse_get();
	if (MOTION_LOG())
		pr_info("fhu_pulse:0x%x\n", reg);
	// The first interrupt compares the hardware count against 0.
	g_iFhu_pluse_cnt = 0;
	// With int_end_state bit 0 set and a nonzero stop flag, the first interrupt takes the ramp
	// branch and stops at once.
	if (Motor->fhu_dist == 1) {
		/* the first interrupt ends a one-pulse move */
		state_bits_set(&int_end_state, 1);
		Motor->fhu_stop_flag = 32;
	}
	fhu_pwm_enable();
	fhu_pwm_int_enable();
	encpwm_line_set(LINE_FHU_EN, fhu_en_level(1));
}

// Only a zero distance is refused here; FHU_START refuses negative ones.
void fhu_move(int direction, int distance)
{
	if (distance == 0) {
		pr_info("dist=0\n");
		return;
	}
	if (MOTION_LOG())
		pr_info("fhu direction: %d, distance: %d,pos:%d,hold:%d\n", direction, distance,
			Motor->fhu_pos, Motor->hold_mode);
	FHU_START(direction, distance);
}

// Polls up to ms/10 times, 10 ms apart; for example, ms 25 allows two sleeps. A timeout or
// stop_flag only returns; it does not stop the motor.
void PAPER_FHU_Wait(int ms)
{
	int steps = ms / 10;

	while (READ_ONCE(busy_state) & BUSY_FHU) {
		if (steps-- <= 0 || stop_flag) {
			pr_info("[PWM]%s: Timeout %d \n", __func__, ms);
			return;
		}
		msleep(10);
	}
}

// Stores the sample at the current ring position, then steps forward or back. Reverse feed
// rewinds, so later samples overwrite; the valid count stays between 0 and GAP_SAMPLES.
static void fhu_sample(int forward)
{
	u16 gap = 0;
	u16 bm = 0;

	Sensor->black_mark_sn = (u8)get_black_mark_sn();
	xadc_axi_read_reg(XADC_GAP, &gap);
	Sensor->gap_sn = gap;
	g_pGapSensorData[g_iGapDataPos] = gap;
	xadc_axi_read_reg(XADC_BLACK_MARK, &bm);
	g_iBmADC = bm;
	g_pBmADCSensorData[g_iBmADCDataPos] = bm;
	if (forward) {
		if (g_iGapDataValid < GAP_SAMPLES)
			g_iGapDataValid++;
		if (++g_iGapDataPos >= GAP_SAMPLES)
			g_iGapDataPos = 0;
		if (++g_iBmADCDataPos >= BM_SAMPLES)
			g_iBmADCDataPos = 0;
	} else {
		if (g_iGapDataValid > 0)
			g_iGapDataValid--;
		if (--g_iGapDataPos < 0)
			g_iGapDataPos = GAP_SAMPLES - 1;
		if (--g_iBmADCDataPos < 0)
			g_iBmADCDataPos = BM_SAMPLES - 1;
	}
}

// The low 16 bits are the pulses the hardware still has to emit; 0 means it has counted out.
static inline int fhu_pulses_left(void)
{
	return fhu_pwm_pulse_get() & 0xffff;
}

// Mode 1 needs more than FHU_LOAD_EDGE_SAMPLES consecutive samples above the threshold. It then
// clears load_paper_flag so it triggers once. Mode 2 holds when the black-mark line reads 0.
static void fhu_edge_sensing(void)
{
	switch (Motor->load_paper_flag) {
	case 1:
		if (Sensor->gap_sn > GAP_NO_PAPER_THRESHOLD)
			g_ifhu_load_gap_cnt++;
		else
			g_ifhu_load_gap_cnt = 0;
		if (g_ifhu_load_gap_cnt > FHU_LOAD_EDGE_SAMPLES) {
			if (READ_ONCE(g_bBlackMarkAdc) == 1 && QA_B(67) == PAPER_BLACK_MARK) {
				Motor->fhu_dist = FHU_BM_RUN_ON;
			} else {
				Motor->fhu_dist = 0;
				FHU_HOLD();
			}
			Motor->load_paper_flag = 0;
		}
		break;
	case 2:
		if (Sensor->black_mark_sn == 0) {
			pr_info("STOP INSERT FRONT\n");
			FHU_HOLD();
		}
		break;
	default:
		g_ifhu_load_gap_cnt = 0;
		break;
	}
}

/* Feed pulse, from pwm_irq on a channel-1 interrupt. */
void Fhu_Pwm_Isr(void)
{
	int forward = Motor->fhu_dir == 0;
	u32 p, c, n;

	pwm_ctrl_clear(PEND_FHU);
	p = fhu_pwm_period_get();
	c = fhu_pwm_count_get();
	// If the hardware count moved by more than one since the last interrupt, two samples are taken
	// to catch up, never more.
	n = (c - (u32)g_iFhu_pluse_cnt) > 1 ? 2 : 1;
	while (n--)
		fhu_sample(forward);
	g_iFhu_pluse_cnt = (int)c;

	if (!(READ_ONCE(busy_state) & BUSY_FHU))
		return;
	fhu_edge_sensing();
	// Checked again because edge sensing may have called FHU_HOLD.
	if (!(READ_ONCE(busy_state) & BUSY_FHU))
		return;

	// Ramp-down: each pulse lengthens the period by 1/16, for example 1000 to 1062, until the flag
	// counts to 0, int_end_state is set, or the hardware has no pulses left.
	if (Motor->fhu_stop_flag) {
		if (Motor->fhu_dist)
			Motor->fhu_dist--;
		Motor->fhu_pos += forward ? 1 : -1;
		if (READ_ONCE(int_end_state) & 1) {
			Motor->fhu_dist = 0;
			FHU_STOP();
			return;
		}
		if (--Motor->fhu_stop_flag == 0) {
			if (FEED_LOG())
				pr_info("&&&&&&&&&&&&&&&\n");
			Motor->fhu_dist = 0;
			FHU_STOP();
			return;
		}
		p += p >> 4;
		if (p > 0xFFFF)
			p = 0xFFFF;
		fhu_pwm_period_set(p);
		fhu_pwm_duty_set(p / 2);
		if (FEED_LOG())
			pr_info(",%d-%d", Motor->fhu_stop_flag, p);
		if (fhu_pulses_left() == 0) {
			Motor->fhu_dist = 0;
			FHU_STOP();
		}
		return;
	}

	// Acceleration: the period shrinks by (p - top) * fhuAccel / 256, at least by 4, and never
	// below top. For example, p 2000, top 500 and accel 64 give 1625. It is written even, with
	// duty at half the period.
	if (Motor->fhu_top < p) {
		u32 step = ((p - Motor->fhu_top) * QA->fhuAccel) >> 8;

		p -= step > 4 ? step : 4;
		if ((int)p < Motor->fhu_top)
			p = Motor->fhu_top;
		fhu_pwm_period_set(p & ~1u);
		fhu_pwm_duty_set(p / 2);
	}
	if (READ_ONCE(busy_state) & BUSY_FHU) {
		Motor->fhu_pos += forward ? 1 : -1;
		Motor->fhu_dist--;
		// Entering the last pulses sets fhu_stop_flag to the remainder, so the following
		// interrupts take the ramp branch.
		if (Motor->fhu_dist <= FHU_RAMP_PULSES) {
			if (FEED_LOG())
				pr_info("################\n");
			if (Motor->fhu_dist == 0) {
				if (FEED_LOG())
					pr_info("#");
				FHU_STOP();
			}
			Motor->fhu_stop_flag = (u8)Motor->fhu_dist;
		}
	}
	// A counted-out hardware channel ends the move even if fhu_dist has not reached 0.
	if ((READ_ONCE(busy_state) & BUSY_FHU) && fhu_pulses_left() == 0) {
		Motor->fhu_dist = 0;
		FHU_STOP();
	}
}
