/*
 * Reads a file the operator picked into a QImage, choosing the reader by the file's upper-cased
 * suffix, and readies that image for printing. LoadPictureByType sends PDFs to the caller's
 * reader, TIF and TIFF to ReadTiffPage, and everything else to ReadPagePicture. Along the way it
 * fills an optional PictureNotice with a refusal or a warning. PictureForPrint then takes the
 * image and that same notice, tells the operator about a null or oversized picture or shows the
 * warning, and lays the picture on paper.
 */
#include "picture_loader.h"

#include <QStringList>

#include <poppler-document.h>

#include <memory>

#include "jpeg_end.h"
#include "message_box.h"
#include "paper_picture.h"
#include "picture_reader.h"
#include "tavo_path.h"

// A name without a dot comes back whole, and a dot in a folder name counts: "dir.v2/scan" gives
// "V2/SCAN".
QString PictureSuffix(const QString& path)
{
    return path.split(QLatin1Char('.')).last().toUpper();
}

namespace {

QString FileName(const QString& path)
{
    // The text after the last '/', or the whole path when it has none.
    return path.section(QLatin1Char('/'), -1);
}

// A document that opens but stays locked without a password.
bool PdfIsLocked(const QString& path)
{
    // The document is opened with empty owner and user passwords. A file poppler cannot open gives
    // a null document, which counts as not locked.
    const std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(
        tavo::nativePath(path).toStdString(), std::string(), std::string()));
    return doc && doc->is_locked();
}

}  // namespace

QImage LoadPictureByType(const QString& path, const PdfPageReader& readPdf, TiffPageChoice tiffChoice,
                         QWidget* chooserParent, int maxWidth, PictureNotice* notice)
{
    if (path.isEmpty())
        return QImage();
    const QString suffix = PictureSuffix(path);
    if (suffix == QLatin1String("PDF") && readPdf) {
        const QImage page = readPdf(path);
        // The second open of the file, to test for a lock, happens only after the reader has
        // failed and only when a notice is wanted.
        if (page.isNull() && notice != nullptr && PdfIsLocked(path))
            notice->Refusal = QStringLiteral("Cannot read the document %1: it is locked with a password")
                                  .arg(FileName(path));
        return page;
    }
    // The TIFF reader writes its refusal straight into the notice, or gets null when no notice was
    // given.
    if (suffix == QLatin1String("TIF") || suffix == QLatin1String("TIFF"))
        return ReadTiffPage(path, tiffChoice, chooserParent, notice != nullptr ? &notice->Refusal : nullptr,
                            maxWidth);
    QString why;
    bool tooLarge = false;
    const QImage picture = ReadPagePicture(tavo::path(path), maxWidth, &why, &tooLarge);
    if (picture.isNull()) {
        // Only a size refusal gets its own text. Other failures leave Refusal empty, so
        // PictureForPrint shows the generic message.
        if (notice != nullptr && tooLarge)
            notice->Refusal = QStringLiteral("Cannot read the picture %1\n%2").arg(FileName(path), why);
        return picture;
    }
    // A cut-short JPEG decodes with its missing part grey: the operator is
    // told, and sees it in the preview, before anything prints.
    if (notice != nullptr && CheckJpegEnd(tavo::path(path)) == JPEG_CUT_SHORT)
        notice->Warning = QStringLiteral("The picture %1 is cut short: the part its file lacks shows grey "
                                         "in the preview and prints grey")
                              .arg(FileName(path));
    return picture;
}

int PrintWidthDots(uint8_t inputDpi)
{
    // Only 1 doubles the width. Any other value, 0 or out of range, gives the 300 dpi width.
    return inputDpi == 1 ? 2 * PRINT_WIDTH_DOTS_300 : PRINT_WIDTH_DOTS_300;
}

QImage PictureForPrint(const QImage& read, const QString& path, const PictureNotice& notice)
{
    if (read.isNull()) {
        if (notice.Refusal.isEmpty())
            RunUnreadablePicture(path);
        else
            RunPlainMessage(notice.Refusal);
        return QImage();
    }
    // A non-empty text from PageSizeRefusal means the printer would not take a page of this size.
    const QString refusal = PageSizeRefusal(read.size());
    if (!refusal.isEmpty()) {
        qWarning("[APP][ERROR]%s: %s: %s", "PictureForPrint", qPrintable(path), qPrintable(refusal));
        RunUnreadablePicture(path, refusal);
        return QImage();
    }
    if (!notice.Warning.isEmpty())
        RunPlainMessage(notice.Warning);
    // The logged channel count is 4 for Format_RGB32 and 3 for every other format.
    qInfo("image w:%d,h:%d,c:%d,f:%d,size:%d", read.width(), read.height(),
          read.format() == QImage::Format_RGB32 ? 4 : 3, static_cast<int>(read.format()),
          static_cast<int>(read.sizeInBytes()));
    // No white ink: what the picture leaves transparent is bare paper.
    return PictureOnPaper(read);
}
