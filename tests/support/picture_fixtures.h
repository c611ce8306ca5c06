// picture_fixtures.h - small pictures of the kinds customers bring, made in
// the test: a logo with transparent parts, a phone photo whose EXIF
// orientation says how it stands, the start of a huge PNG, and photos whose
// numbers are in a colour of their own (an embedded profile, a PNG's gamma,
// a CMYK press's inks).
#ifndef TAVOLIN_PICTURE_FIXTURES_H
#define TAVOLIN_PICTURE_FIXTURES_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QVector>

// A 16 x 8 logo (ARGB32): the left 4 columns fully transparent with black
// stored under them, the next 4 fully transparent over stored white (text
// meant to stay hidden), then 4 opaque red and 4 black at alpha 128.
QImage TransparentLogo();
// Each column group of TransparentLogo as it must lie on white paper.
QRgb LogoOnPaperAt(int x);

// A baseline JPEG of `stored` with an EXIF block (APP1 right after the
// start of image) whose only tag is the orientation (1..8).
QByteArray JpegWithOrientation(const QImage& stored, int orientation);
// The JPEG file `jpeg` with that EXIF block added.
QByteArray WithOrientation(const QByteArray& jpeg, int orientation);
// A 40 x 24 landscape picture, white, with a red 8 x 8 mark in its stored
// top-left corner: with orientation 6 it stands 24 x 40, mark top right.
QImage MarkedLandscape();

enum PictureCorner { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT };
// The corners of `image` whose pixel 3 dots in from both edges is red.
QList<PictureCorner> RedCorners(const QImage& image);

// A PNG of `image` whose iCCP chunk (right after the header) carries the
// ICC profile `profile`: the pixels are in that profile's colours.
QByteArray PngWithProfile(const QImage& image, const QByteArray& profile);

// A grey PNG that declares width x height and carries the first
// `dataBytes` bytes of its zero pixels, in stored (uncompressed) deflate
// blocks: a real start of the picture, so that a reader that decodes it
// reads all of them before it finds the data ends.
QByteArray GreyPngStart(quint32 width, quint32 height, int dataBytes);

// Colour patches well inside sRGB's gamut, 16 x 16 each, in a row: skin,
// pink, sky, leaf, mid grey, brown.
QImage SrgbPatches();
constexpr int kPatchSide = 16;

// RGB profiles made with lcms2: ProPhoto's primaries and 1.8 gamma as a
// version 2 and a version 4 matrix profile, Adobe RGB's, and ProPhoto as a
// version 2 table (A2B0 sampled on a grid), which Qt cannot parse.
enum FixtureProfile { PROPHOTO_V2, PROPHOTO_V4, ADOBE_RGB, PROPHOTO_TABLE };
QByteArray RgbProfile(FixtureProfile kind);

// `srgb` with its colours re-encoded in the colour `icc` describes, at 16
// bits a channel (RGBX64): the same colours in other numbers.
QImage InProfile(const QImage& srgb, const QByteArray& icc);
// `srgb` in linear light (gamma 1.0), 16 bits a channel.
QImage InLinearLight(const QImage& srgb);

// A PNG of `image` with extra chunks placed before its pixel data, e.g.
// {"iCCP", IccpChunk(icc)} or {"gAMA", GammaChunk(1.0)}.
struct PngChunk {
    QByteArray Type, Data;
};
QByteArray PngWithChunks(const QImage& image, const QList<PngChunk>& chunks);
QByteArray IccpChunk(const QByteArray& icc);
QByteArray GammaChunk(double gamma);

// A JPEG (libjpeg, quality 100, no chroma subsampling) of `image` with `icc`
// embedded when it is not empty.
QByteArray JpegWithProfile(const QImage& image, const QByteArray& icc);

// A CMYK press made with lcms2: four inks of real colour (magenta takes some
// blue, cyan some red), dot gain and paper white, as a version 2 output
// profile (CMYK to Lab table).
QByteArray PressCmykProfile();
// The patches' inks on that press (C, M, Y, K in 0..255 of ink), one per
// 16 x 16 patch in a row: a pink, skin, sky, leaf, a rich brown.
QList<QVector<int>> CmykPatchInks();
// A CMYK JPEG of those patches as Adobe's writers store it (inverted, with
// Adobe's marker), `icc` embedded when it is not empty.
QByteArray CmykPatchesJpeg(const QByteArray& icc);
// The CIE L*a*b* (D50) each patch of `inks` prints on the press `icc`.
QList<QVector<double>> PressLab(const QByteArray& icc, const QList<QVector<int>>& inks);

// The mean colour of the middle of each patch of `image` (patches `side`
// wide in a row), as CIE L*a*b* (D50) when its numbers are sRGB.
QList<QVector<double>> PatchLab(const QImage& image, int side = kPatchSide);
// CIEDE2000 between two L*a*b* colours.
double DeltaE00(const QVector<double>& a, const QVector<double>& b);

#endif  // TAVOLIN_PICTURE_FIXTURES_H
