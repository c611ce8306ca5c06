#include "halftone.h"

#include "parallel_rows.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <mutex>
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

// Inlined into the passes' loops; BalancePixel and MapPixel are the same
// steps for one pixel.
static inline void BalanceBytes(quint8 px[3])
{
    // The largest byte grows by k, the smallest shrinks by k and the middle
    // one follows the stretch. Bytes that tie come out alike whichever of
    // them is called the largest or the middle (the stretch of a middle
    // byte equal to the largest is exactly k), so the bytes are compared
    // with the extremes instead of being sorted.
    const int b0 = px[0], b1 = px[1], b2 = px[2];
    const int L = std::max(b0, std::max(b1, b2));
    const int S = std::min(b0, std::min(b1, b2));
    if (S >= L)
        return;
    const int d = L - S;
    int k = int(float(d) * ((kBalanceWeight - 1.0f) / 2.0f));
    if (k > 255 - L)
        k = 255 - L;
    if (k > S)
        k = S;
    // Every byte's stretch is worked out and the extremes' chosen after, so
    // that the random order of a noisy page's bytes costs no branch.
    const float low = float(S - k), span = float(d + 2 * k), fd = float(d);
    const int m0 = int(low + float(b0 - S) * span / fd);
    const int m1 = int(low + float(b1 - S) * span / fd);
    const int m2 = int(low + float(b2 - S) * span / fd);
    const int up = L + k, down = S - k;
    px[0] = quint8(b0 == L ? up : b0 == S ? down : m0);
    px[1] = quint8(b1 == L ? up : b1 == S ? down : m1);
    px[2] = quint8(b2 == L ? up : b2 == S ? down : m2);
}

static inline void MapBytes(const quint8 px[3], const GammaTables &gamma, int dpiMode, int out[3])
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

void BalancePixel(quint8 px[3])
{
    BalanceBytes(px);
}

void MapPixel(const quint8 px[3], const GammaTables &gamma, int dpiMode, int out[3])
{
    MapBytes(px, gamma, dpiMode, out);
}

namespace {

// Chunks of rows of the parallel steps; small enough for the print data
// thread to follow closely, large enough that taking one costs nothing.
const int kChunkRows = 16;

// Quantizer step of every whole value 0..255 of a fixed table: v >= t for a
// whole threshold t >= 1 holds exactly when trunc(v) >= t, and the last
// step (threshold 0) takes every value below the others, negatives too.
struct StepLookup {
    quint8 step[256];
    QuantStep steps[16];

    void build(const Quantizer &q)
    {
        for (int i = 0; i < q.count; ++i)
            steps[i] = q.steps[i];
        for (int v = 0; v < 256; ++v) {
            int i = 0;
            while (i < q.count - 1 && v < q.steps[i].threshold)
                ++i;
            step[v] = quint8(i);
        }
    }
    int find(float v) const
    {
        const int t = int(v);
        return step[t < 0 ? 0 : t > 255 ? 255 : t];
    }
};

// The 300 dpi draft steps: 0 above the upper threshold, 1 above the lower
// one, 2 below.
const QuantStep kDraftSteps[3] = {{0, 255, 255, 0}, {0, 127, 127, 2}, {0, 0, 0, 10}};

inline int DraftStep(float v, int low, int jitter)
{
    if (v >= float(DRAFT_HIGH_THRESHOLD + jitter))
        return 0;
    if (v >= float(low + jitter))
        return 1;
    return 2;
}

// What one channel is quantized with.
struct ChannelQuant {
    bool draft = false;         // 300 dpi draft: thresholds move with the jitter
    StepLookup lookup;
    const QuantStep *steps = kDraftSteps;
};

void SetUpChannels(const HalftoneMode &mode, bool floatPass, ChannelQuant out[3])
{
    const Quantizers q = Select(mode, floatPass);
    for (int c = 0; c < 3; ++c) {
        out[c].draft = q.fixed[c] == nullptr;
        if (!out[c].draft) {
            out[c].lookup.build(*q.fixed[c]);
            out[c].steps = out[c].lookup.steps;
        }
    }
}

// The jitter of every pixel, drawn in the order the passes walk the pixels
// (one draw per pixel for the three channels), so that the channels can be
// quantized apart. Empty when no pixel draws.
void DrawJitter(const HalftoneImage &img, const HalftoneMode &mode, const ChannelQuant ch[3],
                const JitterSource &rand, std::vector<qint16> *out)
{
    out->clear();
    if (!ch[0].draft || mode.edOffset == 0)
        return;
    const int w = img.width;
    out->resize(size_t(img.rows) * w);
    for (int i = 0; i < img.rows; ++i) {
        qint16 *row = out->data() + size_t(i) * w;
        for (int n = 0; n < w; ++n)
            row[(i % 2) == 0 ? n : w - 1 - n] = qint16(DraftJitter(mode.edOffset, rand));
    }
}

// The rows a gate has not seen yet, in order, once the rows before them
// are finished; the parallel steps finish chunks out of order.
class OrderedRows
{
public:
    OrderedRows(int rows, const RowGate &gate) : m_Done((rows + kChunkRows - 1) / kChunkRows, 0), m_Rows(rows), m_Gate(gate)
    {
        if (rows > 0)
            gate(0);
    }
    void finished(int first)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done[size_t(first / kChunkRows)] = 1;
        while (m_Next < int(m_Done.size()) && m_Done[size_t(m_Next)]) {
            const int end = std::min(m_Rows, (m_Next + 1) * kChunkRows);
            for (int r = m_Next * kChunkRows + 1; r <= end && r < m_Rows; ++r)
                m_Gate(r);
            ++m_Next;
        }
    }

private:
    std::mutex m_Mutex;
    std::vector<char> m_Done;
    int m_Next = 0;
    int m_Rows;
    const RowGate &m_Gate;
};

inline int Walk(int row, int n, int w) { return (row % 2) == 0 ? n : w - 1 - n; }

// The quantizer of one channel as the diffusion's inner loop reads it: by
// the whole part of the value, the error level as a float, the stored level
// and the code.
struct ValueStep {
    float errorLevel;
    quint8 level;
    quint8 code;
};

struct ChannelLookup {
    ValueStep byValue[256];
    ValueStep draft[3];
    float next;
    float share[4];     // below, one, two and three pixels back
};

template <bool Draft>
inline const ValueStep &StepOf(const ChannelLookup &l, float v, int jitter)
{
    if (Draft)
        return l.draft[DraftStep(v, DRAFT_LOW_THRESHOLD_FLOAT, jitter)];
    const int t = int(v);
    return l.byValue[t < 0 ? 0 : t > 255 ? 255 : t];
}

// One channel of one pixel: the value, its step, the carry to the next pixel
// and the shares of the next row; `done` receives the cell three pixels back,
// which no later pixel of the row adds to.
template <bool Draft>
inline __attribute__((always_inline)) void DiffusePixel(const ChannelLookup &l, quint8 &px, quint8 &code,
                                                        float err, float &done, int jitter, float &carry,
                                                        float &back1, float &back2, float &back3)
{
    const float v = float(px) + carry + err;
    const ValueStep &s = StepOf<Draft>(l, v, jitter);
    px = s.level;
    code = s.code;
    const float e = v - s.errorLevel;
    carry = e * l.next;
    done = back3 + e * l.share[3];
    back3 = back2 + e * l.share[2];
    back2 = back1 + e * l.share[1];
    back1 = 0.0f + e * l.share[0];
}

// The rows of the float diffusion, the image holding the mapped values. The
// three channels are independent chains of one loop, so the processor works
// on them at once. The shares a pixel gives the next row are summed in
// registers, each cell in the order the pixels give them, and a cell is
// stored once no later pixel of the row adds to it; a pixel whose error is
// zero adds zeros, which changes no sum, and the next row is never read
// after the last. Cells outside the row land in spare cells on both sides.
template <bool Draft>
void DiffuseRows(const HalftoneImage &img, const ChannelQuant ch[3], const qint16 *jitter, const RowGate &gate)
{
    const int w = img.width;
    const Weights *weights[3] = {&kWeightsOuter, &kWeightsMiddle, &kWeightsOuter};
    ChannelLookup lk[3];
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            const QuantStep &s = ch[c].steps[Draft ? 0 : ch[c].lookup.step[v]];
            lk[c].byValue[v] = {float(s.errorLevel), s.level, s.code};
        }
        for (int k = 0; k < 3; ++k)
            lk[c].draft[k] = {float(kDraftSteps[k].errorLevel), kDraftSteps[k].level, kDraftSteps[k].code};
        lk[c].next = weights[c]->next;
        lk[c].share[0] = weights[c]->below;
        lk[c].share[1] = weights[c]->back1;
        lk[c].share[2] = weights[c]->back2;
        lk[c].share[3] = weights[c]->back3;
    }
    const int pad = 3 * 3;
    const size_t rowFloats = size_t(w) * 3 + 2 * pad;
    std::vector<float> errors(2 * rowFloats, 0.0f);
    for (int i = 0; i < img.rows; ++i) {
        gate(i);
        const float *cur = &errors[size_t(i & 1) * rowFloats + pad];
        float *below = &errors[size_t((i + 1) & 1) * rowFloats + pad];
        const bool forward = (i % 2) == 0;
        const int dir = forward ? 1 : -1;
        quint8 *row = img.rgb + size_t(i) * img.bytesPerLine;
        quint8 *codes = img.codes + size_t(i) * w * 3;
        const qint16 *jit = jitter ? jitter + size_t(i) * w : nullptr;
        // Each channel's carry and the partial sums of the cells one, two
        // and three pixels back, kept in registers.
        float carry0 = 0.0f, carry1 = 0.0f, carry2 = 0.0f;
        float b10 = 0.0f, b11 = 0.0f, b12 = 0.0f;
        float b20 = 0.0f, b21 = 0.0f, b22 = 0.0f;
        float b30 = 0.0f, b31 = 0.0f, b32 = 0.0f;
        int x = forward ? 0 : w - 1;
        for (int n = 0; n < w; ++n, x += dir) {
            quint8 *px = row + 3 * x;
            quint8 *code = codes + 3 * x;
            const float *err = cur + 3 * x;
            float *done = below + 3 * (x - 3 * dir);
            const int j = Draft && jit ? jit[x] : 0;
            DiffusePixel<Draft>(lk[0], px[0], code[CodeByte(0)], err[0], done[0], j, carry0, b10, b20, b30);
            DiffusePixel<Draft>(lk[1], px[1], code[CodeByte(1)], err[1], done[1], j, carry1, b11, b21, b31);
            DiffusePixel<Draft>(lk[2], px[2], code[CodeByte(2)], err[2], done[2], j, carry2, b12, b22, b32);
        }
        const float back1[3] = {b10, b11, b12}, back2[3] = {b20, b21, b22}, back3[3] = {b30, b31, b32};
        // The row's last three cells have all their shares.
        for (int c = 0; c < 3; ++c) {
            below[3 * (x - dir) + c] = back1[c];
            below[3 * (x - 2 * dir) + c] = back2[c];
            below[3 * (x - 3 * dir) + c] = back3[c];
        }
    }
}

}  // namespace

void ErrDiffusionFloat(const HalftoneImage &img, const HalftoneMode &mode, const GammaTables &gamma,
                       const RowGate &gate, const JitterSource &rand, HalftoneScratch *scratch)
{
    HalftoneScratch own;
    if (scratch == nullptr)
        scratch = &own;
    const int w = img.width;
    const int rows = img.rows;
    ChannelQuant ch[3];
    SetUpChannels(mode, true, ch);
    DrawJitter(img, mode, ch, rand, &scratch->jitter);
    const qint16 *jitter = scratch->jitter.empty() ? nullptr : scratch->jitter.data();

    // 1. Balance and mapping read only the pixel's own bytes: every pixel
    // on every core, the mapped values written over the pixel (the pass
    // stores the quantized level there afterwards anyway).
    ParallelRows(rows, kChunkRows, UsableCores(), [&](int first, int end) {
        for (int i = first; i < end; ++i) {
            quint8 *px = img.rgb + size_t(i) * img.bytesPerLine;
            for (int x = 0; x < w; ++x, px += 3) {
                BalanceBytes(px);
                int v[3];
                MapBytes(px, gamma, mode.dpiMode, v);
                px[0] = quint8(v[0]);
                px[1] = quint8(v[1]);
                px[2] = quint8(v[2]);
            }
        }
    });

    // 2. The diffusion itself, row after row on this thread: each row needs
    // the whole row before it, which ends where this one starts.
    if (ch[0].draft)
        DiffuseRows<true>(img, ch, jitter, gate);
    else
        DiffuseRows<false>(img, ch, jitter, gate);
    qDebug("errDiffusion7 finished\n");
}

void errDiffusion4Int(const HalftoneImage &img, const HalftoneMode &mode, const GammaTables &gamma,
                      const RowGate &gate, const JitterSource &rand, HalftoneScratch *scratch)
{
    HalftoneScratch own;
    if (scratch == nullptr)
        scratch = &own;
    const int w = img.width;
    ChannelQuant ch[3];
    SetUpChannels(mode, false, ch);
    DrawJitter(img, mode, ch, rand, &scratch->jitter);
    const qint16 *jitter = scratch->jitter.empty() ? nullptr : scratch->jitter.data();

    // Errors in sixteenths: the next pixel 8, below 4, and one, two and
    // three back 2, 1 and 1 (the last takes what the divisions left).
    const int pad = 3;
    const size_t rowCells = size_t(w + 2 * pad) * 3;
    std::vector<int> errors(2 * rowCells, 0);
    for (int i = 0; i < img.rows; ++i) {
        gate(i);
        int *cur = &errors[size_t(i & 1) * rowCells + pad * 3];
        int *below = &errors[size_t((i + 1) & 1) * rowCells + pad * 3];
        std::fill(below - pad * 3, below - pad * 3 + rowCells, 0);
        const bool forward = (i % 2) == 0;
        const int dir = forward ? 1 : -1;
        quint8 *row = img.rgb + size_t(i) * img.bytesPerLine;
        quint8 *codes = img.codes + size_t(i) * w * 3;
        const qint16 *jit = jitter ? jitter + size_t(i) * w : nullptr;
        int carry[3] = {0, 0, 0};
        for (int n = 0, x = forward ? 0 : w - 1; n < w; ++n, x += dir) {
            quint8 *px = row + 3 * x;
            int v[3];
            MapBytes(px, gamma, mode.dpiMode, v);
            for (int c = 0; c < 3; ++c) {
                const int value16 = 16 * v[c] + carry[c] + cur[3 * x + c];
                const int value = value16 >= 0 ? value16 / 16 : -((15 - value16) / 16);
                const int step = ch[c].draft ? DraftStep(float(value), DRAFT_LOW_THRESHOLD_INT, jit ? jit[x] : 0)
                                             : ch[c].lookup.find(float(value));
                const QuantStep &st = ch[c].steps[step];
                px[c] = st.level;
                codes[3 * x + CodeByte(c)] = st.code;
                const int e = value16 - 16 * st.errorLevel;
                const int next = e / 2, down = e / 4, back1 = e / 8, back2 = e / 16;
                carry[c] = n == w - 1 ? 0 : next;
                if (i == img.rows - 1)
                    continue;
                below[3 * x + c] += down;
                below[3 * (x - dir) + c] += back1;
                below[3 * (x - 2 * dir) + c] += back2;
                below[3 * (x - 3 * dir) + c] += e - next - down - back1 - back2;
            }
        }
    }
    qDebug("errDiffusion4 finished\n");
}
