// page_print_mode.h - how one page prints: its print mode and its geometry.
//
// A page's header says how it prints in a few bits of its quality byte; the
// settings and the QA block say the rest. They are read once, when the
// page's settings are made (page_settings.h), into a CPageMode, and every
// later stage takes the page's CPageMode rather than the header's bits: the
// print buffer claim, the converter, the print data thread and the print
// request.
#ifndef TAVOLIN_PAGE_PRINT_MODE_H
#define TAVOLIN_PAGE_PRINT_MODE_H

#include <QtGlobal>

#include "page_mode.h"    // the mode bits the driver and the pen share

// Swath geometry.
#define PS_SWATH_HEIGHT_300     171     // rows per swath at 300 dpi
#define PS_SWATH_HEIGHT_600     342     // at 600 dpi
#define PS_SEAMLESS_HIGH        114     // overlap of quality 4 and fixed-quality pages
#define PS_SEAMLESS_DEFAULT     31      // the QA block's default overlap
#define PS_MULTIPASS            2

// The edition that takes its quality-4 overlap from the QA block.
#define VENDOR_QA_SEAMLESS      5

struct CPageMode {
    // Print mode.
    qint32 m_dpi_mode = PAGE_DPI_300;   // PAGE_DPI_*
    qint32 m_nozzle_mode = NOZZLE_MODE_NORMAL;  // NOZZLE_MODE_*
    qint32 m_high_quality = 0;          // 1 for quality 3 and 4
    qint32 m_direction_mode = 0;        // PRINTERSETTINGS/DIRECTIONMODE: 0, or 2 one direction
    qint32 m_multipass_num = PS_MULTIPASS;
    qint32 m_seamless_val = 0;          // overlap rows between swaths (below m_swath_height)
    // Swath geometry that follows from the mode.
    qint32 m_swath_height = PS_SWATH_HEIGHT_300;    // rows per swath
    qint32 m_swath_bytes = 0;           // bytes of one swath in the print buffer
    qint32 m_step_size = 0;             // rows the paper advances per swath
    // The page as it prints: the final image's size.
    qint32 m_width = 0;
    qint32 m_height = 0;

    // What the dpi and nozzle mode mean to the print buffer, as they do to
    // the driver and the pen.
    page_mode Decoded() const { return page_mode_decode(quint32(m_dpi_mode), quint32(m_nozzle_mode)); }
};

// The print mode of a page from the quality byte of its header (as the page
// settings adjusted it), the INPUTDPI and DIRECTIONMODE settings, the edition
// and the QA block's overlap. An INPUTDPI other than 0 and 1 is taken as 300
// dpi, an overlap the swath cannot hold as the QA block's default (both
// logged). Sets everything but m_width and m_height.
CPageMode DecodePageMode(quint32 printQuality, qint32 inputDpi, qint32 directionMode, qint32 vendor,
                         qint32 qaOverlap);

// Swath bytes by quality nibble and dpi mode (column count x record bytes).
qint32 PageSwathBytes(qint32 nozzleMode, qint32 highQuality, qint32 dpiMode);
// The overlap a page takes from a value: one the swath cannot hold (the
// step would be zero or negative) is the QA block's default instead.
inline qint32 UsableOverlap(qint32 overlap)
{
    return overlap >= PS_SWATH_HEIGHT_300 ? PS_SEAMLESS_DEFAULT : overlap;
}

#endif  // TAVOLIN_PAGE_PRINT_MODE_H
