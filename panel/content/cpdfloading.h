// cpdfloading.h - renders the first page of a PDF file on a worker thread.
//
// The caller constructs a loader, calls CPDFLoading_init(path, dpi) and polls
// CPDFLoading_isFinished() (once a second, under a progress dialog); once it
// is true the other members hold the result: m_strImageFile names the JPEG
// written to "/tmp/preview.jpg" when m_bError is false, m_strErrorMsg the
// reason otherwise. There is one scratch file for the whole panel, so only
// one load may run at a time (every caller waits modally).
//
// The worker publishes its results before it sets m_bFinished (release), and
// a reader that saw m_bFinished true (acquire) sees them. The destructor
// waits for the worker, so a loader destroyed early never aborts the program.
#ifndef TAVOLIN_CPDFLOADING_H
#define TAVOLIN_CPDFLOADING_H

#include <QString>
#include <QThread>

#include <atomic>

// The one file every PDF page rendering of the panel is saved to.
#define PDF_PREVIEW_FILE "/tmp/preview.jpg"

class CPDFLoading : public QThread
{
public:
    CPDFLoading();
    ~CPDFLoading() override;

    // Starts rendering page 0 of `path` (a logical path) at `dpi` for both
    // axes. Always 1.
    int CPDFLoading_init(QString path, int dpi);
    bool CPDFLoading_isFinished() const { return m_bFinished.load(std::memory_order_acquire); }

    // Read these only once CPDFLoading_isFinished() is true.
    QString m_strImageFile;
    QString m_strErrorMsg;
    QString m_strPdfFile;
    int m_iDpi = 0;
    // The widest picture wanted, in pixels (0: no limit); set before
    // CPDFLoading_init.
    int m_iMaxWidth = 0;
    std::atomic<bool> m_bFinished{false};
    bool m_bError = false;

protected:
    void run() override;

private:
    void Fail(const char* text);
};

// The debug lines that time a rendering, each followed by the date and time;
// a null one is left out.
struct CPdfRenderLines {
    const char* AfterPageCount;
    const char* AfterPage;
    const char* AfterRender;
    const char* AfterSave;
};

// The loader's work, in the calling thread: renders page 0 of `logicalPath`
// at `dpi` and saves it as JPEG to PDF_PREVIEW_FILE. A page that would come
// out wider than `maxWidth` pixels (when above 0) is rendered at the lower
// resolution that makes it that wide: a page wider than the print is fitted
// to it, and a large page is never drawn at full size first. Log lines carry
// `function` as their function name. False when any step failed (logged);
// `failure` then names the reason as the loader reports it.
bool RenderPdfFirstPage(const QString& logicalPath, int dpi, const char* function, const CPdfRenderLines& lines,
                        const char** failure = nullptr, int maxWidth = 0);

#endif  // TAVOLIN_CPDFLOADING_H
