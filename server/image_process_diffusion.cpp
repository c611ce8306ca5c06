/*
 * Quantizer tables and the per-pixel steps of the page's error diffusion. DiffusePage walks each
 * row left to right: it calls BalanceBytes and then MapBytes on each pixel, adds the carry from
 * the pixel before and the error from the row above, and quantizes each channel with the table
 * DiffusionQuantizer picks for the page's mode. Two float rows take turns: cur holds the errors
 * received from the row above, and next collects those for the row below. The image is rewritten
 * in place with the chosen levels, and the codes go into the drops buffer at the same offsets.
 */
#include "image_process_diffusion.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Threshold -> level / code; the level is also what the error is measured from.
#define STEP(t, l, c) {t, l, l, c}

// Each table lists thresholds in falling order and ends at threshold 0 with level 0, so every
// value has a step.
const QuantStep kSteps600[] = {STEP(191, 255, 0), STEP(127, 170, 1), STEP(63, 85, 2), STEP(0, 0, 3)};
const QuantStep kSteps600Draft[] = {STEP(128, 255, 0), STEP(0, 0, 2)};
const QuantStep kSteps300[] = {STEP(231, 255, 0), STEP(189, 210, 1), STEP(147, 168, 2), STEP(105, 126, 6),
                               STEP(63, 84, 10), STEP(21, 42, 11), STEP(0, 0, 15)};
const QuantStep kSteps300Draft[] = {STEP(170, 255, 0), STEP(85, 127, 2), STEP(0, 0, 10)};
const QuantStep kSteps300High0[] = {
    STEP(235, 255, 0), STEP(188, 215, 1), STEP(168, 175, 2), STEP(142, 160, 6), STEP(117, 125, 10),
    STEP(97, 110, 26), STEP(72, 85, 42), STEP(55, 60, 106), STEP(40, 50, 170), STEP(25, 30, 171),
    STEP(15, 20, 175), STEP(5, 10, 191), STEP(0, 0, 255)};
const QuantStep kSteps300High1[] = {
    STEP(230, 255, 0), STEP(185, 205, 1), STEP(146, 165, 2), STEP(107, 128, 6), STEP(78, 87, 10),
    STEP(60, 70, 26), STEP(43, 51, 42), STEP(30, 36, 106), STEP(22, 25, 170), STEP(16, 19, 171),
    STEP(9, 13, 175), STEP(3, 5, 191), STEP(0, 0, 255)};
const QuantStep kSteps300High2[] = {
    STEP(234, 255, 0), STEP(194, 213, 1), STEP(156, 175, 2), STEP(124, 142, 6), STEP(101, 107, 10),
    STEP(82, 95, 26), STEP(61, 70, 42), STEP(47, 52, 106), STEP(34, 42, 170), STEP(21, 27, 171),
    STEP(11, 16, 175), STEP(3, 7, 191), STEP(0, 0, 255)};

#undef STEP

template <size_t N>
constexpr Quantizer Table(const QuantStep (&steps)[N])
{
    return {steps, int(N)};
}

const Quantizer kQuant600 = Table(kSteps600);
const Quantizer kQuant600Draft = Table(kSteps600Draft);
const Quantizer kQuant300 = Table(kSteps300);
const Quantizer kQuant300Draft = Table(kSteps300Draft);
// In high quality each channel k has its own table.
const Quantizer kQuant300High[3] = {Table(kSteps300High0), Table(kSteps300High1), Table(kSteps300High2)};

// The four Floyd-Steinberg weights add up to 16/16, so each pixel's whole error is passed on.
const float kNext = 7.0f / 16.0f;
const float kBelow = 5.0f / 16.0f;
const float kBelowBack = 3.0f / 16.0f;
const float kBelowAhead = 1.0f / 16.0f;

}  // namespace

const Quantizer &DiffusionQuantizer(const DiffusionMode &mode, int k)
{
    // At 600 dpi, the full table is used when the low two bits of nozzleMode are 0; otherwise the
    // draft table.
    if (mode.dpiMode == 1)
        return (mode.nozzleMode & 3) == 0 ? kQuant600 : kQuant600Draft;
    if (mode.highQuality)
        return kQuant300High[k];
    return mode.nozzleMode == 0 ? kQuant300 : kQuant300Draft;
}

void BalanceBytes(quint8 px[3], float sConv)
{
    // Of two equal largest bytes, byte 1 counts as the largest before byte 0,
    // and byte 0 before byte 2.
    int large = 1;
    // Ties: (200, 200, 100) keeps byte 1 as the largest. (200, 150, 200) picks byte 0, since byte
    // 2 is not greater than it.
    if (px[0] > px[large])
        large = 0;
    if (px[2] > px[large])
        large = 2;
    const int a = (large + 1) % 3, b = (large + 2) % 3;
    // Of two equal smaller bytes, a is taken as the smallest.
    const int small = px[a] <= px[b] ? a : b;
    const int middle = small == a ? b : a;
    const int L = px[large], S = px[small];
    if (S >= L)
        return;
    // Example with sConv 1.1, L = 200, S = 100: k = int(100 × 0.05) = 5, giving 205 and 95, and
    // the middle byte drops by 5 too. The caps keep L + k within 255 and S - k at 0 or more; the
    // middle byte is at least S, so it cannot wrap either.
    int k = int(float(L - S) * ((sConv - 1.0f) / 2.0f));
    k = std::min(k, 255 - L);
    k = std::min(k, S);
    px[large] = quint8(L + k);
    px[small] = quint8(S - k);
    px[middle] = quint8(px[middle] - k);
}

void MapBytes(const quint8 px[3], const GammaTables &gamma, int dpiMode, int out[3])
{
    // A pixel with byte 0 or byte 1 at 255 goes to the quantizers unmapped.
    if (px[0] == 255 || px[1] == 255) {
        for (int k = 0; k < 3; ++k)
            out[k] = px[k];
        return;
    }
    if (px[2] == 255) {
        out[0] = gamma[1][px[0]];
        out[1] = gamma[1][px[1]];
        out[2] = gamma[1][255];
        if (dpiMode == 1)
            for (int k = 0; k < 3; ++k)
                out[k] = ((3 * out[k]) >> 2) + 63;
        return;
    }
    for (int k = 0; k < 3; ++k)
        out[k] = dpiMode == 1 ? gamma[2][px[k]] / 2 + 127 : gamma[2][px[k]];
}

void DiffusePage(quint8 *image, quint8 *drops, int width, int height, int bytesPerLine,
                 const DiffusionMode &mode, const GammaTables &gamma, float sConv)
{
    if (width <= 0 || height <= 0)
        return;
    const Quantizer *quant[3] = {&DiffusionQuantizer(mode, 0), &DiffusionQuantizer(mode, 1),
                                 &DiffusionQuantizer(mode, 2)};
    const size_t rowFloats = size_t(width) * 3;
    std::vector<float> errorsA(rowFloats, 0.0f), errorsB(rowFloats, 0.0f);
    float *cur = errorsA.data();
    float *next = errorsB.data();

    for (int y = 0; y < height; ++y) {
        // next is cleared before this row adds the errors that go to the row below.
        std::memset(next, 0, rowFloats * sizeof(float));
        // The carry restarts at zero on every row.
        float carry[3] = {0.0f, 0.0f, 0.0f};
        const bool lastRow = y == height - 1;
        quint8 *row = image + size_t(y) * bytesPerLine;
        quint8 *codes = drops + size_t(y) * bytesPerLine;
        for (int x = 0; x < width; ++x) {
            quint8 *px = row + 3 * x;
            BalanceBytes(px, sConv);
            int mapped[3];
            MapBytes(px, gamma, mode.dpiMode, mapped);
            float e[3];
            for (int k = 0; k < 3; ++k) {
                // v can fall outside 0..255 once carried and received errors are added.
                const float v = float(mapped[k]) + carry[k] + cur[3 * x + k];
                const QuantResult q = Quantize(*quant[k], v);
                px[k] = q.level;
                codes[3 * x + k] = q.code;
                e[k] = v - float(q.level);
            }
            if (e[0] == 0.0f && e[1] == 0.0f && e[2] == 0.0f) {
                // The carry went into this pixel; nothing is left to pass on.
                carry[0] = carry[1] = carry[2] = 0.0f;
                continue;
            }
            const bool lastColumn = x == width - 1;
            for (int k = 0; k < 3; ++k) {
                // The last row passes nothing down. The last column passes no carry; it is reset
                // at the next row anyway.
                if (!lastRow) {
                    next[3 * x + k] += e[k] * kBelow;
                    if (x > 0)
                        next[3 * (x - 1) + k] += e[k] * kBelowBack;
                    if (!lastColumn)
                        next[3 * (x + 1) + k] += e[k] * kBelowAhead;
                }
                if (!lastColumn)
                    carry[k] = e[k] * kNext;
            }
        }
        // The row just filled becomes the next row's incoming errors; the old one is cleared at
        // the top of the next iteration.
        std::swap(cur, next);
    }
}
