// piece_writer.cpp - a cut piece as a 600-dpi PNG and its event log (see
// piece_writer.h). QImage draws and encodes it; no Qt application is needed.
#include "piece_writer.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

namespace {

const double DOTS_PER_MM = 600.0 / 25.4;
const int DOTS_PER_METRE = 23622;       // 600 dpi
const QRgb STOCK = qRgb(255, 255, 255);
const QRgb GAP = qRgb(200, 200, 200);
const QRgb MARK = qRgb(0, 0, 0);

// What each plane's ink takes out of white: magenta green, cyan red, yellow blue.
const QRgb INK_ABSORBS[3] = {qRgb(0, 255, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)};

} // namespace

extern "C" int piece_width_dots(unsigned int width_mm)
{
    return width_mm ? int(width_mm * DOTS_PER_MM + 0.5) : 1;
}

extern "C" int piece_write(const char *dir, const char *stem, const unsigned char *kind,
                           size_t rows, unsigned int width_mm, const piece_dot *dots, size_t ndots,
                           const char *log)
{
    const int width = piece_width_dots(width_mm);

    if (!QDir().mkpath(QString::fromLocal8Bit(dir)) || rows > 1000000)
        return -1;
    QImage image(width, int(rows), QImage::Format_RGB32);
    if (image.isNull())
        return -1;
    image.setDotsPerMeterX(DOTS_PER_METRE);
    image.setDotsPerMeterY(DOTS_PER_METRE);
    for (size_t r = 0; r < rows; r++) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(int(r)));
        const QRgb colour = kind[r] == 2 ? MARK : kind[r] == 1 ? GAP : STOCK;

        std::fill(line, line + width, colour);
    }
    for (size_t i = 0; i < ndots; i++) {
        const piece_dot &d = dots[i];
        if (d.row < 0 || size_t(d.row) >= rows || d.column < 0 || d.column >= width || d.plane > 2)
            continue;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(d.row));
        line[d.column] = qRgb(qRed(line[d.column]) & ~qRed(INK_ABSORBS[d.plane]),
                              qGreen(line[d.column]) & ~qGreen(INK_ABSORBS[d.plane]),
                              qBlue(line[d.column]) & ~qBlue(INK_ABSORBS[d.plane]));
    }
    const QString base = QString::fromLocal8Bit(stem);
    if (!image.save(base + QStringLiteral(".png"), "PNG"))
        return -1;
    QFile file(base + QStringLiteral(".log"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    file.write(log);
    return file.error() == QFileDevice::NoError ? 0 : -1;
}
