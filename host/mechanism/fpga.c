// SPDX-License-Identifier: GPL-2.0
/*
 * fpga.c - the simulated FPGA register block (see fpga.h).
 *
 * The driver's readl/writel reach mmio_read/mmio_write under the layer's
 * region lock; each pulse of a running channel is an event of the simulated
 * clock at its exact time (a clock source). Both take the block's own lock,
 * and interrupts are raised only after it is dropped, since the handler reads
 * the block again.
 */
#include <errno.h>
#include <pthread.h>
#include <string.h>

#include "board_wiring.h"
#include "fpga.h"
#include "carriage.h"
#include "hostk.h"
#include "paper.h"
#include "pen.h"
#include "station.h"

#define LOG_SIZE 4096
#define CTRL_MASK 0xFFFFu
#define PENDING_MASK 0x1F0000u
#define NS_PER_COUNT (1000000000u / FPGA_CLOCK_HZ)

static const uint32_t int_enable[FPGA_CHANNELS] = { FPGA_INT_CR, FPGA_INT_FHU, FPGA_INT_SVC, 0, 0 };

static struct {
	pthread_mutex_t lock;
	bool created;
	uint64_t phys;
	struct hostk_clock_source *source;

	uint32_t word[FPGA_CHANNELS];   /* duty << 16 | period */
	uint32_t ctrl;
	uint32_t pending;
	uint32_t pulse;                 /* feed pulse register */
	uint32_t counted[FPGA_CHANNELS];
	uint64_t last_pulse_ns[FPGA_CHANNELS];  /* the start of the current period */
	uint64_t next_pulse_ns[FPGA_CHANNELS];  /* UINT64_MAX: not running */

	int32_t enc_position;
	uint32_t enc_interval;
	uint64_t enc_edge_ns;           /* time of the last count */
	bool enc_stuck;

	struct fpga_access log[LOG_SIZE];
	size_t log_next;
	size_t log_count;
} fpga = { .lock = PTHREAD_MUTEX_INITIALIZER };

static void log_access(bool write, uint64_t offset, uint32_t value)
{
	struct fpga_access *a = &fpga.log[fpga.log_next];

	a->write = write;
	a->offset = (uint32_t)offset;
	a->value = value;
	fpga.log_next = (fpga.log_next + 1) % LOG_SIZE;
	if (fpga.log_count < LOG_SIZE)
		fpga.log_count++;
}

/* Caller holds the lock. Returns true when the PWM line has just risen. */
static bool set_pending_locked(uint32_t bits)
{
	bool rises = fpga.pending == 0 && bits != 0;

	fpga.pending |= bits & PENDING_MASK;
	return rises;
}

static void schedule_locked(void);

static uint32_t read_locked(uint64_t offset)
{
	unsigned int ch;

	if (offset < 5 * 4)
		return fpga.word[offset / 4];
	switch (offset) {
	case FPGA_ENC_SET:
		return (uint32_t)fpga.enc_position;
	case FPGA_ENC_CLR: {
		/* the interval counter runs on from the last count: a carriage at
		 * rest reads a growing interval, not the last one it latched */
		uint64_t since = (hostk_clock_now_ns() - fpga.enc_edge_ns) / NS_PER_COUNT;

		if (fpga.enc_edge_ns && since > fpga.enc_interval)
			return since > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)since;
		return fpga.enc_interval;
	}
	case FPGA_ENC_REG:
		return fpga.pending;
	case FPGA_PULSE:
		return fpga.pulse;
	default:
		break;
	}
	if (offset >= FPGA_PWM0_CNT && offset < FPGA_PWM0_CNT + 4 * FPGA_CHANNELS) {
		uint64_t phase = 0;

		ch = (unsigned int)(offset - FPGA_PWM0_CNT) / 4;
		if (fpga.next_pulse_ns[ch] != UINT64_MAX)
			phase = (hostk_clock_now_ns() - fpga.last_pulse_ns[ch]) / NS_PER_COUNT;
		return (fpga.counted[ch] & 0xFFFFu) << 16 | ((uint32_t)phase & 0xFFFFu);
	}
	return 0;
}

static uint32_t mmio_read(void *opaque, uint64_t offset, unsigned int width)
{
	uint32_t value;

	(void)opaque;
	(void)width;
	pthread_mutex_lock(&fpga.lock);
	value = read_locked(offset);
	log_access(false, offset, value);
	pthread_mutex_unlock(&fpga.lock);
	return value;
}

static void ctrl_set_locked(uint32_t bits)
{
	uint32_t starting = bits & ~fpga.ctrl & 0x1Fu;

	for (unsigned int ch = 0; ch < FPGA_CHANNELS; ch++) {
		if (starting & FPGA_OUT(ch)) {
			fpga.counted[ch] = 0;
			fpga.last_pulse_ns[ch] = hostk_clock_now_ns();
			fpga.next_pulse_ns[ch] = UINT64_MAX;
		}
	}
	fpga.ctrl |= bits;
	if ((bits & FPGA_ENC_RESET) && !fpga.enc_stuck) {
		fpga.enc_position = 0;
		pen_set_encoder_pos(0);	/* the pen module counts the same edges */
	}
}

static uint64_t period_ns(unsigned int ch)
{
	return (uint64_t)(fpga.word[ch] & 0xFFFFu) * NS_PER_COUNT;
}

/* A running channel with a period has its next pulse one period after the
 * start of its current period; a new period applies from the next pulse on,
 * unless no pulse was due (period 0), when it starts counting now. */
static void schedule_locked(void)
{
	uint64_t first = UINT64_MAX;

	for (unsigned int ch = 0; ch < FPGA_CHANNELS; ch++) {
		bool runs = (fpga.ctrl & FPGA_OUT(ch)) && period_ns(ch) != 0;

		if (!runs)
			fpga.next_pulse_ns[ch] = UINT64_MAX;
		else if (fpga.next_pulse_ns[ch] == UINT64_MAX)
			fpga.next_pulse_ns[ch] = fpga.last_pulse_ns[ch] + period_ns(ch);
		if (fpga.next_pulse_ns[ch] < first)
			first = fpga.next_pulse_ns[ch];
	}
	if (fpga.source)
		hostk_clock_source_at(fpga.source, first);
}

static void mmio_write(void *opaque, uint64_t offset, uint32_t value, unsigned int width)
{
	bool rises;

	(void)opaque;
	(void)width;
	pthread_mutex_lock(&fpga.lock);
	rises = false;
	log_access(true, offset, value);
	if (offset < 5 * 4) {
		fpga.word[offset / 4] = value;
	} else if (offset == FPGA_ENC_SET) {
		ctrl_set_locked(value & CTRL_MASK);
	} else if (offset == FPGA_ENC_CLR) {
		uint32_t stopping = value & 0x1Fu & fpga.ctrl;

		fpga.ctrl &= ~(value & CTRL_MASK);
		fpga.pending &= ~(value & PENDING_MASK);
		for (unsigned int ch = 0; ch < FPGA_CHANNELS; ch++)
			if (stopping & FPGA_OUT(ch))
				fpga.next_pulse_ns[ch] = UINT64_MAX;
	} else if (offset == FPGA_ENC_REG) {
		fpga.pending = value & PENDING_MASK;
	} else if (offset == FPGA_PULSE) {
		fpga.pulse = value;
	}
	schedule_locked();
	pthread_mutex_unlock(&fpga.lock);
	if (offset == FPGA_PWM0 || ((offset == FPGA_ENC_SET || offset == FPGA_ENC_CLR) &&
				    (value & FPGA_OUT(0))))
		carriage_poke();
	if (rises)
		hostk_irq_raise(BOARD_IRQ_PWM);
}

/* The pulses due now, one per channel; returns true when the PWM line rose. */
static bool pulse_locked(uint64_t now_ns, bool *feed_pulse)
{
	bool rises = false;

	for (unsigned int ch = 0; ch < FPGA_CHANNELS; ch++) {
		bool counts = true;

		if (fpga.next_pulse_ns[ch] > now_ns)
			continue;
		fpga.last_pulse_ns[ch] = fpga.next_pulse_ns[ch];
		fpga.next_pulse_ns[ch] = UINT64_MAX;	/* rescheduled at the current period */
		if (ch == 1) {
			uint32_t left = fpga.pulse & 0xFFFFu;

			counts = left != 0;
			if (counts)
				fpga.pulse = (fpga.pulse & ~0xFFFFu) | (left - 1);
			/* the strip moves (and the sensors read it) before the
			 * count the handler reads shows the pulse */
			if (counts)
				paper_feed_pulse();
			*feed_pulse = counts;
		}
		if (!counts)
			continue;
		fpga.counted[ch]++;
		if (fpga.ctrl & int_enable[ch])
			rises |= set_pending_locked(FPGA_PENDING(ch));
	}
	schedule_locked();
	return rises;
}

static void clock_event(void *opaque, uint64_t now_ns)
{
	bool rises;
	bool feed_pulse = false;
	uint32_t svc_pulses;

	(void)opaque;
	pthread_mutex_lock(&fpga.lock);
	svc_pulses = fpga.counted[2];
	rises = pulse_locked(now_ns, &feed_pulse);
	svc_pulses = fpga.counted[2] - svc_pulses;
	pthread_mutex_unlock(&fpga.lock);
	if (feed_pulse)
		paper_feed_settle();
	/* the sled steps before the driver hears of the pulse */
	if (svc_pulses)
		station_pulse();
	if (rises)
		hostk_irq_raise(BOARD_IRQ_PWM);
}

int fpga_create(uint64_t phys)
{
	int err;

	pthread_mutex_lock(&fpga.lock);
	if (fpga.created) {
		pthread_mutex_unlock(&fpga.lock);
		return -EBUSY;
	}
	memset(fpga.word, 0, sizeof(fpga.word));
	fpga.ctrl = 0;
	fpga.pending = 0;
	fpga.pulse = 0;
	memset(fpga.counted, 0, sizeof(fpga.counted));
	for (unsigned int ch = 0; ch < FPGA_CHANNELS; ch++) {
		fpga.last_pulse_ns[ch] = 0;
		fpga.next_pulse_ns[ch] = UINT64_MAX;
	}
	fpga.enc_position = 0;
	fpga.enc_interval = 0;
	fpga.enc_edge_ns = 0;
	fpga.enc_stuck = false;
	fpga.log_next = 0;
	fpga.log_count = 0;
	fpga.phys = phys;
	fpga.created = true;
	pthread_mutex_unlock(&fpga.lock);

	err = hostk_mmio_register(phys, BOARD_FPGA_SIZE, mmio_read, mmio_write, NULL);
	if (err) {
		fpga.created = false;
		return err;
	}
	fpga.source = hostk_clock_add_source(clock_event, NULL);
	if (!fpga.source) {
		hostk_mmio_unregister(phys);
		fpga.created = false;
		return -ENOMEM;
	}
	return 0;
}

void fpga_destroy(void)
{
	if (!fpga.created)
		return;
	hostk_clock_remove_source(fpga.source);
	pthread_mutex_lock(&fpga.lock);
	fpga.source = NULL;
	pthread_mutex_unlock(&fpga.lock);
	hostk_mmio_unregister(fpga.phys);
	pthread_mutex_lock(&fpga.lock);
	fpga.created = false;
	pthread_mutex_unlock(&fpga.lock);
}

uint32_t fpga_ctrl(void)
{
	uint32_t v;

	pthread_mutex_lock(&fpga.lock);
	v = fpga.ctrl;
	pthread_mutex_unlock(&fpga.lock);
	return v;
}

uint32_t fpga_word(unsigned int offset)
{
	uint32_t v;

	pthread_mutex_lock(&fpga.lock);
	v = read_locked(offset);
	pthread_mutex_unlock(&fpga.lock);
	return v;
}

uint32_t fpga_pending(void)
{
	uint32_t v;

	pthread_mutex_lock(&fpga.lock);
	v = fpga.pending;
	pthread_mutex_unlock(&fpga.lock);
	return v;
}

uint32_t fpga_channel_pulses(unsigned int ch)
{
	uint32_t v;

	if (ch >= FPGA_CHANNELS)
		return 0;
	pthread_mutex_lock(&fpga.lock);
	v = fpga.counted[ch];
	pthread_mutex_unlock(&fpga.lock);
	return v;
}

void fpga_raise_pending(uint32_t channel_mask)
{
	bool rises;

	pthread_mutex_lock(&fpga.lock);
	rises = set_pending_locked((channel_mask & 0x1Fu) << 16);
	pthread_mutex_unlock(&fpga.lock);
	if (rises)
		hostk_irq_raise(BOARD_IRQ_PWM);
}

void fpga_set_encoder(int32_t position, uint32_t interval)
{
	pthread_mutex_lock(&fpga.lock);
	fpga.enc_position = position;
	fpga.enc_interval = interval;
	fpga.enc_edge_ns = 0;
	pthread_mutex_unlock(&fpga.lock);
}

void fpga_set_encoder_stuck(bool stuck)
{
	pthread_mutex_lock(&fpga.lock);
	fpga.enc_stuck = stuck;
	pthread_mutex_unlock(&fpga.lock);
}

void fpga_encoder_count(int step, uint64_t now_ns)
{
	pthread_mutex_lock(&fpga.lock);
	fpga.enc_position += step;
	if (fpga.enc_edge_ns) {
		uint64_t interval = (now_ns - fpga.enc_edge_ns) / NS_PER_COUNT;

		fpga.enc_interval = interval > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)interval;
	}
	fpga.enc_edge_ns = now_ns;
	pthread_mutex_unlock(&fpga.lock);
	pen_encoder_step(step);
}

void fpga_encoder_edge(void)
{
	hostk_irq_raise(BOARD_IRQ_ENC);
}

size_t fpga_accesses(struct fpga_access *out, size_t max)
{
	size_t n, first;

	pthread_mutex_lock(&fpga.lock);
	n = fpga.log_count < max ? fpga.log_count : max;
	first = (fpga.log_next + LOG_SIZE - fpga.log_count) % LOG_SIZE;
	for (size_t i = 0; i < n; i++)
		out[i] = fpga.log[(first + i) % LOG_SIZE];
	pthread_mutex_unlock(&fpga.lock);
	return n;
}

void fpga_accesses_clear(void)
{
	pthread_mutex_lock(&fpga.lock);
	fpga.log_next = 0;
	fpga.log_count = 0;
	pthread_mutex_unlock(&fpga.lock);
}
