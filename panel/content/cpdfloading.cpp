/*
 * Renders the first page of a PDF to a JPEG preview, either on the CPDFLoading thread or through a
 * direct call to RenderPdfFirstPage. CPDFLoading_init stores the path and dpi, clears the last
 * result and starts run(). run() renders, records the outcome and then raises m_bFinished. Each
 * step named in the caller's CPdfRenderLines writes a timing line to the debug log.
 */
#include "cpdfloading.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <memory>

#include "tavo_path.h"

namespace {

const char kRun[] = "run";

// A null line is not written.
void TimingLine(const char* what)
{
    if (what == nullptr)
        return;
    qDebug("%s %s", what, qPrintable(QDateTime::currentDateTime().toString()));
}

}  // namespace

CPDFLoading::CPDFLoading() : m_strErrorMsg(QStringLiteral("None")) {}

CPDFLoading::~CPDFLoading()
{
    // A QThread destroyed while it runs aborts the program.
    wait();
}

// Always returns 1: a failed render shows only later, in the error flag and message.
int CPDFLoading::CPDFLoading_init(QString path, int dpi)
{
    m_strPdfFile = path;
    m_iDpi = dpi;
    m_strImageFile.clear();
    m_strErrorMsg.clear();
    m_bError = false;
    // Cleared before start() so that a poll made right after this call cannot take the previous
    // render's completion for this one.
    m_bFinished.store(false, std::memory_order_release);
    start(QThread::InheritPriority);
    return 1;
}

// The flag is stored last, with release ordering, so the error fields are written before it reads
// true.
void CPDFLoading::Fail(const char* text)
{
    m_bError = true;
    m_strErrorMsg = QString::fromLatin1(text);
    m_bFinished.store(true, std::memory_order_release);
}

void CPDFLoading::run()
{
    // The null entry leaves one step without a timing line.
    static const CPdfRenderLines kLoaderLines = {"PDF Time 1", "PDF Time 2", nullptr, "TH PDF Time 3"};
    const char* failure = nullptr;
    if (!RenderPdfFirstPage(m_strPdfFile, m_iDpi, kRun, kLoaderLines, &failure, m_iMaxWidth)) {
        m_strImageFile.clear();
        Fail(failure);
        return;
    }
    // The logical name is kept, not the path tavo::path resolved it to for saving.
    m_strImageFile = QStringLiteral(PDF_PREVIEW_FILE);
    TimingLine("TH PDF Time 4");
    m_bError = false;
    m_strErrorMsg.clear();
    m_bFinished.store(true, std::memory_order_release);
}

bool RenderPdfFirstPage(const QString& logicalPath, int dpi, const char* function, const CPdfRenderLines& lines,
                        const char** failure, int maxWidth)
{
    // Logs with the caller's function name and hands the operator's text out through failure when
    // one is given. It yields false for the early return.
    auto fail = [&](const char* logLine, const char* text) {
        qDebug(logLine, function);
        if (failure != nullptr)
            *failure = text;
        return false;
    };
    // Empty owner and user passwords: an encrypted document is not unlocked but refused just
    // below.
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(
        tavo::nativePath(logicalPath).toStdString(), std::string(), std::string()));
    if (!doc)
        return fail("[APP][ERROR]%s: loading error", "Error to loading PDF!");
    if (doc->is_locked())
        return fail("[APP][ERROR]%s: encrypted document", "Error to encrypt PDF!");
    qDebug("[APP][INFO]%s: page count: %d", function, doc->pages());
    TimingLine(lines.AfterPageCount);

    // A document with no pages gives the NULL page failure without calling create_page.
    std::unique_ptr<poppler::page> page(doc->pages() > 0 ? doc->create_page(0) : nullptr);
    if (!page)
        return fail("[APP][ERROR]%s: NULL page", "Error to Create PDF Document!");
    TimingLine(lines.AfterPage);

    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    if (!poppler::page_renderer::can_render())
        return fail("[APP][ERROR]%s: this pdf can not support rendering!", "this pdf can not support rendering!!");
    // The page's width as it shows (a turned page shows its height), in points.
    const poppler::rectf box = page->page_rect();
    const bool turned = page->orientation() == poppler::page::landscape
                        || page->orientation() == poppler::page::seascape;
    const double widthPoints = turned ? box.height() : box.width();
    double resolution = dpi;
    // Example: a 612-point page at 200 dpi would be 1700 pixels, which exceeds a maxWidth of 1000.
    // The resolution becomes floor(1000·72/612·1000)/1000 = 117.647, which gives about 999.9995
    // pixels. Rounding down keeps the render within the limit.
    if (maxWidth > 0 && widthPoints > 0 && widthPoints * dpi / 72.0 > maxWidth) {
        resolution = std::floor(maxWidth * 72.0 / widthPoints * 1000.0) / 1000.0;
        qInfo("[APP][INFO]%s: page %.0f points wide rendered at %.1f dpi to fit %d pixels", function, widthPoints,
              resolution, maxWidth);
    }
    // The -1 position and size render the whole page.
    const poppler::image image =
        renderer.render_page(page.get(), resolution, resolution, -1, -1, -1, -1, poppler::rotate_0);
    if (!image.is_valid())
        return fail("[APP][ERROR]%s: rendering failed", "Error to render PDF!");
    TimingLine(lines.AfterRender);

    // On the target /tmp always exists; under a test root it may not yet.
    const QString target = tavo::path(QStringLiteral(PDF_PREVIEW_FILE));
    QDir().mkpath(QFileInfo(target).absolutePath());
    // poppler's JPEG writer crashes in its destructor when it cannot open the
    // file, so the file is opened here first: a path that cannot be written
    // fails like a failed save.
    QFile probe(target);
    // The probe truncates the file; when it fails, the short-circuit skips image.save entirely.
    const bool writable = probe.open(QIODevice::WriteOnly);
    probe.close();
    if (!writable || !image.save(QFile::encodeName(target).toStdString(), "jpg", -1))
        return fail("[APP][ERROR]%s: saving to file failed", "Error to save!");
    TimingLine(lines.AfterSave);
    return true;
}
