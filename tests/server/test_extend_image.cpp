// The swath layout of a page image and its shift mode.
#include "extend_image.h"
#include "print_thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ExtendImage, Geometry)
{
    struct Case {
        int height, swath, overlap;
        int swaths, lastRows, rows;
    } cases[] = {
        {1000, 171, 114, 17, 88, 2995},     // last step of 31 rows taken by the swath before
        {570, 171, 114, 9, 114, 1653},      // whole number of steps: the last one is taken too
        {1000, 171, 0, 6, 145, 1000},
        {1000, 342, 228, 8, 202, 2938},     // 600 dpi
        {1000, 171, 31, 7, 160, 1357},      // a last step of 20 <= 31 rows
        {100, 171, 114, 1, 100, 271},       // two steps, the second taken by the first swath
        {114, 171, 114, 1, 114, 285},
        {50, 171, 114, 1, 50, 50},          // fits one step and the overlap: one swath of its rows
        {57, 171, 114, 1, 57, 57},
        {171, 171, 0, 1, 171, 171},
        {172, 171, 0, 2, 1, 172},
    };
    for (const Case &c : cases) {
        const ExtendGeometry g = ComputeExtendGeometry(c.height, c.swath, c.overlap);
        EXPECT_EQ(g.swaths, c.swaths) << c.height << "/" << c.overlap;
        EXPECT_EQ(g.lastRows, c.lastRows) << c.height << "/" << c.overlap;
        EXPECT_EQ(g.rows, c.rows) << c.height << "/" << c.overlap;
        // The swaths cover the image exactly once, step by step.
        EXPECT_EQ((g.swaths - 1) * g.step + g.lastRows, c.height) << c.height << "/" << c.overlap;
    }
}

TEST(ExtendImage, LayoutAgreesWithThePrintDataThreadsPlan)
{
    // The converter lays out what the print data thread then reads: the
    // two must agree on every page height.
    const struct {
        int dpi, swath, overlap;
    } modes[] = {{0, 171, 0}, {0, 171, 31}, {0, 171, 114}, {0, 171, 170}, {1, 342, 228}, {1, 342, 0}};
    for (const auto &m : modes) {
        for (int h = 1; h <= 1500; ++h) {
            const ExtendGeometry g = ComputeExtendGeometry(h, m.swath, m.overlap);
            const SwathPlan p = PlanSwaths(h, m.dpi, m.overlap);
            ASSERT_EQ(g.rows, p.total_rows) << h << "/" << m.overlap;
            ASSERT_EQ(g.swaths, p.count) << h << "/" << m.overlap;
            ASSERT_EQ(g.lastRows, p.remain) << h << "/" << m.overlap;
        }
    }
}

TEST(ExtendImage, AnImageRowsSwathsAreTheExtendedRowsThatHoldIt)
{
    // The rows are converted once and copied into their swaths: every
    // extended row that holds an image row must be among that row's swaths,
    // and no other.
    const struct {
        int swath, overlap;
    } modes[] = {{171, 0}, {171, 31}, {171, 114}, {171, 170}, {342, 228}, {342, 62}};
    for (const auto &m : modes) {
        for (int h : {1, 50, 114, 171, 172, 570, 1000, 1367}) {
            const ExtendGeometry g = ComputeExtendGeometry(h, m.swath, m.overlap);
            std::vector<int> holds(size_t(h), 0);
            for (int e = 0; e < g.rows; ++e) {
                const int y = ExtendedRowSource(g, h, e);
                if (y < 0)
                    continue;
                ASSERT_LT(y, h);
                int first = 0, count = 0;
                SwathsOfRow(g, h, y, &first, &count);
                const int k = e / m.swath;
                ASSERT_TRUE(k >= first && k < first + count) << h << "/" << m.overlap << " row " << e;
                ASSERT_EQ(e, k * m.swath + y - k * g.step);
                ++holds[size_t(y)];
            }
            for (int y = 0; y < h; ++y) {
                int first = 0, count = 0;
                SwathsOfRow(g, h, y, &first, &count);
                ASSERT_EQ(count, holds[size_t(y)]) << h << "/" << m.overlap << " image row " << y;
                ASSERT_GE(count, 1);
            }
        }
    }
}

// Each pixel of image row r holds (r & 0xFF, r >> 8, 7 + x).
std::vector<quint8> RowNumbered(int width, int height, int bpl)
{
    std::vector<quint8> img(size_t(bpl) * height, 0);
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < width; ++x) {
            quint8 *px = &img[size_t(r) * bpl + 3 * x];
            px[0] = quint8(r & 0xFF);
            px[1] = quint8(r >> 8);
            px[2] = quint8(7 + x);
        }
    }
    return img;
}

TEST(ExtendImage, RowsByteForByte)
{
    const int width = 5, bpl = 16, height = 1000;
    const std::vector<quint8> img = RowNumbered(width, height, bpl);
    const ExtendGeometry g = ComputeExtendGeometry(height, 171, 114);
    ASSERT_EQ(g.rows, 2995);
    std::vector<quint8> out(size_t(g.rows) * bpl, 0);
    ExtendImageRows(img.data(), height, bpl, g, out.data());

    const std::vector<quint8> white(bpl, 255);
    for (int row = 0; row < g.rows; ++row) {
        const int k = row / 171, j = row % 171;
        int source = -1;
        if (k < 16)
            source = k * 57 + j;            // full swaths
        else if (k == 16 && j < 88)
            source = 912 + j;               // the last swath: 88 rows
        const quint8 *got = &out[size_t(row) * bpl];
        if (source < 0 || source >= height)
            ASSERT_EQ(0, std::memcmp(got, white.data(), bpl)) << "row " << row;
        else
            ASSERT_EQ(0, std::memcmp(got, &img[size_t(source) * bpl], bpl)) << "row " << row;
    }
}

// The shift of extended row `row`: how far pixel 0's x moved (+ left, - right),
// or 99 when the row is white.
int ShiftOf(const std::vector<quint8> &out, int bpl, int width, int row)
{
    const quint8 *r = &out[size_t(row) * bpl];
    if (r[0] == 255 && r[3 * (width - 1)] == 255 && r[2] == 255 && r[3 * (width - 1) + 2] == 255)
        return 99;
    if (r[2] == 255)                        // white on the left: moved right
        for (int x = 0; x < width; ++x)
            if (r[3 * x + 2] != 255)
                return -x;
    return r[2] - 7;
}

TEST(ExtendImage, ShiftModeRows)
{
    const int width = 8, bpl = 24, height = 600;
    const std::vector<quint8> img = RowNumbered(width, height, bpl);
    const ExtendGeometry g = ComputeExtendGeometry(height, 171, 0);
    ASSERT_EQ(g.swaths, 4);
    std::vector<quint8> out(size_t(g.rows) * bpl);
    ExtendImageRows(img.data(), height, bpl, g, out.data());
    ShiftSettings s;
    s.mode = 2;
    s.left = 105;       // +5: 6 steps, a step every 28 rows, pixels move left
    s.right = 97;       // -3: 4 steps, a step every 42 rows, pixels move right
    ShiftSwathRows(out.data(), width, bpl, g, s);

    struct Case {
        int row, shift;
    } cases[] = {
        {0, 0}, {27, 0}, {28, 1}, {55, 1}, {56, 2}, {170, 6},          // swath 0: left
        {171 + 38, 0}, {171 + 39, -1}, {171 + 81, -2}, {171 + 165, -4},  // swath 1: right,
                                                                       // its counter ran on
        {342 + 21, 0}, {342 + 22, 1},                                  // swath 2: left again
        {513, 0}, {599, 0},                                            // last swath: never
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShiftOf(out, bpl, width, c.row), c.shift) << "row " << c.row;
    // The rows themselves moved intact: swath 0 row 56 is image row 56 from x 2 on.
    const quint8 *r = &out[size_t(56) * bpl];
    EXPECT_EQ(r[0], 56);
    EXPECT_EQ(r[2], 9);
    EXPECT_EQ(r[3 * 6], 255);
    EXPECT_EQ(r[3 * 7 + 1], 255);
}

TEST(ExtendImage, ShiftWiderThanTheRowWhitensItAndStaysInside)
{
    const int width = 3, bpl = 12, height = 400;
    std::vector<quint8> img = RowNumbered(width, height, bpl);
    const ExtendGeometry g = ComputeExtendGeometry(height, 171, 0);
    // One guard row of 0x5A after the buffer catches writes past it; the
    // padding bytes of each row must not change either.
    std::vector<quint8> out(size_t(g.rows + 1) * bpl, 0x5A);
    ExtendImageRows(img.data(), height, bpl, g, out.data());
    for (int row = 0; row < g.rows; ++row)
        std::memset(&out[size_t(row) * bpl + 9], 0xA5, 3);
    ShiftSettings s;
    s.mode = 1;         // the right side takes the left offset too
    s.left = 100 - 40;  // -40: 16 steps, a step every 10 rows, moving right
    ShiftSwathRows(out.data(), width, bpl, g, s);

    EXPECT_EQ(ShiftOf(out, bpl, width, 10), -1);
    EXPECT_EQ(ShiftOf(out, bpl, width, 20), -2);
    for (int row : {30, 100, 170})
        EXPECT_EQ(ShiftOf(out, bpl, width, row), 99) << row;
    EXPECT_EQ(ShiftOf(out, bpl, width, 171 + 10), -1);  // mode 1: the odd swath moves alike
    for (int row = 0; row < g.rows; ++row)
        for (int b = 9; b < 12; ++b)
            ASSERT_EQ(out[size_t(row) * bpl + b], 0xA5) << row;
    for (int b = 0; b < bpl; ++b)
        ASSERT_EQ(out[size_t(g.rows) * bpl + b], 0x5A);
}

}  // namespace
