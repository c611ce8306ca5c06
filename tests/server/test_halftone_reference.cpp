// Both halftoning passes against the plain reference diffusion, byte for
// byte (levels and codes), over every quantizer mode and images chosen for
// the row walk's edges: a single column, odd widths, all white, all black,
// bytes only at the extremes, noise, and white with specks, where errors
// fade out into white runs, and white rows the passes hurry over. The
// reference's levels and codes of each mode are also held to a committed
// digest, so that every machine checks the same bytes.
#include "golden_digest.h"
#include "halftone.h"
#include "page_prepare.h"
#include "reference_page_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct PassMode {
    const char *name;
    int dpi, nozzle, high, jitter;
    const char *golden[2];  // digests of the float and the per-pixel pass's output, in the test's order
};

const PassMode kPassModes[] = {
    {"normal300", 0, 0, 0, 0, {"0639de29d7b13c0e", "b5c295f2ac17cff8"}},
    {"draft300", 0, 1, 0, 0, {"70514691c043b140", "2c6e58b561e0ad5e"}},
    {"draft300 jitter", 0, 1, 0, 12, {"d7f0b86585ce8202", "304a4ad0f3817bf6"}},
    // A jitter range this wide can lift the upper threshold above 255.
    {"draft300 wide jitter", 0, 1, 0, 200, {"607ee619581df06a", "4ef9515591dcc6f8"}},
    {"high300", 0, 0, 1, 0, {"d9c320eb370f6ae8", "9653be0e7c2b13de"}},
    {"normal600", 1, 0, 0, 0, {"e2774bf4bcd4f2d2", "bf690dcedb2b9951"}},
    {"draft600", 1, 1, 0, 0, {"21689d209831a8c2", "c276c66132a6743c"}},
};

enum Content { Noise, White, Black, Extremes, WhiteWithSpecks, WhiteRowsAndBars };

void Fill(std::vector<quint8> &img, int w, int h, int bpl, Content content, std::minstd_rand &r)
{
    for (int y = 0; y < h; ++y) {
        quint8 *row = &img[size_t(y) * bpl];
        for (int x = 0; x < w; ++x) {
            quint8 *px = row + 3 * x;
            for (int c = 0; c < 3; ++c) {
                switch (content) {
                case Noise: px[c] = quint8(r()); break;
                case White: px[c] = 255; break;
                case Black: px[c] = 0; break;
                case Extremes: px[c] = r() % 2 ? 255 : 0; break;
                case WhiteWithSpecks: px[c] = r() % 29 == 0 ? quint8(r()) : 255; break;
                case WhiteRowsAndBars: px[c] = (y % 5 < 2 || x % 17 > 2) ? 255 : quint8(40 * c + y); break;
                }
            }
        }
    }
}

TEST(HalftoneReference, BothPassesMatchTheReferenceDiffusionByteForByte)
{
    const int widths[] = {1, 2, 3, 5, 37, 64};
    const int heights[] = {1, 9, 24};
    const Content contents[] = {Noise, White, Black, Extremes, WhiteWithSpecks, WhiteRowsAndBars};
    GammaTables gamma;
    MakeGammaTables(1.0f, gamma);
    quint32 seed = 1;
    for (const PassMode &m : kPassModes) {
        for (const bool floatPass : {true, false}) {
            CGoldenDigest golden;
            for (const int w : widths) {
                for (const int h : heights) {
                    for (const Content content : contents) {
                        ++seed;
                        SCOPED_TRACE(std::string(m.name) + (floatPass ? " float" : " per-pixel") + " " +
                                     std::to_string(w) + "x" + std::to_string(h) + " content " +
                                     std::to_string(int(content)) + " seed " + std::to_string(seed));
                        const int bpl = (3 * w + 3) & ~3;
                        std::vector<quint8> img(size_t(bpl) * h);
                        std::minstd_rand r(seed);
                        Fill(img, w, h, bpl, content, r);
                        std::vector<quint8> want = img, wantCodes(size_t(w) * h * 3, 0);
                        RunReferenceHalftone(want.data(), wantCodes.data(), w, h, bpl, m.dpi, m.nozzle, m.high,
                                             m.jitter, floatPass, seed);
                        golden.add(want);
                        golden.add(wantCodes);

                        std::vector<quint8> codes(wantCodes.size(), 0xEE);
                        HalftoneImage view;
                        view.rgb = img.data();
                        view.width = w;
                        view.rows = h;
                        view.bytesPerLine = bpl;
                        view.codes = codes.data();
                        HalftoneMode mode;
                        mode.dpiMode = m.dpi;
                        mode.nozzleMode = m.nozzle;
                        mode.highQuality = m.high;
                        mode.edOffset = m.jitter;
                        // The pieces the page stream runs: the jitter,
                        // the rows prepared, then the diffusion row by row.
                        std::minstd_rand jitter(seed);
                        std::vector<qint16> jitters;
                        DrawPageJitter(view, mode, floatPass, [&jitter] { return quint32(jitter()); }, &jitters);
                        const qint16 *jit = jitters.empty() ? nullptr : jitters.data();
                        PrepareRows(img.data(), h, bpl, w, gamma, InkScale600(mode), floatPass);
                        if (floatPass) {
                            FloatDiffusion diffusion(view, mode, jit);
                            for (int y = 0; y < h; ++y)
                                diffusion.Row(y);
                        } else {
                            PixelDiffusion diffusion(view, mode, jit);
                            for (int y = 0; y < h; ++y)
                                diffusion.Row(y);
                        }
                        for (int y = 0; y < h; ++y)
                            ASSERT_EQ(0, std::memcmp(&img[size_t(y) * bpl], &want[size_t(y) * bpl], size_t(3) * w))
                                << "levels of row " << y;
                        ASSERT_EQ(codes, wantCodes);
                    }
                }
            }
            EXPECT_EQ(golden.hex(), std::string(m.golden[floatPass ? 0 : 1]))
                << m.name << (floatPass ? " float" : " per-pixel") << ": the reference's output";
        }
    }
}

}  // namespace
