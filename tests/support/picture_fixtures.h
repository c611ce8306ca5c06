// picture_fixtures.h - small pictures of the kinds customers bring, made in
// the test: a logo with transparent parts, a phone photo whose EXIF
// orientation says how it stands, and the start of a huge PNG.
#ifndef TAVOLIN_PICTURE_FIXTURES_H
#define TAVOLIN_PICTURE_FIXTURES_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>

// A 16 x 8 logo (ARGB32): the left 4 columns fully transparent with black
// stored under them, the next 4 fully transparent over stored white (text
// meant to stay hidden), then 4 opaque red and 4 black at alpha 128.
QImage TransparentLogo();
// Each column group of TransparentLogo as it must lie on white paper.
QRgb LogoOnPaperAt(int x);

// A baseline JPEG of `stored` with an EXIF block (APP1 right after the
// start of image) whose only tag is the orientation (1..8).
QByteArray JpegWithOrientation(const QImage& stored, int orientation);
// A 40 x 24 landscape picture, white, with a red 8 x 8 mark in its stored
// top-left corner: with orientation 6 it stands 24 x 40, mark top right.
QImage MarkedLandscape();

enum PictureCorner { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT };
// The corners of `image` whose pixel 3 dots in from both edges is red.
QList<PictureCorner> RedCorners(const QImage& image);

// A PNG of `image` whose iCCP chunk (right after the header) carries the
// ICC profile `profile`: the pixels are in that profile's colours.
QByteArray PngWithProfile(const QImage& image, const QByteArray& profile);
// A baseline JPEG of `image` whose APP2 segment carries `profile` whole.
QByteArray JpegWithProfile(const QImage& image, const QByteArray& profile);

// A grey PNG that declares width x height and carries the first
// `dataBytes` bytes of its zero pixels, in stored (uncompressed) deflate
// blocks: a real start of the picture, so that a reader that decodes it
// reads all of them before it finds the data ends.
QByteArray GreyPngStart(quint32 width, quint32 height, int dataBytes);

#endif  // TAVOLIN_PICTURE_FIXTURES_H
