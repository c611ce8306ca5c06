// tiff_page.h - one page of a picture file that may hold several (TIFF).
//
// The screens that load TIFF files read one page: the first for a preview,
// or, for printing, the one the operator picks in the page chooser, which
// opens above the screen only when the file holds more than one page.
//
// Every page is read through a reader of its own. A reader whose read failed
// is never read again: after some failures (samples of a kind libtiff cannot
// convert, 64-bit ones for instance) a second read through the same reader
// crashes inside libtiff.
//
// A page's size is read before its pixels (picture_reader.h): TIFF decodes a
// page whole, so a page whose decoding the panel's memory cannot take is
// refused at once, with its size, and a page wider than the print is
// fitted to it once read.
#ifndef TAVOLIN_TIFF_PAGE_H
#define TAVOLIN_TIFF_PAGE_H

#include <QImage>
#include <QString>

class QWidget;

enum TiffPageChoice {
    TIFF_FIRST_PAGE,    // page 0, no chooser
    TIFF_CHOOSE_PAGE,   // the page chooser when there are several pages
};

// The page of the file at `logicalPath` (format detected from the content);
// a null image when it cannot be read. With TIFF_CHOOSE_PAGE the chooser is
// made with `parent` and run modally. When a page of a file of several
// cannot be read, `refusal` (where given) names it for the operator ("Cannot
// read page 2 of the picture scan.tif"); a page refused for its size is
// named with the reason ("Cannot read the picture scan.tif" and below it the
// size and the limit), of a file of one page too; otherwise it is left
// alone. The page is fitted to `maxWidth` pixels (0: its own width).
QImage ReadTiffPage(const QString& logicalPath, TiffPageChoice choice, QWidget* parent = nullptr,
                    QString* refusal = nullptr, int maxWidth = 0);

// Frame `index` (0-based) of the picture file at the file-system path
// `file`, read once through a fresh reader, its size checked first and
// fitted to `maxWidth` (0: its own width); a null image when it cannot be
// read or is refused (`why`, where given, then says why and `tooLarge`
// whether for its size).
QImage ReadImageFrame(const QString& file, int index, int maxWidth = 0, QString* why = nullptr,
                      bool* tooLarge = nullptr);

#endif  // TAVOLIN_TIFF_PAGE_H
