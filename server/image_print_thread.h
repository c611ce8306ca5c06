// image_print_thread.h - the working storage of the page pipeline and the
// owner of the print data thread.
//
// One CImagePrintThread lives in the job worker for the life of the program.
// It holds the two work buffers the converter and the print data thread
// share (the extended converted image and the drop codes), grown when a page
// needs more, the gamma tables, and the print data thread, which it starts at
// construction.
#ifndef TAVOLIN_IMAGE_PRINT_THREAD_H
#define TAVOLIN_IMAGE_PRINT_THREAD_H

#include <QImage>
#include <QtGlobal>

#include <cstddef>

class CPageSettings;
class PrintThread;

#define IMAGE_WORK_BUFFER_BYTES (3u * 1024u * 1024u)
#define IMAGE_BYTES_PER_PIXEL_RGB 3
#define IMAGE_GAMMA_TABLES      3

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

    // Members, in this order.
    quint8 m_direction_mode = 0;
    quint8 m_dpi_mode = 0;
    quint8 m_nozzle_mode = 0;
    quint16 m_seamless_val = 31;
    quint8 m_high_quality = 0;
    CPageSettings *m_pPage = nullptr;
    QImage m_image;                         // working copy of the page image
    quint8 *m_pConvBuf = nullptr;           // extended image rows
    size_t m_ConvBufSize = 0;
    int m_iImageWidth = 0;
    int m_iExtendedRows = 0;
    int m_iBytesPerLine = 0;
    int m_iBytesPerPixel = IMAGE_BYTES_PER_PIXEL_RGB;
    quint8 *m_pDropBuf = nullptr;           // one code per pixel and colour
    size_t m_DropBufSize = 0;
    PrintThread *m_pPrintThread = nullptr;  // started at construction
    quint8 m_gamma[IMAGE_GAMMA_TABLES][256];
    float m_gamma_value = 1.0f;
    float m_balance_weight = 1.1f;
};

#endif  // TAVOLIN_IMAGE_PRINT_THREAD_H
