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
// PrintBuffer() stays null when the page got no print buffer: the claim failed
// (no print area, a stop request during the wait, a page too big for the
// driver) or the settings left the page without rows or columns. Such a page
// is never converted or sent; DeleteUnclaimedPageJob (print_job.h) removes it.
#ifndef TAVOLIN_PAGE_SETTINGS_H
#define TAVOLIN_PAGE_SETTINGS_H

#include <QImage>
#include <QtGlobal>

#include "page_print_mode.h"
#include "protocol.h"
#include "shared_printer_info.h"

class CConvertPrint;
struct PrintBufferRequest;

#define PS_MIN_FIT_WIDTH        100     // a fit-to-width target below this is taken as the full width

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

    // The page image, RGB888 (rows may be written before the page is
    // converted).
    QImage *Image() const { return m_image; }
    // The header, quality bits adjusted; Width and Height final.
    const _ImagePrintHeader_ &Header() const { return m_PrintOpt; }
    // How the page prints, settled when it was made.
    const CPageMode &Mode() const { return m_mode; }
    bool LocalPrint() const { return m_local_print; }
    bool ConvertOnly() const { return m_convert_only; }

    // The claimed print buffer (null: none), its index 0..7 (-1: none) and
    // the bytes it holds (0: none).
    quint8 *PrintBuffer() const { return m_prt_buf; }
    qint32 BufferIndex() const { return m_buf_num; }
    qint32 ClaimedBytes() const;
    CConvertPrint *Convert() const { return m_convert; }

    // The swaths the page prints and the rows of its last, partial step (0:
    // whole steps). The print data thread settles them when it folds a
    // short last step into the swath before it, before the print request.
    qint32 SwathCount() const { return m_swath_count; }
    qint32 LastRemain() const { return m_LastRemain; }
    void SetSwaths(qint32 count, qint32 lastRemain)
    {
        m_swath_count = count;
        m_LastRemain = lastRemain;
    }
    // Record 161 for the page as it stands.
    PrintBufferRequest PrintRequest() const;

private:
    // Cuts the image to the printable width, applies the offsets and margins
    // of the settings and the page gap; returns the final width.
    int AdjustImageWidth();
    // Swath count, step and last remainder of the image height.
    void calc_swath_count();

    QImage *m_image = nullptr;          // the page image, RGB888; owned
    CConvertPrint *m_convert = nullptr; // owner of the print buffer claim; owned
    _ImagePrintHeader_ m_PrintOpt;      // the header, quality bits adjusted; Width/Height final
    CPageMode m_mode;                   // print mode and geometry
    qint32 m_extend_height = 0;         // page height in rows
    qint32 m_swath_count = 0;
    qint32 m_LastRemain = 0;            // rows of the last, partial step; 0 whole steps
    bool m_local_print = false;         // the page came from the local panel server
    qint32 m_buf_num = -1;              // claimed print buffer 0..7; -1 none
    bool m_convert_only = false;        // convert, but send no print-buffer request
    quint8 *m_prt_buf = nullptr;        // the claimed buffer in the print area; null: none
    qint32 m_claim_swaths = 0;          // swaths the claim holds: m_swath_count
};

#endif  // TAVOLIN_PAGE_SETTINGS_H
