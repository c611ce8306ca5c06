// Sharing a pixel's drops between the two copies of an overlap row.
#include "drop_tables.h"
#include "pass_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

typedef float (*Share)(int, quint8 *, quint8 *, quint8 *, quint8 *, float, float);

struct Result {
    quint8 imgEarly, imgLate, codeEarly, codeLate;
    float carry;
};

Result run(Share f, int t, quint8 code, float ratio, float carry, uint seed = 1)
{
    Result r{100, 200, code, 77, 0.0f};
    SplitSeed(seed);
    r.carry = f(t, &r.imgEarly, &r.imgLate, &r.codeEarly, &r.codeLate, ratio, carry);
    return r;
}

TEST(PassSplit, CountsOfCodes)
{
    EXPECT_EQ(DropUnits(10), 4);
    EXPECT_EQ(SplitDropCount(1, 10), 2);    // draft: 2 drops
    EXPECT_EQ(SplitDropCount(0, 15), 6);
    EXPECT_EQ(SplitDropCount(4, 255), 12);
    EXPECT_EQ(SplitDropCount(1, 2), 1);
    EXPECT_EQ(DropCntToMask(4, 6), 42);
    EXPECT_EQ(DropCntToMask(0, 5), 11);
    EXPECT_EQ(DropCntToMask(1, 2), 10);
    EXPECT_EQ(DropCntToMask(2, 3), 4);
    EXPECT_EQ(DropCntToMask(3, 3), 0);
}

// Cases whose outcome does not depend on the random threshold.
TEST(PassSplit, TableOfCases)
{
    struct Case {
        const char *name;
        Share f;
        int t;
        quint8 code;
        float ratio, carry;
        Result want;
    };
    const Case cases[] = {
        // No drops: the later copy prints nothing, the carry passes through.
        {"empty", split_data, 4, 0, 0.5f, 0.3f, {100, 255, 0, 0, 0.3f}},
        {"empty v2", split_data_v2, 0, 0, 0.5f, 0.3f, {100, 255, 0, 0, 0.3f}},
        {"draft below two units", split_data_v3, 1, 1, 0.5f, 0.3f, {100, 255, 1, 0, 0.3f}},
        // Everything moves: split_data counts the code as one (x = 0.5 + 0.99),
        // v3 its six drops (x = 0.5 + 6 x 0.99 = 6.44).
        {"all", split_data, 0, 15, 0.99f, 0.5f, {255, 100, 0, 15, 0.49f}},
        {"all v3", split_data_v3, 0, 15, 0.99f, 0.5f, {255, 100, 0, 15, 0.44f}},
        // split_data moves a whole code or nothing: x = 1.1 moves all twelve
        // drops, x = 0.2 (below every threshold) none.
        {"whole high", split_data, 4, 255, 0.5f, 0.6f, {255, 100, 0, 255, 0.1f}},
        {"whole stays", split_data, 4, 10, 0.5f, -0.3f, {100, 255, 10, 0, 0.2f}},
        // Six of twelve: x = 6 exactly, whatever the threshold.
        {"half high v2", split_data_v2, 4, 255, 0.5f, 0.0f, {85, 85, 42, 42, 0.0f}},
        {"half high v3", split_data_v3, 4, 255, 0.5f, 0.0f, {85, 85, 213, 42, 0.0f}},
        // Draft code 10 is two drops: split_data moves both (x = 1.1), the
        // others one (x = 1).
        {"draft", split_data, 1, 10, 0.5f, 0.6f, {255, 100, 0, 10, 0.1f}},
        {"draft v2", split_data_v2, 1, 10, 0.5f, 0.0f, {127, 127, 2, 2, 0.0f}},
        {"draft v3", split_data_v3, 1, 10, 0.5f, 0.0f, {127, 127, 8, 2, 0.0f}},
        // x = 0.3 is never above split_data's threshold (0.3 .. 1.1): nothing moves.
        {"none", split_data, 0, 1, 0.3f, 0.0f, {100, 255, 1, 0, 0.3f}},
        // x = 0.9 is above every threshold of v2 (0.2 .. 0.8) and v3 (0.1 .. 0.5): one drop.
        {"one v2", split_data_v2, 0, 6, 0.3f, 0.0f, {169, 211, 2, 1, -0.1f}},
        {"one v3", split_data_v3, 0, 6, 0.3f, 0.0f, {169, 211, 2, 4, -0.1f}},
        {"last one v3", split_data_v3, 0, 1, 0.9f, 0.0f, {255, 200, 0, 1, -0.1f}},
    };
    for (const Case &c : cases) {
        for (uint seed : {1u, 2u, 3u, 12345u}) {
            const Result r = run(c.f, c.t, c.code, c.ratio, c.carry, seed);
            EXPECT_EQ(r.codeEarly, c.want.codeEarly) << c.name << " seed " << seed;
            EXPECT_EQ(r.codeLate, c.want.codeLate) << c.name << " seed " << seed;
            EXPECT_EQ(r.imgEarly, c.want.imgEarly) << c.name << " seed " << seed;
            EXPECT_EQ(r.imgLate, c.want.imgLate) << c.name << " seed " << seed;
            EXPECT_NEAR(r.carry, c.want.carry, 1e-5) << c.name << " seed " << seed;
        }
    }
}

// Over every code of every mode, ratios across an overlap, carries and
// seeds: no drop is lost or made, and the carry is what did not move.
TEST(PassSplit, DropsAreConservedAndTheCarryIsTheRest)
{
    struct Mode { int t; std::vector<quint8> codes; };
    const Mode modes[] = {
        {4, std::vector<quint8>(Nozzle_4_Mask, Nozzle_4_Mask + NOZZLE_4_COUNTS)},
        {0, std::vector<quint8>(Nozzle_0_Mask, Nozzle_0_Mask + NOZZLE_0_COUNTS)},
        {1, std::vector<quint8>(Nozzle_1_Mask, Nozzle_1_Mask + NOZZLE_1_COUNTS)},
    };
    const Share shares[] = {split_data, split_data_v2, split_data_v3};
    for (const Mode &mode : modes)
        for (Share f : shares)
            for (quint8 code : mode.codes)
                for (int k = 0; k < 114; k += 7)
                    for (float carry : {-0.6f, 0.0f, 0.45f, 0.95f})
                        for (uint seed : {5u, 77u, 901u}) {
                            const float ratio = float(k + 1) / 115.0f;
                            const Result r = run(f, mode.t, code, ratio, carry, seed);
                            const int n = SplitDropCount(mode.t, code);
                            const int early = SplitDropCount(mode.t, r.codeEarly);
                            const int late = SplitDropCount(mode.t, r.codeLate);
                            ASSERT_EQ(early + late, n) << "mode " << mode.t << " code " << int(code)
                                                       << " k " << k << " carry " << carry;
                            EXPECT_LT(std::fabs(r.carry), 1.0f + 1e-5f);
                            // split_data_v3 moves whole nozzle bits: a code of
                            // two-unit bits cannot give one unit, so its carry
                            // counts the drops it meant to move. split_data
                            // counts a code as one and moves it whole, as it
                            // lies: each dot keeps its drops.
                            if (ratio >= 0.25f && n > 0 && f == split_data_v2) {
                                EXPECT_NEAR(r.carry, carry + n * ratio - late, 1e-4)
                                    << "mode " << mode.t << " code " << int(code) << " v2";
                            }
                            if (f == split_data) {
                                const bool stays = r.codeEarly == code && r.codeLate == 0;
                                const bool goes = r.codeEarly == 0 && r.codeLate == code;
                                EXPECT_TRUE(stays || goes) << "mode " << mode.t << " code " << int(code);
                                if (ratio >= 0.25f && n > 0) {
                                    EXPECT_NEAR(r.carry, carry + ratio - (goes ? 1 : 0), 1e-4)
                                        << "mode " << mode.t << " code " << int(code);
                                }
                            }
                            if (f == split_data_v3) {   // bits move, never change
                                EXPECT_EQ(r.codeEarly | r.codeLate, code);
                            }
                        }
}

TEST(PassSplit, TheSameSeedSharesTheSameWay)
{
    for (Share f : {split_data, split_data_v2, split_data_v3}) {
        std::vector<quint8> first, second;
        for (std::vector<quint8> *out : {&first, &second}) {
            SplitSeed(4242);
            float carry = 0;
            for (int x = 0; x < 200; ++x) {
                quint8 ie = 0, il = 0, ce = 255, cl = 0;
                carry = f(4, &ie, &il, &ce, &cl, 0.1f + (x % 9) / 10.0f, carry);
                out->push_back(cl);
            }
        }
        EXPECT_EQ(first, second);
    }
}

TEST(PassSplit, TheDrawsAreStdMinstdRands)
{
    // Seeds that wrap the modulus or are 0 seed the engine as the standard
    // engine seeds itself.
    for (uint seed : {0u, 1u, 4242u, 2147483647u, 2147483648u, 4294967295u}) {
        std::minstd_rand want(seed);
        SplitSeed(seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(SplitRand(), int(want())) << seed << " draw " << i;
    }
}

// The two copies of an overlap row.
struct Copies {
    std::vector<quint8> imgE, imgL, codeE, codeL;

    // Random bytes, a quarter of the earlier codes without drops; with
    // whiteRuns mostly white: runs without drops of every length up to 19
    // pixels, at the row's start and end too.
    Copies(std::minstd_rand &r, int w, bool whiteRuns)
        : imgE(size_t(3 * w)), imgL(size_t(3 * w)), codeE(size_t(3 * w)), codeL(size_t(3 * w))
    {
        for (size_t i = 0; i < codeE.size(); ++i) {
            imgE[i] = quint8(r());
            imgL[i] = quint8(r());
            codeE[i] = quint8(r() % 4 == 0 ? 0 : r());
            codeL[i] = quint8(r());
        }
        if (whiteRuns) {
            int x = 0;
            for (int run = 0; x < w; run = (run + 1) % 20) {
                const int white = run == 0 ? 13 : run;
                std::fill(codeE.begin() + 3 * x, codeE.begin() + 3 * std::min(w, x + white), quint8(0));
                x += white + 1 + run % 3;
            }
            std::fill(codeE.end() - 3 * std::min(w, 10), codeE.end(), quint8(0));
        }
    }

    // The row shared by the functions of one pixel, as the print data
    // thread shares it: each drop byte b against image byte 2 - b, with the
    // carry of the same byte of the pixel before.
    void shareByPixels(Share f, int t, bool rightToLeft, float ratio)
    {
        const int w = int(codeE.size() / 3);
        float carry[3] = {0, 0, 0};
        for (int i = 0; i < w; ++i) {
            const size_t x = size_t(rightToLeft ? w - 1 - i : i);
            for (size_t b = 0; b < 3; ++b)
                carry[b] = f(t, &imgE[3 * x + 2 - b], &imgL[3 * x + 2 - b], &codeE[3 * x + b], &codeL[3 * x + b],
                             ratio, carry[b]);
        }
    }

    ShareRowCopies pointers(bool rightToLeft, float ratio)
    {
        return {imgE.data(), imgL.data(), codeE.data(), codeL.data(), rightToLeft, ratio};
    }

    bool operator==(const Copies &o) const
    {
        return imgE == o.imgE && imgL == o.imgL && codeE == o.codeE && codeL == o.codeL;
    }
};

TEST(PassSplit, ARowIsSharedAsItsPixelsAreOneByOne)
{
    // ShareRow works out a row's pixels its own way; every mode, ratio and
    // direction against the functions of one pixel over codes of every
    // value, then the draws that follow. The second kind of row is mostly
    // white, which the row passes over a block at a time.
    std::minstd_rand r(5);
    const int w = 300;
    for (bool whiteRuns : {false, true})
        for (Share f : {split_data, split_data_v2, split_data_v3})
            for (int t : {0, 1, 2, 3, 4, 7})
                for (float ratio : {0.05f, 0.2f, 0.3f, 0.5f, 0.9f})
                    for (bool rightToLeft : {false, true}) {
                        Copies row(r, w, whiteRuns);
                        Copies want = row;
                        SplitSeed(99 + uint(t));
                        want.shareByPixels(f, t, rightToLeft, ratio);
                        const int after = SplitRand();
                        SplitSeed(99 + uint(t));
                        ShareRow(f, t, row.imgE.data(), row.imgL.data(), row.codeE.data(), row.codeL.data(), w,
                                 rightToLeft, ratio);
                        const std::string where = std::to_string(t) + " " + std::to_string(ratio) + " "
                            + std::to_string(rightToLeft) + (whiteRuns ? " white runs" : "");
                        ASSERT_EQ(row.imgE, want.imgE) << where;
                        ASSERT_EQ(row.imgL, want.imgL) << where;
                        ASSERT_EQ(row.codeE, want.codeE) << where;
                        ASSERT_EQ(row.codeL, want.codeL) << where;
                        ASSERT_EQ(SplitRand(), after) << where;
                    }
}

TEST(PassSplit, RowsAreSharedAsTheirPixelsAreOneByOne)
{
    // ShareRows shares rows four at a time in stretches of pixels; an odd
    // number of rows of odd widths (below a blank block, and across
    // stretches), directions alternating, ratios on both sides of the
    // small ratio, random, mostly white and wholly white rows, against the
    // functions of one pixel row after row, then the draws that follow. The
    // second set of ratios has no row below the small ratio, which groups
    // of four rows share in a way of their own.
    std::minstd_rand r(17);
    const float ratioSets[2][7] = {{0.1f, 0.24f, 0.26f, 0.5f, 0.95f, 0.2f, 0.7f},
                                   {0.3f, 0.55f, 0.25f, 0.9f, 0.4f, 0.75f, 0.6f}};
    const int rows = 7;
    for (const float *ratios : ratioSets)
        for (int w : {1, 7, 9, 517})
            for (Share f : {split_data, split_data_v2, split_data_v3})
                for (int t : {-1, 0, 1, 2, 3, 4, 7}) {
                    std::vector<Copies> got, want;
                    for (int k = 0; k < rows; ++k) {
                        got.emplace_back(r, w, k % 2 == 1);
                        if (k == 2)
                            std::fill(got.back().codeE.begin(), got.back().codeE.end(), quint8(0));
                    }
                    want = got;
                    SplitSeed(3 + uint(w));
                    for (int k = 0; k < rows; ++k)
                        want[size_t(k)].shareByPixels(f, t, k & 1, ratios[k]);
                    const int after = SplitRand();
                    std::vector<ShareRowCopies> copies;
                    for (int k = 0; k < rows; ++k)
                        copies.push_back(got[size_t(k)].pointers(k & 1, ratios[k]));
                    SplitSeed(3 + uint(w));
                    ShareRows(f, t, copies.data(), rows, w);
                    for (int k = 0; k < rows; ++k)
                        ASSERT_TRUE(got[size_t(k)] == want[size_t(k)])
                            << "width " << w << " mode " << t << " row " << k << " ratio " << ratios[k];
                    ASSERT_EQ(SplitRand(), after) << "width " << w << " mode " << t << " first ratio " << ratios[0];
                }
}

TEST(PassSplit, ARowsDrawsAreKnownBeforeItIsShared)
{
    // Another thread can start a row where this one would: from the state
    // the rows before it leave, worked out from their draws.
    SplitSeed(7);
    const quint32 start = SplitState();
    for (int i = 0; i < 12345; ++i)
        SplitRand();
    EXPECT_EQ(SplitState(), SplitStateAfter(start, 12345));
    EXPECT_EQ(SplitStateAfter(start, 0), start);

    const int w = 64;
    for (Share f : {split_data, split_data_v2, split_data_v3})
        for (int t : {0, 1, 4})
            for (float ratio : {0.1f, 0.25f, 0.6f}) {
                std::vector<quint8> img(3 * w, 128), codes(3 * w), late(3 * w);
                for (int i = 0; i < 3 * w; ++i)
                    codes[size_t(i)] = quint8(i % 3 == 0 ? 0 : i % 7 == 0 ? 1 : (i * 53) % 256);
                const quint64 draws = ShareRowDraws(f, t, codes.data(), w, ratio);
                SplitSeed(11);
                const quint32 before = SplitState();
                std::vector<quint8> imgLate = img;
                ShareRow(f, t, img.data(), imgLate.data(), codes.data(), late.data(), w, false, ratio);
                EXPECT_EQ(SplitState(), SplitStateAfter(before, draws)) << t << " " << ratio;
            }
}

TEST(PassSplit, SplitTwoTakesSecondNozzlesFirst)
{
    struct Case { quint8 src; int wanted; quint8 moved; quint8 left; };
    for (const Case &c : {Case{255, 6, 42, 213}, Case{255, 1, 1, 254}, Case{15, 3, 3, 12},
                          Case{10, 1, 0, 10}, Case{5, 2, 5, 0}}) {
        quint8 src = c.src, dst = 0xEE;
        split_2(&src, &dst, c.wanted);
        EXPECT_EQ(dst, c.moved) << int(c.src) << "/" << c.wanted;
        EXPECT_EQ(src, c.left) << int(c.src) << "/" << c.wanted;
    }
}

TEST(PassSplit, PreviewGreys)
{
    EXPECT_EQ(drop_to_image(4, 0), 255);
    EXPECT_EQ(drop_to_image(4, 12), 0);
    EXPECT_EQ(drop_to_image(4, 6), 85);
    EXPECT_EQ(drop_to_image(0, 5), 43);
    EXPECT_EQ(drop_to_image(0, 6), 0);
    EXPECT_EQ(drop_to_image(1, 1), 127);
    EXPECT_EQ(drop_to_image(2, 2), 0);
    EXPECT_EQ(drop_to_image(3, 0), 0);
}

}  // namespace
