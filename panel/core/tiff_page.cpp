#include "tiff_page.h"

#include <QImageReader>

#include "page_select_dialog.h"
#include "picture_colour.h"
#include "tavo_path.h"

QImage ReadImageFrame(const QString& file, int index)
{
    QImageReader reader(file);
    // Frame 0 needs no jump (some readers of one-frame formats refuse it).
    if (index > 0 && !reader.jumpToImage(index))
        return QImage();
    // In the sRGB the wire carries, as every other picture is read.
    QImage image = reader.read();
    PictureToSrgb(image, PictureProfile(reader, image));
    return image;
}

QImage ReadTiffPage(const QString& logicalPath, TiffPageChoice choice, QWidget* parent, QString* refusal)
{
    const QString file = tavo::path(logicalPath);
    int page = 0;
    int pages = 0;
    if (choice == TIFF_CHOOSE_PAGE) {
        // This reader only counts the pages and lends them to the chooser,
        // which reads each preview through a reader of its own.
        QImageReader reader(file);
        pages = reader.imageCount();
        if (pages > 1) {
            page_select_dialog chooser(parent);
            chooser.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
            chooser.setModal(true);
            chooser.setImageReader(&reader);
            chooser.exec();
            page = chooser.GetPageIdx();
        }
    }
    const QImage image = ReadImageFrame(file, page);
    if (image.isNull() && pages > 1 && refusal != nullptr)
        *refusal = QStringLiteral("Cannot read page %1 of the picture %2")
                       .arg(page + 1)
                       .arg(logicalPath.section(QLatin1Char('/'), -1));
    return image;
}
