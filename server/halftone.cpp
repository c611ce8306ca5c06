#include "halftone.h"

#include "parallel_rows.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>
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

constexpr float kBalanceWeight = 1.1f;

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

static inline void MapBytes(const quint8 px[3], const GammaTables &gamma, bool scale600, int out[3])
{
    if (px[2] == 255 || px[1] == 255) {
        for (int c = 0; c < 3; ++c)
            out[c] = px[c];
    } else if (px[0] == 255) {
        out[2] = gamma[1][px[2]];
        out[1] = gamma[1][px[1]];
        out[0] = gamma[1][255];
    } else {
        for (int c = 0; c < 3; ++c)
            out[c] = gamma[2][px[c]];
    }
    if (scale600) {
        for (int c = 0; c < 3; ++c)
            out[c] = Lighten600(out[c]);
    }
}

void BalancePixel(quint8 px[3])
{
    BalanceBytes(px);
}

void MapPixel(const quint8 px[3], const GammaTables &gamma, bool scale600, int out[3])
{
    MapBytes(px, gamma, scale600, out);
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
    int count = 0;

    void build(const Quantizer &q)
    {
        count = q.count;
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

// ---- The row walk of both diffusions ----
//
// A pixel's three channels are independent chains: each channel's value,
// its quantizer step and its carry to the next pixel are worked out on
// their own, and the shares of the next row, which no later pixel of the
// row waits for, in the lanes 0..2 of one four-lane vector (lane 3 stays 0)
// with the compiler's vector extension. On x86-64 each lane operation is one
// SSE2 instruction, float and integer alike. On the board (built for the
// Cortex-A9 with NEON) the integer lanes are NEON, but the float lanes are
// four scalar VFP operations: NEON's float arithmetic flushes denormals, so
// the compiler keeps IEEE float work off it. Built for Debian's armhf
// baseline (no NEON) every lane is scalar. Every lane does exactly the
// operations, in the order, a channel would do on its own, so the sums are
// those of the channel-by-channel walk, bit for bit on every target.

typedef float FloatLanes __attribute__((vector_size(16)));
typedef qint32 IntLanes __attribute__((vector_size(16)));

// What one channel's quantizer gives for one index (a whole value 0..255,
// or the draft step): the error level, and the stored level and the code
// already in the channel's image and code byte.
template <typename Scalar>
struct alignas(16) LaneStep {
    Scalar error;
    quint32 levels;
    quint32 codes;
};

// By whole value, the quantizer's tables run from kBelowByte below 0 to
// 639, beyond where the values of a diffusion stay, so that a value is
// looked up without being clamped to a byte first; one outside (never seen
// in practice) is clamped. The span is a power of two, so that a pixel's
// three indexes are checked with one compare.
const int kBelowByte = 384;
const int kValueSpan = 1024;
static_assert((kValueSpan & (kValueSpan - 1)) == 0, "the span is checked as a power of two");

// An index's entries of the three channels lie side by side, in 64 bytes
// (the fourth entry is unused), so that one address register and the scaled
// index reach all three.
template <typename Scalar>
struct LaneTables {
    LaneStep<Scalar> step[kValueSpan][4];

    const LaneStep<Scalar> &entry(int c, int index) const { return step[index][c]; }
    void set(int c, int index, Scalar error, const QuantStep &s)
    {
        LaneStep<Scalar> &e = step[index][c];
        e.error = error;
        e.levels = quint32(s.level) << (8 * c);
        e.codes = quint32(s.code) << (8 * CodeByte(c));
    }
    // Each channel's entries: by draft step, or by whole value from the
    // step of the value clamped to a byte; error levels times `scale`.
    void fill(const ChannelQuant ch[3], Scalar scale)
    {
        for (int c = 0; c < 3; ++c) {
            if (ch[c].draft) {
                for (int k = 0; k < 3; ++k)
                    set(c, k, Scalar(kDraftSteps[k].errorLevel) * scale, kDraftSteps[k]);
                continue;
            }
            for (int k = 0; k < kValueSpan; ++k) {
                const int v = std::min(std::max(k - kBelowByte, 0), 255);
                const QuantStep &s = ch[c].steps[ch[c].lookup.step[v]];
                set(c, k, Scalar(s.errorLevel) * scale, s);
            }
        }
    }
    const LaneStep<Scalar> &byValue(int c, int whole) const
    {
        if (Q_UNLIKELY(unsigned(whole + kBelowByte) >= unsigned(kValueSpan)))
            whole = whole < 0 ? 0 : 255;
        return step[whole + kBelowByte][c];
    }
    // Entries by index x 16 (Math::Offset): a pixel's three are checked
    // with one compare.
    static bool InSpan(quint32 a, quint32 b, quint32 c) { return (a | b | c) < quint32(kValueSpan * 16); }
    const LaneStep<Scalar> &at(int c, quint32 offset16) const
    {
        static_assert(sizeof(step[0]) == 4 * 16, "an index's entries take 64 bytes");
        return *reinterpret_cast<const LaneStep<Scalar> *>(reinterpret_cast<const char *>(step) + size_t(offset16) * 4
                                                           + size_t(c) * sizeof(LaneStep<Scalar>));
    }
};

// The float diffusion: values in floats, the error spread by the channel's
// weights.
struct FloatLaneMath {
    typedef float Scalar;
    typedef FloatLanes Lanes;

    float next[3];
    FloatLanes share0, share1, share2, share3;

    static float Value(quint8 px, float carry, float err) { return (float(px) + carry) + err; }
    static int Whole(float v) { return int(v); }
    // The index of v's entry in the tables times 16; past the tables when
    // v lies outside them.
    static quint32 Offset(float v)
    {
        const quint32 index = quint32(int(v) + kBelowByte);
        return index < quint32(kValueSpan) ? index * 16 : ~0u;
    }
    static size_t DraftIndex(float v, int jitter) { return size_t(DraftStep(v, DRAFT_LOW_THRESHOLD_FLOAT, jitter)); }
    float Carry(int c, float e) const { return e * next[c]; }
    // The shares of the next row: `done` is the cell three pixels back,
    // which no later pixel of the row adds to; each cell is summed in the
    // order the pixels give to it.
    inline void Spread(FloatLanes e, FloatLanes &done, FloatLanes &back1, FloatLanes &back2,
                       FloatLanes &back3) const
    {
        done = back3 + e * share3;
        back3 = back2 + e * share2;
        back2 = back1 + e * share1;
        back1 = FloatLanes{} + e * share0;
    }
};

// The per-pixel pass: values in whole sixteenths, the error split by
// division rounding towards zero: half to the next pixel, a quarter below,
// an eighth and a sixteenth one and two back, the rest three back.
struct PixelLaneMath {
    typedef qint32 Scalar;
    typedef IntLanes Lanes;

    static qint32 Value(quint8 px, qint32 carry, qint32 err) { return 16 * int(px) + err + carry; }
    // floor(value16 / 16), negatives too.
    static int Whole(qint32 v16) { return v16 >> 4; }
    // The index of v16's entry in the tables times 16, (Whole(v16) +
    // kBelowByte) x 16: the value moved up by the sixteenths below the
    // tables and rounded down to 16, without a shift. Below the tables it
    // wraps past their end.
    static quint32 Offset(qint32 v16) { return (quint32(v16) + quint32(16 * kBelowByte)) & ~15u; }
    static size_t DraftIndex(qint32 v16, int jitter)
    {
        const int v = v16 >> 4;
        return v >= DRAFT_HIGH_THRESHOLD + jitter ? 0 : v >= DRAFT_LOW_THRESHOLD_INT + jitter ? 1 : 2;
    }
    static qint32 Carry(int, qint32 e) { return e / 2; }
    // e / 2^k rounding towards zero: a negative e is raised by 2^k - 1
    // before the shift.
    template <int K>
    static IntLanes Div(IntLanes e, IntLanes sign)
    {
        return (e + (sign & ((1 << K) - 1))) >> K;
    }
    inline void Spread(IntLanes e, IntLanes &done, IntLanes &back1, IntLanes &back2, IntLanes &back3) const
    {
        const IntLanes sign = e >> 31;
        const IntLanes half = Div<1>(e, sign), quarter = Div<2>(e, sign);
        const IntLanes eighth = Div<3>(e, sign), sixteenth = Div<4>(e, sign);
        done = back3 + (e - half - quarter - eighth - sixteenth);
        back3 = back2 + sixteenth;
        back2 = back1 + eighth;
        back1 = quarter;
    }
};

inline bool IsWhite(const quint8 *px) { return (px[0] & px[1] & px[2]) == 255; }

template <typename Lanes>
inline bool NoError(const Lanes &a)
{
    return a[0] == 0 && a[1] == 0 && a[2] == 0;
}

// Where a row's walk stands, Dir its direction (1: left to right): the
// pixel's bytes and code, the cell of the errors it receives and the cell
// of the next row three pixels back, which no later pixel adds to. The
// walk moves pointers rather than indexing by column, so that a pixel's
// addresses cost no arithmetic.
template <int Dir, typename Lanes>
struct RowWalk {
    quint8 *px;
    quint8 *code;
    const Lanes *cur;
    Lanes *done;
    const Lanes *curRow;        // the cell of column 0
    const Lanes *curEnd;        // the cell one past the row's last pixel

    RowWalk(const HalftoneImage &img, int i, const Lanes *cells, Lanes *belowRow) : curRow(cells)
    {
        const int w = img.width;
        const int x = Dir > 0 ? 0 : w - 1;
        px = img.RgbRow(i) + 3 * x;
        code = img.CodeRow(i) + 3 * x;
        cur = curRow + x;
        curEnd = curRow + (Dir > 0 ? w : -1);
        done = belowRow + x - 3 * Dir;
    }
    bool more() const { return cur != curEnd; }
    int x() const { return int(cur - curRow); }
    void step()
    {
        px += 3 * Dir;
        code += 3 * Dir;
        cur += Dir;
        done += Dir;
    }
    // The row's last three cells of the next row, once every pixel is done.
    void end(const Lanes &back1, const Lanes &back2, const Lanes &back3)
    {
        done[0] = back3;
        done[Dir] = back2;
        done[2 * Dir] = back1;
    }
};

// A run of white pixels from the walk's pixel on that receive no error:
// each writes code 0 and passes nothing on, so the partial sums of the next
// row's cells only move along. Leaves the walk at the first pixel after the
// run.
template <int Dir, typename Lanes>
inline void PassWhiteRun(RowWalk<Dir, Lanes> &walk, Lanes &back1, Lanes &back2, Lanes &back3)
{
    do {
        walk.code[0] = walk.code[1] = walk.code[2] = 0;
        *walk.done = back3;
        back3 = back2;
        back2 = back1;
        back1 = Lanes{};
        walk.step();
    } while (walk.more() && IsWhite(walk.px) && NoError(*walk.cur));
}

// A pixel's three levels and codes, each already in its byte.
inline void StorePixel(quint8 *px, quint8 *code, quint32 levels, quint32 codeBytes)
{
    px[0] = quint8(levels);
    px[1] = quint8(levels >> 8);
    px[2] = quint8(levels >> 16);
    code[0] = quint8(codeBytes);
    code[1] = quint8(codeBytes >> 8);
    code[2] = quint8(codeBytes >> 16);
}

// One row of a diffusion, in the row's serpentine direction Dir. `cur`
// holds the errors this row receives, one vector per pixel, `below` gets
// the next row's; the carries and the partial sums of the cells one, two
// and three pixels back stay in registers, a cell is stored once no later
// pixel of the row adds to it, and the row's last three cells are stored
// after it.
//
// A white pixel that receives no error in any channel quantizes to white
// with code 0 and no error when `blankExact` says white is a level of every
// channel: it passes nothing on, so a run of them only moves the partial
// sums along and writes code 0, without the quantizer.
template <bool Draft, int Dir, typename Math>
inline void DiffuseLaneRow(const HalftoneImage &img, const qint16 *jitter, int i, const Math &math,
                           const LaneTables<typename Math::Scalar> &tables, bool blankExact,
                           const typename Math::Lanes *cur, typename Math::Lanes *below)
{
    typedef typename Math::Scalar Scalar;
    typedef typename Math::Lanes Lanes;
    const qint16 *jit = jitter ? jitter + size_t(i) * img.width : nullptr;
    RowWalk<Dir, Lanes> walk(img, i, cur, below);
    Scalar carry0 = 0, carry1 = 0, carry2 = 0;
    Lanes back1{}, back2{}, back3{};
    while (walk.more()) {
        const quint8 *px = walk.px;
        if (blankExact && IsWhite(px) && carry0 == 0 && carry1 == 0 && carry2 == 0 && NoError(*walk.cur)) {
            PassWhiteRun(walk, back1, back2, back3);
            continue;
        }
        const Lanes &err = *walk.cur;
        const Scalar v0 = Math::Value(px[0], carry0, err[0]);
        const Scalar v1 = Math::Value(px[1], carry1, err[1]);
        const Scalar v2 = Math::Value(px[2], carry2, err[2]);
        const LaneStep<Scalar> *s0, *s1, *s2;
        if (Draft) {
            const int j = jit ? jit[walk.x()] : 0;
            s0 = &tables.entry(0, Math::DraftIndex(v0, j));
            s1 = &tables.entry(1, Math::DraftIndex(v1, j));
            s2 = &tables.entry(2, Math::DraftIndex(v2, j));
        } else {
            const quint32 o0 = Math::Offset(v0), o1 = Math::Offset(v1), o2 = Math::Offset(v2);
            if (Q_LIKELY(LaneTables<Scalar>::InSpan(o0, o1, o2))) {
                s0 = &tables.at(0, o0);
                s1 = &tables.at(1, o1);
                s2 = &tables.at(2, o2);
            } else {
                s0 = &tables.byValue(0, Math::Whole(v0));
                s1 = &tables.byValue(1, Math::Whole(v1));
                s2 = &tables.byValue(2, Math::Whole(v2));
            }
        }
        const Scalar e0 = v0 - s0->error, e1 = v1 - s1->error, e2 = v2 - s2->error;
        carry0 = math.Carry(0, e0);
        carry1 = math.Carry(1, e1);
        carry2 = math.Carry(2, e2);
        const quint32 levels = s0->levels | s1->levels | s2->levels;
        const quint32 codeBytes = s0->codes | s1->codes | s2->codes;
        StorePixel(walk.px, walk.code, levels, codeBytes);
        const Lanes e = {e0, e1, e2, 0};
        math.Spread(e, *walk.done, back1, back2, back3);
        walk.step();
    }
    walk.end(back1, back2, back3);
}

// The float diffusion's quantizer as lane arithmetic, for fixed tables
// whose thresholds fall from step to step (all whole, 1..255, but the last
// one's 0): a value reaches step k's threshold exactly when its whole value
// does, and a value that reaches one threshold reaches all later ones, so
// the step taken is the first one reached, and its error level is picked
// from the compare masks without a conversion or a lookup on the chain from
// one pixel to the next. Lanes past a channel's steps never reach theirs.
// With more steps the compares cost more than the lookup they spare.
const int kMaxCompareSteps = 4;

struct CompareQuant {
    int steps = 0;                              // 0: not usable
    FloatLanes threshold[kMaxCompareSteps - 1];
    FloatLanes level[kMaxCompareSteps];         // error levels

    void build(const ChannelQuant ch[3])
    {
        steps = 0;
        int count = 0;
        for (int c = 0; c < 3; ++c) {
            if (ch[c].draft)
                return;
            const QuantStep *st = ch[c].steps;
            const int n = ch[c].lookup.count;
            if (n < 2 || n > kMaxCompareSteps || st[n - 1].threshold != 0)
                return;
            for (int k = 0; k + 1 < n; ++k) {
                if (st[k].threshold < 1 || st[k].threshold > 255 || (k > 0 && st[k].threshold >= st[k - 1].threshold))
                    return;
            }
            count = std::max(count, n);
        }
        for (int c = 0; c < 4; ++c) {
            const QuantStep *st = c < 3 ? ch[c].steps : nullptr;
            const int n = c < 3 ? ch[c].lookup.count : 0;
            for (int k = 0; k < count; ++k) {
                // A channel with fewer steps repeats its last one: never
                // reached before it (threshold above any value), then taken.
                const int j = std::min(k, n - 1);
                if (k + 1 < count)
                    threshold[k][c] = st && j == k && k + 1 < n ? float(st[k].threshold) : 1e30f;
                level[k][c] = st ? float(st[j].errorLevel) : 0.0f;
            }
        }
        steps = count;
    }
};

// a[First] | .. | a[First + Count - 1], in a tree rather than a chain.
template <int First, int Count>
inline IntLanes OrTree(const IntLanes *a)
{
    if constexpr (Count == 1)
        return a[First];
    else
        return OrTree<First, Count / 2>(a) | OrTree<First + Count / 2, Count - Count / 2>(a);
}

// The error of each lane's value against the step it takes, the first
// one reached, else the last: the value less each step's level is worked
// out beside the compares, and as the masks are nested (reaching step k
// means reaching every later one) exactly one difference is kept.
template <int Steps>
inline FloatLanes CompareError(const CompareQuant &q, FloatLanes v)
{
    IntLanes reached[Steps - 1];
    for (int k = 0; k < Steps - 1; ++k)
        reached[k] = v >= q.threshold[k];
    IntLanes pick[Steps];
    pick[0] = (IntLanes)(v - q.level[0]) & reached[0];
    for (int k = 1; k < Steps - 1; ++k)
        pick[k] = (IntLanes)(v - q.level[k]) & (reached[k] & ~reached[k - 1]);
    pick[Steps - 1] = (IntLanes)(v - q.level[Steps - 1]) & ~reached[Steps - 2];
    return (FloatLanes)OrTree<0, Steps>(pick);
}

// DiffuseLaneRow of the float diffusion with fixed tables, its three
// channels' chains in one vector: value, error level, error and carry are
// worked out in the lanes, each lane in the order a channel does on its
// own. The stored levels and codes, which no later pixel waits for, come
// from the tables by whole value as before.
template <int Steps, int Dir>
inline void DiffuseFloatLanes(const HalftoneImage &img, int i, const FloatLaneMath &math, const CompareQuant &q,
                              const LaneTables<float> &tables, bool blankExact, const FloatLanes *cur,
                              FloatLanes *below)
{
    RowWalk<Dir, FloatLanes> walk(img, i, cur, below);
    const FloatLanes next = {math.next[0], math.next[1], math.next[2], 0.0f};
    FloatLanes carry{};
    FloatLanes back1{}, back2{}, back3{};
    while (walk.more()) {
        const quint8 *px = walk.px;
        if (blankExact && IsWhite(px) && NoError(carry) && NoError(*walk.cur)) {
            PassWhiteRun(walk, back1, back2, back3);
            continue;
        }
        const FloatLanes p = {float(px[0]), float(px[1]), float(px[2]), 0.0f};
        const FloatLanes v = (p + carry) + *walk.cur;
        const FloatLanes e = CompareError<Steps>(q, v);
        carry = e * next;
        const LaneStep<float> &s0 = tables.byValue(0, int(v[0]));
        const LaneStep<float> &s1 = tables.byValue(1, int(v[1]));
        const LaneStep<float> &s2 = tables.byValue(2, int(v[2]));
        const quint32 levels = s0.levels | s1.levels | s2.levels;
        const quint32 codeBytes = s0.codes | s1.codes | s2.codes;
        StorePixel(walk.px, walk.code, levels, codeBytes);
        math.Spread(e, *walk.done, back1, back2, back3);
        walk.step();
    }
    walk.end(back1, back2, back3);
}

// White (every byte 255) is an exact level with code 0 for every index a
// white pixel without error can take: the whole value 255, or at draft the
// step 255 reaches with any jitter of the page.
bool WhiteIsExact(const ChannelQuant ch[3], const HalftoneMode &mode)
{
    for (int c = 0; c < 3; ++c) {
        if (ch[c].draft) {
            const int range = mode.edOffset;
            const int highestJitter = range == 0 ? 0 : range - 1 - range / 2;
            if (255 < DRAFT_HIGH_THRESHOLD + highestJitter)
                return false;
            continue;
        }
        const QuantStep &s = ch[c].steps[ch[c].lookup.step[255]];
        if (s.level != 255 || s.errorLevel != 255 || s.code != 0)
            return false;
    }
    return true;
}

// The error rows of a diffusion: two rows of one vector per pixel, with
// spare cells on both sides for the shares that fall outside the row.
template <typename Lanes>
struct ErrorRows {
    static const int kPad = 3;

    size_t rowCells = 0;
    std::vector<Lanes> cells;

    void reset(int width)
    {
        rowCells = size_t(width) + 2 * kPad;
        cells.assign(2 * rowCells, Lanes{});
    }
    Lanes *of(int i) { return &cells[size_t(i & 1) * rowCells + kPad]; }
};

// Calls f with row i's direction (1: left to right) as a constant, so that
// each direction's walk is compiled on its own.
template <typename F>
inline void InDirectionOf(int i, F &&f)
{
    if ((i % 2) == 0)
        f(std::integral_constant<int, 1>());
    else
        f(std::integral_constant<int, -1>());
}

// A diffusion's page state: the quantizer tables of the three lanes, the
// lane arithmetic and the two error rows, set up for one page.
template <typename Math, typename Value, typename Lanes>
struct LaneDiffusion {
    HalftoneImage img;
    const qint16 *jitter = nullptr;
    bool draft = false;
    bool blankExact = false;
    Math math;
    LaneTables<Value> tables;
    ErrorRows<Lanes> errors;

    // errorScale: what one step of a level is in the lanes' error units.
    void setUp(const HalftoneImage &image, const HalftoneMode &mode, const qint16 *jitterRow, bool floatPass,
               Value errorScale)
    {
        img = image;
        jitter = jitterRow;
        ChannelQuant ch[3];
        SetUpChannels(mode, floatPass, ch);
        draft = ch[0].draft;
        blankExact = WhiteIsExact(ch, mode);
        tables.fill(ch, errorScale);
        errors.reset(img.width);
        if (floatPass)
            compare.build(ch);
    }

    bool RowByCompare(int i);

    CompareQuant compare;      // the float diffusion's lane quantizer, when usable

    void row(int i)
    {
        if (compare.steps != 0 && RowByCompare(i))
            return;
        const Lanes *cur = errors.of(i);
        Lanes *below = errors.of(i + 1);
        InDirectionOf(i, [&](auto dir) {
            if (draft)
                DiffuseLaneRow<true, decltype(dir)::value>(img, jitter, i, math, tables, blankExact, cur, below);
            else
                DiffuseLaneRow<false, decltype(dir)::value>(img, jitter, i, math, tables, blankExact, cur, below);
        });
    }
};

template <typename Math, typename Value, typename Lanes>
bool LaneDiffusion<Math, Value, Lanes>::RowByCompare(int)
{
    return false;
}

template <>
bool LaneDiffusion<FloatLaneMath, float, FloatLanes>::RowByCompare(int i)
{
    FloatLanes *cur = errors.of(i), *below = errors.of(i + 1);
    const int steps = compare.steps;
    if (steps != 2 && steps != 4)
        return false;
    InDirectionOf(i, [&](auto dir) {
        if (steps == 2)
            DiffuseFloatLanes<2, decltype(dir)::value>(img, i, math, compare, tables, blankExact, cur, below);
        else
            DiffuseFloatLanes<4, decltype(dir)::value>(img, i, math, compare, tables, blankExact, cur, below);
    });
    return true;
}

}  // namespace

// The float diffusion: its lanes weigh the shares per channel. A pixel
// whose error is zero adds zeros, which changes no sum, and the next row is
// never read after the last.
struct FloatDiffusion::State : LaneDiffusion<FloatLaneMath, float, FloatLanes> {
};

FloatDiffusion::FloatDiffusion(const HalftoneImage &img, const HalftoneMode &mode, const qint16 *jitter)
    : m_pState(new State)
{
    State &st = *m_pState;
    st.setUp(img, mode, jitter, true, 1.0f);
    const Weights *weights[3] = {&kWeightsOuter, &kWeightsMiddle, &kWeightsOuter};
    for (int c = 0; c < 3; ++c) {
        st.math.next[c] = weights[c]->next;
        st.math.share0[c] = weights[c]->below;
        st.math.share1[c] = weights[c]->back1;
        st.math.share2[c] = weights[c]->back2;
        st.math.share3[c] = weights[c]->back3;
    }
    st.math.share0[3] = st.math.share1[3] = st.math.share2[3] = st.math.share3[3] = 0.0f;
}

FloatDiffusion::~FloatDiffusion()
{
    delete m_pState;
}

void FloatDiffusion::Row(int i)
{
    m_pState->row(i);
}

// The per-pixel pass: error levels and error rows in sixteenths. Every cell
// inside the row is stored each row.
struct PixelDiffusion::State : LaneDiffusion<PixelLaneMath, qint32, IntLanes> {
};

PixelDiffusion::PixelDiffusion(const HalftoneImage &img, const HalftoneMode &mode, const qint16 *jitter)
    : m_pState(new State)
{
    m_pState->setUp(img, mode, jitter, false, 16);
}

PixelDiffusion::~PixelDiffusion()
{
    delete m_pState;
}

void PixelDiffusion::Row(int i)
{
    m_pState->row(i);
}

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a pixel's bytes are taken from the low end of a word");

typedef quint32 WordLanes __attribute__((vector_size(16)));
typedef qint16 HalfLanes __attribute__((vector_size(16)));
typedef quint16 UHalfLanes __attribute__((vector_size(16)));

// Lanes that hold 0..255 compared as 16-bit halves (the upper ones are 0):
// one instruction on SSE2 (and on the board's NEON), where 32-bit ones take
// several on SSE2.
inline IntLanes Max(IntLanes a, IntLanes b)
{
    const HalfLanes x = HalfLanes(a), y = HalfLanes(b);
    return IntLanes(x > y ? x : y);
}

inline IntLanes Min(IntLanes a, IntLanes b)
{
    const HalfLanes x = HalfLanes(a), y = HalfLanes(b);
    return IntLanes(x < y ? x : y);
}

// The balance's k of a spread d = 0..255 is int(d * 0.05f), which is
// d * 205 >> 12 for each of them: checked here for every spread.
constexpr bool SpreadShareIsExact()
{
    for (int d = 0; d < 256; ++d) {
        if (int(float(d) * ((kBalanceWeight - 1.0f) / 2.0f)) != (d * 205) >> 12)
            return false;
    }
    return true;
}
static_assert(SpreadShareIsExact(), "the balance's k is not the spread * 205 >> 12");

// The balance of four pixels at once, a pixel in each lane and each of its
// bytes in its own vector. The middle byte's stretch is worked out with the
// float operations BalanceBytes does, in its order, so the bytes come out
// the same; a pixel whose bytes are all equal comes out as it went in here
// too (k is 0 and every byte is the largest).
inline void BalanceLanes(IntLanes b[3])
{
    const IntLanes L = Max(b[0], Max(b[1], b[2]));
    const IntLanes S = Min(b[0], Min(b[1], b[2]));
    const IntLanes d = L - S;
    const IntLanes k = Min(Min(IntLanes(UHalfLanes(d) * 205) >> 12, 255 - L), S);
    // The byte that is neither the largest nor the smallest is the middle
    // one, the sum's rest; only its stretch is taken. Equal bytes divide
    // by 1 instead of 0; their stretch is not taken.
    const FloatLanes low = __builtin_convertvector(S - k, FloatLanes);
    const FloatLanes span = __builtin_convertvector(d + k + k, FloatLanes);
    const FloatLanes fd = __builtin_convertvector(Max(d, IntLanes{} + 1), FloatLanes);
    const IntLanes over = b[0] + b[1] + b[2] - L - S - S;
    const IntLanes m = __builtin_convertvector(low + __builtin_convertvector(over, FloatLanes) * span / fd, IntLanes);
    const IntLanes up = L + k, down = S - k;
    for (int c = 0; c < 3; ++c)
        b[c] = b[c] == L ? up : b[c] == S ? down : m;
}

// The mapping as three byte tables one after the other: unmapped, table 1
// and table 2, each with the resolution's scaling applied.
struct MapTables {
    quint8 t[3 * 256];

    MapTables(const GammaTables &gamma, bool scale600)
    {
        for (int v = 0; v < 256; ++v) {
            int same = v, one = gamma[1][v], two = gamma[2][v];
            if (scale600) {
                same = Lighten600(same);
                one = Lighten600(one);
                two = Lighten600(two);
            }
            t[v] = quint8(same);
            t[256 + v] = quint8(one);
            t[512 + v] = quint8(two);
        }
    }
};

// MapBytes' three cases, as the table a pixel takes: byte 1 or 2 white,
// unmapped (0); else byte 0 white, table 1 (byte 0 then gets table 1's
// value of 255); else table 2.
inline int TableOf(int b0, int b1, int b2)
{
    return b1 == 255 || b2 == 255 ? 0 : b0 == 255 ? 1 : 2;
}

inline quint32 LoadWord(const quint8 *p)
{
    quint32 w;
    std::memcpy(&w, p, 4);
    return w;
}

// Four pixels from px on, balanced and mapped. Each pixel is read as a word
// that holds the next pixel's first byte too, so a block is taken only
// while a pixel follows it.
inline void BalanceAndMapFour(quint8 *px, const MapTables &tables)
{
    const WordLanes w = {LoadWord(px), LoadWord(px + 3), LoadWord(px + 6), LoadWord(px + 9)};
    IntLanes b[3] = {IntLanes(w & 255), IntLanes((w >> 8) & 255), IntLanes((w >> 16) & 255)};
    BalanceLanes(b);
    // Each pixel's bytes and its table in a word, read back byte by byte.
    const IntLanes table = b[1] == 255 || b[2] == 255 ? IntLanes{} : b[0] == 255 ? IntLanes{} + 1 : IntLanes{} + 2;
    const WordLanes words = WordLanes(b[0] | b[1] << 8 | b[2] << 16 | table << 24);
    quint8 bytes[16];
    std::memcpy(bytes, &words, sizeof(bytes));
    for (int j = 0; j < 4; ++j) {
        const quint8 *p = bytes + 4 * j;
        const quint8 *t = tables.t + 256 * p[3];
        px[3 * j] = t[p[0]];
        px[3 * j + 1] = t[p[1]];
        px[3 * j + 2] = t[p[2]];
    }
}

}  // namespace

void PrepareRows(quint8 *rows, int count, int bytesPerLine, int width, const GammaTables &gamma, bool scale600,
                 bool floatPass)
{
    const MapTables tables(gamma, scale600);
    for (int i = 0; i < count; ++i) {
        quint8 *px = rows + size_t(i) * bytesPerLine;
        int x = 0;
        for (; floatPass && x + 4 < width; x += 4, px += 12)
            BalanceAndMapFour(px, tables);
        for (; x < width; ++x, px += 3) {
            if (floatPass)
                BalanceBytes(px);
            const quint8 *t = tables.t + 256 * TableOf(px[0], px[1], px[2]);
            px[0] = t[px[0]];
            px[1] = t[px[1]];
            px[2] = t[px[2]];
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
                    InkScale600(mode), true);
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
                    InkScale600(mode), false);
    });

    // 2. The diffusion, row after row on this thread.
    PixelDiffusion diffusion(img, mode, jitter);
    for (int i = 0; i < img.rows; ++i) {
        gate(i);
        diffusion.Row(i);
    }
    qDebug("errDiffusion4 finished\n");
}
