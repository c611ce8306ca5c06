#include "picture_loader.h"

#include <QStringList>

#include "message_box.h"
#include "picture_reader.h"
#include "tavo_path.h"

QString PictureSuffix(const QString& path)
{
    return path.split(QLatin1Char('.')).last().toUpper();
}

QImage LoadPictureByType(const QString& path, const PdfPageReader& readPdf, TiffPageChoice tiffChoice,
                         QWidget* chooserParent, int maxWidth, QString* why)
{
    if (path.isEmpty())
        return QImage();
    const QString suffix = PictureSuffix(path);
    if (suffix == QLatin1String("PDF") && readPdf)
        return readPdf(path);
    if (suffix == QLatin1String("TIF") || suffix == QLatin1String("TIFF"))
        return ReadTiffPage(path, tiffChoice, chooserParent);
    return ReadPagePicture(tavo::path(path), maxWidth, why);
}

int PrintWidthDots(uint8_t inputDpi)
{
    return inputDpi == 1 ? 2 * PRINT_WIDTH_DOTS_300 : PRINT_WIDTH_DOTS_300;
}

QImage PictureForPrint(const QImage& read, const QString& path, const QString& why)
{
    const QString refusal = read.isNull() ? why : PageSizeRefusal(read.size());
    if (read.isNull() || !refusal.isEmpty()) {
        if (!refusal.isEmpty())
            qWarning("[APP][ERROR]%s: %s: %s", "PictureForPrint", qPrintable(path), qPrintable(refusal));
        RunUnreadablePicture(path, refusal);
        return QImage();
    }
    qInfo("image w:%d,h:%d,c:%d,f:%d,size:%d", read.width(), read.height(),
          read.format() == QImage::Format_RGB32 ? 4 : 3, static_cast<int>(read.format()),
          static_cast<int>(read.sizeInBytes()));
    return read.convertToFormat(QImage::Format_RGB888);
}
