// The ink model of the simulated paper on small fixtures: more drops on a
// dot make it darker, two passes on one dot count twice, a drop reaches its
// neighbours, coverage and density saturate, inks mix subtractively, and the
// picture is sRGB with white stock at 255.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ink_model.h"
#include "print_check.h"

namespace {

// A small patch of paper: units[y][x][plane].
struct Fixture {
    int w, h;
    std::vector<uint8_t> units;
    Fixture(int width, int height) : w(width), h(height), units(size_t(width) * height * INK_PLANES, 0) {}
    void add(int x, int y, int plane, int u) { units[(size_t(y) * w + x) * INK_PLANES + plane] += uint8_t(u); }
    void fill(int plane, int u)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                add(x, y, plane, u);
    }
    QImage picture(const unsigned char *ground = nullptr) const { return InkPicture(units.data(), w, h, ground); }
};

int Grey(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

TEST(InkModel, OneDropAndThreeDropsLookDifferentAndTwoPassesCountTwice)
{
    Fixture one(5, 5), three(5, 5), twice(5, 5);
    one.add(2, 2, INK_CYAN, 1);
    three.add(2, 2, INK_CYAN, 3);
    twice.add(2, 2, INK_CYAN, 1);
    twice.add(2, 2, INK_CYAN, 2);      // a second pass on the same dot
    // the red a scanner loses over the patch: three units take more
    auto redTaken = [](const QImage &p) {
        int sum = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x)
                sum += 255 - qRed(p.pixel(x, y));
        return sum;
    };
    EXPECT_GT(redTaken(three.picture()), 2 * redTaken(one.picture()));
    EXPECT_EQ(twice.picture(), three.picture());
    const QRgb c3 = three.picture().pixel(2, 2);
    // cyan takes red first
    EXPECT_LT(qRed(c3), qGreen(c3));
    EXPECT_LT(qGreen(c3), qBlue(c3) + 1);
}

TEST(InkModel, ADropReachesItsNeighboursAndTheSharesKeepItsInk)
{
    for (int units = 1; units <= 20; ++units) {
        double total = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                total += InkSpreadShare(units, dx, dy);
        EXPECT_NEAR(total, 1.0, 1e-9) << units;
        EXPECT_EQ(InkSpreadShare(units, 1, 0), InkSpreadShare(units, 0, -1)) << units;
    }
    EXPECT_GT(InkSpreadShare(1, 1, 0), 0.03);
    EXPECT_GT(InkSpreadShare(1, 0, 0), 3 * InkSpreadShare(1, 1, 0));
    EXPECT_EQ(InkSpreadShare(1, 2, 0), 0.0);
    // more ink spreads further: two units reach across a 300-dpi column
    EXPECT_GT(InkSpreadShare(2, 1, 0), InkSpreadShare(1, 1, 0));
    EXPECT_GT(InkSpreadShare(8, 2, 0), 0.0);

    Fixture f(7, 7);
    f.add(3, 3, INK_MAGENTA, 1);
    const QImage p = f.picture();
    EXPECT_LT(qGreen(p.pixel(4, 3)), 250);     // the neighbour is tinted
    EXPECT_EQ(p.pixel(5, 3), qRgb(255, 255, 255));  // beyond the dot: white
    EXPECT_EQ(p.pixel(0, 0), qRgb(255, 255, 255));
}

// A pass lands where the paper lies, between rows as often as on one: its
// drops are kept with how far behind their row they landed, and the picture
// spreads them from there.
TEST(InkModel, ADropLandedBetweenTwoRowsInksBothAlikeAndOneOnARowMatchesTheWholeRowPicture)
{
    const int w = 7, h = 8;
    std::vector<uint8_t> row(size_t(w) * INK_PLANES, 0);
    row[size_t(3) * INK_PLANES + INK_CYAN] = 2;
    auto picture = [&](int y, int layer) {
        std::vector<const uint8_t *> layers(size_t(h) * INK_ROW_PHASES, nullptr);
        layers[size_t(y) * INK_ROW_PHASES + size_t(layer)] = row.data();
        return InkPicture(layers.data(), w, h, nullptr);
    };
    // half a row before row 4's centre: rows 3 and 4 lie alike about it
    const QImage between = picture(4, 0);
    for (int x = 0; x < w; ++x)
        for (int d = 0; d < 3; ++d)
            EXPECT_EQ(between.pixel(x, 3 - d), between.pixel(x, 4 + d)) << x << " " << d;
    EXPECT_LT(qRed(between.pixel(3, 3)), 255);
    // a quarter row before it, nearer row 4 than row 3
    const QImage quarter = picture(4, INK_ROW_PHASES / 4);
    EXPECT_LT(qRed(quarter.pixel(3, 4)), qRed(quarter.pixel(3, 3)));
    // centred on its row: as the picture of whole rows shows it
    Fixture whole(w, h);
    whole.add(3, 4, INK_CYAN, 2);
    EXPECT_EQ(picture(4, INK_ROW_PHASES / 2), whole.picture());
}

// How light a tone reads must not hang on where the scanner's rows lie
// against the drops: a pass between two rows covers as much paper as one on
// a row, or a page whose passes drift against the rows would band.
TEST(InkModel, ATonePrintedBetweenRowsReadsAsOnePrintedOnThem)
{
    // a 300-dpi tone as the pen prints it: drops on every other row
    const int w = 24, h = 24;
    std::vector<uint8_t> units(size_t(w) * h * INK_PLANES, 0);
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; ++x)
            units[(size_t(y) * w + x) * INK_PLANES + INK_CYAN] = uint8_t(1 + (x + y / 2) % 2);
    auto meanRed = [&](int layer) {
        std::vector<const uint8_t *> layers(size_t(h) * INK_ROW_PHASES, nullptr);
        for (int y = 0; y < h; ++y)
            layers[size_t(y) * INK_ROW_PHASES + size_t(layer)] = units.data() + size_t(y) * w * INK_PLANES;
        const QImage p = InkPicture(layers.data(), w, h, nullptr);
        double sum = 0;
        int n = 0;
        for (int y = 6; y < h - 6; ++y)
            for (int x = 6; x < w - 6; ++x, ++n)
                sum += printcheck::SrgbToLinear(qRed(p.pixel(x, y)));
        return sum / n;
    };
    const double onRows = meanRed(INK_ROW_PHASES / 2);
    EXPECT_LT(onRows, 0.6);
    for (int layer = 0; layer < INK_ROW_PHASES; ++layer)
        EXPECT_NEAR(meanRed(layer), onRows, 0.015 * onRows) << layer;
}

// Drops of two passes on one dot make one dot of both their units, as they
// do when both land on its row's centre, however far apart the passes have
// drifted within the dot, also across the middle between two rows.
TEST(InkModel, DropsOfTwoPassesOnOneSpotMakeOneDotOfBothTheirUnits)
{
    const int w = 7, h = 10;
    struct Drop {
        int row, layer, units;
    };
    auto picture = [&](std::initializer_list<Drop> drops) {
        std::vector<std::vector<uint8_t>> layers(size_t(h) * INK_ROW_PHASES);
        for (const Drop &d : drops) {
            std::vector<uint8_t> &layer = layers[size_t(d.row) * INK_ROW_PHASES + size_t(d.layer)];
            layer.resize(size_t(w) * INK_PLANES);
            layer[size_t(3) * INK_PLANES + INK_MAGENTA] += uint8_t(d.units);
        }
        std::vector<const uint8_t *> pointers;
        for (const auto &layer : layers)
            pointers.push_back(layer.empty() ? nullptr : layer.data());
        return InkPicture(pointers.data(), w, h, nullptr);
    };
    const int last = INK_ROW_PHASES - 1;
    const struct {
        const char *name;
        std::initializer_list<Drop> two;
        Drop one;           // where both units lie on average
    } cases[] = {
        {"on the row's centre", {{4, 8, 1}, {4, 8, 2}}, {4, 8, 3}},
        {"a sixteenth apart", {{4, 7, 2}, {4, 8, 1}}, {4, 7, 3}},
        {"either side of the middle between rows", {{4, last, 1}, {5, 0, 2}}, {5, 0, 3}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(picture(c.two), picture({c.one})) << c.name;
    // a row apart they stay two dots
    EXPECT_NE(picture({{4, 8, 1}, {5, 8, 2}}), picture({{5, 8, 3}}));
}

TEST(InkModel, CoverageAndDensityGrowWithInkAndSaturate)
{
    // a solid's red reflectance for 1 to 6 units of cyan on every dot
    std::vector<double> r;
    for (int u = 1; u <= 6; ++u) {
        const double v[INK_PLANES] = {0, double(u), 0};
        double out[3];
        InkReflectance(v, out);
        r.push_back(out[0]);
    }
    for (size_t i = 1; i < r.size(); ++i)
        EXPECT_LT(r[i], r[i - 1]) << i;
    // each step takes away less than the one before: it saturates
    for (size_t i = 2; i < r.size(); ++i)
        EXPECT_LT(r[i - 1] - r[i], r[i - 2] - r[i - 1]) << i;
    // and a full solid does not reach black
    EXPECT_GT(r.back(), 0.01);
}

TEST(InkModel, InksMixSubtractively)
{
    struct Case {
        const char *name;
        double v[INK_PLANES];   // magenta, cyan, yellow
        double hueLow, hueHigh; // CIELAB hue of the mixture, degrees
    } cases[] = {
        {"cyan", {0, 3, 0}, 180, 270},
        {"magenta", {3, 0, 0}, 300, 360},
        {"yellow", {0, 0, 3}, 70, 110},
        {"cyan and yellow: green", {0, 3, 3}, 130, 180},
        {"magenta and yellow: red", {3, 0, 3}, 10, 60},
        {"cyan and magenta: blue", {3, 3, 0}, 260, 320},
    };
    for (const Case &c : cases) {
        double out[3];
        InkReflectance(c.v, out);
        const printcheck::Lab lab = printcheck::LinearToLab(out);
        EXPECT_GE(lab.hue(), c.hueLow) << c.name;
        EXPECT_LE(lab.hue(), c.hueHigh) << c.name;
        EXPECT_GT(lab.chroma(), 30) << c.name;
    }
    // all three: darker than any two, and near neutral
    double two[3], all[3];
    const double vt[INK_PLANES] = {3, 3, 0}, va[INK_PLANES] = {3, 3, 3};
    InkReflectance(vt, two);
    InkReflectance(va, all);
    for (int b = 0; b < 3; ++b)
        EXPECT_LE(all[b], two[b]);
    const printcheck::Lab black = printcheck::LinearToLab(all);
    EXPECT_LT(black.L, 30);
    EXPECT_LT(black.chroma(), 15);
}

TEST(InkModel, ThePictureIsWhatAScannerCalibratedToTheStockSees)
{
    Fixture f(4, 3);
    const unsigned char ground[3] = {INK_STOCK, INK_GAP, INK_MARK};
    const QImage p = f.picture(ground);
    EXPECT_EQ(p.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(p.pixel(1, 1), qRgb(200, 200, 200));
    EXPECT_EQ(p.pixel(1, 2), qRgb(0, 0, 0));
    EXPECT_EQ(InkSrgb(1.0), 255);
    EXPECT_EQ(InkSrgb(0.0), 0);
    EXPECT_EQ(InkSrgb(0.2159), 128);   // sRGB's curve, not a straight line

    // a uniform solid reads the same everywhere but its edges, as its
    // reflectance says
    Fixture solid(9, 9);
    solid.fill(INK_YELLOW, 2);
    const double v[INK_PLANES] = {0, 0, 2};
    double out[3];
    InkReflectance(v, out);
    const QRgb centre = solid.picture().pixel(4, 4);
    EXPECT_EQ(qBlue(centre), InkSrgb(out[2]));
    EXPECT_EQ(qRed(centre), InkSrgb(out[0]));
    EXPECT_GT(Grey(solid.picture().pixel(0, 0)), Grey(centre));
}

}  // namespace
