/*
 * Builds the description of one page. The constructor takes a locked snapshot of the settings and
 * adjusts the header's quality bits. It wraps the job's pixels in an image, then rotates it and
 * fits it to the paper width. It decodes the print mode and lets AdjustImageWidth crop the width
 * and add the offsets, margins and page gap. calc_swath_count splits the final height into steps
 * of the mode, and a CConvertPrint claims a print buffer for that many swaths. PrintRequest copies
 * the settled values into the print-buffer request.
 */
#include "page_settings.h"

#include "convert_print.h"
#include "enc_pwm_io_worker.h"
#include "job_parser_globals.h"
#include "nozzle_table.h"
#include "page_canvas.h"
#include "settings_app.h"
#include "shared_printer_info.h"

#include <QDebug>
#include <QTransform>

#include <algorithm>
#include <cstdint>

namespace {

const char kFn[] = "CPageSettings";
const int kPrintDpi = 300;      // offsets, margins and gaps are measured at 300 dpi in both modes

bool PrintDebug()
{
    // Nonzero when the QA debug byte has the print-debug bit set; it gates the extra logging.
    return g_SharedPrinterInfo->m_pPrinter->qa.qa[QA_DEBUG] & QA_DEBUG_PRINT;
}

// The keys a page is made with, as they stand when it is made: a page is
// made in the thread of the channel that sent it, while another channel's
// thread may change the settings.
struct PageKeys {
    int vendor, autoRotation, userPaperWidth, maxImageWidth, inputDpi, qualityMode, directionMode;
    int topOffset, leftOffset, bottomMargin, rightMargin;
};

PageKeys pageKeys()
{
    // The store lock is held only while the keys are copied. All steps of one page then see the
    // same values, even if another thread changes the settings afterwards.
    std::lock_guard<std::recursive_mutex> store(settings_app::StoreLock());
    const settings_app &s = g_AppConfig;
    return {s.m_iVendor, s.m_iAutoRotation, s.m_iUserPaperWidth, s.m_iMaxImageWidth, s.m_iInputDpi,
            s.m_iQualityMode, s.m_iDirectionMode, s.m_iImgTopOffset, s.m_iImgLeftOffset, s.m_iImgBottomM,
            s.m_iImgRightM};
}

}  // namespace

qint32 PageSwathBytes(qint32 nozzleMode, qint32 highQuality, qint32 dpiMode)
{
    // The swath size is the column count times the record bytes. The draft flag comes from
    // decoding the dpi and nozzle mode with the same page_mode_decode the mode uses.
    return SwathColumns(dpiMode, highQuality)
        * RecordBytes(dpiMode, page_mode_decode(quint32(dpiMode), quint32(nozzleMode)).draft, highQuality);
}

CPageMode DecodePageMode(quint32 printQuality, qint32 inputDpi, qint32 directionMode, qint32 vendor,
                         qint32 qaOverlap)
{
    CPageMode mode;
    mode.m_dpi_mode = inputDpi;
    mode.m_multipass_num = PS_MULTIPASS;

    // Overlap.
    const quint32 quality = printQuality & PAGE_QUALITY_MASK;
    // High quality or the photo bit gives the fixed overlap of 114, except on the edition that
    // takes its overlap from the QA block. Every other page takes the QA block's overlap.
    if ((quality == PAGE_QUALITY_HIGH || (printQuality & PAGE_QUALITY_PHOTO)) && vendor != VENDOR_QA_SEAMLESS)
        mode.m_seamless_val = PS_SEAMLESS_HIGH;
    else
        mode.m_seamless_val = qaOverlap;
    // The check runs against the 300 dpi swath height before any doubling. An overlap of 171 or
    // more becomes 31, and the change is logged.
    if (UsableOverlap(mode.m_seamless_val) != mode.m_seamless_val) {
        qDebug("[RIR][ERROR]%s:  seamless_val %d is not below the swath height %d, %d taken", kFn,
               mode.m_seamless_val, PS_SWATH_HEIGHT_300, PS_SEAMLESS_DEFAULT);
        mode.m_seamless_val = UsableOverlap(mode.m_seamless_val);
    }

    // Dots per inch.
    if (mode.m_dpi_mode != PAGE_DPI_300 && mode.m_dpi_mode != PAGE_DPI_600) {
        qDebug("[RIR][WARN]%s:  ARGS (DPI MODE) Invalid !! %d", kFn, mode.m_dpi_mode);
        mode.m_dpi_mode = PAGE_DPI_300;
    }
    // The overlap is counted in 300 dpi rows, so 600 dpi doubles it: 31 becomes 62 against a swath
    // of 342.
    if (mode.m_dpi_mode == PAGE_DPI_600)
        mode.m_seamless_val *= 2;

    // Nozzle mode and swath geometry.
    if (quality == PAGE_QUALITY_LOW) {
        mode.m_nozzle_mode = NOZZLE_MODE_NORMAL;
        mode.m_high_quality = 0;
    } else if (quality == PAGE_QUALITY_MEDIUM || quality == PAGE_QUALITY_HIGH) {
        mode.m_nozzle_mode = NOZZLE_MODE_HIGH;
        mode.m_high_quality = 1;
    } else {
        mode.m_nozzle_mode = NOZZLE_MODE_DRAFT;
        mode.m_high_quality = 0;
    }
    mode.m_swath_height = mode.m_dpi_mode == PAGE_DPI_600 ? PS_SWATH_HEIGHT_600 : PS_SWATH_HEIGHT_300;
    mode.m_swath_bytes = PageSwathBytes(mode.m_nozzle_mode, mode.m_high_quality, mode.m_dpi_mode);
    // The step is the paper advance in rows. At 300 dpi with an overlap of 114 it is 171 - 114 =
    // 57.
    mode.m_step_size = mode.m_swath_height - mode.m_seamless_val;
    mode.m_direction_mode = directionMode;
    return mode;
}

CPageSettings::CPageSettings(quint8 *pixels, _ImagePrintHeader_ header, bool localPrint, bool convertOnly,
                             ClaimWait wait)
{
    const qa_block &qa = g_SharedPrinterInfo->m_pPrinter->qa;
    const PageKeys keys = pageKeys();

    // 1. The Ukt edition prints every page with its quality fixed; the
    // alignment print mode uses the plain quality.
    if (keys.vendor == VENDOR_UKT) {
        // The photo bit makes DecodePageMode treat the page like high quality for the overlap.
        header.PrintQuality |= PAGE_QUALITY_PHOTO;
        if (PrintDebug())
            qDebug("[RIR]%s:  PrintQuality Fixed for UKT", kFn);
    }
    // This runs after the Ukt step, so alignment mode also clears the photo bit just set.
    if (g_iAlignModeEnabled)
        header.PrintQuality &= PAGE_QUALITY_MASK;
    // The adjusted header is stored here. Its Width and Height are rewritten later as the image
    // changes.
    m_PrintOpt = header;

    // 2. The image lies over the job's pixels until the first step replaces it.
    m_image = new QImage(pixels, static_cast<int>(header.Width), static_cast<int>(header.Height),
                         static_cast<int>(ImageRowBytes(header.Width)), QImage::Format_RGB888);
    qDebug("[RIR]%s:  QA 58, 63 %d %d", kFn, qa.qa[58], qa.qa[63]);
    qDebug("[RIR][INFO]%s:  keys.autoRotation = %d", kFn, keys.autoRotation);

    // 3. Automatic rotation of wide pages from the Ukt panel.
    if (m_image->width() > m_image->height() && keys.autoRotation && localPrint
        && keys.vendor == VENDOR_UKT) {
        // The page turns by 90 degrees only when it is wider than tall, came on the local channel,
        // auto rotation is set and the edition is Ukt.
        QImage turned = m_image->transformed(QTransform().rotate(90), Qt::FastTransformation);
        *m_image = turned;
    }

    // 4. Fit to width.
    if (header.ScaleMode != 0) {
        qDebug("[RIR][INFO]%s:  opt.ScaleMode = %d", kFn, header.ScaleMode);
        quint32 paper = static_cast<quint32>(keys.userPaperWidth);
        quint32 dest = paper;
        // A ScaleMode from 50 to 100 is a percentage of the paper width; any other nonzero value
        // fits the full width. For example, a paper of 2000 dots at 75 gives 1500.
        if (header.ScaleMode >= 50 && header.ScaleMode <= 100)
            dest = dest * header.ScaleMode / 100;
        // A target below PS_MIN_FIT_WIDTH falls back to the maximum image width. That width
        // replaces both the target and the paper width it is checked against.
        if (static_cast<qint32>(dest) < PS_MIN_FIT_WIDTH) {
            qDebug("[RIR][ERROR]%s: iDestPaperWidth is too small = %d", kFn, dest);
            dest = paper = static_cast<quint32>(keys.maxImageWidth);
        } else {
            qDebug("[RIR][INFO]%s: iDestPaperWidth is %d", kFn, dest);
        }
        // The left offset goes in front of the page (AdjustImageWidth): a page
        // fitted to the whole paper would run that far past its right edge.
        // It is fitted to what the offset leaves.
        const qint64 left = keys.leftOffset > 0 ? mm10Topixel(keys.leftOffset, kPrintDpi) : 0;
        // The target is narrowed only if the room beside the offset is still at least
        // PS_MIN_FIT_WIDTH. A 10 mm offset is 118 dots at 300 dpi, so a paper and target of 1000
        // become 882.
        if (qint64(dest) + left > qint64(paper) && qint64(paper) - left >= PS_MIN_FIT_WIDTH) {
            dest = static_cast<quint32>(qint64(paper) - left);
            qDebug("[RIR][INFO]%s: fitted beside the left offset of %d dots: %u", kFn, int(left), dest);
        }
        const int oldW = m_image->width();
        const int oldH = m_image->height();
        // The height scales by the same factor as the width; a zero-width image gives zero rows.
        // Rows of 2^32 or more count as INT64_MAX, so the size check refuses them instead of the
        // cast wrapping.
        const float rows = oldW > 0 ? oldH * (float(dest) / float(oldW)) : 0.0f;
        // A narrow page fitted to a wide paper grows by the same factor in
        // height: beyond the largest page it is dropped, not made.
        if (!IsWithinLargestPage(qint64(dest), rows < 4294967296.0f ? qint64(rows) : INT64_MAX)) {
            // A refused page becomes a null image. The constructor then skips AdjustImageWidth,
            // and the page claims no buffer.
            qDebug("[RIR][ERROR]%s: page of %d x %d fitted to %u dots wide is above the largest page, page dropped",
                   kFn, oldW, oldH, dest);
            *m_image = QImage();
        } else {
            *m_image = m_image->convertToFormat(QImage::Format_RGB888)
                           .scaled(static_cast<int>(dest), static_cast<int>(rows), Qt::IgnoreAspectRatio,
                                   Qt::FastTransformation);
        }
        qDebug("[RIR][INFO]%s:  IMAGE SCAlE for AutoFit Option %d %d -> %d %d", kFn, oldW, oldH,
               m_image->width(), m_image->height());
        // The header follows the scaled size; a dropped page gets 0 x 0.
        m_PrintOpt.Width = static_cast<quint32>(m_image->width());
        m_PrintOpt.Height = static_cast<quint32>(m_image->height());
    }

    // 5.-9. The print mode.
    m_convert_only = convertOnly;
    m_local_print = localPrint;
    // The mode is decoded from the adjusted quality bits and the QA block's overlap, not from the
    // original header.
    m_mode = DecodePageMode(m_PrintOpt.PrintQuality, keys.inputDpi, keys.directionMode, keys.vendor,
                            qa.seamless_val);
    qDebug("[RIR][INFO]%s:  multipass %d, seamless_val = %d keys.qualityMode %d", kFn,
           m_mode.m_multipass_num, m_mode.m_seamless_val >> m_mode.m_dpi_mode, keys.qualityMode);
    qDebug("[RIR][INFO]%s:  Width = %d", kFn, m_image->width());
    qDebug("[RIR][INFO]%s:  Height = %d", kFn, m_image->height());
    qDebug("[RIR][INFO]%s:  Opt PrintQuality : %X ", kFn, m_PrintOpt.PrintQuality);
    qDebug("[RIR][INFO]%s:  dpi mode = %d", kFn, m_mode.m_dpi_mode);
    qDebug("[RIR][INFO]%s:  local print = %d", kFn, int(m_local_print));
    qDebug("[RIR][INFO]%s:  PHOTO MODE ALG %d", kFn, 1);
    qDebug("[RIR][INFO]%s:  seamless = %d", kFn, m_mode.m_seamless_val);
    qDebug("[RIR][INFO]%s:  multipass = %d", kFn, m_mode.m_multipass_num);

    // 10.
    if (!m_image->isNull())
        AdjustImageWidth();
    // The header's size and the mode's size are set from the image whether or not the adjustments
    // ran. calc_swath_count then reads the same height.
    m_PrintOpt.Width = static_cast<quint32>(m_image->width());
    m_PrintOpt.Height = static_cast<quint32>(m_image->height());
    m_mode.m_width = m_image->width();
    m_mode.m_height = m_image->height();
    calc_swath_count();
    // The claim covers the swaths as first counted. A later SetSwaths changes m_swath_count but
    // not this value.
    m_claim_swaths = m_swath_count;

    // 11. A page the settings left without rows or columns has nothing to
    // print: it claims no buffer.
    m_convert = new CConvertPrint();
    // An empty page returns here with m_convert made but nothing claimed. m_buf_num stays -1 and
    // m_prt_buf stays null.
    if (m_image->width() <= 0 || m_image->height() <= 0) {
        qDebug("[RIR][ERROR]%s: page has no rows or columns (%d x %d): not printed", kFn,
               m_image->width(), m_image->height());
        return;
    }
    // init returns the buffer index. The buffer address is read from m_convert only after init has
    // run.
    m_buf_num = m_convert->init(m_mode, m_claim_swaths, m_extend_height, wait);
    m_prt_buf = m_convert->m_PrtData;
    if (m_prt_buf == nullptr)
        qDebug("[RIR][ERROR]%s: FAILED TO GET PRINTER BUFFER ADDR!", kFn);
}

CPageSettings::~CPageSettings()
{
    delete m_convert;
    delete m_image;
}

int CPageSettings::AdjustImageWidth()
{
    const PageKeys keys = pageKeys();
    // The maximum width setting is in 300 dpi dots and is doubled at 600 dpi.
    const int maxWidth = keys.maxImageWidth * (m_mode.m_dpi_mode == PAGE_DPI_600 ? 2 : 1);
    QImage image = m_image->convertToFormat(QImage::Format_RGB888);
    qDebug("[RIR][INFO]%s:  width = %d, MaxWidthDot %d", kFn, image.width(), maxWidth);
    // The crop keeps the left columns up to the maximum width.
    if (image.width() > maxWidth)
        image = image.copy(0, 0, maxWidth, image.height());
    if (PrintDebug())
        qDebug("image width:%d,height:%d,size:%d,format:%d", image.width(), image.height(),
               static_cast<int>(image.sizeInBytes()), static_cast<int>(image.format()));

    // Each step runs only for a nonzero setting, in this order: top, left, bottom, right, then the
    // gap. Each converts 1/10 mm at 300 dpi, whatever the page's dpi.
    if (keys.topOffset) {
        const int dots = mm10Topixel(keys.topOffset, kPrintDpi);
        qDebug(" TOP Offset : %d <- %d mm (1/10)", dots, keys.topOffset);
        // Placement 0 puts the image below the added rows, so the whole offset lands at the top.
        image = image_change_canvas_height(image, image.height(), dots, 0);
    }
    if (keys.leftOffset) {
        const int dots = mm10Topixel(keys.leftOffset, kPrintDpi);
        qDebug(" LEFT Offset : %d <- %d mm (1/10)", dots, keys.leftOffset);
        image = image_change_canvas_width(image, dots, 0);
    }
    if (keys.bottomMargin) {
        const int dots = mm10Topixel(keys.bottomMargin, kPrintDpi);
        qDebug(" BOTTOM Margin : %d <- %d mm (1/10)", dots, keys.bottomMargin);
        // The bottom margin keeps the height and whitens the last rows. Unlike the offsets, it
        // does not lengthen the page, and the right margin cuts columns.
        image = image_add_bottom_margin(image, dots, 0);
    }
    if (keys.rightMargin) {
        const int dots = mm10Topixel(keys.rightMargin, kPrintDpi);
        qDebug(" RIGHT Margin : %d <- %d mm (1/10)", dots, keys.rightMargin);
        image = image_add_right_margin(image, dots, 0);
    }

    if (m_PrintOpt.PageGap != 0) {
        int dots = mmTopixel(static_cast<int>(m_PrintOpt.PageGap), kPrintDpi);
        qDebug("[TCPS] PRINTING : PageGAP %d mm-> %d pixel\n", m_PrintOpt.PageGap, dots);
        if (keys.vendor == VENDOR_UKT) {
            // The Ukt edition divides the gap's dots by 100, rounding up only a remainder above
            // 50: 150 gives 1 and 151 gives 2.
            dots = dots / 100 + (dots % 100 > 50 ? 1 : 0);
            qDebug("[RIR][INFO]%s: UKT GapPixel = %d", kFn, dots);
        }
        // The page's CutPos picks the placement: 0 puts the gap above the page, 1 splits it in
        // half above and below, and any other value leaves it all below.
        image = image_change_canvas_height(image, image.height(), dots,
                                           static_cast<int>(m_PrintOpt.CutPos));
    }

    *m_image = image;
    return m_image->width();
}

void CPageSettings::calc_swath_count()
{
    // A negative height counts as zero, which gives zero swaths.
    const quint32 h = static_cast<quint32>(std::max(m_image->height(), 0));
    m_extend_height = static_cast<qint32>(h);
    m_LastRemain = 0;
    const quint32 step = static_cast<quint32>(m_mode.m_step_size);
    // For example, a height of 1000 with a step of 57 gives 17 whole steps (969 rows) and a
    // remainder of 31. The page therefore has 18 swaths, and m_LastRemain is 31.
    const quint32 r = h % step;
    if (r == 0) {
        m_swath_count = static_cast<qint32>(h / step);
    } else {
        m_LastRemain = static_cast<qint32>(r);
        m_swath_count = static_cast<qint32>(h / step + 1);
        qDebug("[RIR][INFO]%s: Image swath height = %d / SwathSize %d / m_LastRemain %d ", kFn, h,
               m_swath_count, m_LastRemain);
    }
    qDebug("[RIR][INFO]%s:  img h = %d -> extend h = %d, swath height = %d, swath count = %d StepSize %d",
           kFn, h, m_extend_height, m_mode.m_swath_height, m_swath_count, m_mode.m_step_size);
    qDebug("[RIR][INFO]%s:  img seamless = %d m_LastRemain = %d", kFn, m_mode.m_seamless_val, m_LastRemain);
}

qint32 CPageSettings::ClaimedBytes() const
{
    // Reads the claimed size from m_convert, or gives 0 while m_convert is still null.
    return m_convert != nullptr ? m_convert->m_total_bytes : 0;
}

PrintBufferRequest CPageSettings::PrintRequest() const
{
    // The request takes the header's final Height and the swath values as they stand now, so it
    // includes any SetSwaths call made before it.
    PrintBufferRequest r;
    r.buf_num = m_buf_num;
    r.dpi_mode = m_mode.m_dpi_mode;
    r.nozzle_mode = m_mode.m_nozzle_mode;
    r.last_remain = m_LastRemain;
    r.direction_mode = m_mode.m_direction_mode;
    r.copy_count = m_PrintOpt.CopyCount;
    r.height = m_PrintOpt.Height;
    r.swath_count = m_swath_count;
    r.multipass_num = m_mode.m_multipass_num;
    r.seamless_val = m_mode.m_seamless_val;
    return r;
}
