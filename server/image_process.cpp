// The second image pipeline's stages after the colour step: buffers,
// diffusion, two-pass layout and the copy into the print buffer.
#include "image_process.h"

#include "convert_print.h"
#include "drop_tables.h"
#include "enc_pwm_io_worker.h"
#include "nozzle_table.h"
#include "page_prepare.h"
#include "page_settings.h"
#include "pass_split.h"
#include "pass_split_2pass.h"
#include "settings_app.h"
#include "shared_printer_info.h"

#include <QDateTime>
#include <QDebug>
#include <QTime>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Every helper below reaches the shared printer block through g_SharedPrinterInfo. StartConvert,
// ExtendBufToPrintBuf and ReleaseUnwrittenBuffer change its status and buffer fields with atomics,
// because other threads read them too.
struct printer_info *Block() { return g_SharedPrinterInfo->m_pPrinter; }

// The test is bitwise, so other QA_DEBUG bits set alongside QA_DEBUG_PRINT leave the timing log
// on.
bool PrintLog() { return Block()->qa.qa[QA_DEBUG] & QA_DEBUG_PRINT; }

QByteArray Now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
}

void LogTime(const char *what)
{
    if (PrintLog())
        qDebug("%s%s", what, Now().constData());
}

// The default seed for the sharing of overlap rows: the milliseconds of the current time, 0..999.
uint TimeSeed() { return uint(QTime::currentTime().msec()); }

// Used only to print buffer addresses with %x; the pointer is cut to unsigned for the log line.
unsigned Address(const void *p) { return unsigned(reinterpret_cast<quintptr>(p)); }

// Swaths the page is laid out in: image row d T + e is printed by swath
// d + 1, so the last row's step needs the swath after it; 0 when the page
// has no rows or no step.
int LaidOutSwaths(const CPageSettings *page)
{
    // T is the step between swaths: the swath height less the seamless overlap.
    const int T = page->Mode().m_swath_height - page->Mode().m_seamless_val;
    const int H = page->Image() != nullptr ? page->Image()->height() : 0;
    if (T <= 0 || H <= 0)
        return 0;
    // Example: swath height 16 and overlap 4 give T = 12. With 100 rows, the last row 99 has d = 8
    // and is printed by swath 9, so (99) / 12 + 2 = 10 swaths, numbered 0..9.
    return (H - 1) / T + 2;
}

}  // namespace

CImageProcess::CImageProcess()
    : m_pIoWorker(&g_PwmIoWorker), m_SplitSeed(TimeSeed)
{
    // The default request goes to the I/O worker for this page. A test may replace it before
    // StartConvert.
    m_SendPrint = [this](CPageSettings *page) { m_pIoWorker->encpwm_DoPrint(page); };
    for (_Image_Info_ *info : {&m_ErrDiff_image, &m_ErrDiff_DropData, &m_Extended_Drop}) {
        info->pData = static_cast<quint8 *>(std::malloc(IMAGE_PROCESS_BUFFER_BYTES));
        // A failed malloc leaves size 0. Grow then reallocates from nullptr, which acts as malloc,
        // so a page can still get the buffer.
        info->size = info->pData != nullptr ? IMAGE_PROCESS_BUFFER_BYTES : 0;
    }
    // Zero until makeGamma fills the tables for a page.
    std::memset(m_gamma, 0, sizeof(m_gamma));
}

CImageProcess::~CImageProcess()
{
    std::free(m_ErrDiff_image.pData);
    std::free(m_ErrDiff_DropData.pData);
    std::free(m_Extended_Drop.pData);
}

int CImageProcess::StartConvert(CPageSettings *page, int mode)
{
    // No page: returns before m_pPage changes, so no buffer bit is released for it.
    if (page == nullptr) {
        qDebug("[RIR][ERROR]%s: FATAL ERROR!! Can't not allocate memory", __FUNCTION__);
        qDebug("[RIR][ERROR]%s: Failed prepareBuffer!", __FUNCTION__);
        return -1;
    }
    // Only the sequence on this thread exists; the page needs a print
    // buffer to be written into.
    if (mode != IMAGE_PROCESS_MODE_SEQUENCE || page->Image() == nullptr || page->PrintBuffer() == nullptr
        || page->Convert() == nullptr || page->BufferIndex() < 0 || page->BufferIndex() >= PI_BUFFER_COUNT) {
        qDebug("[RIR][ERROR]%s: mode %d or a page without print buffer: not converted", __FUNCTION__, mode);
        return -1;
    }
    // Set before the claim check so that ReleaseUnwrittenBuffer clears this page's buffer bit and
    // not the previous page's.
    m_pPage = page;
    // Every step's swath must lie in the claim: one that holds fewer would
    // print the page without its last rows.
    const int swaths = LaidOutSwaths(page);
    // The product is taken in 64 bits so that a large swath count times the swath bytes cannot
    // wrap an int. Example: 10 swaths of 4096 bytes need a claim of at least 40960 bytes.
    if (swaths <= 0 || qint64(swaths) * page->Mode().m_swath_bytes > page->ClaimedBytes()) {
        qDebug("[RIR][ERROR]%s: the page needs %d swaths of %d bytes, its print buffer holds %d bytes: "
               "not converted", __FUNCTION__, swaths, page->Mode().m_swath_bytes, page->ClaimedBytes());
        ReleaseUnwrittenBuffer();
        return -1;
    }
    if (PrintLog())
        qDebug("Start Process : %s Thread : %d", Now().constData(), mode);

    // Either way m_image is a separate RGB888 copy. The colour step writes into it, not into the
    // page's image, and the later stages rely on 3 bytes per pixel.
    m_image = page->Image()->format() == QImage::Format_RGB888
        ? page->Image()->copy()
        : page->Image()->convertToFormat(QImage::Format_RGB888);

    qDebug("[RIR][INFO]%s: bLocalPrint = %d, iUseLocalLUT = %d", __FUNCTION__, page->LocalPrint(),
           g_AppConfig.m_iLocalLutEn);
    // The colour step runs only for a local print or when the local LUT is enabled in the
    // configuration.
    if (page->LocalPrint() || g_AppConfig.m_iLocalLutEn)
        ConvertWidthCLUT();

    if (PrepareBuffers() == 0) {
        qDebug("[RIR][ERROR]%s: Failed prepareBuffer!", __FUNCTION__);
        ReleaseUnwrittenBuffer();
        return -1;
    }

    // From here the page's swaths are the laid-out ones: the swath counts
    // and the print request name every one of them.
    page->SetSwaths(swaths, page->LastRemain());
    const int buf = page->BufferIndex();
    // The shared swath counter and the worker's count both start at 0 before any swath is written,
    // so nothing earlier is read as converted.
    __atomic_store_n(&Block()->status.convert_swath, quint8(0), __ATOMIC_RELAXED);
    m_pIoWorker->encpwm_updateswath(0, buf);
    // Rebuilt for every page before diffusion, which reads m_gamma.
    makeGamma();
    make_nozzle_table();

    qDebug("[RIR][INFO]%s:  dpi mode %d high %d nozzle %d", __FUNCTION__, page->Mode().m_dpi_mode,
           page->Mode().m_high_quality, page->Mode().m_nozzle_mode);
    qDebug("[RIR][INFO]%s:  m_s_conv = %f", __FUNCTION__, double(m_s_conv));
    LogTime("Start Error Diffusion Process : ");
    // The order is fixed. Diffusion writes the levels into m_ErrDiff_image and the codes into
    // m_ErrDiff_DropData. The layout reads both and fills m_Extended_Drop, and the copy reads
    // that.
    ErrDiffusion();
    LogTime("End Error Diffusion Process : ");
    extendProcess_2pass();
    LogTime("End Extend Process : ");
    ExtendBufToPrintBuf();
    LogTime("End Copy to PrnBuf Process : ");

    quint8 *imageCnt = &Block()->status.image_cnt;
    qDebug("[RIR][INFO]%s:  old image_cnt = %X -> PrintBufPos = %d ", __FUNCTION__,
           __atomic_load_n(imageCnt, __ATOMIC_ACQUIRE), buf);
    // The page's bit in image_cnt is set only after every stage has run. Release ordering makes
    // the print buffer writes visible to a thread that loads the bit with acquire.
    __atomic_fetch_or(imageCnt, quint8(1u << buf), __ATOMIC_RELEASE);
    qDebug("[RIR][INFO]%s:  new image_cnt = %X", __FUNCTION__, __atomic_load_n(imageCnt, __ATOMIC_ACQUIRE));
    LogTime("End ImageProcess : ");
    qDebug("[RIR][INFO]%s: End Image Process!", __FUNCTION__);
    return 0;
}

bool CImageProcess::Grow(_Image_Info_ &info, qint64 bytes)
{
    // The limit matches the qint32 size field; a larger request is refused without touching the
    // buffer.
    if (bytes > std::numeric_limits<qint32>::max())
        return false;
    // A buffer that is already large enough is reused as it is, with its old contents; callers
    // clear or overwrite it.
    if (info.pData != nullptr && info.size >= bytes)
        return true;
    // On failure the old buffer stays as it was and is freed with the object.
    void *grown = std::realloc(info.pData, size_t(bytes));
    if (grown == nullptr)
        return false;
    info.pData = static_cast<quint8 *>(grown);
    // The recorded size is the requested size, so the next Grow compares against it.
    info.size = qint32(bytes);
    return true;
}

int CImageProcess::PrepareBuffers()
{
    const int W = m_image.width();
    const int H = m_image.height();
    const int B = m_image.bytesPerLine();
    // Z covers the whole image, padding included: bytesPerLine × height.
    const qint64 Z = qint64(B) * H;
    // The layout buffer holds every laid-out swath in full. Example: 10 swaths of 16 rows are 160
    // rows, and with 300-byte lines N is 48000.
    const int rows = LaidOutSwaths(m_pPage) * m_pPage->Mode().m_swath_height;
    const qint64 N = qint64(rows) * B;

    bool ok = Grow(m_ErrDiff_image, Z);
    if (ok) {
        std::memcpy(m_ErrDiff_image.pData, m_image.constBits(), size_t(Z));
        m_ErrDiff_image.width = W;
        m_ErrDiff_image.height = H;
        m_ErrDiff_image.bytesPerLine = B;
        m_ErrDiff_image.bytesPerPixel = 3;
    }
    // Grow is called before ok is tested, so each buffer is still tried after an earlier failure.
    // The header fields are set only while every call so far has succeeded.
    ok = Grow(m_ErrDiff_DropData, Z) && ok;
    if (ok) {
        // Cleared so that row padding, which diffusion never writes, holds zero codes.
        std::memset(m_ErrDiff_DropData.pData, 0, size_t(Z));
        m_ErrDiff_DropData.width = W;
        m_ErrDiff_DropData.height = H;
        m_ErrDiff_DropData.bytesPerLine = B;
        m_ErrDiff_DropData.bytesPerPixel = 3;
    }
    ok = Grow(m_Extended_Drop, N) && ok;

    qDebug("[RIR][INFO]%s: linebuffer Size = %d, img_buf_size = %d , swath heigth = %d", __FUNCTION__, B,
           int(Z), rows);
    qDebug("[RIR][INFO]%s:  extend image byte length %d", __FUNCTION__, int(N));
    qDebug("[RIR][INFO]%s:  m_ErrDiff_image.pData = %x", __FUNCTION__, Address(m_ErrDiff_image.pData));
    qDebug("[RIR][INFO]%s:  m_ErrDiff_DropData.pData = %x", __FUNCTION__, Address(m_ErrDiff_DropData.pData));
    qDebug("[RIR][INFO]%s:  m_Extended_Drop.pData = %x", __FUNCTION__, Address(m_Extended_Drop.pData));
    if (!ok) {
        qDebug("[RIR][ERROR]%s: FAILED TO ALLOCATED MEMORY!!!!", __FUNCTION__);
        // On failure the buffers keep whatever they were grown to; StartConvert then releases the
        // print buffer.
        return 0;
    }

    m_Extended_Drop.width = W;
    m_Extended_Drop.height = rows;
    m_Extended_Drop.bytesPerLine = B;
    m_Extended_Drop.bytesPerPixel = 3;
    // Cleared so that rows the layout never writes stay zero. ExtendBufToPrintBuf skips all-zero
    // pixels, so such rows put no drops into the print buffer.
    std::memset(m_Extended_Drop.pData, 0, size_t(N));
    qDebug("[RIR][INFO]%s: End Function", __FUNCTION__);
    return 1;
}

void CImageProcess::makeGamma()
{
    MakeGammaTables(m_gamma_value, m_gamma);
}

void CImageProcess::ErrDiffusion()
{
    DiffusionMode mode;
    mode.dpiMode = m_pPage->Mode().m_dpi_mode;
    mode.nozzleMode = m_pPage->Mode().m_nozzle_mode;
    mode.highQuality = m_pPage->Mode().m_high_quality;
    DiffusePage(m_ErrDiff_image.pData, m_ErrDiff_DropData.pData, m_ErrDiff_image.width,
                m_ErrDiff_image.height, m_ErrDiff_image.bytesPerLine, mode, m_gamma, m_s_conv);
}

void CImageProcess::extendProcess_2pass()
{
    const int S = m_pPage->Mode().m_swath_height;
    const int P = m_pPage->Mode().m_seamless_val;
    const int T = S - P;
    const int W = m_ErrDiff_DropData.width;
    const int H = m_ErrDiff_DropData.height;
    const int B = m_ErrDiff_DropData.bytesPerLine;
    const int R = m_Extended_Drop.height;
    const int t = m_pPage->Mode().m_nozzle_mode;
    // Here QA_DEBUG must equal QA_DEBUG_PRINT exactly, so any other bit set alongside it hides
    // these two lines.
    if (Block()->qa.qa[QA_DEBUG] == QA_DEBUG_PRINT) {
        qDebug("[RIR][INFO]%s: Start", __FUNCTION__);
        qDebug("[RIR][INFO]%s: Drop Start Addr %x", __FUNCTION__, Address(m_Extended_Drop.pData));
    }
    // With no step or no rows the layout buffer stays all zero.
    if (T <= 0 || H <= 0)
        return;
    // Seeded once per page, from m_SplitSeed when it is set.
    SplitSeed(m_SplitSeed ? m_SplitSeed() : TimeSeed());

    // The buffer holds the swath after the last step (PrepareBuffers); a
    // row outside it is never written.
    quint8 *out = m_Extended_Drop.pData;
    // A row outside the R laid-out rows gives nullptr, and the writes below check for that.
    auto rowAt = [&](int r) -> quint8 * { return r >= 0 && r < R ? out + qint64(r) * B : nullptr; };
    // Each channel's carry runs through every overlap pixel of the page and is never reset within
    // it.
    float carry[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < H; ++i) {
        // Example with S = 16, P = 4, T = 12: row i = 25 gives d = 2 and e = 1. It goes to row 3 ×
        // 16 + 1 = 49 (swath 3, row 1) and, being an overlap row, also to row 2 × 16 + 12 + 1 = 45
        // (swath 2, row 13).
        const int d = i / T;
        const int e = i % T;
        quint8 *codes = m_ErrDiff_DropData.pData + qint64(i) * B;
        // The later copy: row e of swath d + 1.
        quint8 *later = rowAt((d + 1) * S + e);
        // Rows past the overlap are copied whole to the later swath only. The copy is W × 3 bytes,
        // so row padding stays zero.
        if (e >= P) {
            if (later != nullptr)
                std::memcpy(later, codes, size_t(W) * 3);
            continue;
        }
        // An overlap row is also printed by swath d, T rows further down
        // it; the first step too, so both copies land on the same paper row.
        quint8 *earlier = rowAt(d * S + T + e);
        quint8 *pixels = m_ErrDiff_image.pData + qint64(i) * B;
        // The ratio rises through the overlap: with P = 4 the rows get 0.25, 0.5, 0.75 and 1.0.
        const float ratio = float(e + 1) / float(P);
        for (int x = 0; x < W; ++x) {
            for (int k = 0; k < 3; ++k) {
                quint8 stays = 0, moved = 0;
                // The code of each channel is split between the two swaths: the stays part goes to
                // the later row and the moved part to the earlier one. The returned value becomes
                // that channel's next carry.
                carry[k] = split_data_2pass(t, GetPixelPtr(pixels, x, k), GetPixelPtr(codes, x, k), ratio,
                                            carry[k], &stays, &moved, 0);
                if (later != nullptr)
                    *GetPixelPtr(later, x, k) = stays;
                if (earlier != nullptr)
                    *GetPixelPtr(earlier, x, k) = moved;
            }
        }
    }
}

int CImageProcess::ExtendBufToPrintBuf()
{
    CPageSettings *page = m_pPage;
    struct printer_info *p = Block();
    const int S = page->Mode().m_swath_height;
    const int n = page->SwathCount();
    const int R = m_Extended_Drop.height;
    const int W = m_Extended_Drop.width;
    const int B = m_Extended_Drop.bytesPerLine;
    const int buf = page->BufferIndex();
    // pen.param1 picks the byte order: values 0, 1 and 3 have their own order, and every other
    // value uses the default.
    const quint8 order = p->pen.param1;
    bool sent = false;

    for (int i = 0; i < R; ++i) {
        const int swath = i / S;
        // The shared counter and the worker both learn the swath of each row as it is written, so
        // the printer can follow the copy.
        __atomic_store_n(&p->status.convert_swath, quint8(swath), __ATOMIC_RELAXED);
        m_pIoWorker->encpwm_updateswath(swath, buf);
        const quint8 *row = m_Extended_Drop.pData + qint64(i) * B;
        quint32 sums[3] = {0, 0, 0};
        for (int x = 0; x < W; ++x) {
            const quint8 b0 = row[3 * x], b1 = row[3 * x + 1], b2 = row[3 * x + 2];
            // An all-zero pixel writes nothing and adds no drops.
            if ((b0 | b1 | b2) == 0)
                continue;
            quint8 p1, p0, p2;
            switch (order) {
            case 0: p1 = b0; p0 = b1; p2 = b2; break;
            case 1: p1 = b1; p0 = b2; p2 = b0; break;
            case 3: p1 = b0; p0 = b2; p2 = b1; break;
            default: p1 = b1; p0 = b0; p2 = b2; break;
            }
            page->Convert()->SetPrtData2(i, x, p1, p0, p2);
            sums[INK_C] += DropUnits(p1);
            sums[INK_M] += DropUnits(p0);
            sums[INK_Y] += DropUnits(p2);
        }
        // Drops are summed per row and added to the buffer's shared counts once per row, only for
        // channels that are not zero.
        for (int c = 0; c < 3; ++c)
            if (sums[c] != 0)
                __atomic_fetch_add(&p->buf_info[buf].drop_count[c], sums[c], __ATOMIC_RELAXED);
        // The request is sent once, after the first row of swath 7 has been written. Printing can
        // therefore start while later swaths are still being copied; pages marked ConvertOnly
        // never send it.
        if (swath >= IMAGE_PROCESS_PRINT_SWATH && !page->ConvertOnly() && !sent) {
            m_SendPrint(page);
            sent = true;
        }
    }
    // A final count equal to the page's swath count marks every swath as written.
    m_pIoWorker->encpwm_updateswath(n, buf);
    // A page of fewer than 8 swaths never reached swath 7 in the loop, so its request is sent
    // here.
    if (!page->ConvertOnly() && !sent)
        m_SendPrint(page);
    return 0;
}

// A page that fails before its request never reaches the driver, which
// would otherwise be the one to release its buffer: release it here, so the
// buffer's turn does not wait forever.
void CImageProcess::ReleaseUnwrittenBuffer()
{
    // Reads m_pPage, so callers set it first. The bit of this buffer is cleared in print_selected;
    // an index out of range changes nothing.
    const int buf = m_pPage->BufferIndex();
    if (buf >= 0 && buf < PI_BUFFER_COUNT)
        __atomic_fetch_and(&Block()->status.print_selected, quint8(~(1u << buf)), __ATOMIC_ACQ_REL);
}
