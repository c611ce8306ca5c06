#include "picture_loader.h"

#include <QStringList>

#include "message_box.h"
#include "paper_picture.h"
#include "tavo_path.h"

QString PictureSuffix(const QString& path)
{
    return path.split(QLatin1Char('.')).last().toUpper();
}

QImage LoadPictureByType(const QString& path, const PdfPageReader& readPdf, TiffPageChoice tiffChoice,
                         QWidget* chooserParent)
{
    if (path.isEmpty())
        return QImage();
    const QString suffix = PictureSuffix(path);
    if (suffix == QLatin1String("PDF") && readPdf)
        return readPdf(path);
    if (suffix == QLatin1String("TIF") || suffix == QLatin1String("TIFF"))
        return ReadTiffPage(path, tiffChoice, chooserParent);
    // A phone's photo stands as the camera held it, in the preview too.
    return ReadUprightPicture(tavo::path(path));
}

QImage PictureForPrint(const QImage& read, const QString& path)
{
    if (read.isNull()) {
        RunUnreadablePicture(path);
        return QImage();
    }
    qInfo("image w:%d,h:%d,c:%d,f:%d,size:%d", read.width(), read.height(),
          read.format() == QImage::Format_RGB32 ? 4 : 3, static_cast<int>(read.format()),
          static_cast<int>(read.sizeInBytes()));
    // No white ink: what the picture leaves transparent is bare paper.
    return PictureOnPaper(read);
}
