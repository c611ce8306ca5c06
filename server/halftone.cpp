#include "halftone.h"

#include <QDebug>

#include <cstring>
#include <vector>

namespace {

// Error weights of the floating-point pass, by image byte: the next pixel
// of the row, then the next row at this column and one, two and three
// columns back (the side already walked).
struct Weights {
    float next, below, back1, back2, back3;
};
const Weights kWeightsOuter = {0.5f, 0.25f, 0.125f, 0.0625f, 0.0625f};   // image bytes 0, 2
const Weights kWeightsMiddle = {0.4463f, 0.1519f, 0.2641f, 0.0598f, 0.0779f};  // image byte 1

const float kBalanceWeight = 1.1f;

// Code buffer byte of image byte c.
inline int CodeByte(int c) { return 2 - c; }

struct Quantizers {
    const Quantizer *fixed[3];  // null: draft 300 dpi with jitter
};

Quantizers Select(const HalftoneMode &mode, bool floatPass)
{
    Quantizers q{};
    for (int c = 0; c < 3; ++c) {
        if (mode.dpiMode == 1)
            q.fixed[c] = mode.nozzleMode == 0 ? &kQuantNormal600 : &kQuantDraft600;
        else if (mode.highQuality)
            q.fixed[c] = floatPass ? &kQuantFloatHigh300 : &kQuantIntHigh300[c];
        else if (mode.nozzleMode == 0)
            q.fixed[c] = &kQuantNormal300[c];
        else
            q.fixed[c] = nullptr;
    }
    return q;
}

}  // namespace

QuantResult Quantize(const Quantizer &q, float v)
{
    const int last = q.count - 1;
    int i = 0;
    while (i < last && !(v >= float(q.steps[i].threshold)))
        ++i;
    const QuantStep &s = q.steps[i];
    return {s.level, s.errorLevel, s.code};
}

QuantResult QuantizeDraft300(float v, int low, int jitter)
{
    if (v >= float(DRAFT_HIGH_THRESHOLD + jitter))
        return {255, 255, 0};
    if (v >= float(low + jitter))
        return {127, 127, 2};
    return {0, 0, 10};
}

int DraftJitter(int range, const JitterSource &rand)
{
    if (range == 0)
        return 0;
    return int(rand() % quint32(range)) - range / 2;
}

void BalancePixel(quint8 px[3])
{
    const int b0 = px[0], b1 = px[1], b2 = px[2];
    int large, middle, small;   // indexes into px
    if (b1 < b2) {
        if (b0 > b2) {
            large = 0; small = 1; middle = 2;
        } else if (b0 < b1) {
            large = 2; small = 0; middle = 1;
        } else {
            large = 2; small = 1; middle = 0;
        }
    } else {
        if (b0 > b1) {
            large = 0; small = 2; middle = 1;
        } else if (b2 <= b0) {
            large = 1; small = 2; middle = 0;
        } else {
            large = 1; small = 0; middle = 2;
        }
    }
    const int L = px[large], M = px[middle], S = px[small];
    if (S >= L)
        return;
    const int d = L - S;
    int k = int(float(d) * ((kBalanceWeight - 1.0f) / 2.0f));
    if (k > 255 - L)
        k = 255 - L;
    if (k > S)
        k = S;
    const float m = float(S - k) + float(M - S) * float(d + 2 * k) / float(d);
    px[large] = quint8(L + k);
    px[small] = quint8(S - k);
    px[middle] = quint8(int(m));
}

void MapPixel(const quint8 px[3], const GammaTables &gamma, int dpiMode, int out[3])
{
    if (px[2] == 255 || px[1] == 255) {
        for (int c = 0; c < 3; ++c)
            out[c] = px[c];
    } else if (px[0] == 255) {
        out[2] = gamma[1][px[2]];
        out[1] = gamma[1][px[1]];
        out[0] = gamma[1][255];
        if (dpiMode == 1) {
            for (int c = 0; c < 3; ++c)
                out[c] = ((3 * out[c]) >> 2) + 63;
        }
    } else {
        for (int c = 0; c < 3; ++c)
            out[c] = gamma[2][px[c]];
        if (dpiMode == 1) {
            for (int c = 0; c < 3; ++c)
                out[c] = out[c] / 2 + 127;
        }
    }
}

void ErrDiffusionFloat(const HalftoneImage &img, const HalftoneMode &mode, const GammaTables &gamma,
                       const RowGate &gate, const JitterSource &rand)
{
    const Quantizers q = Select(mode, true);
    const int w = img.width;
    const size_t rowFloats = size_t(w) * 3;
    std::vector<float> errors(2 * rowFloats, 0.0f);
    const Weights *weights[3] = {&kWeightsOuter, &kWeightsMiddle, &kWeightsOuter};

    for (int i = 0; i < img.rows; ++i) {
        gate(i);
        float *cur = &errors[size_t(i & 1) * rowFloats];
        float *next = &errors[size_t((i + 1) & 1) * rowFloats];
        std::memset(next, 0, rowFloats * sizeof(float));
        const bool forward = (i % 2) == 0;
        const int dir = forward ? 1 : -1;
        const bool lastRow = i == img.rows - 1;
        float carry[3] = {0.0f, 0.0f, 0.0f};
        quint8 *row = img.rgb + size_t(i) * img.bytesPerLine;
        quint8 *codes = img.codes + size_t(i) * rowFloats;

        for (int n = 0; n < w; ++n) {
            const int x = forward ? n : w - 1 - n;
            quint8 *px = row + 3 * x;
            BalancePixel(px);
            int mapped[3];
            MapPixel(px, gamma, mode.dpiMode, mapped);
            const int jitter = q.fixed[0] ? 0 : DraftJitter(mode.edOffset, rand);
            float e[3];
            for (int c = 0; c < 3; ++c) {
                const float v = float(mapped[c]) + carry[c] + cur[3 * x + c];
                const QuantResult r = q.fixed[c] ? Quantize(*q.fixed[c], v)
                                                 : QuantizeDraft300(v, DRAFT_LOW_THRESHOLD_FLOAT, jitter);
                px[c] = r.level;
                codes[3 * x + CodeByte(c)] = r.code;
                e[c] = v - float(r.errorLevel);
            }
            // The carry is this pixel's error share: none when it quantized
            // exactly, so an older error is never passed on twice.
            for (int c = 0; c < 3; ++c)
                carry[c] = 0.0f;
            if (e[0] == 0.0f && e[1] == 0.0f && e[2] == 0.0f)
                continue;
            if (!lastRow) {
                for (int c = 0; c < 3; ++c) {
                    const Weights &wt = *weights[c];
                    const float share[4] = {wt.below, wt.back1, wt.back2, wt.back3};
                    for (int b = 0; b < 4; ++b) {
                        const int col = x - dir * b;
                        if (col >= 0 && col < w)
                            next[3 * col + c] += e[c] * share[b];
                    }
                }
            }
            if (n < w - 1) {
                for (int c = 0; c < 3; ++c)
                    carry[c] = e[c] * weights[c]->next;
            }
        }
    }
    qDebug("errDiffusion7 finished\n");
}

void errDiffusion4Int(const HalftoneImage &img, const HalftoneMode &mode, const GammaTables &gamma,
                      const RowGate &gate, const JitterSource &rand)
{
    const Quantizers q = Select(mode, false);
    const int w = img.width;
    for (int i = 0; i < img.rows; ++i) {
        gate(i);
        const bool forward = (i % 2) == 0;
        quint8 *row = img.rgb + size_t(i) * img.bytesPerLine;
        quint8 *codes = img.codes + size_t(i) * w * 3;
        for (int n = 0; n < w; ++n) {
            const int x = forward ? n : w - 1 - n;
            quint8 *px = row + 3 * x;
            int mapped[3];
            MapPixel(px, gamma, mode.dpiMode, mapped);
            const int jitter = q.fixed[0] ? 0 : DraftJitter(mode.edOffset, rand);
            for (int c = 0; c < 3; ++c) {
                const QuantResult r = q.fixed[c] ? Quantize(*q.fixed[c], float(mapped[c]))
                                                 : QuantizeDraft300(float(mapped[c]), DRAFT_LOW_THRESHOLD_INT, jitter);
                px[c] = r.level;
                codes[3 * x + CodeByte(c)] = r.code;
            }
        }
    }
    qDebug("errDiffusion4 finished\n");
}
