// piece_writer.cpp - a cut piece as a 600-dpi PNG, its ink and its event log
// (see piece_writer.h). QImage draws and encodes them; no Qt application is
// needed.
#include "piece_writer.h"

#include "ink_model.h"

#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

namespace {

const double DOTS_PER_MM = 600.0 / 25.4;
const int DOTS_PER_METRE = 23622;       // 600 dpi

// The ink as an RGB picture: cyan units in red, magenta in green, yellow in
// blue, so that a reader sees which ink each channel holds by its name.
QImage InkUnitsPicture(const uint8_t *units, int width, int rows)
{
    QImage image(width, rows, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    for (int y = 0; y < rows; ++y) {
        uchar *out = image.scanLine(y);
        const uint8_t *in = units ? units + size_t(y) * size_t(width) * 3 : nullptr;
        for (int x = 0; x < width; ++x) {
            out[3 * x + 0] = in ? in[3 * x + INK_CYAN] : 0;
            out[3 * x + 1] = in ? in[3 * x + INK_MAGENTA] : 0;
            out[3 * x + 2] = in ? in[3 * x + INK_YELLOW] : 0;
        }
    }
    return image;
}

} // namespace

extern "C" int piece_width_dots(unsigned int width_mm)
{
    return width_mm ? int(width_mm * DOTS_PER_MM + 0.5) : 1;
}

extern "C" int piece_write(const char *dir, const char *stem, const unsigned char *kind,
                           size_t rows, unsigned int width_mm, const uint8_t *units,
                           const char *log)
{
    const int width = piece_width_dots(width_mm);

    if (!QDir().mkpath(QString::fromLocal8Bit(dir)) || rows > 1000000)
        return -1;
    std::vector<uint8_t> none;
    if (!units) {
        none.assign(rows * size_t(width) * 3, 0);
        units = none.data();
    }
    QImage image = InkPicture(units, width, int(rows), kind);
    QImage ink = InkUnitsPicture(units, width, int(rows));
    if (image.isNull() || ink.isNull())
        return -1;
    for (QImage *i : {&image, &ink}) {
        i->setDotsPerMeterX(DOTS_PER_METRE);
        i->setDotsPerMeterY(DOTS_PER_METRE);
    }
    const QString base = QString::fromLocal8Bit(stem);
    // the ink first: the picture's presence says the piece is whole
    if (!ink.save(base + QStringLiteral("-ink.png"), "PNG") ||
        !image.save(base + QStringLiteral(".png"), "PNG"))
        return -1;
    QFile file(base + QStringLiteral(".log"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    file.write(log);
    return file.error() == QFileDevice::NoError ? 0 : -1;
}
