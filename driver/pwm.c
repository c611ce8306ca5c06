// SPDX-License-Identifier: GPL-2.0
/*
 * pwm.c - accessors of the FPGA's PWM and encoder register block.
 *
 * Five PWM channels (carriage DC motor, feed stepper, service-station
 * stepper, cutter, LCD backlight), each with one duty/period word and one
 * pulse counter, and the encoder. Control bits are set through one word and
 * cleared through another, so no accessor needs a read-modify-write of the
 * control state. Each accessor is one register access without locking.
 */
#include <linux/kernel.h>
#include <linux/io.h>
#include <linux/delay.h>
#include <linux/interrupt.h>

#include "mechdrive.h"
#include "outside.h"

#define FHU_PULSE_IDLE          0x40000000u
#define ENC_ZERO_ATTEMPTS       100

#define SENSOR_POLL_EVERY       10      /* PWM interrupts per sensor poll */
#define ADC16_REFRESH_AT        5
#define XADC_ADC16              16

void __iomem *pwm0_reg;
void __iomem *pwm1_reg;
void __iomem *pwm2_reg;
void __iomem *pwm3_reg;
void __iomem *pwm4_reg;
void __iomem *enc_position;     /* read: encoder position */
void __iomem *enc_reg_set;      /* write: set control bits */
void __iomem *enc_width;        /* read: last encoder interval */
void __iomem *enc_reg_clr;      /* write: clear control bits, acknowledge */
void __iomem *enc_reg;          /* pending interrupts */
void __iomem *pwm0_cnt;
void __iomem *pwm1_cnt;
void __iomem *pwm2_cnt;
void __iomem *pwm3_cnt;
void __iomem *pwm4_cnt;
void __iomem *pwm1_pulse;

u32 busy_state;
u32 int_end_state;
static int pwn_irq_cnt;         /* PWM interrupts since the last sensor poll, 0..9 */
int fhu_stop_pos;
int iDivEncInterval;

void pwm_regs_init(void __iomem *base)
{
	pwm0_reg = base + 0x00;
	pwm1_reg = base + 0x04;
	pwm2_reg = base + 0x08;
	pwm3_reg = base + 0x0C;
	pwm4_reg = base + 0x10;
	enc_position = base + 0x14;
	enc_reg_set = base + 0x14;
	enc_width = base + 0x18;
	enc_reg_clr = base + 0x18;
	enc_reg = base + 0x1C;
	pwm0_cnt = base + 0x20;
	pwm1_cnt = base + 0x24;
	pwm2_cnt = base + 0x28;
	pwm3_cnt = base + 0x2C;
	pwm4_cnt = base + 0x30;
	pwm1_pulse = base + 0x34;
}

#define LCD_DUTY_DEFAULT        0x2300

/*
 * The block as probe leaves it: feed pulse register idle, backlight duty set,
 * interrupt status cleared and the backlight on; no motor runs.
 */
void pwm_block_init(void __iomem *base)
{
	pwm_regs_init(base);
	writel(FHU_PULSE_IDLE, pwm1_pulse);
	lcd_pwm_duty_set(LCD_DUTY_DEFAULT);
	writel(0, enc_reg);
	pwm_ctrl_set(CTRL_LCD_OUT);
	pwn_irq_cnt = 0;
	WRITE_ONCE(busy_state, 0);
	WRITE_ONCE(int_end_state, 0);
}

/*
 * Once removal has begun, no motor starts (or starts again). A move that is
 * refused is over at once: whoever waits for its channel to go idle, however
 * long it would wait, goes on.
 */
void pwm_ctrl_set(u32 bits)
{
	if (encpwm_removing()) {
		if (bits & CTRL_CR_OUT)
			state_bits_clear(&busy_state, BUSY_CR);
		if (bits & CTRL_FHU_OUT)
			state_bits_clear(&busy_state, BUSY_FHU);
		if (bits & CTRL_SVC_OUT)
			state_bits_clear(&busy_state, BUSY_SVC);
		bits &= ~(CTRL_CR_OUT | CTRL_FHU_OUT | CTRL_SVC_OUT | CTRL_CUT_OUT);
	}
	if (bits)
		writel(bits, enc_reg_set);
}

void pwm_ctrl_clear(u32 bits)
{
	writel(bits, enc_reg_clr);
}

/* duty lives in bits 31-16, period in bits 15-0 of a channel word */
static void chan_duty_set(void __iomem *reg, u32 duty)
{
	writel((readl(reg) & 0xffff) | ((duty & 0xffff) << 16), reg);
}

static u32 chan_duty_get(void __iomem *reg)
{
	return readl(reg) >> 16;
}

static void chan_period_set(void __iomem *reg, u32 period)
{
	writel((readl(reg) & 0xffff0000) | (period & 0xffff), reg);
}

static u32 chan_period_get(void __iomem *reg)
{
	return readl(reg) & 0xffff;
}

void cr_pwm_enable(void)
{
	state_bits_set(&busy_state, BUSY_CR);
	pwm_ctrl_set(CTRL_CR_OUT);
}

void cr_pwm_disable(void)
{
	state_bits_clear(&busy_state, BUSY_CR);
	pwm_ctrl_clear(CTRL_CR_OUT);
	cr_pwm_int_disable();
}

void cr_pwm_int_enable(void)    { pwm_ctrl_set(CTRL_CR_INT); }
void cr_pwm_int_disable(void)   { pwm_ctrl_clear(CTRL_CR_INT); }
void cr_pwm_duty_set(u32 duty)  { chan_duty_set(pwm0_reg, duty); }
u32 cr_pwm_duty_get(void)       { return chan_duty_get(pwm0_reg); }
void cr_pwm_period_set(u32 p)   { chan_period_set(pwm0_reg, p); }
u32 cr_pwm_period_get(void)     { return chan_period_get(pwm0_reg); }

void fhu_pwm_enable(void)       { pwm_ctrl_set(CTRL_FHU_OUT); }

/*
 * A move stopped before it emitted all its pulses did not reach the end
 * position computed at its start: move that position back by what is left.
 */
void fhu_pwm_disable(void)
{
	u32 counted = readl(pwm1_cnt) >> 16;
	u32 left = readl(pwm1_pulse) & 0xffff;

	if (left && (READ_ONCE(busy_state) & BUSY_FHU)) {
		if (QA_DBG(QA_DEBUG_MOTION))
			pr_info("dir:%d,old_stop_pos:%d,move_dstance:%d\n", Motor->fhu_dir,
				fhu_stop_pos, left);
		if (Motor->fhu_dir == 1)
			fhu_stop_pos += left;
		else
			fhu_stop_pos -= left;
	}
	state_bits_clear(&busy_state, BUSY_FHU);
	pwm_ctrl_clear(CTRL_FHU_OUT);
	writel(FHU_PULSE_IDLE, pwm1_pulse);
	fhu_pwm_int_disable();
	if (QA_DBG(QA_DEBUG_MOTION))
		pr_info("fhu cnt:%d,%d\n", counted, left);
}

void fhu_pwm_int_enable(void)   { pwm_ctrl_set(CTRL_FHU_INT); }
void fhu_pwm_int_disable(void)  { pwm_ctrl_clear(CTRL_FHU_INT); }
void fhu_pwm_duty_set(u32 duty) { chan_duty_set(pwm1_reg, duty); }
u32 fhu_pwm_duty_get(void)      { return chan_duty_get(pwm1_reg); }
void fhu_pwm_period_set(u32 p)  { chan_period_set(pwm1_reg, p); }
u32 fhu_pwm_period_get(void)    { return chan_period_get(pwm1_reg); }

void fhu_pwm_pulse_set(u32 mode, u32 count)
{
	writel((mode << 28) | (count & 0xffff), pwm1_pulse);
}

u32 fhu_pwm_pulse_get(void)     { return readl(pwm1_pulse); }
u32 fhu_pwm_count_get(void)     { return readl(pwm1_cnt) >> 16; }

void svc_pwm_enable(void)       { pwm_ctrl_set(CTRL_SVC_OUT); }

void svc_pwm_disable(void)
{
	u32 counted = readl(pwm2_cnt) >> 16;

	pwm_ctrl_clear(CTRL_SVC_OUT);
	svc_pwm_int_disable();
	if (QA_DBG(QA_DEBUG_MOTION))
		pr_info("svc cnt:%d\n", counted);
}

void svc_pwm_int_enable(void)   { pwm_ctrl_set(CTRL_SVC_INT); }
void svc_pwm_int_disable(void)  { pwm_ctrl_clear(CTRL_SVC_INT); }
void svc_pwm_duty_set(u32 duty) { chan_duty_set(pwm2_reg, duty); }
u32 svc_pwm_duty_get(void)      { return chan_duty_get(pwm2_reg); }
void svc_pwm_period_set(u32 p)  { chan_period_set(pwm2_reg, p); }
u32 svc_pwm_period_get(void)    { return chan_period_get(pwm2_reg); }
u32 svc_pwm_count_get(void)     { return readl(pwm2_cnt); }

void cut_pwm_enable(void)       { pwm_ctrl_set(CTRL_CUT_OUT); }
void cut_pwm_disable(void)      { pwm_ctrl_clear(CTRL_CUT_OUT); }
void cut_pwm_duty_set(u32 duty) { chan_duty_set(pwm3_reg, duty); }
u32 cut_pwm_duty_get(void)      { return chan_duty_get(pwm3_reg); }
void cut_pwm_period_set(u32 p)  { chan_period_set(pwm3_reg, p); }
u32 cut_pwm_period_get(void)    { return chan_period_get(pwm3_reg); }

void lcd_pwm_disable(void)      { pwm_ctrl_clear(CTRL_LCD_OUT); }
void lcd_pwm_duty_set(u32 duty) { chan_duty_set(pwm4_reg, duty); }
u32 lcd_pwm_duty_get(void)      { return chan_duty_get(pwm4_reg); }
void lcd_pwm_period_set(u32 p)  { chan_period_set(pwm4_reg, p); }
u32 lcd_pwm_period_get(void)    { return chan_period_get(pwm4_reg); }

s32 enc_positon_get(void)
{
	return (s32)readl(enc_position);
}

u32 enc_interval_get(void)
{
	return readl(enc_width) >> iDivEncInterval;
}

void enc_positon_zero_set(void)
{
	int i;

	for (i = 0; i < ENC_ZERO_ATTEMPTS; i++) {
		pwm_ctrl_set(CTRL_ENC_RESET);
		udelay(1);
		pwm_ctrl_clear(CTRL_ENC_RESET);
		pr_info("%s:  position set 0:%d\n", __func__, enc_positon_get());
		if (enc_positon_get() == 0)
			break;
	}
}

/*
 * Motor outputs and channel interrupts off, pending interrupts acknowledged
 * and the feed pulse register idle: what removal leaves behind, so that no
 * motor runs and no interrupt is raised while the driver is taken down.
 * The LCD backlight keeps running: the panel is not the driver's to darken.
 */
void pwm_all_off(void)
{
	WRITE_ONCE(busy_state, 0);
	WRITE_ONCE(int_end_state, 0);
	pwm_ctrl_clear(CTRL_CR_INT | CTRL_FHU_INT | CTRL_SVC_INT);
	pwm_ctrl_clear(CTRL_CR_OUT | CTRL_FHU_OUT | CTRL_SVC_OUT | CTRL_CUT_OUT);
	writel(FHU_PULSE_IDLE, pwm1_pulse);
	pwm_ctrl_clear(PEND_ALL);
}

static u32 pwm_pending(void)
{
	return readl(enc_reg) & PEND_ALL;
}

/*
 * The block raises one line for all five channels. Every pending channel is
 * served in channel order before the status word is read again, so a channel
 * that becomes pending meanwhile is served in the next round rather than lost.
 * The sensors are polled on every tenth interrupt, whichever channel raised it.
 */
irqreturn_t pwm_irq(int irq, void *dev_id)
{
	u32 pending;

	/* the status word settles over the first reads; the second one counts */
	readl(enc_reg);
	pending = pwm_pending();
	readl(enc_reg);
	readl(enc_reg);

	while (pending) {
		if (pending & PEND_CR) {
			pwm_ctrl_clear(PEND_CR);
			if (pwn_irq_cnt == ADC16_REFRESH_AT)
				xadc_axi_read_reg(XADC_ADC16, &Sensor->adc16);
			BrushDC_Controller_Isr();
		}
		if (pending & PEND_FHU)
			Fhu_Pwm_Isr();          /* acknowledges its own bit */
		if (pending & PEND_SVC) {
			pwm_ctrl_clear(PEND_SVC);
			svc_step_isr();
		}
		if (pending & PEND_CUT)
			pwm_ctrl_clear(PEND_CUT);
		if (pending & PEND_LCD)
			pwm_ctrl_clear(PEND_LCD);

		if (pwn_irq_cnt < SENSOR_POLL_EVERY - 1) {
			pwn_irq_cnt++;
		} else {
			check_sensor();
			pwn_irq_cnt = 0;
		}
		pending = pwm_pending();
	}
	return IRQ_HANDLED;
}
