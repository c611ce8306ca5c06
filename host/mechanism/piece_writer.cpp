// piece_writer.cpp - a cut piece as a 600-dpi PNG, its ink and its event log
// (see piece_writer.h). QImage draws and encodes them; no Qt application is
// needed.
#include "piece_writer.h"

#include "ink_model.h"

#include <cstring>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

namespace {

const double DOTS_PER_MM = 600.0 / 25.4;
const int DOTS_PER_METRE = 23622;       // 600 dpi

static_assert(PIECE_INK_PHASES == INK_ROW_PHASES, "the paper and the ink model place drops alike");

// The ink as an RGB picture: cyan units in red, magenta in green, yellow in
// blue, so that a reader sees which ink each channel holds by its name; the
// layers of a row are summed.
QImage InkUnitsPicture(const uint8_t *const *layers, int width, int rows)
{
    QImage image(width, rows, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    const int channel[3] = {INK_CYAN, INK_MAGENTA, INK_YELLOW};
    for (int y = 0; y < rows; ++y) {
        uchar *out = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                unsigned sum = 0;
                for (int q = 0; q < PIECE_INK_PHASES; ++q) {
                    const uint8_t *in = layers[size_t(y) * PIECE_INK_PHASES + size_t(q)];
                    if (in)
                        sum += in[3 * x + channel[c]];
                }
                out[3 * x + c] = uchar(sum > 255 ? 255 : sum);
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
                           size_t rows, unsigned int width_mm, const uint8_t *const *layers,
                           const char *log, int marked)
{
    const int width = piece_width_dots(width_mm);

    if (!QDir().mkpath(QString::fromLocal8Bit(dir)) || rows > 1000000)
        return -1;
    std::vector<const uint8_t *> none;
    if (!layers) {
        none.assign(rows * PIECE_INK_PHASES, nullptr);
        layers = none.data();
    }
    // the marks lie on the back: the printed side shows stock there
    std::vector<unsigned char> front(kind, kind + rows);
    for (unsigned char &k : front)
        if (k == INK_MARK)
            k = INK_STOCK;
    QImage image = InkPicture(layers, width, int(rows), front.data());
    QImage ink = InkUnitsPicture(layers, width, int(rows));
    QImage back;
    if (marked) {
        back = QImage(width, int(rows), QImage::Format_Grayscale8);
        for (int y = 0; y < back.height(); ++y)
            std::memset(back.scanLine(y), kind[y] == INK_MARK ? 0 : 255, size_t(width));
    }
    if (image.isNull() || ink.isNull() || (marked && back.isNull()))
        return -1;
    for (QImage *i : {&image, &ink, &back}) {
        if (i->isNull())
            continue;
        i->setDotsPerMeterX(DOTS_PER_METRE);
        i->setDotsPerMeterY(DOTS_PER_METRE);
    }
    const QString base = QString::fromLocal8Bit(stem);
    // the ink and the back first: the picture's presence says the piece is whole
    if (!ink.save(base + QStringLiteral("-ink.png"), "PNG") ||
        (marked && !back.save(base + QStringLiteral("-back.png"), "PNG")) ||
        !image.save(base + QStringLiteral(".png"), "PNG"))
        return -1;
    QFile file(base + QStringLiteral(".log"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    file.write(log);
    return file.error() == QFileDevice::NoError ? 0 : -1;
}
