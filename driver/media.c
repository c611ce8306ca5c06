// SPDX-License-Identifier: GPL-2.0
/*
 * media.c - media sensing: the gap and black-mark sensors, the sample rings
 * that the feed fills by feed position and the threshold work area.
 *
 * Limitations: media detection and calibration are not driven yet; this
 * file holds the buffers and the black-mark sensor state.
 */
#include <linux/kernel.h>
#include <linux/vmalloc.h>

#include "mechdrive.h"
#include "outside.h"

#define XADC_BLACK_MARK         19
#define BLACK_MARK_ADC_NO_PAPER 40000

u16 *g_pGapSensorData;
u32 *g_pGapSensorHisto;
u16 *g_pBmADCSensorData;
int g_iNewPaperCheck;
int g_gap_start1, g_gap_end1, g_gap_start2, g_gap_end2;
int gap_width2;
int g_bmark_start1, g_bmark_end1, g_bmark_width1, g_bmark_th;
int g_bmark_start2, g_bmark_end2, g_bmark_width2;

int encpwm_samples_alloc(void)
{
	g_pGapSensorData = vmalloc(GAP_SAMPLES * sizeof(*g_pGapSensorData));
	g_pGapSensorHisto = vzalloc(GAP_HISTO_VALUES * sizeof(*g_pGapSensorHisto));
	g_pBmADCSensorData = vmalloc(BM_SAMPLES * sizeof(*g_pBmADCSensorData));
	if (!g_pGapSensorData || !g_pGapSensorHisto || !g_pBmADCSensorData) {
		encpwm_samples_free();
		return -ENOMEM;
	}
	return 0;
}

void encpwm_samples_free(void)
{
	vfree(g_pBmADCSensorData);
	vfree(g_pGapSensorHisto);
	vfree(g_pGapSensorData);
	g_pBmADCSensorData = NULL;
	g_pGapSensorHisto = NULL;
	g_pGapSensorData = NULL;
}

/*
 * 1 when the black-mark sensor sees no paper (or a mark): from the analog
 * channel when the board reads it through the XADC, else from its line.
 */
int get_black_mark_sn(void)
{
	u16 value = 0;

	if (g_bBlackMarkAdc == 1) {
		xadc_axi_read_reg(XADC_BLACK_MARK, &value);
		return value > BLACK_MARK_ADC_NO_PAPER ? 1 : 0;
	}
	return encpwm_line_get(LINE_BLACK_MARK_SN);
}
