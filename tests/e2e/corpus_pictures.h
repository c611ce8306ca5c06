// corpus_pictures.h - the corpus's pictures, made here, and what their
// pieces must show, for the host's path and the panel's alike: a logo whose
// transparent parts must print as bare paper whatever is stored under them,
// and a framed landscape photo with a red mark in its stored top-left corner
// that stands portrait, mark top right, when its EXIF orientation is 6.
// Both are measured on pieces of 600 dpi printed from 300-dpi pixels.
#pragma once

#include "picture_fixtures.h"
#include "piece_measure.h"

#include <QBuffer>
#include <QList>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace corpus {

using printcheck::Lab;

// A picture made larger, each pixel a square of factor pixels, the colour
// stored under a transparent pixel kept.
inline QImage Enlarged(const QImage &image, int factor)
{
    QImage out(image.width() * factor, image.height() * factor, image.format());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, image.pixel(x / factor, y / factor));
    return out;
}

// The logo at 12 times its size (192 x 96) under an opaque black title bar
// of 24 rows, by which it is found on the piece. Its columns in fours of
// the small logo: transparent over stored black, transparent over stored
// white, opaque red, black at half alpha.
constexpr int kLogoScale = 12, kTitleRows = 24;
inline QImage TitledLogo()
{
    const QImage logo = Enlarged(TransparentLogo(), kLogoScale);
    QImage out(logo.width(), logo.height() + kTitleRows, QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, y < kTitleRows ? qRgba(0, 0, 0, 255) : logo.pixel(x, y - kTitleRows));
    return out;
}

inline QByteArray Png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The marked landscape at 6 times its size (240 x 144) in a black frame of
// 3 pixels, so that the piece shows the whole picture's extent.
inline QImage FramedLandscape()
{
    QImage image = Enlarged(MarkedLandscape(), 6);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const int w = image.width(), h = image.height(), f = 3;
    painter.drawRect(0, 0, w, f);
    painter.drawRect(0, h - f, w, f);
    painter.drawRect(0, 0, f, h);
    painter.drawRect(w - f, 0, f, h);
    return image;
}

// The logo's areas on the piece, 1 mm (12 pixels) in from each area's edges.
inline std::string MeasureLogo(const QImage &piece)
{
    const QSize size = TitledLogo().size();
    const QRect box = printed::InkedBox(piece);
    EXPECT_NEAR(double(box.width()) / size.width(), 2.0, 0.1) << "the logo is not found on the piece";
    EXPECT_NEAR(double(box.height()) / size.height(), 2.0, 0.1) << "the logo is not found on the piece";
    auto column = [&](int group) {
        const int x = group * 4 * kLogoScale;
        return printed::MeanLab(piece, printed::PieceArea(box, size, QRect(x + 12, kTitleRows + 12, 4 * kLogoScale - 24,
                                                                           size.height() - kTitleRows - 24)));
    };
    const Lab overBlack = column(0), overWhite = column(1), red = column(2), halfBlack = column(3);
    const Lab grey = printcheck::SrgbToLab(LogoOnPaperAt(12));
    EXPECT_GE(overBlack.L, 95.0) << "transparent over stored black is not bare paper";
    EXPECT_GE(overWhite.L, 95.0) << "transparent over stored white is not bare paper";
    EXPECT_GT(red.a, 30.0) << "the opaque red is not red: " << printed::LabText(red);
    EXPECT_NEAR(halfBlack.L, grey.L, 8.0) << "black at half alpha is not the grey of half the paper";
    return "L* over black " + printed::LabText(overBlack) + ", over white " + printed::LabText(overWhite)
           + ", half alpha " + printed::LabText(halfBlack) + " (grey " + printed::LabText(grey) + "), red "
           + printed::LabText(red);
}

// The photo's extent and which of its corners are red, 10 to 38 of its
// pixels in from both edges (the mark is 48 pixels square inside a frame of 3).
inline std::string MeasureOrientation(const QImage &piece)
{
    const QRect box = printed::InkedBox(piece);
    const double aspect = double(box.height()) / box.width();
    const int shortSide = qMin(box.width(), box.height());
    const int in = shortSide * 10 / 144, side = shortSide * 28 / 144;
    const struct {
        PictureCorner corner;
        const char *name;
        QRect area;
    } corners[] = {
        {TOP_LEFT, "top left", QRect(box.left() + in, box.top() + in, side, side)},
        {TOP_RIGHT, "top right", QRect(box.right() - in - side, box.top() + in, side, side)},
        {BOTTOM_LEFT, "bottom left", QRect(box.left() + in, box.bottom() - in - side, side, side)},
        {BOTTOM_RIGHT, "bottom right", QRect(box.right() - in - side, box.bottom() - in - side, side, side)},
    };
    QList<PictureCorner> red;
    std::string names;
    for (const auto &c : corners) {
        const Lab lab = printed::MeanLab(piece, c.area);
        if (lab.a > 30.0 && lab.L < 80.0) {
            red << c.corner;
            names += std::string(names.empty() ? "" : ", ") + c.name;
        }
    }
    EXPECT_NEAR(aspect, 240.0 / 144.0, 0.1) << "the photo does not stand upright (portrait)";
    EXPECT_EQ(red, QList<PictureCorner>{TOP_RIGHT}) << "the mark is not in the top right corner";
    char text[128];
    std::snprintf(text, sizeof text, "aspect %.2f (%d x %d dots), mark: %s", aspect, box.width(), box.height(),
                  names.empty() ? "none" : names.c_str());
    return text;
}

}  // namespace corpus
