// picture_colour.h - a picture's own colour turned into the sRGB the wire
// carries.
//
// The print server takes a page's RGB888 as sRGB. A file that says what its
// numbers mean - an embedded ICC profile (matrix or table based, version 2
// or 4), or a PNG's gAMA/cHRM - is converted from that to sRGB before it is
// laid on paper; a file that says nothing is sRGB and is left as it is.
//
// The intent is relative colorimetric with black-point compensation: a
// colour sRGB holds keeps its measured value (a photo tagged ProPhoto or
// Adobe RGB prints as its sRGB twin), a colour beyond sRGB is clipped to its
// edge, and a press profile's black (a CMYK file's) becomes sRGB's black
// rather than a dark grey. Perceptual tables, where a profile has them, are
// made for that profile's own output and would move in-gamut colours.
//
// Pixels are converted in place, row by row; a format the conversion cannot
// take in place (1-bit, 16-bit RGB, ...) is first turned into 32 bits.
//
// Limitations: a profile that cannot be read, or whose colour space is not
// the picture's (a CMYK profile on an RGB picture), leaves the picture as
// sRGB. A CMYK JPEG without a profile is read as Qt reads it (each channel
// the complement of its ink, times the complement of black): no CMYK
// profile is on the board to stand for an unknown press.
#ifndef TAVOLIN_PICTURE_COLOUR_H
#define TAVOLIN_PICTURE_COLOUR_H

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;

// Converts `picture` in place from the colour the ICC profile `icc`
// describes to sRGB. 1 when it was converted, 0 when there was nothing to do
// (no profile, or a null picture), -1 when the profile cannot be used: the
// picture is then unchanged and `why` (when given) says why.
int PictureToSrgb(QImage& picture, const QByteArray& icc, QString* why = nullptr);

// The ICC profile of the picture `reader` has just read as `picture`: the
// one Qt read (an embedded profile, or one made from a PNG's gAMA/cHRM), or
// a PNG's iCCP chunk that Qt could not parse (a table-based profile). Empty
// when the picture has none or is sRGB already.
QByteArray PictureProfile(QImageReader& reader, const QImage& picture);

// A JPEG of CMYK (or YCCK) samples with an embedded CMYK profile, read from
// the start of `reader`'s device and converted to sRGB through that profile,
// at `target` (the stored size, before any turn), turned as the reader's
// autoTransform says. Qt's own reader would turn the samples into RGB
// without the profile. A null picture, with `handled` false, when the file
// is not such a JPEG (the caller reads it as any other); with `handled` true
// when it is one that cannot be read (`why` says why).
QImage ReadProfiledCmykJpeg(QImageReader& reader, const QSize& target, bool* handled, QString* why = nullptr);

#endif  // TAVOLIN_PICTURE_COLOUR_H
