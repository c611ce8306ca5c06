/* SPDX-License-Identifier: GPL-2.0 */
/*
 * fpga.h - the simulated FPGA register block: five PWM channels with a
 * duty/period word and a pulse counter each, the control bits set and
 * cleared through two ports, the pending bits of the PWM interrupt line,
 * the feed channel's pulse register and the carriage encoder.
 *
 * The channels run on simulated time at FPGA_CLOCK_HZ: a running channel
 * makes one pulse per period, each an event of the simulated clock at its
 * exact time (a new period applies from the next pulse); the feed channel
 * emits only the pulses left in its pulse register. A pulse of a channel
 * whose interrupt is enabled sets its pending bit; the PWM line rises when
 * the first bit becomes pending, and stays up until all are acknowledged.
 * The counter words read the pulses since the start and the counts into the
 * current period exactly.
 */
#ifndef MECHANISM_FPGA_H
#define MECHANISM_FPGA_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FPGA_CLOCK_HZ           100000000u      /* counts of periods and duties */
#define FPGA_CHANNELS           5

/* word offsets */
#define FPGA_PWM0               0x00
#define FPGA_ENC_SET            0x14    /* read: encoder position */
#define FPGA_ENC_CLR            0x18    /* read: encoder interval */
#define FPGA_ENC_REG            0x1C    /* pending bits 20..16 */
#define FPGA_PWM0_CNT           0x20
#define FPGA_PULSE              0x34

/* control bits */
#define FPGA_OUT(ch)            (1u << (ch))
#define FPGA_INT_CR             0x20u
#define FPGA_INT_FHU            0x40u
#define FPGA_INT_SVC            0x80u
#define FPGA_ENC_RESET          0x400u
#define FPGA_PENDING(ch)        (0x10000u << (ch))

/* Registers the block at phys and starts its clock. */
int fpga_create(uint64_t phys);
void fpga_destroy(void);

/* What the driver programmed. */
uint32_t fpga_ctrl(void);                       /* control bits 15..0 */
uint32_t fpga_word(unsigned int offset);        /* a word as the driver reads it */
uint32_t fpga_pending(void);                    /* bits 20..16 */
uint32_t fpga_channel_pulses(unsigned int ch);  /* pulses since the channel started */

/* Scenario: pending bits raised by hand (bit n of mask = channel n). */
void fpga_raise_pending(uint32_t channel_mask);
/* Scenario: the encoder. A stuck encoder ignores the reset bit. */
void fpga_set_encoder(int32_t position, uint32_t interval);
void fpga_set_encoder_stuck(bool stuck);
/* One encoder edge: raises the encoder interrupt. */
void fpga_encoder_edge(void);
/* The carriage's encoder counted step (+1 or -1) at now_ns: the position
 * moves, the interval latches the time since the last count, the pen module
 * counts it too. The caller raises the encoder interrupt. */
void fpga_encoder_count(int step, uint64_t now_ns);

/* Every register access of the driver, oldest first (the last 4096). */
struct fpga_access {
	bool write;
	uint32_t offset;
	uint32_t value;
};
size_t fpga_accesses(struct fpga_access *out, size_t max);
void fpga_accesses_clear(void);

#ifdef __cplusplus
}
#endif

#endif /* MECHANISM_FPGA_H */
