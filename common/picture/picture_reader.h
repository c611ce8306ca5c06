// picture_reader.h - a picture file read as a page for the printer, in
// bounded memory.
//
// The size a file declares is read before any of its pixels, and what the
// printer cannot take is refused at once, with the reason, before a byte is
// decoded: a page whose pixels, as the wire carries them, are above the
// largest one the printer takes (IMAGE_MAX_BYTES), and a picture whose
// decoding alone would take more memory than the board can spare
// (PICTURE_DECODE_BYTES_MAX). A picture wider than the widest print the
// caller names is fitted to that width, its aspect kept: decoded straight at
// the smaller size where the format scales while it decodes (JPEG by 1/2,
// 1/4 or 1/8, SVG drawn at any size), otherwise decoded whole and scaled.
//
// A file's picture is turned upright as its EXIF orientation (or the
// format's own) says, and its size checked as it will stand. Its colours
// come back in sRGB, converted from the file's own colour where it says one
// (picture_colour.h). The picture comes back in the format it was decoded in
// (alpha included) or one the colour conversion took; the caller lays it on
// paper (paper_picture.h).
//
// Limitations: a format that does not say its size before decoding is
// decoded first and checked after. The estimate of a decoding's memory is
// the decoded image itself; a progressive JPEG's own coefficient buffers
// come on top of it.
#ifndef TAVOLIN_PICTURE_READER_H
#define TAVOLIN_PICTURE_READER_H

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

class QImageReader;

// The most one decoding may hold: a page of the printer's largest size
// (IMAGE_MAX_BYTES of RGB888) decoded at 4 bytes a pixel fits, so that no
// page the printer takes is refused for it, and a board of 1 GB keeps its
// print buffers and the panel beside it.
constexpr uint64_t PICTURE_DECODE_BYTES_MAX = uint64_t(192) << 20;

// The widest print in dots at 300 dpi; twice as many at 600 dpi.
constexpr int PRINT_WIDTH_DOTS_300 = 1252;

// The picture `reader` holds, read as a page at most `maxWidth` pixels wide
// (0: as wide as it is), turned as the reader's autoTransform says. A null
// image when it is refused or cannot be read; `why` (when given) then says
// why, for the operator, and `tooLarge` (when given) whether it was refused
// for its size rather than unreadable.
QImage ReadPagePicture(QImageReader& reader, int maxWidth, QString* why = nullptr, bool* tooLarge = nullptr);

// The same for the file at the native path `file`, turned upright.
QImage ReadPagePicture(const QString& file, int maxWidth, QString* why = nullptr, bool* tooLarge = nullptr);

// Why a page of `size` cannot be sent to the printer, or an empty text when
// it can.
QString PageSizeRefusal(const QSize& size);

// `size` narrowed to `maxWidth` with its aspect kept (each side at least 1);
// unchanged when it is not wider or maxWidth is 0 or less.
QSize FitPageWidth(const QSize& size, int maxWidth);

#endif  // TAVOLIN_PICTURE_READER_H
