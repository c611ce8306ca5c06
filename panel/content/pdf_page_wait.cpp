/*
 * Turns the first page of a PDF file into a picture while a modal progress dialog, with no cancel
 * button, holds the caller. A CPDFLoading loader is given the width limit and started, then polled
 * until it reports finished, with pending events processed between polls. Its output file is then
 * read back, or the loader's error is logged.
 */
#include "pdf_page_wait.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QThread>

#include "cpaneltime.h"
#include "cpdfloading.h"
#include "tavo_path.h"

QImage WaitPdfFirstPage(QWidget* parent, const QString& logicalPath, int dpi, QEventLoop::ProcessEventsFlags flags,
                        const char* function, int maxWidth)
{
    CPDFLoading loader;
    // Set before CPDFLoading_init, so the limit is already in place when the load starts.
    loader.m_iMaxWidth = maxWidth;
    loader.CPDFLoading_init(logicalPath, dpi);

    QProgressDialog progress(parent);
    progress.setCancelButton(nullptr);
    progress.setLabelText(QStringLiteral("PDF Loading..."));
    progress.setRange(0, PDF_WAIT_STEPS);
    // Full stays full: the wait goes on past fifty polls.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    progress.setWindowModality(Qt::WindowModal);
    progress.show();

    for (int polls = 0; !loader.CPDFLoading_isFinished(); ++polls) {
        // The bar's value is capped at PDF_WAIT_STEPS: poll 70 still shows 50.
        progress.setValue(qMin(polls, PDF_WAIT_STEPS));
        QCoreApplication::processEvents(flags);
        // Checked again after events have run, so a load that finished meanwhile skips the sleep.
        if (loader.CPDFLoading_isFinished())
            break;
        QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(PDF_WAIT_POLL_MS)));
    }
    qInfo("[APP][INFO]%s: Finished to Wait PDF Procesing", function);

    QImage image;
    // On error the returned image stays null.
    if (!loader.m_bError) {
        qInfo("[APP][INFO]%s: Load Bitmap %s", function, qPrintable(loader.m_strImageFile));
        image.load(tavo::path(loader.m_strImageFile));
    } else {
        qCritical("[APP][ERROR]%s:  ERROR PDF Loading ; %s ", function, qPrintable(loader.m_strErrorMsg));
    }
    progress.close();
    return image;
}
