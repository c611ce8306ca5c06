#include "cpdfloading.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <memory>

#include "tavo_path.h"

namespace {

const char kRun[] = "run";

void TimingLine(const char* what)
{
    qDebug("%s %s", what, qPrintable(QDateTime::currentDateTime().toString()));
}

}  // namespace

CPDFLoading::CPDFLoading() : m_strErrorMsg(QStringLiteral("None")) {}

CPDFLoading::~CPDFLoading()
{
    // A QThread destroyed while it runs aborts the program.
    wait();
}

int CPDFLoading::CPDFLoading_init(QString path, int dpi)
{
    m_strPdfFile = path;
    m_iDpi = dpi;
    m_strImageFile.clear();
    m_strErrorMsg.clear();
    m_bError = false;
    m_bFinished.store(false, std::memory_order_release);
    start(QThread::InheritPriority);
    return 1;
}

void CPDFLoading::Fail(const char* logLine, const char* text)
{
    qDebug(logLine, kRun);
    m_bError = true;
    m_strErrorMsg = QString::fromLatin1(text);
    m_bFinished.store(true, std::memory_order_release);
}

void CPDFLoading::run()
{
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(
        tavo::nativePath(m_strPdfFile).toStdString(), std::string(), std::string()));
    if (!doc) {
        Fail("[APP][ERROR]%s: loading error", "Error to loading PDF!");
        return;
    }
    if (doc->is_locked()) {
        Fail("[APP][ERROR]%s: encrypted document", "Error to encrypt PDF!");
        return;
    }
    qDebug("[APP][INFO]%s: page count: %d", kRun, doc->pages());
    TimingLine("PDF Time 1");

    std::unique_ptr<poppler::page> page(doc->pages() > 0 ? doc->create_page(0) : nullptr);
    if (!page) {
        Fail("[APP][ERROR]%s: NULL page", "Error to Create PDF Document!");
        return;
    }
    TimingLine("PDF Time 2");

    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    if (!poppler::page_renderer::can_render()) {
        Fail("[APP][ERROR]%s: this pdf can not support rendering!", "this pdf can not support rendering!!");
        return;
    }
    const poppler::image image = renderer.render_page(page.get(), m_iDpi, m_iDpi, -1, -1, -1, -1, poppler::rotate_0);
    if (!image.is_valid()) {
        Fail("[APP][ERROR]%s: rendering failed", "Error to render PDF!");
        return;
    }

    // On the target /tmp always exists; under a test root it may not yet.
    const QString target = tavo::path(QStringLiteral(PDF_PREVIEW_FILE));
    QDir().mkpath(QFileInfo(target).absolutePath());
    // poppler's JPEG writer crashes in its destructor when it cannot open the
    // file, so the file is opened here first: a path that cannot be written
    // fails like a failed save.
    QFile probe(target);
    const bool writable = probe.open(QIODevice::WriteOnly);
    probe.close();
    if (!writable || !image.save(QFile::encodeName(target).toStdString(), "jpg", -1)) {
        qDebug("[APP][ERROR]%s: saving to file failed", kRun);
        m_strImageFile.clear();
        m_bError = true;
        m_strErrorMsg = QStringLiteral("Error to save!");
        m_bFinished.store(true, std::memory_order_release);
        return;
    }

    TimingLine("TH PDF Time 3");
    m_strImageFile = QStringLiteral(PDF_PREVIEW_FILE);
    TimingLine("TH PDF Time 4");
    m_bError = false;
    m_strErrorMsg.clear();
    m_bFinished.store(true, std::memory_order_release);
}
