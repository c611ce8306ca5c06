// SPDX-License-Identifier: GPL-2.0
/*
 * print_queue.c - the buffers waiting to be printed.
 *
 * g_PrtQ holds the print options of each of the eight buffers; g_print_fifo
 * the order in which queued buffers are printed. The write path appends under
 * g_pwm_printbuf_mutex; the print job worker in the loop thread is the only
 * reader.
 */
#include <linux/kernel.h>
#include <linux/kfifo.h>

#include "mechdrive.h"

struct PrtOpt g_PrtQ[PI_BUFFER_COUNT];
DEFINE_MUTEX(g_pwm_printbuf_mutex);

static DEFINE_KFIFO(g_print_fifo, u32, PI_BUFFER_COUNT);

/* Appends a buffer index; returns 0, or -ENOSPC when eight are queued. */
int print_q_put(u32 buf_index)
{
	int ret = 0;

	mutex_lock(&g_pwm_printbuf_mutex);
	if (kfifo_is_full(&g_print_fifo) || !kfifo_put(&g_print_fifo, buf_index))
		ret = -ENOSPC;
	mutex_unlock(&g_pwm_printbuf_mutex);
	return ret;
}

/* Takes the oldest queued index; returns 1 when one was taken, else 0. */
int print_q_get(u32 *buf_index)
{
	return kfifo_get(&g_print_fifo, buf_index) ? 1 : 0;
}

unsigned int print_q_len(void)
{
	return kfifo_len(&g_print_fifo);
}

void print_q_Init(void)
{
	u32 index;

	pr_info("[PWM]print_q_Init %d \n", (int)kfifo_len(&g_print_fifo));
	while (kfifo_get(&g_print_fifo, &index))
		pr_info("[PWM]print_q_Init %d \n", (int)index);
	pr_info("[PWM]print_q_Init done %d \n", (int)kfifo_len(&g_print_fifo));
}
