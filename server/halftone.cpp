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

// One row of a diffusion over the three channels, in the row's serpentine
// direction. `cur` holds the errors this row receives, `below` gets the
// next row's: each channel's carry and the partial sums of the cells one,
// two and three pixels back stay in registers, a cell is stored once no
// later pixel of the row adds to it, and the row's last three cells are
// stored after it. `diffuse(c, ...)` quantizes channel c of one pixel.
template <bool Draft, typename Cell, typename Diffuse>
inline __attribute__((always_inline)) void DiffuseRow(const HalftoneImage &img, const qint16 *jitter, int i,
                                                      const Cell *cur, Cell *below, Diffuse diffuse)
{
    const int w = img.width;
    const bool forward = (i % 2) == 0;
    const int dir = forward ? 1 : -1;
    quint8 *row = img.rgb + size_t(i) * img.bytesPerLine;
    quint8 *codes = img.codes + size_t(i) * w * 3;
    const qint16 *jit = jitter ? jitter + size_t(i) * w : nullptr;
    Cell carry0 = 0, carry1 = 0, carry2 = 0;
    Cell b10 = 0, b11 = 0, b12 = 0;
    Cell b20 = 0, b21 = 0, b22 = 0;
    Cell b30 = 0, b31 = 0, b32 = 0;
    int x = forward ? 0 : w - 1;
    for (int n = 0; n < w; ++n, x += dir) {
        quint8 *px = row + 3 * x;
        quint8 *code = codes + 3 * x;
        const Cell *err = cur + 3 * x;
        Cell *done = below + 3 * (x - 3 * dir);
        const int j = Draft && jit ? jit[x] : 0;
        diffuse(0, px[0], code[CodeByte(0)], err[0], done[0], j, carry0, b10, b20, b30);
        diffuse(1, px[1], code[CodeByte(1)], err[1], done[1], j, carry1, b11, b21, b31);
        diffuse(2, px[2], code[CodeByte(2)], err[2], done[2], j, carry2, b12, b22, b32);
    }
    const Cell back1[3] = {b10, b11, b12}, back2[3] = {b20, b21, b22}, back3[3] = {b30, b31, b32};
    for (int c = 0; c < 3; ++c) {
        below[3 * (x - dir) + c] = back1[c];
        below[3 * (x - 2 * dir) + c] = back2[c];
        below[3 * (x - 3 * dir) + c] = back3[c];
    }
}

}  // namespace

// The float diffusion's page state: the quantizer of each channel by whole
// value and the two error rows. The three channels are independent chains
// of one loop, so the processor works on them at once. The shares a pixel
// gives the next row are summed in registers, each cell in the order the
// pixels give them, and a cell is stored once no later pixel of the row adds
// to it; a pixel whose error is zero adds zeros, which changes no sum, and
// the next row is never read after the last. Cells outside the row land in
// spare cells on both sides.
struct FloatDiffusion::State {
    static const int kPad = 3 * 3;

    HalftoneImage img;
    const qint16 *jitter;
    bool draft;
    ChannelLookup lk[3];
    size_t rowFloats;
    std::vector<float> errors;

    template <bool Draft>
    void row(int i)
    {
        DiffuseRow<Draft>(img, jitter, i, &errors[size_t(i & 1) * rowFloats + kPad],
                          &errors[size_t((i + 1) & 1) * rowFloats + kPad],
                          [this](int c, quint8 &px, quint8 &code, float err, float &done, int j, float &carry,
                                 float &back1, float &back2, float &back3) {
                              DiffusePixel<Draft>(lk[c], px, code, err, done, j, carry, back1, back2, back3);
                          });
    }
};

FloatDiffusion::FloatDiffusion(const HalftoneImage &img, const HalftoneMode &mode, const qint16 *jitter)
    : m_pState(new State)
{
    State &st = *m_pState;
    st.img = img;
    st.jitter = jitter;
    ChannelQuant ch[3];
    SetUpChannels(mode, true, ch);
    st.draft = ch[0].draft;
    const Weights *weights[3] = {&kWeightsOuter, &kWeightsMiddle, &kWeightsOuter};
    for (int c = 0; c < 3; ++c) {
        ChannelLookup &l = st.lk[c];
        for (int v = 0; v < 256; ++v) {
            const QuantStep &s = ch[c].steps[st.draft ? 0 : ch[c].lookup.step[v]];
            l.byValue[v] = {float(s.errorLevel), s.level, s.code};
        }
        for (int k = 0; k < 3; ++k)
            l.draft[k] = {float(kDraftSteps[k].errorLevel), kDraftSteps[k].level, kDraftSteps[k].code};
        l.next = weights[c]->next;
        l.share[0] = weights[c]->below;
        l.share[1] = weights[c]->back1;
        l.share[2] = weights[c]->back2;
        l.share[3] = weights[c]->back3;
    }
    st.rowFloats = size_t(img.width) * 3 + 2 * State::kPad;
    st.errors.assign(2 * st.rowFloats, 0.0f);
}

FloatDiffusion::~FloatDiffusion()
{
    delete m_pState;
}

void FloatDiffusion::Row(int i)
{
    if (m_pState->draft)
        m_pState->row<true>(i);
    else
        m_pState->row<false>(i);
}

// The quantizer of one channel as the per-pixel diffusion reads it: by the
// whole value clamped to a byte, the error level in sixteenths, the stored
// level and the code.
struct PixelStep {
    int error16;
    quint8 level;
    quint8 code;
};

// One channel of one pixel in sixteenths: the value, its step, the carry
// to the next pixel, and the shares of the next row summed in registers
// (integer sums in any order are the same sums); `done` receives the cell
// three pixels back, which no later pixel of the row adds to.
template <bool Draft>
inline __attribute__((always_inline)) void DiffusePixel16(const PixelStep *table, quint8 &px, quint8 &code,
                                                          int err, int &done, int jitter, int &carry, int &back1,
                                                          int &back2, int &back3)
{
    const int value16 = 16 * int(px) + carry + err;
    const int value = value16 >> 4;     // floor(value16 / 16), negatives too
    const PixelStep &st = Draft ? table[DraftStep(float(value), DRAFT_LOW_THRESHOLD_INT, jitter)]
                                : table[value < 0 ? 0 : value > 255 ? 255 : value];
    px = st.level;
    code = st.code;
    const int e = value16 - st.error16;
    const int next = e / 2, down = e / 4, share1 = e / 8, share2 = e / 16;
    carry = next;
    done = back3 + (e - next - down - share1 - share2);
    back3 = back2 + share2;
    back2 = back1 + share1;
    back1 = down;
}

// The per-pixel pass's page state: the quantizer of each channel and the
// two error rows, in sixteenths. Each cell of the next row is stored once,
// when no later pixel of the row adds to it; cells outside the row land in
// spare cells on both sides, and every cell inside is stored each row.
struct PixelDiffusion::State {
    static const int kPad = 3 * 3;

    HalftoneImage img;
    const qint16 *jitter;
    bool draft;
    PixelStep table[3][256];    // by value, or by draft step
    size_t rowCells;
    std::vector<int> errors;

    template <bool Draft>
    void row(int i)
    {
        DiffuseRow<Draft>(img, jitter, i, &errors[size_t(i & 1) * rowCells + kPad],
                          &errors[size_t((i + 1) & 1) * rowCells + kPad],
                          [this](int c, quint8 &px, quint8 &code, int err, int &done, int j, int &carry,
                                 int &back1, int &back2, int &back3) {
                              DiffusePixel16<Draft>(table[c], px, code, err, done, j, carry, back1, back2, back3);
                          });
    }
};

PixelDiffusion::PixelDiffusion(const HalftoneImage &img, const HalftoneMode &mode, const qint16 *jitter)
    : m_pState(new State)
{
    State &st = *m_pState;
    st.img = img;
    st.jitter = jitter;
    ChannelQuant ch[3];
    SetUpChannels(mode, false, ch);
    st.draft = ch[0].draft;
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) {
            const QuantStep &q = st.draft ? kDraftSteps[std::min(v, 2)] : ch[c].steps[ch[c].lookup.step[v]];
            st.table[c][v] = {16 * int(q.errorLevel), q.level, q.code};
        }
    }
    st.rowCells = size_t(img.width) * 3 + 2 * State::kPad;
    st.errors.assign(2 * st.rowCells, 0);
}

PixelDiffusion::~PixelDiffusion()
{
    delete m_pState;
}

void PixelDiffusion::Row(int i)
{
    if (m_pState->draft)
        m_pState->row<true>(i);
    else
        m_pState->row<false>(i);
}

void PrepareRows(quint8 *rows, int count, int bytesPerLine, int width, const GammaTables &gamma, int dpiMode,
                 bool floatPass)
{
    for (int i = 0; i < count; ++i) {
        quint8 *px = rows + size_t(i) * bytesPerLine;
        for (int x = 0; x < width; ++x, px += 3) {
            if (floatPass)
                BalanceBytes(px);
            int v[3];
            MapBytes(px, gamma, dpiMode, v);
            px[0] = quint8(v[0]);
            px[1] = quint8(v[1]);
            px[2] = quint8(v[2]);
        }
    }
}

void DrawPageJitter(const HalftoneImage &img, const HalftoneMode &mode, bool floatPass, const JitterSource &rand,
                    std::vector<qint16> *out)
{
    out->clear();
    ChannelQuant ch[3];
    SetUpChannels(mode, floatPass, ch);
    if (!ch[0].draft || mode.edOffset == 0)
        return;
    const int w = img.width;
    out->resize(size_t(img.rows) * w);
    for (int i = 0; i < img.rows; ++i) {
        qint16 *row = out->data() + size_t(i) * w;
        for (int n = 0; n < w; ++n)
            row[Walk(i, n, w)] = qint16(DraftJitter(mode.edOffset, rand));
    }
}

void ErrDiffusionFloat(const HalftoneImage &img, const HalftoneMode &mode, const GammaTables &gamma,
                       const RowGate &gate, const JitterSource &rand, HalftoneScratch *scratch)
{
    HalftoneScratch own;
    if (scratch == nullptr)
        scratch = &own;
    DrawPageJitter(img, mode, true, rand, &scratch->jitter);
    const qint16 *jitter = scratch->jitter.empty() ? nullptr : scratch->jitter.data();

    // 1. Balance and mapping read only the pixel's own bytes: every pixel
    // on every core, the mapped values written over the pixel (the pass
    // stores the quantized level there afterwards anyway).
    ParallelRows(img.rows, kChunkRows, UsableCores(), [&](int first, int end) {
        PrepareRows(img.rgb + size_t(first) * img.bytesPerLine, end - first, img.bytesPerLine, img.width, gamma,
                    mode.dpiMode, true);
    });

    // 2. The diffusion itself, row after row on this thread: each row needs
    // the whole row before it, which ends where this one starts.
    FloatDiffusion diffusion(img, mode, jitter);
    for (int i = 0; i < img.rows; ++i) {
        gate(i);
        diffusion.Row(i);
    }
    qDebug("errDiffusion7 finished\n");
}

void errDiffusion4Int(const HalftoneImage &img, const HalftoneMode &mode, const GammaTables &gamma,
                      const RowGate &gate, const JitterSource &rand, HalftoneScratch *scratch)
{
    HalftoneScratch own;
    if (scratch == nullptr)
        scratch = &own;
    DrawPageJitter(img, mode, false, rand, &scratch->jitter);
    const qint16 *jitter = scratch->jitter.empty() ? nullptr : scratch->jitter.data();

    // 1. The mapping reads only the pixel's own bytes: every pixel on every
    // core, the mapped values written over the pixel.
    ParallelRows(img.rows, kChunkRows, UsableCores(), [&](int first, int end) {
        PrepareRows(img.rgb + size_t(first) * img.bytesPerLine, end - first, img.bytesPerLine, img.width, gamma,
                    mode.dpiMode, false);
    });

    // 2. The diffusion, row after row on this thread.
    PixelDiffusion diffusion(img, mode, jitter);
    for (int i = 0; i < img.rows; ++i) {
        gate(i);
        diffusion.Row(i);
    }
    qDebug("errDiffusion4 finished\n");
}
