/*
 * Reads a picture for printing: PDFs go through poppler, with a page chooser for multi-page
 * documents; other files go through LoadPictureByType.
 */
#include "picture_file.h"

#include <QByteArray>

#include <poppler-qt5.h>

#include <cmath>
#include <memory>

#include "page_select_dialog.h"
#include "tavo_path.h"

QImage ReadPdfPicture(const QString& path, QWidget* chooserParent, int maxWidth)
{
    // Loaded without passwords; a missing, unreadable or locked document gives a null image.
    const std::unique_ptr<Poppler::Document> doc(
        Poppler::Document::load(tavo::path(path), QByteArray(), QByteArray()));
    if (!doc || doc->isLocked())
        return QImage();
    int index = 0;
    // A single-page document skips the chooser and uses page 0.
    if (doc->numPages() > 1) {
        page_select_dialog chooser(chooserParent);
        chooser.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
        chooser.setModal(true);
        chooser.setPdfDoc(doc.get());
        chooser.exec();
        index = chooser.GetPageIdx();
    }
    const std::unique_ptr<Poppler::Page> page(doc->page(index));
    if (!page)
        return QImage();
    // A page wider than the print is rendered at the resolution that fits
    // it: the print server would cut it off.
    const double widthPoints = page->pageSizeF().width();
    double dpi = PDF_PRINT_DPI;
    // Example: when PDF_PRINT_DPI would make a 612-point page wider than a maxWidth of 1000, the
    // page is drawn at 117.647 dpi, about 999.9995 pixels. Flooring to thousandths keeps the width
    // at or below the limit. A maxWidth of 0 or less means no limit.
    if (maxWidth > 0 && widthPoints > 0 && widthPoints * dpi / 72.0 > maxWidth)
        dpi = std::floor(maxWidth * 72.0 / widthPoints * 1000.0) / 1000.0;
    return page->renderToImage(dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0);
}

QImage ReadPictureFile(const QString& path, QWidget* chooserParent, int maxWidth, PictureNotice* notice)
{
    // PDFs met by LoadPictureByType go through ReadPdfPicture with the same parent and width
    // limit.
    const PdfPageReader readPdf = [chooserParent, maxWidth](const QString& pdf) {
        return ReadPdfPicture(pdf, chooserParent, maxWidth);
    };
    return LoadPictureByType(path, readPdf, TIFF_CHOOSE_PAGE, chooserParent, maxWidth, notice);
}
