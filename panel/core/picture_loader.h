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
// size first (ReadPagePicture): a picture wider than the print is decoded at
// the print's width, one the printer or the panel's memory cannot take is
// refused before it is decoded, and the reason given.
// Every failure gives a null image; the steps log what they log.
#ifndef TAVOLIN_PICTURE_LOADER_H
#define TAVOLIN_PICTURE_LOADER_H

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

#include "tiff_page.h"

class QWidget;

// The PDF step: the picture of the PDF at a logical path, null when none.
using PdfPageReader = std::function<QImage(const QString& logicalPath)>;

// The last "."-part of `path`, upper-cased ("a.b.pdf" gives "PDF").
QString PictureSuffix(const QString& path);

// The picture of the file at the logical `path`, by its type: a PDF through
// `readPdf` (when empty, as any other file), a TIFF page as `tiffChoice`
// says (the chooser made on `chooserParent`). An empty path gives a null
// image. A picture is fitted to `maxWidth` pixels (0: its own width); why a
// picture was refused goes to `why` when given.
QImage LoadPictureByType(const QString& path, const PdfPageReader& readPdf, TiffPageChoice tiffChoice,
                         QWidget* chooserParent, int maxWidth = 0, QString* why = nullptr);

// The widest print in dots at the printer's input resolution
// (_Printer_Settings_::InputDpi: 0 300 dpi, 1 600 dpi).
int PrintWidthDots(uint8_t inputDpi);

// A picture read for printing: in RGB888, the wire's pixel format, with its
// size and format as read logged. A null `read` is said to the operator
// (RunUnreadablePicture on `path`, with `why` when known) and stays null.
// A picture the printer would refuse (above its largest page) is said and
// refused the same way, rather than sent to be dropped.
QImage PictureForPrint(const QImage& read, const QString& path, const QString& why = QString());

#endif  // TAVOLIN_PICTURE_LOADER_H
