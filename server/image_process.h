// image_process.h - the second image pipeline: one page, stage after stage,
// on the calling thread.
//
// CImageProcess turns a page (CPageSettings) into print data in the page's
// claimed print buffer, like the page pipeline, but each stage runs over the
// whole page before the next starts: brightness and ICC colour conversion,
// Floyd-Steinberg diffusion into drop codes, the two-pass layout that shares
// every overlap row between the two swaths printing it, and the copy into
// the print buffer, which counts the drops, publishes the finished swaths
// and sends the print request. Only then does the page get its image_cnt
// bit. Nothing is printed before the whole page is laid out.
//
// The job worker makes one for a download job and destroys it afterwards.
// It is a QThread only by descent: its own thread is never started.
//
// Image row d T + e (T the step) is printed by swath d + 1, the first step's
// overlap rows by swath 0 too: a page of n steps is laid out in n + 1
// swaths, all of which are copied and printed. Its page settings claim that
// swath as well (PAGE_PIPELINE_SECOND); a page whose claim is short is not
// converted.
//
// Limitations: mode 1 (this sequence) only; no three-pass layout.
#ifndef TAVOLIN_IMAGE_PROCESS_H
#define TAVOLIN_IMAGE_PROCESS_H

#include <QImage>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <functional>

#include "image_process_diffusion.h"

class CEncPwmIOWorker;
class CPageSettings;

// One work buffer: RGB-shaped rows, only ever grown.
struct _Image_Info_ {
    quint8 *pData = nullptr;
    qint32 width = 0;           // pixels
    qint32 height = 0;          // rows
    qint32 bytesPerLine = 0;
    qint32 bytesPerPixel = 3;
    qint32 size = 0;            // bytes allocated
};

#define IMAGE_PROCESS_BUFFER_BYTES  0x200000    // each work buffer's first size
#define IMAGE_PROCESS_MODE_SEQUENCE 1           // StartConvert's only mode
#define IMAGE_PROCESS_PRINT_SWATH   7           // the request leaves once this swath is begun

class CImageProcess : public QThread
{
public:
    CImageProcess();
    ~CImageProcess() override;

    CImageProcess(const CImageProcess &) = delete;
    CImageProcess &operator=(const CImageProcess &) = delete;

    // Converts the page; 0 when done, -1 on failure (no page, no print
    // buffer or one without the page's last swath, a work buffer that
    // cannot grow, a mode other than 1). Sets the page's m_swath_count to
    // the swaths laid out before the request leaves.
    int StartConvert(CPageSettings *page, int mode);
    // Copies the working image in and sizes the three buffers; 1 ready, 0 not.
    int PrepareBuffers();
    // Brightness step and ICC conversion of the working image, in place.
    void ConvertWidthCLUT();
    // The output profile of the standard editions for the page.
    QString GetICCProfileFilePath();
    static int RGB2HSV(quint8 c0, quint8 c1, quint8 c2, float &H, float &S, float &V);
    // 1 done; -1 refused (H, S or V out of range), nothing written.
    static int HSV2RGB(float H, float S, float V, quint8 &c0, quint8 &c1, quint8 &c2);
    void makeGamma();
    // The error diffusion of the whole page into m_ErrDiff_DropData.
    void ErrDiffusion();
    // Lays the drop codes out swath by swath into m_Extended_Drop.
    void extendProcess_2pass();
    // Writes m_Extended_Drop into the print buffer; returns 0.
    int ExtendBufToPrintBuf();

    // Members, in this order.
    _Image_Info_ m_ErrDiff_image;       // the pixels, then the chosen levels
    _Image_Info_ m_ErrDiff_DropData;    // three drop codes per pixel
    _Image_Info_ m_Extended_Drop;       // drop codes swath by swath
    CPageSettings *m_pPage = nullptr;   // not owned
    QImage m_image;                     // working copy of the page image
    float m_gamma_value = 1.0f;
    GammaTables m_gamma;
    float m_s_conv = 1.1f;              // balance factor

    // Seams. Where the swath counts and the print request go: the program's
    // device client unless a test gives its own.
    CEncPwmIOWorker *m_pIoWorker;
    // Sends the page's print request (by default encpwm_DoPrint).
    std::function<void(CPageSettings *)> m_SendPrint;
    // The seed of the sharing's random source, taken once per page (by
    // default the current time's milliseconds).
    std::function<uint()> m_SplitSeed;

private:
    bool Grow(_Image_Info_ &info, qint64 bytes);
    void ReleaseUnwrittenBuffer();
};

#endif  // TAVOLIN_IMAGE_PROCESS_H
