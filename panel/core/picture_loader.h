// picture_loader.h - the picture of a file the operator picked, read by the
// file's type; every screen that loads a picture goes through it.
//
// The type is the last "."-part of the name, upper-cased ("a.b.pdf" gives
// "PDF"). A PDF goes to the PDF step the caller gives: the two programs and
// their screens render PDF pages differently (poppler-qt5 with the page
// chooser in the older build; in this one at once or under the "PDF
// Loading..." wait, at the screen's resolution), so the step is theirs to
// supply. Without one a PDF is loaded like any other file. "TIF" and "TIFF"
// are read one page at a time (ReadTiffPage, the chooser or the first page as
// the caller asks), anything else is read as a picture by its content, its
// size first (ReadPagePicture), and turned upright as its EXIF orientation
// says: a picture wider than the print is decoded at the print's width, one
// the printer or the panel's memory cannot take is refused before it is
// decoded.
// Every failure gives a null image; the steps log what they log, the loader
// adds nothing to the log. What the operator is to be told besides the
// generic "Cannot read the picture" goes into a PictureNotice where the
// caller gives one.
#ifndef TAVOLIN_PICTURE_LOADER_H
#define TAVOLIN_PICTURE_LOADER_H

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

#include "tiff_page.h"

class QWidget;

// What the operator is told about a file besides its picture.
struct PictureNotice {
    // The file gave no picture, and why; empty: the generic message.
    QString Refusal;
    // The picture was read, but it is not all the file holds.
    QString Warning;
};

// The PDF step: the picture of the PDF at a logical path, null when none.
using PdfPageReader = std::function<QImage(const QString& logicalPath)>;

// The last "."-part of `path`, upper-cased ("a.b.pdf" gives "PDF").
QString PictureSuffix(const QString& path);

// The picture of the file at the logical `path`, by its type: a PDF through
// `readPdf` (when empty, as any other file), a TIFF page as `tiffChoice`
// says (the chooser made on `chooserParent`). An empty path gives a null
// image. A picture is fitted to `maxWidth` pixels (0: its own width). Where
// `notice` is given it receives the message for the operator of a locked PDF
// ("Cannot read the document x.pdf: it is locked with a password"), of a TIFF
// page that cannot be read and of a picture refused for its size, and the
// warning for a JPEG file that is cut short (jpeg_end.h), whose picture is
// still given.
QImage LoadPictureByType(const QString& path, const PdfPageReader& readPdf, TiffPageChoice tiffChoice,
                         QWidget* chooserParent, int maxWidth = 0, PictureNotice* notice = nullptr);

// The widest print in dots at the printer's input resolution
// (_Printer_Settings_::InputDpi: 0 300 dpi, 1 600 dpi).
int PrintWidthDots(uint8_t inputDpi);

// A picture read for printing: in RGB888, the wire's pixel format, laid over
// white paper by its alpha, with its size and format as read logged. A null
// `read` is said to the operator (the notice's refusal, or
// RunUnreadablePicture on `path`) and stays null. A picture the printer
// would refuse (above its largest page) is said and refused the same way,
// rather than sent to be dropped. The notice's warning, where there is one,
// is shown before the picture is taken.
QImage PictureForPrint(const QImage& read, const QString& path, const PictureNotice& notice = PictureNotice());

#endif  // TAVOLIN_PICTURE_LOADER_H
