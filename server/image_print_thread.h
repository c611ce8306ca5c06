// image_print_thread.h - the working storage of the page pipeline and the
// owner of the print data thread.
//
// One CImagePrintThread lives in the job worker for the life of the program.
// It holds the two work buffers the converter and the print data thread
// share (the extended converted image and the drop codes), grown when a page
// needs more, the gamma tables, and the print data thread, which it starts at
// construction. At start-up the program has the buffers of a first page
// touched ahead on a thread of its own (StartWarming), so that the first page
// does not pay for bringing in fresh memory, which the pages after it reuse.
#ifndef TAVOLIN_IMAGE_PRINT_THREAD_H
#define TAVOLIN_IMAGE_PRINT_THREAD_H

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <functional>
#include <random>
#include <thread>

#include "colour_convert.h"
#include "extend_image.h"
#include "halftone.h"

class CPageSettings;
class PrintThread;

#define IMAGE_WORK_BUFFER_BYTES (3u * 1024u * 1024u)
#define IMAGE_BYTES_PER_PIXEL_RGB 3
#define IMAGE_GAMMA_TABLES      3
// The page whose buffers start-up warms: the printable width at the
// configured resolution, 9.6 inches long (this many rows at 600 dpi, half
// at 300), at the QA block's overlap. A longer page brings in what it needs
// beyond that; its buffers grow by moving their pages.
#define IMAGE_WARM_PAGE_ROWS_600 5760

class CImagePrintThread
{
public:
    CImagePrintThread();
    // Stops the print data thread and frees the buffers.
    ~CImagePrintThread();

    CImagePrintThread(const CImagePrintThread &) = delete;
    CImagePrintThread &operator=(const CImagePrintThread &) = delete;

    // Grows both work buffers to at least bytes; false when memory ran out
    // (the buffers then keep their old size).
    bool GrowBuffers(size_t bytes);

    PrintThread *Printer() const { return m_pPrintThread; }

    // On a thread of its own and at the lowest priority: fills the kept
    // page buffers with two of pixelBytes (large_buffer.h), then grows the
    // work buffers to workBytes, and touches all of them. The first page
    // stops it where it got to (StartConvert); so does the destructor.
    // Called before the first page, never while one is converted.
    void StartWarming(size_t pixelBytes, size_t workBytes);
    // The same for the standard page under the settings.
    void StartWarming();
    // The standard page, the one start-up warms and whose buffers are kept
    // when idle: the printable width at the configured resolution,
    // IMAGE_WARM_PAGE_ROWS_600 rows at 600 dpi (half at 300), at the QA
    // block's overlap. Its pixel bytes and its work buffers' bytes.
    void StandardPageBytes(size_t *pixelBytes, size_t *workBytes) const;
    // Once no page waits: the work buffers and the kept page buffers back to
    // what the standard page needs, if a larger page (or a download) grew
    // them. Not while a page is converted.
    void TrimToStandardPage();
    // The rows the work buffers hold for a page of this layout: 0 (every
    // row) when the page fits in the bytes a work buffer is kept at
    // (m_RingBytes) or the whole page is asked for, else the whole swaths
    // that fit there, and never fewer than the page stream needs
    // (LeastHeldRows).
    int HeldRows(const ExtendGeometry &g, int height, int bytesPerLine, bool wholePage) const;
    // Stops the warming and waits for its thread; nothing when none runs.
    void StopWarming();
    // The warming has run to its end.
    bool Warmed() const { return m_bWarmed.load(); }

    // The page pipeline on the job worker thread: converts the page's
    // colours, lays it out swath by swath, halftones it while the print data
    // thread writes the swaths, and returns when the page is written and
    // marked converted: 0. A page without a print buffer is not touched, and
    // one the work buffers cannot hold is let go unwritten: -1.
    int StartConvert(CPageSettings *page);
    // ICC conversion of the working image in place (QA lcms_mode 3 or 4).
    bool ConvertWidthCLUT();
    // The output profile of the page, standard editions.
    QString GetICCProfileFilePath();
    // QA limits, seamless move, gamma tables and nozzle table of the page.
    void update_value();
    void makeGamma();
    // 0 when the page is written, -1 when it could not be laid out.
    int do_conv_img();
    // Lays the working image out swath by swath into the converted image
    // buffer and hands the page to the print data thread; false when the
    // work buffers cannot hold it.
    bool extend_image();

    // The draft jitter's random source: this object's own generator, seeded
    // once; tests put their own.
    JitterSource m_jitter;
    // The most bytes a work buffer holds for a page larger than that, which
    // then takes the buffers as a ring of rows; 0: the standard page's work
    // bytes, at least IMAGE_WORK_BUFFER_BYTES.
    size_t m_RingBytes = 0;

    // Members, in this order.
    quint8 m_direction_mode = 0;
    quint8 m_dpi_mode = 0;
    quint8 m_nozzle_mode = 0;
    quint16 m_seamless_val = 31;
    quint8 m_high_quality = 0;
    CPageSettings *m_pPage = nullptr;
    QImage m_image;                         // the converted page, made whole only to be saved
    quint8 *m_pConvBuf = nullptr;           // extended image rows
    size_t m_ConvBufSize = 0;
    int m_iImageWidth = 0;
    int m_iExtendedRows = 0;
    int m_iHeldRows = 0;                    // rows the work buffers hold at once; 0: all m_iExtendedRows
    int m_iBytesPerLine = 0;
    int m_iBytesPerPixel = IMAGE_BYTES_PER_PIXEL_RGB;
    quint8 *m_pDropBuf = nullptr;           // one code per pixel and colour
    size_t m_DropBufSize = 0;
    PrintThread *m_pPrintThread = nullptr;  // started at construction
    quint8 m_gamma[IMAGE_GAMMA_TABLES][256];
    float m_gamma_value = 1.0f;
    float m_balance_weight = 1.1f;

private:
    void ConvertRows();
    void HalftonePage();
    void ReleaseUnwrittenBuffer();

    // The page being converted: its pixels, its colour transform, its
    // swaths and the sideways shift of each extended row.
    QImage m_source;
    CPageColour m_colour;
    ExtendGeometry m_geometry;
    std::vector<int> m_shifts;
    std::minstd_rand m_JitterEngine{std::random_device{}()};
    HalftoneScratch m_HalftoneScratch;

    std::thread m_Warming;
    std::atomic<bool> m_bStopWarming{false};
    std::atomic<bool> m_bWarmed{false};
};

#endif  // TAVOLIN_IMAGE_PRINT_THREAD_H
