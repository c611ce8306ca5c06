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

} // namespace

extern "C" int piece_write(const char *dir, const char *stem, const unsigned char *kind,
                           size_t rows, unsigned int width_mm, const char *log)
{
    const int width = width_mm ? int(width_mm * DOTS_PER_MM + 0.5) : 1;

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
    const QString base = QString::fromLocal8Bit(stem);
    if (!image.save(base + QStringLiteral(".png"), "PNG"))
        return -1;
    QFile file(base + QStringLiteral(".log"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    file.write(log);
    return file.error() == QFileDevice::NoError ? 0 : -1;
}
