// The converter's half of the page pipeline, on the job worker thread:
// colour conversion, swath layout and halftoning of one page while the
// print data thread (print_thread.cpp) writes its swaths.
#include "image_print_thread.h"

#include "colour_convert.h"
#include "enc_pwm_io_worker.h"
#include "extend_image.h"
#include "icc_profile_path.h"
#include "page_pipeline_qa.h"
#include "page_prepare.h"
#include "page_settings.h"
#include "page_stream.h"
#include "parallel_rows.h"
#include "print_thread.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "tavo_path.h"

#include <QDateTime>
#include <QDebug>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace {

const quint8 kHoldConversion = 0x01;    // Status byte 59 bit 0: conversion paused
const quint8 kSaveImageBit = 0x02;

struct printer_info *Block() { return g_SharedPrinterInfo->m_pPrinter; }

bool PrintLog() { return Block()->qa.qa[QA_DEBUG] & QA_DEBUG_PRINT; }

bool ConversionHeld()
{
    return __atomic_load_n(&Block()->status.hold_bits, __ATOMIC_RELAXED) & kHoldConversion;
}

QString Now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")); }

}  // namespace

int CImagePrintThread::StartConvert(CPageSettings *page)
{
    qDebug("[RIR][INFO]%s: Image Print Process Start(Ver1)!", __FUNCTION__);
    if (page == nullptr || page->Image() == nullptr || page->PrintBuffer() == nullptr) {
        qDebug("[RIR][ERROR]%s: page without print buffer: not converted", __FUNCTION__);
        return -1;
    }
    m_pPage = page;
    // What start-up has not warmed yet, the page brings in itself.
    StopWarming();
    // The page's rows are converted, or taken as they are, band by band
    // while the page is halftoned, straight into the swaths that print them
    // (see HalftonePage), in the pen's byte order: image byte 2 is red,
    // whose drop byte 0 the pen's channel order 0 gives to cyan (byte 1
    // green to magenta, byte 0 blue to yellow). The conversion writes that
    // order; rows taken as they are have red and blue exchanged.
    m_source = page->Image()->format() == QImage::Format_RGB888
        ? *page->Image()
        : page->Image()->convertToFormat(QImage::Format_RGB888);
    m_colour = CPageColour();
    if (page->LocalPrint() || g_AppConfig.m_iLocalLutEn) {
        qDebug("[RIR][INFO]%s:  Convert Width CLUT start", __FUNCTION__);
        m_colour = PreparePageColour(page->Header(), Block()->qa, page->Mode().m_dpi_mode, true);
    }

    m_direction_mode = quint8(page->Mode().m_direction_mode);
    qDebug("[RIR][INFO]%s: direction mode = %d", __FUNCTION__, m_direction_mode);
    m_seamless_val = quint16(page->Mode().m_seamless_val);
    m_dpi_mode = quint8(page->Mode().m_dpi_mode);
    m_high_quality = quint8(page->Mode().m_high_quality);
    m_nozzle_mode = quint8(page->Mode().m_nozzle_mode);
    Block()->qa.diffMode = 1;

    const int done = do_conv_img();
    m_source = QImage();
    qDebug("[RIR][INFO]%s: End OLD Image Converted!", __FUNCTION__);
    return done;
}

bool CImagePrintThread::ConvertWidthCLUT()
{
    // the working image in the pen's byte order is read as the page's RGB
    return ::ConvertWidthCLUT(m_image.convertToFormat(QImage::Format_RGB888), &m_image, m_pPage->Header(),
                              Block()->qa, m_pPage->Mode().m_dpi_mode);
}

QString CImagePrintThread::GetICCProfileFilePath()
{
    const _ImagePrintHeader_ &opt = m_pPage->Header();
    return ::GetICCProfileFilePath(int(opt.PaperKinds), int(opt.PrintQuality),
                                   char(Block()->qa.qa[QA_OLD_COLOUR_MODE]));
}

void CImagePrintThread::makeGamma()
{
    MakeGammaTables(m_gamma_value, m_gamma);
}

void CImagePrintThread::update_value()
{
    UpdatePageValues(Block(), m_seamless_val, m_dpi_mode);
    makeGamma();
    // The nozzle table is rebuilt by the print data thread at the start of
    // every page; building it here as well would write it while that thread
    // reads it.
    qDebug("[RIR][INFO]%s: End update_value", __FUNCTION__);
}

bool CImagePrintThread::extend_image()
{
    const int H = m_source.height();
    const int W = m_source.width();
    const int B = m_source.bytesPerLine();
    const int S = m_dpi_mode == PAGE_DPI_600 ? PS_SWATH_HEIGHT_600 : PS_SWATH_HEIGHT_300;
    const int P = m_seamless_val;
    const ExtendGeometry g = ComputeExtendGeometry(H, S, P);
    if (PrintLog()) {
        qDebug("image format:%d nozzle_mode %d\n", int(m_source.format()), m_nozzle_mode);
        qDebug("[RIR][INFO]%s:  dpi_mode = %d , highResolution = %d ", __FUNCTION__, m_dpi_mode,
               m_high_quality);
        qDebug("image height:%d", H);
        qDebug("swath_h1 height:%d", S);
        qDebug("seamless_val:%d", P);
        qDebug("swath_h2 height:%d", g.step);
        qDebug("swath:%d\n", g.swaths);
        qDebug("remain:%d", g.lastRows);
    }
    while (ConversionHeld()) {
        qDebug(")");
        QThread::msleep(10);
    }

    const struct qa_block &qa = Block()->qa;
    const size_t size = size_t(g.rows) * size_t(B);
    qDebug("extend_image: start ");
    qDebug("[RIR][INFO]%s:  extend image byte length %ud, buf_size = %ud", __FUNCTION__, unsigned(size),
           unsigned(m_ConvBufSize));
    qDebug("[RIR][INFO]%s:  PageSettings : m_PrtSize = %d", __FUNCTION__,
           m_pPage->Mode().m_swath_bytes * m_pPage->SwathCount());
    // Saving the extended or the converted image needs the whole page at once.
    const bool wholePage = (qa.qa[QA_SAVE_IMAGES] & kSaveImageBit) != 0;
    const int held = g.rows == 0 ? 0 : HeldRows(g, H, B, wholePage);
    const size_t bytes = held > 0 ? size_t(held) * size_t(B) : size;
    if (held > 0)
        qDebug("[RIR][INFO]%s:  the work buffers hold %d of the %d extended rows at a time", __FUNCTION__, held,
               g.rows);
    if (g.rows == 0 || !GrowBuffers(bytes)) {
        qDebug("[RIR][ERROR]%s: no room for %u extended bytes: page not converted", __FUNCTION__,
               unsigned(bytes));
        return false;
    }

    m_geometry = g;
    m_iHeldRows = held;
    ShiftSettings shift;
    shift.mode = qa.qa[QA_SHIFT_MODE];
    shift.left = qa.qa[QA_SHIFT_LEFT];
    shift.right = qa.qa[QA_SHIFT_RIGHT];
    m_shifts = SwathRowShifts(W, g, shift);

    m_iImageWidth = W;
    m_iExtendedRows = g.rows;
    m_iBytesPerLine = B;
    m_iBytesPerPixel = IMAGE_BYTES_PER_PIXEL_RGB;
    if (qa.qa[QA_SAVE_IMAGES] & kSaveImageBit) {
        // The page is converted and laid out as it will be halftoned; the
        // halftoning does it again, row by row.
        static int s_iSaved = 0;
        ConvertRows();
        ExtendImageRows(m_image.constBits(), H, B, g, m_pConvBuf);
        ApplyRowShifts(m_pConvBuf, W, B, m_shifts);
        qDebug("[RIR][INFO]%s:  CONV READY Width = %d, Height %d", __FUNCTION__, W, g.rows);
        const QImage ready(m_pConvBuf, W, g.rows, B, QImage::Format_BGR888);
        ready.save(tavo::path(QStringLiteral("/tmp/convimg_ready%1.bmp").arg(s_iSaved++)));
    }

    PrintThread *t = m_pPrintThread;
    struct printer_info *p = Block();
    t->m_pPage = m_pPage;
    t->m_hold = 0;
    t->m_pPrinter = p;
    t->m_pQa = &p->qa;
    t->m_pStatus = &p->status;
    t->m_pen_kind = p->pen.param2;
    t->m_channel_order = p->pen.param1;
    t->m_bytes_per_line = B;
    t->m_seamles_val = quint16(P);
    t->SetDiffusionLine(0);
    t->m_width = W;
    t->m_height = H;
    t->m_conv_img = m_pConvBuf;
    t->m_drop_buf = m_pDropBuf;
    t->m_prt_buf = m_pPage->PrintBuffer();
    t->m_held_rows = held;
    qDebug("[RIR][INFO]%s: user addr prt_buf = %x", __FUNCTION__,
           unsigned(reinterpret_cast<quintptr>(m_pPage->PrintBuffer())));
    t->m_direction = m_direction_mode;
    t->m_dpi = m_dpi_mode;
    t->m_nozzle_mode = m_nozzle_mode;
    t->m_high_quality = m_high_quality;
    t->BeginPage();     // permit flag 1, permit 1, start flag 1
    qDebug("OLD TCPS PRT start");
    return true;
}

void CImagePrintThread::ConvertRows()
{
    if (m_image.size() != m_source.size() || m_image.format() != QImage::Format_BGR888)
        m_image = QImage(m_source.size(), QImage::Format_BGR888);
    const int bpl = m_image.bytesPerLine();
    const int inBpl = m_source.bytesPerLine();
    quint8 *out = m_image.bits();
    const quint8 *in = m_source.constBits();
    if (m_colour.IsActive()) {
        m_colour.TransformRows(in, inBpl, out, bpl, m_source.width(), m_source.height());
        return;
    }
    for (int y = 0; y < m_source.height(); ++y)
        CopyRowRedLast(out + size_t(y) * bpl, in + size_t(y) * inBpl, m_source.width(), size_t(std::min(bpl, inBpl)));
}

void CImagePrintThread::HalftonePage()
{
    const struct qa_block &qa = Block()->qa;
    const int S = m_dpi_mode == PAGE_DPI_600 ? PS_SWATH_HEIGHT_600 : PS_SWATH_HEIGHT_300;
    PageStream stream;
    stream.source = m_source.constBits();
    stream.sourceBytesPerLine = m_source.bytesPerLine();
    stream.width = m_source.width();
    stream.height = m_source.height();
    stream.colour = &m_colour;
    stream.geometry = m_geometry;
    stream.shifts = m_shifts;
    stream.image.rgb = m_pConvBuf;
    stream.image.width = m_iImageWidth;
    stream.image.rows = m_iExtendedRows;
    stream.image.bytesPerLine = m_iBytesPerLine;
    stream.image.codes = m_pDropBuf;
    stream.image.heldRows = m_iHeldRows;
    stream.window = &m_pPrintThread->m_window;
    stream.mode.dpiMode = m_dpi_mode;
    stream.mode.nozzleMode = page_mode_decode(m_dpi_mode, m_nozzle_mode).draft;
    stream.mode.highQuality = m_high_quality;
    stream.mode.edOffset = qa.qa[QA_ED_OFFSET];
    if (stream.mode.edOffset != 0)
        qDebug("ed_offset = %d\n", stream.mode.edOffset);
    stream.gamma = &m_gamma;
    stream.floatPass = qa.qa[QA_FLOAT_DIFFUSION] == 1;
    DrawPageJitter(stream.image, stream.mode, stream.floatPass, m_jitter, &m_HalftoneScratch.jitter);
    stream.jitter = m_HalftoneScratch.jitter.empty() ? nullptr : m_HalftoneScratch.jitter.data();
    stream.threads = UsableCores();

    PrintThread *t = m_pPrintThread;
    if (stream.floatPass) {
        stream.gate = [t, S](int row) {
            if (ConversionHeld())
                QThread::yieldCurrentThread();
            t->WaitPermit(row, S);
            t->SetDiffusionLine(row);
        };
    } else {
        stream.gate = [t](int row) {
            if (ConversionHeld())
                QThread::yieldCurrentThread();
            t->SetDiffusionLine(row);
        };
    }
    const bool log = PrintLog();
    if (log)
        qDebug("[RIR][INFO]%s: errDiffusion4 start Time : %s", __FUNCTION__, qPrintable(Now()));
    RunPageStream(stream);
    qDebug(stream.floatPass ? "errDiffusion7 finished\n" : "errDiffusion4 finished\n");
    t->EndDiffusion();
    if (log)
        qDebug("[RIR][INFO]%s: errDiffusion4 end Time : %s", __FUNCTION__, qPrintable(Now()));
}

// A page that could not be laid out never reaches the driver, which would
// otherwise be the one to release its buffer: release it here, so the
// buffer's turn does not wait forever.
void CImagePrintThread::ReleaseUnwrittenBuffer()
{
    const int buf = m_pPage->BufferIndex();
    if (buf >= 0 && buf < PI_BUFFER_COUNT)
        __atomic_fetch_and(&Block()->status.print_selected, quint8(~(1u << buf)), __ATOMIC_ACQ_REL);
}

int CImagePrintThread::do_conv_img()
{
    const int buf = m_pPage->BufferIndex();
    qDebug("[RIR][INFO]%s: do_conv_img start: %s", __FUNCTION__, qPrintable(Now()));
    qDebug("[RIR][INFO]%s:  make clear bit of current printing buffer position (%d) ", __FUNCTION__, buf);
    m_pPrintThread->m_pIoWorker->encpwm_updateswath(0, buf);

    if (!extend_image()) {
        ReleaseUnwrittenBuffer();
        return -1;
    }
    update_value();
    HalftonePage();

    m_pPrintThread->WaitPageDone();
    m_pPrintThread->SetDiffusionLine(0);
    __atomic_fetch_or(&Block()->status.image_cnt, quint8(1u << buf), __ATOMIC_RELEASE);

    if (PrintLog()) {
        qDebug("T4 : %s", qPrintable(Now()));
        qDebug("[TCPS] load image,addr:0x%x,w:%d,h:%d,buf:0x%x\n",
               unsigned(reinterpret_cast<quintptr>(m_pPage->Image()->constBits())), m_pPage->Image()->width(),
               m_pPage->Image()->height(),
               unsigned(reinterpret_cast<quintptr>(m_pPage->PrintBuffer())));
        qDebug("cimage addr:0x%x,w:%d,h:%d,buf:0x%x\n", unsigned(reinterpret_cast<quintptr>(m_pConvBuf)),
               m_iImageWidth, m_iExtendedRows, unsigned(reinterpret_cast<quintptr>(m_pDropBuf)));
        qDebug("[RIR][INFO]%s: extend end: %s", __FUNCTION__, qPrintable(Now()));
        qDebug("[RIR][INFO]%s: End do_conv_img: %s", __FUNCTION__, qPrintable(Now()));
    }
    return 0;
}
