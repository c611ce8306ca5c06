// tiff_page.h - one page of a picture file that may hold several (TIFF).
//
// The screens that load TIFF files read one page: the first for a preview,
// or, for printing, the one the operator picks in the page chooser, which
// opens above the screen only when the file holds more than one page.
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
// made with `parent` and run modally.
QImage ReadTiffPage(const QString& logicalPath, TiffPageChoice choice, QWidget* parent = nullptr);

#endif  // TAVOLIN_TIFF_PAGE_H
