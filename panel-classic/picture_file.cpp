#include "picture_file.h"

#include <QByteArray>

#include <poppler-qt5.h>

#include <memory>

#include "page_select_dialog.h"
#include "tavo_path.h"

QImage ReadPdfPicture(const QString& path, QWidget* chooserParent)
{
    const std::unique_ptr<Poppler::Document> doc(
        Poppler::Document::load(tavo::path(path), QByteArray(), QByteArray()));
    if (!doc || doc->isLocked())
        return QImage();
    int index = 0;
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
    return page->renderToImage(PDF_PRINT_DPI, PDF_PRINT_DPI, -1, -1, -1, -1, Poppler::Page::Rotate0);
}

QImage ReadPictureFile(const QString& path, QWidget* chooserParent, PictureNotice* notice)
{
    const PdfPageReader readPdf = [chooserParent](const QString& pdf) { return ReadPdfPicture(pdf, chooserParent); };
    return LoadPictureByType(path, readPdf, TIFF_CHOOSE_PAGE, chooserParent, notice);
}
