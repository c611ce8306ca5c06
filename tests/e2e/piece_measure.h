// piece_measure.h - a printed piece measured where a picture lies on it:
// the rows and columns that carry ink, and the mean colour of an area of
// the picture as CIELAB, the area given in the picture's own pixels.
#pragma once

#include "print_check.h"

#include <QImage>
#include <QRect>

#include <cstdio>
#include <string>
#include <vector>

namespace printed {

// The rows and columns of a piece where ink lies: those with at least
// kMinInkedDots dots that are not bare paper (a stray drop is no picture).
constexpr int kMinInkedDots = 8;
inline QRect InkedBox(const QImage &piece)
{
    std::vector<int> rows(size_t(piece.height()), 0), columns(size_t(piece.width()), 0);
    for (int y = 0; y < piece.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(piece.constScanLine(y));
        for (int x = 0; x < piece.width(); ++x)
            if ((line[x] & 0xFFFFFF) != 0xFFFFFF) {
                ++rows[size_t(y)];
                ++columns[size_t(x)];
            }
    }
    auto span = [](const std::vector<int> &counts, int *first, int *last) {
        *first = -1;
        *last = -2;
        for (int i = 0; i < int(counts.size()); ++i)
            if (counts[size_t(i)] >= kMinInkedDots) {
                if (*first < 0)
                    *first = i;
                *last = i;
            }
    };
    int top, bottom, left, right;
    span(rows, &top, &bottom);
    span(columns, &left, &right);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The picture (pictureSize pixels) as it lies in box on the piece: an area
// of it in its pixels, as piece dots.
inline QRect PieceArea(const QRect &box, const QSize &pictureSize, const QRect &area)
{
    const double sx = double(box.width()) / pictureSize.width();
    const double sy = double(box.height()) / pictureSize.height();
    return QRect(QPoint(box.left() + int(area.left() * sx + 0.5), box.top() + int(area.top() * sy + 0.5)),
                 QPoint(box.left() + int((area.right() + 1) * sx + 0.5) - 1,
                        box.top() + int((area.bottom() + 1) * sy + 0.5) - 1));
}

// The mean linear reflectance (red, green, blue, 0..1) of the dots of area;
// false when no dot of it lies on the piece.
inline bool MeanLinear(const QImage &piece, const QRect &area, double mean[3])
{
    double sum[3] = {0, 0, 0};
    long n = 0;
    const QRect inside = area.intersected(piece.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = piece.pixel(x, y);
            sum[0] += printcheck::SrgbToLinear(qRed(p));
            sum[1] += printcheck::SrgbToLinear(qGreen(p));
            sum[2] += printcheck::SrgbToLinear(qBlue(p));
            ++n;
        }
    for (int k = 0; k < 3; ++k)
        mean[k] = n ? sum[k] / double(n) : 0.0;
    return n > 0;
}

// The mean reflectance of the dots of area, as CIELAB (paper white L* 100).
inline printcheck::Lab MeanLab(const QImage &piece, const QRect &area)
{
    double mean[3];
    return MeanLinear(piece, area, mean) ? printcheck::LinearToLab(mean) : printcheck::Lab();
}

inline std::string LabText(const printcheck::Lab &lab)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.1f/%.1f/%.1f", lab.L, lab.a, lab.b);
    return text;
}

}  // namespace printed
