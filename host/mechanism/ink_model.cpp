// ink_model.cpp - the ink on the simulated paper as a scanner sees it (the
// model is stated in ink_model.h).
//
// The numbers, and why:
// - The ink on a dot spreads over a round dot whose area grows with its
//   volume: 60 um across for one unit (1.4 dots at 600 dpi), 85 um for two,
//   104 um for three, as a thermal pen's drops on plain paper do; the dots
//   of one pass touch their neighbours, and the two-unit drops of a 300-dpi
//   draft column reach across the column beside it.
// - Ink covers a dot's area quickly: 0.4 units cover 63 % of it
//   (INK_COVER_UNITS), so inside a drop's own dot the paper hardly shows,
//   and a solid of three units on every dot leaves none.
// - A film saturates at about two units (INK_FILM_SATURATION): a solid's
//   density then gains little from more ink, as dye inks do.
// - Densities per unit by band (red, green, blue): cyan mostly absorbs red,
//   magenta green, yellow blue, each with the side absorptions of real dyes
//   (magenta's in blue and red, cyan's in green), balanced so that equal
//   amounts of the three make a neutral grey at every amount, as a
//   three-colour pen's inks are made to.
#include "ink_model.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

const double INK_DOT_DIAMETER_UM = 60.0;     // of one unit; sqrt(units) times that for more
const double INK_COVER_UNITS = 0.4;
const double INK_FILM_SATURATION = 2.0;
const double DOT_PITCH_UM = 25400.0 / 600.0;

// Density per unit of ink in the red, green and blue bands, by InkPlane.
const double INK_DENSITY_PER_UNIT[INK_PLANES][3] = {
    {0.12, 0.60, 0.20},     // magenta
    {0.80, 0.20, 0.06},     // cyan
    {0.01, 0.10, 0.65},     // yellow
};

// What the paper reflects in the three bands where no ink lies.
const double GROUND_REFLECTANCE[3][3] = {
    {1.0, 1.0, 1.0},        // stock: the scanner's white
    {0.58, 0.58, 0.58},     // label gap: the liner
    {0.0, 0.0, 0.0},        // black mark
};

const int SPREAD_REACH = 3;                 // the largest dot reaches three neighbours each way
const int SPREAD_SIDE = 2 * SPREAD_REACH + 1;
const int SPREAD_UNITS = 16;                // dots of more units spread as 16 do

// Ink per dot is tabulated in steps of 1/VALUE_STEPS unit up to MAX_UNITS;
// the factors between two steps are interpolated.
const int VALUE_STEPS = 64;
const int MAX_UNITS = 64;
const int REFLECTANCE_STEPS = 4096;

const int CENTRE_PHASE = INK_ROW_PHASES / 2;

struct Tables {
    // by units on the dot and where on its row the drops landed
    double spread[SPREAD_UNITS + 1][INK_ROW_PHASES][SPREAD_SIDE][SPREAD_SIDE];
    // (1 - c + c x 10^-D) of each ink and band by ink value step
    std::vector<float> factor[INK_PLANES][3];
    uint8_t srgb[REFLECTANCE_STEPS + 1];
};

double InkFactor(int plane, int band, double v)
{
    if (v <= 0.0)
        return 1.0;
    const double c = 1.0 - std::exp(-v / INK_COVER_UNITS);
    const double t = v / c;
    const double d = INK_DENSITY_PER_UNIT[plane][band] * INK_FILM_SATURATION
                     * (1.0 - std::exp(-t / INK_FILM_SATURATION));
    return 1.0 - c + c * std::pow(10.0, -d);
}

double SrgbEncode(double r)
{
    r = std::min(1.0, std::max(0.0, r));
    const double v = r <= 0.0031308 ? 12.92 * r : 1.055 * std::pow(r, 1.0 / 2.4) - 0.055;
    return 255.0 * v;
}

// The share of a disc of the dot's diameter for `units`, centred on dot
// (0, 0) moved `down` rows, that lies over each dot square: counted on a
// fine grid. The largest disc moved half a row still ends inside the
// squares SPREAD_REACH away.
void BuildSpread(int units, double down, double spread[SPREAD_SIDE][SPREAD_SIDE])
{
    const int fine = 100;
    const double radius = INK_DOT_DIAMETER_UM * std::sqrt(double(units)) / DOT_PITCH_UM / 2.0;
    double total = 0.0;
    for (int y = 0; y < SPREAD_SIDE; ++y)
        for (int x = 0; x < SPREAD_SIDE; ++x)
            spread[y][x] = 0.0;
    for (int j = 0; j < SPREAD_SIDE * fine; ++j) {
        const double py = (j + 0.5) / fine - SPREAD_SIDE / 2.0 - down;
        if (py * py > radius * radius)
            continue;
        // only the points of the row near the disc's chord are tried
        const double chord = std::sqrt(radius * radius - py * py);
        const int from = std::max(0, int((SPREAD_SIDE / 2.0 - chord) * fine) - 2);
        const int to = std::min(SPREAD_SIDE * fine, int((SPREAD_SIDE / 2.0 + chord) * fine) + 2);
        for (int i = from; i < to; ++i) {
            const double px = (i + 0.5) / fine - SPREAD_SIDE / 2.0;
            if (px * px + py * py <= radius * radius) {
                spread[j / fine][i / fine] += 1.0;
                total += 1.0;
            }
        }
    }
    for (int y = 0; y < SPREAD_SIDE; ++y)
        for (int x = 0; x < SPREAD_SIDE; ++x)
            spread[y][x] /= total;
}

const Tables &Model()
{
    static Tables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int u = 1; u <= SPREAD_UNITS; ++u)
            for (int q = 0; q < INK_ROW_PHASES; ++q)
                BuildSpread(u, double(q - CENTRE_PHASE) / INK_ROW_PHASES, tables.spread[u][q]);
        for (int p = 0; p < INK_PLANES; ++p)
            for (int b = 0; b < 3; ++b) {
                std::vector<float> &f = tables.factor[p][b];
                f.resize(size_t(MAX_UNITS * VALUE_STEPS + 2));
                for (size_t i = 0; i < f.size(); ++i)
                    f[i] = float(InkFactor(p, b, double(i) / VALUE_STEPS));
            }
        for (int i = 0; i <= REFLECTANCE_STEPS; ++i)
            tables.srgb[i] = uint8_t(std::lround(SrgbEncode(double(i) / REFLECTANCE_STEPS)));
    });
    return tables;
}

inline float Factor(const std::vector<float> &table, float v)
{
    const float at = std::min(v * VALUE_STEPS, float(MAX_UNITS * VALUE_STEPS));
    const int i = int(at);
    const float f = at - float(i);
    return table[size_t(i)] + (table[size_t(i) + 1] - table[size_t(i)]) * f;
}

}  // namespace

double InkSpreadShare(int units, int dx, int dy)
{
    if (units < 1 || dx < -SPREAD_REACH || dx > SPREAD_REACH || dy < -SPREAD_REACH || dy > SPREAD_REACH)
        return 0.0;
    return Model().spread[std::min(units, SPREAD_UNITS)][CENTRE_PHASE][dy + SPREAD_REACH][dx + SPREAD_REACH];
}

void InkReflectance(const double v[INK_PLANES], double out[3])
{
    for (int b = 0; b < 3; ++b) {
        double r = GROUND_REFLECTANCE[INK_STOCK][b];
        for (int p = 0; p < INK_PLANES; ++p)
            r *= InkFactor(p, b, v[p]);
        out[b] = r;
    }
}

int InkSrgb(double reflectance)
{
    return int(std::lround(SrgbEncode(reflectance)));
}

QImage InkPicture(const uint8_t *units, int width, int rows, const unsigned char *ground)
{
    if (width <= 0 || rows <= 0)
        return QImage();
    std::vector<const uint8_t *> layers(size_t(rows) * INK_ROW_PHASES, nullptr);
    for (int y = 0; y < rows; ++y)
        layers[size_t(y) * INK_ROW_PHASES + CENTRE_PHASE] = units + size_t(y) * size_t(width) * INK_PLANES;
    return InkPicture(layers.data(), width, rows, ground);
}

QImage InkPicture(const uint8_t *const *layers, int width, int rows, const unsigned char *ground)
{
    if (width <= 0 || rows <= 0)
        return QImage();
    QImage image(width, rows, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const Tables &m = Model();
    std::vector<float> spread(size_t(width) * INK_PLANES);
    for (int y = 0; y < rows; ++y) {
        // The spread ink of every dot of the row, each plane apart.
        std::fill(spread.begin(), spread.end(), 0.0f);
        bool inked = false;
        for (int dy = -SPREAD_REACH; dy <= SPREAD_REACH; ++dy) {
            const int sy = y + dy;
            if (sy < 0 || sy >= rows)
                continue;
            for (int q = 0; q < INK_ROW_PHASES; ++q) {
                const uint8_t *src = layers[size_t(sy) * INK_ROW_PHASES + size_t(q)];
                if (!src)
                    continue;
                for (int x = 0; x < width; ++x) {
                    const uint8_t *u = src + size_t(x) * INK_PLANES;
                    if (!(u[0] | u[1] | u[2]))
                        continue;
                    inked = true;
                    for (int p = 0; p < INK_PLANES; ++p) {
                        if (!u[p])
                            continue;
                        const double(*k)[SPREAD_SIDE] = m.spread[std::min<int>(u[p], SPREAD_UNITS)][q];
                        for (int dx = -SPREAD_REACH; dx <= SPREAD_REACH; ++dx) {
                            const int tx = x + dx;
                            const double share = k[SPREAD_REACH - dy][SPREAD_REACH - dx];
                            if (tx >= 0 && tx < width && share > 0.0)
                                spread[size_t(tx) * INK_PLANES + size_t(p)] += float(share * u[p]);
                        }
                    }
                }
            }
        }
        const int g = ground ? std::min<int>(ground[y], INK_MARK) : INK_STOCK;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            const float *v = &spread[size_t(x) * INK_PLANES];
            for (int b = 0; b < 3; ++b) {
                float r = float(GROUND_REFLECTANCE[g][b]);
                if (inked)
                    for (int p = 0; p < INK_PLANES; ++p)
                        if (v[p] > 0.0f)
                            r *= Factor(m.factor[p][b], v[p]);
                const int i = int(r * REFLECTANCE_STEPS + 0.5f);
                rgb[b] = m.srgb[std::min(std::max(i, 0), REFLECTANCE_STEPS)];
            }
            out[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}
