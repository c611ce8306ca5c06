#include "tiff_page.h"

#include <QImageReader>

#include "page_select_dialog.h"
#include "picture_reader.h"
#include "tavo_path.h"

QImage ReadImageFrame(const QString& file, int index, int maxWidth, QString* why, bool* tooLarge)
{
    if (tooLarge != nullptr)
        *tooLarge = false;
    QImageReader reader(file);
    // Frame 0 needs no jump (some readers of one-frame formats refuse it).
    if (index > 0 && !reader.jumpToImage(index))
        return QImage();
    // The size the reader now gives is the frame's own.
    return ReadPagePicture(reader, maxWidth, why, tooLarge);
}

QImage ReadTiffPage(const QString& logicalPath, TiffPageChoice choice, QWidget* parent, QString* refusal,
                    int maxWidth)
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
    QString why;
    bool tooLarge = false;
    const QImage image = ReadImageFrame(file, page, maxWidth, &why, &tooLarge);
    if (image.isNull() && tooLarge && refusal != nullptr)
        *refusal = QStringLiteral("Cannot read the picture %1\n%2")
                       .arg(logicalPath.section(QLatin1Char('/'), -1), why);
    else if (image.isNull() && pages > 1 && refusal != nullptr)
        *refusal = QStringLiteral("Cannot read page %1 of the picture %2")
                       .arg(page + 1)
                       .arg(logicalPath.section(QLatin1Char('/'), -1));
    return image;
}
