// sample_page.h - the sample page: a test print of our own, drawn in code.
//
// The page shows what a print has to get right: a patch of each ink (cyan,
// magenta, yellow), patches of red, green and blue (two inks each), a grey
// ramp of ten steps (10 % to 100 % black), a line of text, a one-pixel line
// across the page and one down the page, and a one-pixel frame 1 mm inside
// the page edges. Everything is drawn pixel by pixel with a built-in font, so
// the page is the same on every machine and needs no display or fonts.
//
// The default size is the printer's full print width (1252 dots at 300 dpi,
// 2504 at 600 dpi) by 720 rows at 300 dpi (1440 at 600 dpi).
#ifndef TAVOLIN_SAMPLE_PAGE_H
#define TAVOLIN_SAMPLE_PAGE_H

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QVector>

constexpr int SAMPLE_PAGE_DPI = 300;
constexpr int SAMPLE_PAGE_WIDTH_300DPI = 1252;    // the print width in dots at 300 dpi
constexpr int SAMPLE_PAGE_HEIGHT_300DPI = 720;
constexpr int SAMPLE_RAMP_STEPS = 10;

struct SamplePatch {
    QRect Rect;
    QRgb Colour;
    QString Name;
};

// Where each feature of a page of the given size lies.
struct SamplePageLayout {
    int Width = 0;
    int Height = 0;
    int Dpi = 0;
    int FrameInset = 0;     // the frame's pixels are this far from each edge (1 mm)
    int LineX = 0;          // column of the line down the page, frame to frame
    int LineY = 0;          // row of the line across the page, frame to frame
    QRect TextBox;          // where the text line is drawn
    int TextScale = 1;      // pixels per font dot
    QString Text;
    QVector<SamplePatch> Patches;   // cyan, magenta, yellow, red, green, blue, then the ramp
};

// Pixels per millimetre at dpi, rounded.
int SampleMmToPixels(double mm, int dpi);

// The default page size at dpi (300 or 600; others scale from 300).
int SamplePageDefaultWidth(int dpi);
int SamplePageDefaultHeight(int dpi);

// The layout of a width x height page at dpi; Width is 0 when the page is too
// small to hold the features (below 20 x 20 mm).
SamplePageLayout SamplePageGeometry(int width, int height, int dpi);

// The page as RGB888; a null image when the size is too small.
QImage MakeSamplePage(int width, int height, int dpi);

// Draws text with the built-in 5 x 7 font, each font dot scale x scale
// pixels, top-left at (x, y); letters the font lacks are left blank. Returns
// the width drawn.
int DrawSampleText(QImage *image, int x, int y, int scale, const QString &text, QRgb colour);
int SampleTextWidth(const QString &text, int scale);
constexpr int SAMPLE_FONT_HEIGHT = 7;

#endif  // TAVOLIN_SAMPLE_PAGE_H
