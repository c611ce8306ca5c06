#include "tiff_page.h"

#include <QImageReader>

#include "page_select_dialog.h"
#include "tavo_path.h"

QImage ReadTiffPage(const QString& logicalPath, TiffPageChoice choice, QWidget* parent)
{
    QImageReader reader(tavo::path(logicalPath));
    int page = 0;
    if (choice == TIFF_CHOOSE_PAGE && reader.imageCount() > 1) {
        page_select_dialog chooser(parent);
        chooser.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
        chooser.setModal(true);
        chooser.setImageReader(&reader);
        chooser.exec();
        page = chooser.GetPageIdx();
    }
    // Page 0 of a one-page file needs no jump (some readers refuse it).
    if (page > 0 && !reader.jumpToImage(page))
        return QImage();
    // The chooser has read frames of its own: go back to the chosen one.
    if (page == 0 && reader.currentImageNumber() > 0 && !reader.jumpToImage(0))
        return QImage();
    return reader.read();
}
