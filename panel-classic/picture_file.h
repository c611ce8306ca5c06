// picture_file.h - the picture of a file the operator picked in the file
// explorer, as the older build's three pickers read it (the image tab of the
// main screen, the image print screen and the demo menu's Image Editor).
//
// The build's PDF step for the shared loader (picture_loader.h): a PDF is
// rendered with poppler-qt5, the page chooser first when it has several
// pages; TIFF frames are read with the chooser first when there are several,
// anything else is loaded as a picture by its content. Every failure gives a
// null image and no message: a document that does not load or is locked, a
// page the document does not give, a page or frame that renders to nothing,
// a file no reader knows.
#ifndef TAVOLIN_PICTURE_FILE_H
#define TAVOLIN_PICTURE_FILE_H

#include <QImage>
#include <QString>

#include "picture_loader.h"

class QWidget;

// The resolution a PDF page is rendered at for printing and editing.
constexpr int PDF_PRINT_DPI = 300;

// The page of the PDF at the logical `path` at PDF_PRINT_DPI, or at the
// resolution that makes it `maxWidth` pixels wide where it would be wider
// (0: no limit); the chooser, made on `chooserParent`, picks it when the
// document has more than one.
QImage ReadPdfPicture(const QString& path, QWidget* chooserParent, int maxWidth = 0);

// The picture of the file at the logical `path`, by its suffix, fitted to
// `maxWidth` pixels (0: as wide as it is).
QImage ReadPictureFile(const QString& path, QWidget* chooserParent, int maxWidth = 0,
                       PictureNotice* notice = nullptr);

#endif  // TAVOLIN_PICTURE_FILE_H
