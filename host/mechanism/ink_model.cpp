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
#include <memory>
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
// The strips a dot's square is read in (ink_model.h, 1 and 5): with four,
// a tone reads within about 0.1 % alike wherever its rows lie on the
// scanner's (one strip: up to 3 %).
const int STRIPS = 4;

struct Tables {
    // the share of a dot's ink over each dot square, by units on the dot
    double spread[SPREAD_UNITS + 1][SPREAD_SIDE][SPREAD_SIDE];
    // and over each strip of a dot square, by units and where on its row
    // the drops landed
    double strips[SPREAD_UNITS + 1][INK_ROW_PHASES][SPREAD_SIDE * STRIPS][SPREAD_SIDE];
    // the columns of each row of dots such a dot reaches: from, to (empty
    // when from > to), as offsets dx + SPREAD_REACH
    int8_t reach[SPREAD_UNITS + 1][INK_ROW_PHASES][SPREAD_SIDE][2];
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
// (0, 0) moved `down` rows, that lies over each of `strips` strips of each
// dot square (spread: SPREAD_SIDE x strips rows of SPREAD_SIDE): counted on
// a fine grid. The largest disc moved half a row still ends inside the
// squares SPREAD_REACH away.
void BuildSpread(int units, double down, int strips, double (*spread)[SPREAD_SIDE])
{
    const int fine = 100;
    const double radius = INK_DOT_DIAMETER_UM * std::sqrt(double(units)) / DOT_PITCH_UM / 2.0;
    double total = 0.0;
    for (int y = 0; y < SPREAD_SIDE * strips; ++y)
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
                spread[j * strips / fine][i / fine] += 1.0;
                total += 1.0;
            }
        }
    }
    for (int y = 0; y < SPREAD_SIDE * strips; ++y)
        for (int x = 0; x < SPREAD_SIDE; ++x)
            spread[y][x] /= total;
}

const Tables &Model()
{
    static Tables tables;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int u = 1; u <= SPREAD_UNITS; ++u) {
            BuildSpread(u, 0.0, 1, tables.spread[u]);
            for (int q = 0; q < INK_ROW_PHASES; ++q) {
                BuildSpread(u, double(q - CENTRE_PHASE) / INK_ROW_PHASES, STRIPS, tables.strips[u][q]);
                for (int t = 0; t < SPREAD_SIDE; ++t) {
                    int8_t *r = tables.reach[u][q][t];
                    r[0] = SPREAD_SIDE;
                    r[1] = -1;
                    for (int j = 0; j < STRIPS; ++j)
                        for (int x = 0; x < SPREAD_SIDE; ++x)
                            if (tables.strips[u][q][t * STRIPS + j][x] > 0.0) {
                                r[0] = int8_t(std::min<int>(r[0], x));
                                r[1] = int8_t(std::max<int>(r[1], x));
                            }
                }
            }
        }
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

// Drops of one ink that land on one spot make one dot of their whole
// volume, whichever pass fired them and wherever on the row each landed
// (passes drift against the rows by a fraction of a row): the ink of a
// colour in a column is gathered from the layers that lie within half a
// row of the first of them, and put where their units lie on average.
// Returns the layers as InkPicture takes them, their rows kept in store.
std::vector<const uint8_t *> GatherDots(const uint8_t *const *layers, int width, int rows,
                                        std::vector<std::unique_ptr<uint8_t[]>> &store)
{
    const size_t line = size_t(width) * INK_PLANES;
    std::vector<const uint8_t *> out(size_t(rows) * INK_ROW_PHASES, nullptr);
    std::vector<uint8_t *> writable(out.size(), nullptr);
    // the dot being gathered in each column and plane; places in layers,
    // row y's layer q at y x INK_ROW_PHASES + q
    struct Dot {
        int units = 0;
        int first = 0;
        long long placeSum = 0;
    };
    std::vector<Dot> dots(line);
    auto put = [&](size_t i, const Dot &d) {
        const size_t place = size_t((d.placeSum + d.units / 2) / d.units);
        uint8_t *&row = writable[place];
        if (!row) {
            store.emplace_back(new uint8_t[line]());
            row = store.back().get();
            out[place] = row;
        }
        row[i] = uint8_t(std::min(255, row[i] + d.units));
    };
    for (int y = 0; y < rows; ++y)
        for (int q = 0; q < INK_ROW_PHASES; ++q) {
            const uint8_t *src = layers[size_t(y) * INK_ROW_PHASES + size_t(q)];
            if (!src)
                continue;
            const int place = y * INK_ROW_PHASES + q;
            for (size_t i = 0; i < line; ++i) {
                if (!src[i])
                    continue;
                Dot &d = dots[i];
                if (d.units && place - d.first >= INK_ROW_PHASES / 2) {
                    put(i, d);
                    d = Dot();
                }
                if (!d.units)
                    d.first = place;
                d.units += src[i];
                d.placeSum += (long long)src[i] * place;
            }
        }
    for (size_t i = 0; i < line; ++i)
        if (dots[i].units)
            put(i, dots[i]);
    return out;
}

}  // namespace

double InkSpreadShare(int units, int dx, int dy)
{
    if (units < 1 || dx < -SPREAD_REACH || dx > SPREAD_REACH || dy < -SPREAD_REACH || dy > SPREAD_REACH)
        return 0.0;
    return Model().spread[std::min(units, SPREAD_UNITS)][dy + SPREAD_REACH][dx + SPREAD_REACH];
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

QImage InkPicture(const uint8_t *const *landed, int width, int rows, const unsigned char *ground)
{
    if (width <= 0 || rows <= 0)
        return QImage();
    QImage image(width, rows, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const Tables &m = Model();
    std::vector<std::unique_ptr<uint8_t[]>> store;
    const std::vector<const uint8_t *> layers = GatherDots(landed, width, rows, store);
    // the ink of each strip of the row: strip j of dot x, plane p at
    // (j x width + x) x INK_PLANES + p, in units per dot's area
    std::vector<float> spread(size_t(STRIPS) * size_t(width) * INK_PLANES);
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
                        // the strips of this row, seen from the dot dy rows away
                        const int units = std::min<int>(u[p], SPREAD_UNITS);
                        const double(*k)[SPREAD_SIDE] = m.strips[units][q] + (SPREAD_REACH - dy) * STRIPS;
                        const int8_t *reach = m.reach[units][q][SPREAD_REACH - dy];
                        for (int j = 0; j < STRIPS; ++j)
                            for (int i = reach[0]; i <= reach[1]; ++i) {
                                const int tx = x + SPREAD_REACH - i;
                                const double share = k[j][i];
                                if (tx >= 0 && tx < width && share > 0.0)
                                    spread[(size_t(j) * size_t(width) + size_t(tx)) * INK_PLANES + size_t(p)] +=
                                        float(share * u[p] * STRIPS);
                            }
                    }
                }
            }
        }
        const int g = ground ? std::min<int>(ground[y], INK_MARK) : INK_STOCK;
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            for (int b = 0; b < 3; ++b) {
                const float ground = float(GROUND_REFLECTANCE[g][b]);
                float r = ground;
                if (inked) {
                    // the mean light of the dot's strips
                    float sum = 0.0f;
                    for (int j = 0; j < STRIPS; ++j) {
                        const float *v = &spread[(size_t(j) * size_t(width) + size_t(x)) * INK_PLANES];
                        float strip = ground;
                        for (int p = 0; p < INK_PLANES; ++p)
                            if (v[p] > 0.0f)
                                strip *= Factor(m.factor[p][b], v[p]);
                        sum += strip;
                    }
                    r = sum / STRIPS;
                }
                const int i = int(r * REFLECTANCE_STEPS + 0.5f);
                rgb[b] = m.srgb[std::min(std::max(i, 0), REFLECTANCE_STEPS)];
            }
            out[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}
