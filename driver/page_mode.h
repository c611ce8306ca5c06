/* SPDX-License-Identifier: GPL-2.0 */
/*
 * page_mode.h - the print mode of a page: quality, resolution, nozzle mode.
 *
 * A page's mode travels in three forms. The page header (`PrintQuality` of
 * struct usb_page_header, byte 0 of the panel's printer settings) carries the
 * quality byte; the print server turns it into a resolution and a nozzle mode,
 * which the print options (struct PrtOpt, one word each) and then the page's
 * buf_info entry (one byte each) carry to the driver and the pen. Everything
 * that asks what a page's mode means reads it through page_mode_decode().
 *
 * Plain C for the kernel module and for C++ user space; included by
 * printer_info.h.
 */
#ifndef MECHDRIVE_PAGE_MODE_H
#define MECHDRIVE_PAGE_MODE_H

#ifdef __KERNEL__
#include <linux/types.h>
#else
#include <stdint.h>
#endif

/* ---- Quality byte: low byte of the page header's PrintQuality ------------ */

#define PAGE_QUALITY_MASK       0x0F    /* the quality itself */
#define PAGE_QUALITY_DRAFT      1       /* also every value but 2, 3 and 4 */
#define PAGE_QUALITY_LOW        2
#define PAGE_QUALITY_MEDIUM     3
#define PAGE_QUALITY_HIGH       4
#define PAGE_QUALITY_UNIDIRECTION 0x10  /* settings: print in one direction */
#define PAGE_QUALITY_PHOTO      0x20    /* photo mode; the server prints it as high
					 * quality ("quality fixed") */

/* ---- Resolution: dpi_mode of the print options and of buf_info ----------- */

#define PAGE_DPI_300            0       /* 171-row swaths */
#define PAGE_DPI_600            1       /* 342-row swaths */

/* ---- Nozzle mode: nozzle_mode of the print options and of buf_info ------- */

#define NOZZLE_MODE_NORMAL      0       /* quality 2 */
#define NOZZLE_MODE_DRAFT       1       /* any quality but 2, 3 and 4 */
#define NOZZLE_MODE_HIGH        4       /* quality 3 and 4 */
#define NOZZLE_MODE_DRAFT_BITS  0x3     /* any set: 135-byte column records */
#define NOZZLE_MODE_HIGH_BIT    0x4     /* set: two column records per pixel at 300 dpi */

/* What a page's dpi_mode and nozzle_mode, as the records hold them, mean. */
struct page_mode {
	uint8_t dpi600;         /* dpi_mode is PAGE_DPI_600 */
	uint8_t high;           /* NOZZLE_MODE_HIGH_BIT set */
	uint8_t draft;          /* nozzle_mode & NOZZLE_MODE_DRAFT_BITS: 0 normal or
				 * high (270-byte records), else draft (135) */
	uint8_t wide;           /* 600 dpi or high: 2624 columns a swath and the
				 * 600 dpi colour offsets */
};

static inline struct page_mode page_mode_decode(uint32_t dpi_mode, uint32_t nozzle_mode)
{
	struct page_mode m;

	m.dpi600 = dpi_mode == PAGE_DPI_600;
	m.high = (nozzle_mode & NOZZLE_MODE_HIGH_BIT) != 0;
	m.draft = (uint8_t)(nozzle_mode & NOZZLE_MODE_DRAFT_BITS);
	m.wide = m.dpi600 || m.high;
	return m;
}

#endif /* MECHDRIVE_PAGE_MODE_H */
