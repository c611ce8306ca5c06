// SPDX-License-Identifier: GPL-2.0
/*
 * capture.c - the motion capture: ten areas of 8192 words that the encoder
 * and servo interrupts fill while the carriage moves, for the developer
 * screens' plots.
 */
#include <linux/kernel.h>
#include <linux/vmalloc.h>

#include "mechdrive.h"

u32 *debug_buffer;
u32 *debug_ptr[PI_CAPTURE_AREAS];
u32 debugCount[PI_CAPTURE_AREAS];

int encpwm_capture_alloc(void)
{
	debug_buffer = vzalloc(PI_CAPTURE_SIZE);
	if (!debug_buffer)
		return -ENOMEM;
	Debug_Data_Init();
	return 0;
}

void encpwm_capture_free(void)
{
	vfree(debug_buffer);
	debug_buffer = NULL;
}

/* Capture pointers back to the start of their areas, counters 0. */
void Debug_Data_Init(void)
{
	int i;

	for (i = 0; i < PI_CAPTURE_AREAS; i++) {
		debug_ptr[i] = debug_buffer + i * PI_CAPTURE_AREA_WORDS;
		debugCount[i] = 0;
	}
}
