/*
 * Owns the page pipeline's work storage and the print data thread: the constructor allocates both
 * work buffers at IMAGE_WORK_BUFFER_BYTES, starts the print data thread and sets the page-buffer
 * keep limit from the standard page. StandardPageBytes sizes that page from the settings and the
 * QA overlap, and warming, trimming and HeldRows all size themselves from it. The warming thread
 * and GrowBuffers change the same two buffers, so StopWarming must have joined that thread before
 * a page grows or uses them. TrimToStandardPage may shrink what GrowBuffers grew, but only between
 * pages.
 */
#include "image_print_thread.h"

#include "large_buffer.h"
#include "page_settings.h"
#include "page_stream.h"
#include "print_thread.h"
#include "protocol_records.h"
#include "settings_app.h"
#include "shared_printer_info.h"

#include <QDebug>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

CImagePrintThread::CImagePrintThread()
{
    std::memset(m_gamma, 0, sizeof(m_gamma));
    // Captures this, so the jitter source draws from this object's own engine and is valid only
    // while the object lives.
    m_jitter = [this] { return quint32(m_JitterEngine()); };
    m_pConvBuf = static_cast<quint8 *>(MallocLarge(IMAGE_WORK_BUFFER_BYTES));
    m_pDropBuf = static_cast<quint8 *>(MallocLarge(IMAGE_WORK_BUFFER_BYTES));
    // When either allocation fails both sizes stay 0, so the next GrowBuffers call reallocates
    // whichever pointer is null.
    if (m_pConvBuf && m_pDropBuf) {
        m_ConvBufSize = IMAGE_WORK_BUFFER_BYTES;
        m_DropBufSize = IMAGE_WORK_BUFFER_BYTES;
    } else {
        qDebug("[RIR][ERROR]%s: no memory for the work buffers", __FUNCTION__);
    }
    m_pPrintThread = new PrintThread();
    m_pPrintThread->start();
    size_t pixelBytes = 0, workBytes = 0;
    // Only pixelBytes is used here; the work buffers are not grown to workBytes until warming or a
    // page asks.
    StandardPageBytes(&pixelBytes, &workBytes);
    SetPageBufferKeepLimit(pixelBytes);
}

CImagePrintThread::~CImagePrintThread()
{
    StopWarming();
    delete m_pPrintThread;
    std::free(m_pConvBuf);
    std::free(m_pDropBuf);
}

bool CImagePrintThread::GrowBuffers(size_t bytes)
{
    // Sizes only rise here; a request no larger than the current size, with the buffer present,
    // changes nothing.
    if (bytes > m_ConvBufSize || m_pConvBuf == nullptr) {
        quint8 *grown = static_cast<quint8 *>(ReallocLarge(m_pConvBuf, bytes));
        if (grown == nullptr)
            return false;
        m_pConvBuf = grown;
        m_ConvBufSize = bytes;
    }
    if (bytes > m_DropBufSize || m_pDropBuf == nullptr) {
        quint8 *grown = static_cast<quint8 *>(ReallocLarge(m_pDropBuf, bytes));
        if (grown == nullptr)
            return false;
        m_pDropBuf = grown;
        m_DropBufSize = bytes;
    }
    return true;
}

void CImagePrintThread::StartWarming(size_t pixelBytes, size_t workBytes)
{
    // Joins any earlier warming first, since assigning to a std::thread that is still joinable
    // would end the program.
    StopWarming();
    m_bStopWarming = false;
    m_bWarmed = false;
    auto warm = [this, pixelBytes, workBytes] {
        // Start-up and the channels go first; a failure leaves the thread
        // at the priority it inherited.
        setpriority(PRIO_PROCESS, pid_t(gettid()), 19);
        WarmPageBuffers(pixelBytes, &m_bStopWarming);
        // A stop asked during the page-buffer warming skips growing the work buffers at all.
        if (m_bStopWarming || !GrowBuffers(workBytes))
            return;
        // Warmed is set only when both buffers were touched to the end without being stopped.
        if (TouchPages(m_pConvBuf, workBytes, &m_bStopWarming)
            && TouchPages(m_pDropBuf, workBytes, &m_bStopWarming))
            m_bWarmed = true;
    };
    try {
        // If the thread cannot be created, m_Warming stays non-joinable, so StopWarming later
        // returns at once.
        m_Warming = std::thread(warm);
    } catch (const std::system_error &) {
        // No thread to spare: the first page brings its buffers in itself.
    }
}

void CImagePrintThread::StandardPageBytes(size_t *pixelBytes, size_t *workBytes) const
{
    // Called on the job worker after a page while a settings request may
    // change the keys on the event loop: they are read under the store's lock.
    int inputDpi = 0, maxWidth = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(settings_app::StoreLock());
        inputDpi = g_AppConfig.m_iInputDpi;
        maxWidth = g_AppConfig.m_iMaxImageWidth;
    }
    // The page's overlap as the page settings take it from the QA block.
    const bool dpi600 = inputDpi == 1;
    const int overlap = UsableOverlap(g_SharedPrinterInfo->m_pPrinter->qa.seamless_val);
    // For example 5760 rows at 600 dpi and 2880 at 300; at 600 dpi the width and overlap are
    // doubled too.
    const int rows = dpi600 ? IMAGE_WARM_PAGE_ROWS_600 : IMAGE_WARM_PAGE_ROWS_600 / 2;
    const quint64 rowBytes = ImageRowBytes(quint32(std::max(0, maxWidth)) * (dpi600 ? 2 : 1));
    const ExtendGeometry g = dpi600 ? ComputeExtendGeometry(rows, PS_SWATH_HEIGHT_600, 2 * overlap)
                                    : ComputeExtendGeometry(rows, PS_SWATH_HEIGHT_300, overlap);
    *pixelBytes = size_t(rowBytes) * size_t(rows);
    *workBytes = size_t(rowBytes) * size_t(g.rows);
}

void CImagePrintThread::StartWarming()
{
    size_t pixelBytes = 0, workBytes = 0;
    StandardPageBytes(&pixelBytes, &workBytes);
    SetPageBufferKeepLimit(pixelBytes);
    StartWarming(pixelBytes, workBytes);
}

void CImagePrintThread::TrimToStandardPage()
{
    size_t pixelBytes = 0, workBytes = 0;
    StandardPageBytes(&pixelBytes, &workBytes);
    SetPageBufferKeepLimit(pixelBytes);
    // Never trims below the constructor's 3 MiB, whatever the standard page needs.
    const size_t keep = std::max(workBytes, size_t(IMAGE_WORK_BUFFER_BYTES));
    // A block cut down keeps its first pages where they are.
    const auto cut = [keep](quint8 *&buffer, size_t &size) {
        if (size <= keep || buffer == nullptr)
            return;
        // A failed realloc leaves the buffer and its recorded size as they were.
        if (quint8 *smaller = static_cast<quint8 *>(std::realloc(buffer, keep))) {
            buffer = smaller;
            size = keep;
        }
    };
    cut(m_pConvBuf, m_ConvBufSize);
    cut(m_pDropBuf, m_DropBufSize);
}

int CImagePrintThread::HeldRows(const ExtendGeometry &g, int height, int bytesPerLine, bool wholePage) const
{
    size_t pixelBytes = 0, ring = m_RingBytes;
    if (ring == 0) {
        StandardPageBytes(&pixelBytes, &ring);
        ring = std::max(ring, size_t(IMAGE_WORK_BUFFER_BYTES));
    }
    const size_t rowBytes = size_t(std::max(1, bytesPerLine));
    if (wholePage || size_t(g.rows) * rowBytes <= ring)
        return 0;
    // Whole swaths, so that a swath is never cut by the ring's end.
    const int S = g.swathHeight;
    // Say S is 32, LeastHeldRows gives 70 and the ring fits 500 rows: least becomes 96, fits 480,
    // so 480 rows are held, or 0 if that reaches g.rows.
    const int least = (LeastHeldRows(g, height) + S - 1) / S * S;
    const int fits = int(std::min(ring / rowBytes, size_t(g.rows))) / S * S;
    const int held = std::max(least, fits);
    return held >= g.rows ? 0 : held;
}

void CImagePrintThread::StopWarming()
{
    if (!m_Warming.joinable())
        return;
    // The warming routines poll this flag and return early; join then waits for them.
    m_bStopWarming = true;
    m_Warming.join();
}
