// The halftone stage on tiny images: balance, mapping, quantizers, both
// passes, and the per-page values prepared before them.
#include "drop_tables.h"
#include "halftone.h"
#include "page_prepare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

GammaTables &Gamma()
{
    static GammaTables tables;
    static bool made = false;
    if (!made) {
        MakeGammaTables(1.0f, tables);
        made = true;
    }
    return tables;
}

// An image of rows x width pixels given as (byte 0, byte 1, byte 2) triples.
struct TinyImage {
    int width, rows, bpl;
    std::vector<quint8> rgb;
    std::vector<quint8> codes;

    TinyImage(int w, int h, std::initializer_list<std::array<int, 3>> pixels = {})
        : width(w), rows(h), bpl((w * 3 + 3) & ~3), rgb(size_t(bpl) * h, 0xEE), codes(size_t(w) * h * 3, 0xEE)
    {
        int i = 0;
        for (const auto &p : pixels) {
            set(i % w, i / w, p[0], p[1], p[2]);
            ++i;
        }
    }
    void set(int x, int y, int b0, int b1, int b2)
    {
        quint8 *px = &rgb[size_t(y) * bpl + 3 * x];
        px[0] = quint8(b0);
        px[1] = quint8(b1);
        px[2] = quint8(b2);
    }
    void fill(int b0, int b1, int b2)
    {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                set(x, y, b0, b1, b2);
    }
    int level(int x, int y, int c) const { return rgb[size_t(y) * bpl + 3 * x + c]; }
    // The code of image byte c (stored at code byte 2 - c).
    int code(int x, int y, int c) const { return codes[(size_t(y) * width + x) * 3 + (2 - c)]; }
    HalftoneImage view()
    {
        HalftoneImage h;
        h.rgb = rgb.data();
        h.width = width;
        h.rows = rows;
        h.bytesPerLine = bpl;
        h.codes = codes.data();
        return h;
    }
};

HalftoneMode Mode(int dpi, int nozzle, int high, int edOffset = 0)
{
    HalftoneMode m;
    m.dpiMode = dpi;
    m.nozzleMode = nozzle;
    m.highQuality = high;
    m.edOffset = edOffset;
    return m;
}

const HalftoneMode kModes[] = {Mode(0, 0, 0), Mode(0, 1, 0), Mode(0, 0, 1), Mode(1, 0, 0), Mode(1, 1, 0),
                               Mode(0, 1, 0, 20)};

void RunFloat(TinyImage &img, const HalftoneMode &m, quint32 rnd = 0)
{
    ErrDiffusionFloat(img.view(), m, Gamma(), [](int) {}, [rnd] { return rnd; });
}

void RunInt(TinyImage &img, const HalftoneMode &m, quint32 rnd = 0)
{
    errDiffusion4Int(img.view(), m, Gamma(), [](int) {}, [rnd] { return rnd; });
}

TEST(HalftoneBalance, StretchesTheSpreadAroundTheMiddle)
{
    struct Case {
        std::array<int, 3> in, out;     // image bytes 0, 1, 2
    } cases[] = {
        {{100, 200, 200}, {95, 205, 205}},   // bytes 2, 1, 0 = 200, 200, 100
        {{100, 120, 250}, {95, 116, 255}},   // 250, 120, 100: the largest is capped at 255
        {{250, 100, 120}, {255, 95, 116}},   // largest in byte 0
        {{10, 130, 30}, {4, 136, 26}},       // d 120, k 6: middle trunc(4 + 20 x 132 / 120)
        {{3, 200, 100}, {0, 203, 99}},       // k 9 capped at the smallest value, 3
        {{77, 77, 77}, {77, 77, 77}},        // equal bytes stay
    };
    for (const Case &c : cases) {
        quint8 px[3] = {quint8(c.in[0]), quint8(c.in[1]), quint8(c.in[2])};
        BalancePixel(px);
        EXPECT_EQ(px[0], c.out[0]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_EQ(px[1], c.out[1]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
        EXPECT_EQ(px[2], c.out[2]) << c.in[0] << "," << c.in[1] << "," << c.in[2];
    }
}

TEST(HalftoneMapping, GammaTablesAndTheMappingCases)
{
    const GammaTables &g = Gamma();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(g[0][i], i);
    EXPECT_EQ(g[2][150], 164);
    EXPECT_EQ(g[1][0], 0);
    EXPECT_EQ(g[1][255], 255);
    EXPECT_EQ(g[2][255], 255);
    EXPECT_GT(g[1][128], 128);
    EXPECT_GT(g[2][128], g[1][128]);

    int out[3];
    const quint8 greyish[3] = {150, 150, 150};
    MapPixel(greyish, g, false, out);
    EXPECT_EQ(out[0], 164);
    EXPECT_EQ(out[2], 164);
    MapPixel(greyish, g, true, out);            // lightened for 600 dpi, table 2: v / 2 + 127
    EXPECT_EQ(out[1], 164 / 2 + 127);
    const quint8 byte0White[3] = {255, 100, 40};
    MapPixel(byte0White, g, true, out);         // table 1, lightened alike
    EXPECT_EQ(out[2], g[1][40] / 2 + 127);
    EXPECT_EQ(out[1], g[1][100] / 2 + 127);
    MapPixel(byte0White, g, false, out);
    EXPECT_EQ(out[0], g[1][255]);
    EXPECT_EQ(out[2], g[1][40]);
    const quint8 byte1White[3] = {10, 255, 20};  // unmapped
    MapPixel(byte1White, g, false, out);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[2], 20);
    MapPixel(byte1White, g, true, out);         // and lightened alike
    EXPECT_EQ(out[0], 10 / 2 + 127);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 20 / 2 + 127);
}

// PrepareRows against BalancePixel and MapPixel pixel by pixel: every
// largest and smallest byte with the middle one tied to either, next to
// either or halfway, in every byte order, then a sample of all triples;
// rows of 37 pixels so that every pixel also sits at each place of a row's
// blocks and its end, and tables of random bytes so that a wrong table or
// case shows.
TEST(HalftonePrepareRows, MatchesThePerPixelBalanceAndMapping)
{
    std::vector<std::array<quint8, 3>> triples;
    for (int S = 0; S < 256; ++S) {
        for (int L = S; L < 256; ++L) {
            for (int M : {S, L, std::min(S + 1, L), std::max(L - 1, S), (S + L) / 2}) {
                const quint8 v[3] = {quint8(L), quint8(M), quint8(S)};
                for (const auto &o : {std::array<int, 3>{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}})
                    triples.push_back({v[o[0]], v[o[1]], v[o[2]]});
            }
        }
    }
    std::mt19937 rng(59);
    for (int i = 0; i < (1 << 20); ++i) {
        const quint32 r = rng();
        triples.push_back({quint8(r), quint8(r >> 8), quint8(r >> 16)});
    }
    GammaTables gamma;
    for (auto &table : gamma)
        for (quint8 &v : table)
            v = quint8(rng());

    const int width = 37, bpl = width * 3 + 5;
    const int rows = int((triples.size() + width - 1) / width);
    std::vector<quint8> image(size_t(bpl) * rows, 0xA5);
    for (size_t n = 0; n < triples.size(); ++n)
        std::memcpy(&image[(n / width) * bpl + (n % width) * 3], triples[n].data(), 3);
    for (bool lighten : {false, true}) {
        for (bool floatPass : {false, true}) {
            std::vector<quint8> prepared = image;
            PrepareRows(prepared.data(), rows, bpl, width, gamma, lighten, floatPass);
            size_t wrong = 0, first = 0;
            for (size_t n = 0; n < size_t(rows) * width; ++n) {
                const size_t at = (n / width) * bpl + (n % width) * 3;
                quint8 px[3] = {image[at], image[at + 1], image[at + 2]};
                if (floatPass)
                    BalancePixel(px);
                int want[3];
                MapPixel(px, gamma, lighten, want);
                if (prepared[at] != want[0] || prepared[at + 1] != want[1] || prepared[at + 2] != want[2]) {
                    if (wrong++ == 0)
                        first = n;
                }
            }
            const size_t at = (first / width) * bpl + (first % width) * 3;
            EXPECT_EQ(wrong, 0u) << "lightened " << lighten << " float " << floatPass << ", first at pixel " << first << ": "
                                 << int(image[at]) << "," << int(image[at + 1]) << "," << int(image[at + 2]);
            size_t padding = 0;
            for (int y = 0; y < rows; ++y)
                padding += size_t(std::count(prepared.begin() + y * bpl + width * 3,
                                             prepared.begin() + (y + 1) * bpl, quint8(0xA5)));
            EXPECT_EQ(padding, size_t(rows) * (bpl - width * 3)) << "a row's padding was written";
        }
    }
}

TEST(HalftonePasses, WhiteGivesNoDropsInEveryMode)
{
    for (const HalftoneMode &m : kModes) {
        TinyImage f(5, 3), i(5, 3);
        f.fill(255, 255, 255);
        i.fill(255, 255, 255);
        RunFloat(f, m, 7);
        RunInt(i, m, 7);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(f.code(2, 1, c), 0) << m.dpiMode << m.nozzleMode << m.highQuality;
            EXPECT_EQ(i.code(4, 2, c), 0) << m.dpiMode << m.nozzleMode << m.highQuality;
        }
        EXPECT_EQ(std::count(f.codes.begin(), f.codes.end(), 0), long(f.codes.size()));
    }
}

TEST(HalftonePasses, NormalGreyFirstPixel)
{
    // 300 dpi normal, 150, 150, 150: table 2 maps 150 to 164, level 170
    // code 2 in bytes 2 and 1, level 168 code 2 in byte 0.
    TinyImage img(1, 1, {{150, 150, 150}});
    RunFloat(img, Mode(0, 0, 0));
    EXPECT_EQ(img.level(0, 0, 2), 170);
    EXPECT_EQ(img.level(0, 0, 1), 170);
    EXPECT_EQ(img.level(0, 0, 0), 168);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(img.code(0, 0, c), 2);
}

TEST(HalftoneQuantizers, TableCases)
{
    struct Case {
        const char *name;
        int dpi, nozzle, high;
        float v;
        int channel;
        int level, code;
    } cases[] = {
        // at high quality a 600-dpi value reaches the quantizer as it is
        {"600 high 130", 1, 0, 1, 130, 1, 170, 1},
        {"600 high 191", 1, 0, 1, 191, 0, 255, 0},
        {"600 high 62", 1, 0, 1, 62, 2, 0, 3},
        // at draft lightened to v / 2 + 127: 128 and 127
        {"600 draft 2", 1, 1, 0, 2, 0, 255, 0},
        {"600 draft 1", 1, 1, 0, 1, 0, 0, 2},
        {"300 normal 145 byte 0", 0, 0, 0, 145, 0, 168, 2},
        {"300 normal 35", 0, 0, 0, 35, 1, 0, 15},
        {"300 normal 36", 0, 0, 0, 36, 1, 42, 11},
        {"300 high 97", 0, 0, 1, 97, 2, 106, 106},
        {"300 high 18", 0, 0, 1, 18, 0, 0, 255},
    };
    for (const Case &c : cases) {
        TinyImage f(1, 1), i(1, 1);
        // byte 1 white keeps the values unmapped; the channel under test
        // carries v (byte 1 under test: byte 2 white instead).
        std::array<int, 3> px = {255, 255, 255};
        px[c.channel] = int(c.v);
        if (c.channel == 1)
            px[2] = 255;
        else
            px[1] = 255;
        f.set(0, 0, px[0], px[1], px[2]);
        RunFloat(f, Mode(c.dpi, c.nozzle, c.high));
        EXPECT_EQ(f.level(0, 0, c.channel), c.level) << c.name;
        EXPECT_EQ(f.code(0, 0, c.channel), c.code) << c.name;
    }
    // The per-pixel pass's own high-quality tables differ by channel.
    TinyImage i(1, 1, {{124, 107, 255}});
    RunInt(i, Mode(0, 0, 1));
    EXPECT_EQ(i.level(0, 0, 0), 142);
    EXPECT_EQ(i.code(0, 0, 0), 6);
    EXPECT_EQ(i.level(0, 0, 1), 128);
    EXPECT_EQ(i.code(0, 0, 1), 6);
}

TEST(HalftoneQuantizers, DraftThresholdsOfBothPasses)
{
    struct Case {
        int v, floatCode, intCode;
    } cases[] = {{170, 0, 0}, {169, 2, 2}, {85, 2, 2}, {84, 2, 10}, {83, 10, 10}};
    for (const Case &c : cases) {
        TinyImage f(1, 1, {{c.v, c.v, 255}}), i(1, 1, {{c.v, c.v, 255}});
        RunFloat(f, Mode(0, 1, 0));
        RunInt(i, Mode(0, 1, 0));
        EXPECT_EQ(f.code(0, 0, 0), c.floatCode) << c.v;
        EXPECT_EQ(f.code(0, 0, 1), c.floatCode) << c.v;
        EXPECT_EQ(i.code(0, 0, 0), c.intCode) << c.v;
    }
}

TEST(HalftoneQuantizers, DraftJitterIsDrawnPerPixelFromTheSource)
{
    // qa[62] 10: j = rand mod 10 - 5. With rand 0 (j -5) a value of 166
    // reaches the upper threshold 165; with rand 9 (j +4) it does not.
    EXPECT_EQ(DraftJitter(0, [] { return 3u; }), 0);
    EXPECT_EQ(DraftJitter(10, [] { return 0u; }), -5);
    EXPECT_EQ(DraftJitter(10, [] { return 19u; }), 4);

    for (const auto &c : {std::pair<quint32, int>{0, 0}, {9, 2}}) {
        TinyImage img(1, 1, {{166, 255, 255}});
        int n = 0;
        errDiffusion4Int(img.view(), Mode(0, 1, 0, 10), Gamma(), [](int) {}, [&] { ++n; return c.first; });
        EXPECT_EQ(n, 1);
        EXPECT_EQ(img.code(0, 0, 0), c.second) << c.first;
    }
}

// The per-pixel pass carries each pixel's error on: a uniform area between
// two levels prints as a mix of them whose mean is its value, and at draft,
// with its three levels, a grey ramp keeps every step apart.
TEST(HalftonePasses, PerPixelPassCarriesItsErrorSoRampsKeepTheirSteps)
{
    TinyImage img(40, 40);
    img.fill(200, 200, 255);
    RunInt(img, Mode(0, 1, 0));
    double sum = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            sum += img.level(x, y, 1);
    EXPECT_NEAR(sum / 1600.0, 200.0, 2.0);

    double previous = 256;
    for (int step = 1; step <= 10; ++step) {
        const int grey = 255 - (255 * step + 5) / 10;
        TinyImage ramp(40, 40);
        ramp.fill(grey, grey, grey);
        RunInt(ramp, Mode(0, 1, 0));
        double mean = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                mean += ramp.level(x, y, 0);
        mean /= 1600.0;
        EXPECT_LT(mean, previous - 5) << "grey " << grey;
        previous = mean;
    }
}

// A page at 600 dpi takes the ink of its quality: a full colour puts as
// many drop units on an area as at 300 dpi, at high quality too (three
// units a dot, not the one and a half of normal quality), in each case of
// the mapping (black; byte 0 white; byte 1 white, unmapped) and both passes.
TEST(HalftonePasses, At600DpiFullColoursTakeTheInkOfTheirQuality)
{
    const struct {
        const char *name;
        int nozzle, high;
    } qualities[] = {{"high", 0, 1}, {"normal", 0, 0}, {"draft", 1, 0}};
    const std::array<int, 3> colours[] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
    for (const auto &q : qualities)
        for (const std::array<int, 3> &colour : colours)
        for (bool floatPass : {false, true}) {
            double perDot[2] = {0, 0};
            for (int dpi = 0; dpi < 2; ++dpi) {
                TinyImage img(48, 48);
                img.fill(colour[0], colour[1], colour[2]);
                if (floatPass)
                    RunFloat(img, Mode(dpi, q.nozzle, q.high));
                else
                    RunInt(img, Mode(dpi, q.nozzle, q.high));
                for (quint8 code : img.codes)
                    perDot[dpi] += DropUnits(code);
                // a 300-dpi pixel covers four 600-dpi dots
                perDot[dpi] /= double(img.codes.size()) * (dpi ? 1 : 4);
            }
            EXPECT_NEAR(perDot[1], perDot[0], 0.05 * perDot[0])
                << q.name << " " << colour[0] << "," << colour[1] << "," << colour[2]
                << (floatPass ? " float" : " per pixel");
        }
}

TEST(HalftonePasses, FloatPassKeepsTheMeanAndWalksOddRowsBackwards)
{
    TinyImage img(40, 40);
    img.fill(100, 100, 255);
    RunFloat(img, Mode(0, 0, 0));
    double sum = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            sum += img.level(x, y, 1);
    EXPECT_NEAR(sum / 1600.0, 100.0, 2.0);

    // Row 1 (odd) walks from the right: 200 first (e -12), then 190 with
    // its share (e -27), so the 185 on the left falls to level 170.
    // Walked from the left the 190 in the middle would be the one to fall.
    TinyImage row(3, 2);
    row.fill(255, 255, 255);
    row.set(0, 1, 185, 185, 255);
    row.set(1, 1, 190, 190, 255);
    row.set(2, 1, 200, 200, 255);
    RunFloat(row, Mode(0, 0, 0));
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(row.code(2, 1, c), 1) << c;
        EXPECT_EQ(row.code(1, 1, c), 1) << c;
        EXPECT_EQ(row.code(0, 1, c), 2) << c;
    }
}

TEST(HalftonePasses, RowGateSeesEveryRowInOrderOnceTheRowsBeforeItAreWritten)
{
    // The print data thread reads every row below the one the gate
    // publishes: those must be finished, whatever runs in parallel.
    TinyImage img(2, 70);
    img.fill(0, 0, 0);
    std::vector<int> seen;
    bool rowItselfUnwritten = true;
    auto gate = [&](int r) {
        for (int below = 0; below < r; ++below)
            EXPECT_NE(img.codes[size_t(below) * 6], 0xEE) << r;
        rowItselfUnwritten = rowItselfUnwritten && img.codes[size_t(r) * 6] == 0xEE;
        seen.push_back(r);
    };
    std::vector<int> all(70);
    for (int r = 0; r < 70; ++r)
        all[size_t(r)] = r;
    ErrDiffusionFloat(img.view(), Mode(0, 0, 0), Gamma(), gate, [] { return 0u; });
    EXPECT_EQ(seen, all);
    // The float pass opens each row before it writes it (its pacing waits there).
    EXPECT_TRUE(rowItselfUnwritten);
    img.codes.assign(img.codes.size(), 0xEE);
    seen.clear();
    errDiffusion4Int(img.view(), Mode(0, 0, 0), Gamma(), gate, [] { return 0u; });
    EXPECT_EQ(seen, all);
}

// A pass advances the paper by the rows of a step, in feed units of
// 0.027406 mm: whole units and the fraction the driver carries.
TEST(PagePrepare, SeamlessMove)
{
    const struct {
        int overlap, dpi;
        double units;       // step rows x 25.4 / dpi / 0.027406
        quint16 whole;
    } cases[] = {
        {114, 0, 57 * 25.4 / 300 / 0.027406, 176},      // 176.17
        {228, 1, 114 * 25.4 / 600 / 0.027406, 176},
        {31, 0, 140 * 25.4 / 300 / 0.027406, 432},      // 432.51, not 433
        {62, 1, 280 * 25.4 / 600 / 0.027406, 432},
        {0, 0, 171 * 25.4 / 300 / 0.027406, 528},       // a swath of the pen
    };
    for (const auto &c : cases) {
        const SeamlessFeed f = SeamlessMove(c.overlap, c.dpi);
        EXPECT_EQ(f.whole, c.whole) << c.overlap;
        EXPECT_NEAR(f.whole + f.fraction / 65536.0, c.units, 1.0 / 65536) << c.overlap;
    }
    EXPECT_EQ(SeamlessPassFeed(31, 0).whole, 95);      // three passes: the overlap's rows
}

TEST(PagePrepare, QaValuesAreClampedInTheBlock)
{
    printer_info p;
    std::memset(&p, 0, sizeof(p));
    // Everything zero: every lower limit applies.
    UpdatePageValues(&p, 114, 0);
    EXPECT_EQ(p.qa.fire1_pos, 10);
    EXPECT_EQ(p.qa.fire2_pos, 2000);
    EXPECT_EQ(p.qa.load_pos, 300);
    EXPECT_EQ(p.qa.cut_pos, 500);
    EXPECT_EQ(p.qa.speedPRU, 200);
    EXPECT_EQ(p.qa.adjustTSR, 0);
    EXPECT_EQ(p.qa.firePulseWidth, 30);
    EXPECT_EQ(p.qa.energyControl, 30);
    EXPECT_EQ(p.qa.fhuMoveStep, 100);
    EXPECT_EQ(p.status.seamless_move, SeamlessMove(114, 0).whole);
    EXPECT_EQ(p.qa.svcSpeed, 3);
    EXPECT_EQ(p.qa.svcStartSpeed, 3);
    EXPECT_EQ(p.qa.spitAmount1, 1);
    EXPECT_EQ(p.qa.spitAmount2, 1);

    // Everything at its maximum: every upper limit applies.
    std::memset(&p.qa, 0xFF, sizeof(p.qa));
    UpdatePageValues(&p, 0, 1);
    EXPECT_EQ(p.qa.fire1_pos, 1200);
    EXPECT_EQ(p.qa.fire2_pos, 3600);
    EXPECT_EQ(p.qa.load_pos, 1800);
    EXPECT_EQ(p.qa.cut_pos, 1800);
    EXPECT_EQ(p.qa.speedPRU, 2000);
    EXPECT_EQ(p.qa.adjustTSR, 60);
    EXPECT_EQ(p.qa.firePulseWidth, 120);
    EXPECT_EQ(p.qa.energyControl, 120);
    EXPECT_EQ(p.qa.fhuMoveStep, 1600);
    EXPECT_EQ(p.status.seamless_move, 528);     // 342 rows at 600 dpi, whatever the feed amount
    EXPECT_EQ(p.qa.svcSpeed, 255);
    EXPECT_EQ(p.qa.spitAmount1, 255);

    // In range: untouched; a start speed below the speed is raised to it.
    p.qa.fire1_pos = 800;
    p.qa.fhuMoveStep = 529;
    p.qa.svcSpeed = 5;
    p.qa.svcStartSpeed = 4;
    UpdatePageValues(&p, 31, 0);
    EXPECT_EQ(p.qa.fire1_pos, 800);
    EXPECT_EQ(p.status.seamless_move, 432);
    EXPECT_EQ(p.qa.svcStartSpeed, 5);
}

}  // namespace
