// page_settings.h - the description of one page that the page pipeline reads.
//
// A CPageSettings is built once for each page job from the job's own copy of
// the pixels (RGB888, rows padded to 4 bytes, top row first), the page's
// 60-byte header and two flags, and deleted with the job. Building it settles
// the page image (rotated, scaled, cropped, shifted, padded), the print mode
// (dpi, nozzle mode, overlap, direction), the swath geometry and, through its
// CConvertPrint, claims and clears the print buffer that receives the page's
// print data. It runs on the thread that received the page, so the claim's
// wait for a free buffer happens there.
//
// m_prt_buf stays null when the page got no print buffer: the claim failed
// (no print area, a stop request during the wait, a page too big for the
// driver) or the settings left the page without rows or columns. Such a page
// is never converted or sent; DeleteUnclaimedPageJob (print_job.h) removes it.
#ifndef TAVOLIN_PAGE_SETTINGS_H
#define TAVOLIN_PAGE_SETTINGS_H

#include <QImage>
#include <QtGlobal>

#include "protocol.h"
#include "shared_printer_info.h"

class CConvertPrint;

// Swath geometry.
#define PS_SWATH_HEIGHT_300     171     // rows per swath at 300 dpi
#define PS_SWATH_HEIGHT_600     342     // at 600 dpi
#define PS_SEAMLESS_HIGH        114     // overlap of quality 4 and fixed-quality pages
#define PS_SEAMLESS_DEFAULT     31      // the QA block's default overlap
#define PS_MULTIPASS            2
#define PS_MIN_FIT_WIDTH        100     // a fit-to-width target below this is taken as the full width

// m_nozzle_mode values.
#define NOZZLE_MODE_NORMAL      0       // quality 2
#define NOZZLE_MODE_DRAFT       1       // every quality but 2, 3 and 4
#define NOZZLE_MODE_HIGH        4       // quality 3 and 4

// The edition that takes its quality-4 overlap from the QA block.
#define VENDOR_QA_SEAMLESS      5

class CPageSettings
{
public:
    // localPrint: the page came on the local channel (port 9999);
    // convertOnly: convert the page but send no print-buffer request;
    // wait: whether the buffer claim may wait for its buffer.
    CPageSettings(quint8 *pixels, _ImagePrintHeader_ header, bool localPrint, bool convertOnly,
                  ClaimWait wait = CLAIM_WAITS);
    // Deletes the image and m_convert; the buffer stays claimed until the
    // driver has printed it.
    ~CPageSettings();

    CPageSettings(const CPageSettings &) = delete;
    CPageSettings &operator=(const CPageSettings &) = delete;

    // Cuts the image to the printable width, applies the offsets and margins
    // of the settings and the page gap; returns the final width.
    int AdjustImageWidth();
    // Swath count, step and last remainder of the image height.
    void calc_swath_count();

    // Fields, in this order.
    QImage *m_image = nullptr;          // the page image, RGB888; owned
    CConvertPrint *m_convert = nullptr; // owner of the print buffer claim; owned
    _ImagePrintHeader_ m_PrintOpt;      // the header, quality bits adjusted; Width/Height final
    qint32 m_dpi_mode = 0;              // 0 300 dpi, 1 600 dpi
    qint32 m_multipass_num = PS_MULTIPASS;
    qint32 m_direction_mode = 0;        // PRINTERSETTINGS/DIRECTIONMODE: 0, or 2 one direction
    qint32 m_high_quality = 0;          // 1 for quality 3 and 4
    qint32 m_nozzle_mode = 0;           // NOZZLE_MODE_*
    qint32 m_swath_height = 0;          // rows per swath
    qint32 m_extend_height = 0;         // page height in rows
    qint32 m_swath_count = 0;
    qint32 m_step_size = 0;             // rows the paper advances per swath
    qint32 m_LastRemain = 0;            // rows of the last, partial step; 0 whole steps
    qint32 m_swath_bytes = 0;           // bytes of one swath in the print buffer
    qint32 m_local_print = 0;           // the page came from the local panel server
    qint32 m_seamless_val = 0;          // overlap rows between swaths (below m_swath_height)
    qint32 m_buf_num = -1;              // claimed print buffer 0..7; -1 none
    bool m_convert_only = false;        // convert, but send no print-buffer request
    quint8 *m_prt_buf = nullptr;        // the claimed buffer in the print area; null: none
    qint32 m_claim_swaths = 0;          // swaths the claim holds: m_swath_count
};

// Swath bytes by quality nibble and dpi mode (column count x record bytes).
qint32 PageSwathBytes(qint32 nozzleMode, qint32 highQuality, qint32 dpiMode);
// The overlap a page takes from a value: one the swath cannot hold (the
// step would be zero or negative) is the QA block's default instead.
inline qint32 UsableOverlap(qint32 overlap)
{
    return overlap >= PS_SWATH_HEIGHT_300 ? PS_SEAMLESS_DEFAULT : overlap;
}

#endif  // TAVOLIN_PAGE_SETTINGS_H
