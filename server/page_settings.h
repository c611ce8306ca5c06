// page_settings.h - the description of one page that the page pipeline reads.
//
// A CPageSettings is built once for each page job from the job's own copy of
// the pixels (RGB888, rows padded to 4 bytes, top row first), the page's
// 60-byte header and two flags, and deleted with the job. It holds the page
// image, the print mode and the swath geometry, and the print buffer the
// page's print data go to. m_prt_buf stays null while no print buffer is
// claimed; such a page must not be converted or sent to the driver.
#ifndef TAVOLIN_PAGE_SETTINGS_H
#define TAVOLIN_PAGE_SETTINGS_H

#include <QImage>
#include <QtGlobal>

#include "protocol.h"

class CConvertPrint;

class CPageSettings
{
public:
    CPageSettings(quint8 *pixels, _ImagePrintHeader_ header, bool localPrint, bool convertOnly);
    ~CPageSettings();

    CPageSettings(const CPageSettings &) = delete;
    CPageSettings &operator=(const CPageSettings &) = delete;

    // Fields, in this order.
    QImage *m_image = nullptr;          // the page image, RGB888; owned
    CConvertPrint *m_convert = nullptr; // owner of the print buffer claim; owned
    _ImagePrintHeader_ m_PrintOpt;      // the header, quality bits adjusted
    qint32 m_dpi_mode = 0;              // 0 300 dpi, 1 600 dpi
    qint32 m_multipass_num = 2;
    qint32 m_direction_mode = 0;
    qint32 m_high_quality = 0;
    qint32 m_nozzle_mode = 0;
    qint32 m_swath_height = 0;
    qint32 m_extend_height = 0;
    qint32 m_swath_count = 0;
    qint32 m_step_size = 0;
    qint32 m_LastRemain = 0;
    qint32 m_swath_bytes = 0;
    qint32 m_local_print = 0;           // the page came from the local panel server
    qint32 m_seamless_val = 0;          // overlap rows between swaths
    qint32 m_buf_num = -1;              // claimed print buffer 0..7; -1 none
    bool m_convert_only = false;        // convert, but send no print-buffer request
    quint8 *m_prt_buf = nullptr;        // the claimed buffer in the print area; null: none
};

#endif  // TAVOLIN_PAGE_SETTINGS_H
