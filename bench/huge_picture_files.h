// huge_picture_files.h - picture files far larger as pixels than as bytes,
// written a row or a strip at a time so that making them never holds their
// pixels: a PNG whose rows after the first repeat it (filtered "up", they
// are zeros and deflate to almost nothing), a TIFF of several pages whose
// strips all point at one deflated strip.
#ifndef TAVOLIN_HUGE_PICTURE_FILES_H
#define TAVOLIN_HUGE_PICTURE_FILES_H

#include <QColor>
#include <QSize>
#include <QString>
#include <QVector>

// An RGB PNG of `size`: every row the same left-to-right colour ramp.
// False when the file cannot be written.
bool WriteRampPng(const QString& file, const QSize& size);

// A page of WriteStripTiff: one colour.
struct CStripTiffPage {
    QSize Size;
    QColor Colour;
};

// A little-endian TIFF of the pages in order, 8-bit RGB, deflated strips.
bool WriteStripTiff(const QString& file, const QVector<CStripTiffPage>& pages);

#endif  // TAVOLIN_HUGE_PICTURE_FILES_H
