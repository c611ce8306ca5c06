#include "pass_split.h"

#include "drop_tables.h"
#include "page_settings.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace {

// The sharing's random source: std::minstd_rand's sequence (x' = 48271 x
// mod 2^31 - 1), worked out with the modulus's own shape so that a row's
// draws stay in a register.
const quint32 kRandModulus = 2147483647u;
thread_local quint32 g_SplitState = 1;

struct SplitRandom {
    quint32 x;
    inline int operator()()
    {
        const quint64 p = quint64(x) * 48271u;
        quint32 r = quint32(p & kRandModulus) + quint32(p >> 31);
        if (r >= kRandModulus)
            r -= kRandModulus;
        x = r;
        return int(r);
    }
};

// The thread's own source, for the functions of one pixel.
struct ThreadRandom {
    inline int operator()()
    {
        SplitRandom r{g_SplitState};
        const int v = r();
        g_SplitState = r.x;
        return v;
    }
};

// Values the sharing derives from a draw or a code, worked out once: the
// same float expressions as in the rule, so the same bits.
struct SplitTables {
    quint8 count[2][256];       // [draft][code]: the drops of a code
    float raise[30];            // (v mod 30) / 100
    float threshold9[9];        // (v mod 9) / 10 + 0.3
    float threshold7[7];        // (v mod 7) / 10 + 0.2
    float threshold5[5];        // (v mod 5) / 10 + 0.1

    SplitTables()
    {
        for (int c = 0; c < 256; ++c) {
            count[0][c] = quint8(DropUnits(quint8(c)));
            count[1][c] = quint8(DropUnits(quint8(c)) / 2);
        }
        for (int i = 0; i < 30; ++i)
            raise[i] = i / 100.0f;
        for (int i = 0; i < 9; ++i)
            threshold9[i] = i / 10.0f + 0.3f;
        for (int i = 0; i < 7; ++i)
            threshold7[i] = i / 10.0f + 0.2f;
        for (int i = 0; i < 5; ++i)
            threshold5[i] = i / 10.0f + 0.1f;
    }
};
const SplitTables g_Split;

const int kModeDraft = NOZZLE_MODE_DRAFT;
const int kModeFixed4 = 2;      // every count gives code 4
const int kModeNone = 3;        // no drops
const quint8 kDraftRemain = 8;  // a draft drop left in the earlier pass
const quint8 kDraftDrop = 2;    // a draft drop given to the later pass
const quint8 kFixedCode = 4;
const float kSmallRatio = 0.25f;

template <size_t N>
quint8 clampedCode(const quint8 (&table)[N], int k)
{
    return table[std::min(std::max(k, 0), static_cast<int>(N) - 1)];
}

// Earlier code keeps everything: the later copy prints nothing of this pixel.
void moveNothing(quint8 *imgLate, quint8 *codeLate)
{
    *codeLate = 0;
    *imgLate = 255;
}

void moveAll(quint8 *imgEarly, quint8 *imgLate, quint8 *codeEarly, quint8 *codeLate)
{
    *codeLate = *codeEarly;
    *imgLate = *imgEarly;
    *codeEarly = 0;
    *imgEarly = 255;
}

enum class Variant { Table, TableV2, Bits };

// The head of the rule, for a pixel of n drops: its draws, the ratio raised
// below the small ratio, x (the carry and the pixel's shared drops) and the
// threshold h of the fraction; false (no drops, nothing moves) when n is 0.
template <Variant variant, class Rand>
inline bool shareHead(int n, float ratio, float carry, Rand &rand, float &x, float &h)
{
    int value = 0;
    if (variant != Variant::Table)
        value = rand();
    if (n == 0)
        return false;
    if (ratio < kSmallRatio)
        ratio += g_Split.raise[(variant == Variant::Table ? rand() : value) % 30];
    x = carry + n * ratio;
    switch (variant) {
    case Variant::Table: h = g_Split.threshold9[rand() % 9]; break;
    case Variant::TableV2: h = g_Split.threshold7[value % 7]; break;
    default: h = g_Split.threshold5[value % 5]; break;
    }
    return true;
}

// The shared rule of the three sharing functions; they differ in where the
// random values come from, how the remaining code is found and what the image
// bytes show after a partial move.
template <Variant variant, class Rand>
inline float shareDrops(int t, quint8 *imgEarly, quint8 *imgLate, quint8 *codeEarly, quint8 *codeLate,
                        float ratio, float carry, Rand &rand)
{
    const int n = g_Split.count[t == kModeDraft][*codeEarly];
    float x, h;
    if (!shareHead<variant>(n, ratio, carry, rand, x, h)) {
        moveNothing(imgLate, codeLate);
        return carry;
    }

    // Moves m of the n drops (0 < m < n).
    auto movePart = [&](int m) {
        if (variant == Variant::Bits) {
            quint8 moved = 0;
            split_2(codeEarly, &moved, t == kModeDraft ? 2 * m : m);
            *codeLate = moved;
        } else {
            *codeLate = split(t, m);
            *codeEarly = variant == Variant::Table ? drop(t, *codeLate, n - m)
                                                   : drop_v2(t, *codeLate, n - m);
        }
        if (variant != Variant::Table) {
            *imgEarly = drop_to_image(t, n - m);
            *imgLate = drop_to_image(t, m);
        }
    };

    if (x >= 1.0f) {
        const int m = static_cast<int>(x);
        if (m >= n) {
            moveAll(imgEarly, imgLate, codeEarly, codeLate);
            return x - m;
        }
        if (x - m <= h) {
            movePart(m);
            return x - m;
        }
        if (m + 1 >= n)
            moveAll(imgEarly, imgLate, codeEarly, codeLate);
        else
            movePart(m + 1);
        return x - (m + 1);
    }
    if (x > h) {
        if (n == 1) {
            *codeLate = t == kModeDraft ? kDraftDrop : 1;
            *codeEarly = 0;
            *imgEarly = 255;
        } else {
            movePart(1);
        }
        return x - 1.0f;
    }
    moveNothing(imgLate, codeLate);
    return x;
}

}  // namespace

void SplitSeed(uint seed)
{
    // As std::minstd_rand seeds itself.
    g_SplitState = seed % kRandModulus;
    if (g_SplitState == 0)
        g_SplitState = 1;
}

int SplitRand()
{
    ThreadRandom r;
    return r();
}

quint32 SplitState()
{
    return g_SplitState;
}

void SetSplitState(quint32 state)
{
    g_SplitState = state;
}

namespace {

quint32 MulMod(quint32 a, quint32 b)
{
    const quint64 p = quint64(a) * b;
    quint64 r = (p & kRandModulus) + (p >> 31);
    r = (r & kRandModulus) + (r >> 31);
    return quint32(r >= kRandModulus ? r - kRandModulus : r);
}

}  // namespace

quint32 SplitStateAfter(quint32 state, quint64 n)
{
    // x after n draws is 48271^n x.
    quint32 factor = 1, power = 48271u;
    for (; n; n >>= 1) {
        if (n & 1)
            factor = MulMod(factor, power);
        power = MulMod(power, power);
    }
    return MulMod(state, factor);
}

int SplitDropCount(int t, quint8 code)
{
    const int units = DropUnits(code);
    return t == kModeDraft ? units / 2 : units;
}

quint8 DropCntToMask(int t, int k)
{
    if (t > kModeNone)
        return clampedCode(Nozzle_4_Mask, k);
    switch (t) {
    case NOZZLE_MODE_NORMAL: return clampedCode(Nozzle_0_Mask, k);
    case kModeDraft: return clampedCode(Nozzle_1_Mask, k);
    case kModeFixed4: return kFixedCode;
    default: return 0;
    }
}

quint8 split(int t, int m)
{
    return DropCntToMask(t, m);
}

// The code the earlier pass keeps of a shared pixel: the two sharings differ
// only in their tables and in the draft code.
quint8 dropFrom(int t, quint8 later, int remaining,
                const quint8 (&high)[DROP_TABLE_ROWS][DROP_TABLE_ROWS],
                const quint8 (&normal)[DROP_TABLE1_ROWS][DROP_TABLE1_ROWS], quint8 draft)
{
    if (remaining <= 0)
        return 0;
    const int row = DropTableRow(later);
    if (t > kModeNone) {
        if (row >= DROP_TABLE_ROWS || remaining > DROP_TABLE_ROWS)
            return 0;
        return high[row][remaining - 1];
    }
    switch (t) {
    case NOZZLE_MODE_NORMAL:
        if (row >= DROP_TABLE1_ROWS || remaining > DROP_TABLE1_ROWS)
            return 0;
        return normal[row][remaining - 1];
    case kModeDraft: return draft;
    case kModeFixed4: return kFixedCode;
    default: return 0;
    }
}

quint8 drop(int t, quint8 later, int remaining)
{
    return dropFrom(t, later, remaining, drop_table, drop_table1, kDraftRemain);
}

quint8 drop_v2(int t, quint8 later, int remaining)
{
    return dropFrom(t, later, remaining, drop_table_v2, drop_table1_v2, kDraftDrop);
}

void split_2(quint8 *src, quint8 *dst, int wanted)
{
    int moved = 0;
    quint8 out = 0;
    for (int bit = 1; bit < 8; bit += 2) {
        if (!(*src & (1u << bit)))
            continue;
        if (moved + 2 > wanted)
            break;
        *src = static_cast<quint8>(*src & ~(1u << bit));
        out = static_cast<quint8>(out | (1u << bit));
        moved += 2;
    }
    for (int bit = 0; bit < 8 && moved < wanted; bit += 2) {
        if (!(*src & (1u << bit)))
            continue;
        *src = static_cast<quint8>(*src & ~(1u << bit));
        out = static_cast<quint8>(out | (1u << bit));
        moved += 1;
    }
    *dst = out;
}

quint8 drop_to_image(int t, int count)
{
    if (count < 0)
        count = 0;
    if (t > kModeNone)
        return clampedCode(PreviewGrey_High, count);
    switch (t) {
    case NOZZLE_MODE_NORMAL:
        return count < PREVIEW_NORMAL_COUNTS ? PreviewGrey_Normal[count] : 0;
    case kModeDraft:
    case kModeFixed4:
        return count == 0 ? 255 : count == 1 ? 127 : 0;
    default:
        return 0;
    }
}

float split_data(int t, quint8 *imgEarly, quint8 *imgLate, quint8 *codeEarly, quint8 *codeLate,
                 float ratio, float carry)
{
    ThreadRandom rand;
    return shareDrops<Variant::Table>(t, imgEarly, imgLate, codeEarly, codeLate, ratio, carry, rand);
}

float split_data_v2(int t, quint8 *imgEarly, quint8 *imgLate, quint8 *codeEarly, quint8 *codeLate,
                    float ratio, float carry)
{
    ThreadRandom rand;
    return shareDrops<Variant::TableV2>(t, imgEarly, imgLate, codeEarly, codeLate, ratio, carry, rand);
}

float split_data_v3(int t, quint8 *imgEarly, quint8 *imgLate, quint8 *codeEarly, quint8 *codeLate,
                    float ratio, float carry)
{
    ThreadRandom rand;
    return shareDrops<Variant::Bits>(t, imgEarly, imgLate, codeEarly, codeLate, ratio, carry, rand);
}

namespace {

// What a pixel's sharing can come to in one nozzle mode, by drop counts:
// the codes and preview greys of a partial move, worked out once from the
// functions of one pixel.
struct ModeTables {
    static const int kCounts = 13;      // drops 0..12
    quint8 late[kCounts];               // split(t, m)
    quint8 early[kCounts][kCounts];     // drop(t, split(t, m), n - m), by [n][m]
    quint8 earlyV2[kCounts][kCounts];   // drop_v2(...)
    quint8 grey[kCounts];               // drop_to_image(t, count)
    quint8 bitsLeft[256][2 * kCounts];  // split_2(code, .., wanted): what stays
    quint8 bitsMoved[256][2 * kCounts]; // and what moves
    quint8 single;                      // the code of one moved drop when the pixel had one
    bool draft;

    void build(int t)
    {
        draft = t == kModeDraft;
        single = draft ? kDraftDrop : 1;
        for (int m = 0; m < kCounts; ++m) {
            late[m] = split(t, m);
            grey[m] = drop_to_image(t, m);
            for (int n = 0; n < kCounts; ++n) {
                early[n][m] = drop(t, late[m], n - m);
                earlyV2[n][m] = drop_v2(t, late[m], n - m);
            }
        }
        for (int c = 0; c < 256; ++c)
            for (int w = 0; w < 2 * kCounts; ++w) {
                quint8 code = quint8(c), moved = 0;
                split_2(&code, &moved, w);
                bitsLeft[c][w] = code;
                bitsMoved[c][w] = moved;
            }
    }
};

// The nozzle modes by what their tables hold: 0 normal, 1 draft, 2 and 3,
// and everything above 3 high.
struct AllModeTables {
    ModeTables mode[5];
    AllModeTables()
    {
        for (int t = 0; t < 5; ++t)
            mode[t].build(t);
    }
};

// The factor that moves the random source over the draws of a blank block
// (one per byte).
const int kBlankBlock = BLANK_BLOCK_PIXELS;
const quint32 g_BlankBlockDraws = SplitStateAfter(1, 3 * kBlankBlock);

const ModeTables &TablesOf(int t)
{
    static const AllModeTables tables;
    return tables.mode[t > kModeNone ? 4 : t];
}

// shareDrops for a whole row: the same rule, with the cases of a pixel
// chosen by arithmetic and their codes taken from the mode's tables, so the
// processor does not guess at the random draws.
template <Variant variant, class Rand>
inline float shareDropsInRow(const ModeTables &T, const quint8 *count, quint8 *imgEarly, quint8 *imgLate,
                             quint8 *codeEarly, quint8 *codeLate, float ratio, float carry, Rand &rand)
{
    const quint8 ce = *codeEarly;
    const int n = count[ce];
    float x, h;
    if (!shareHead<variant>(n, ratio, carry, rand, x, h)) {
        moveNothing(imgLate, codeLate);
        return carry;
    }
    // sub: the whole drops taken off x; moved: the drops that move.
    const bool big = x >= 1.0f;
    const int m = big ? int(x) : 0;
    const bool up = big ? (m < n && x - m > h) : x > h;
    const int sub = m + int(up);
    const int moved = sub < n ? sub : n;
    enum { kNothing, kAll, kPart, kSingle };
    const int kind = moved == 0 ? kNothing : (!big && n == 1) ? kSingle : moved == n ? kAll : kPart;

    const quint8 ie = *imgEarly, il = *imgLate;
    quint8 partLate, partEarly, partImgEarly = ie, partImgLate = il;
    if (variant == Variant::Bits) {
        const int wanted = T.draft ? 2 * moved : moved;
        partLate = T.bitsMoved[ce][wanted];
        partEarly = T.bitsLeft[ce][wanted];
    } else {
        partLate = T.late[moved];
        partEarly = variant == Variant::Table ? T.early[n][moved] : T.earlyV2[n][moved];
    }
    if (variant != Variant::Table) {
        partImgEarly = T.grey[n - moved];
        partImgLate = T.grey[moved];
    }
    const quint8 codesLate[4] = {0, ce, partLate, T.single};
    const quint8 codesEarly[4] = {ce, 0, partEarly, 0};
    const quint8 imgsLate[4] = {255, ie, partImgLate, il};
    const quint8 imgsEarly[4] = {ie, 255, partImgEarly, 255};
    *codeLate = codesLate[kind];
    *codeEarly = codesEarly[kind];
    *imgLate = imgsLate[kind];
    *imgEarly = imgsEarly[kind];
    return x - sub;
}

template <Variant V>
void shareRow(int t, quint8 *imgEarly, quint8 *imgLate, quint8 *dropEarly, quint8 *dropLate, int width,
              bool rightToLeft, float ratio)
{
    SplitRandom rand{g_SplitState};
    float carry[3] = {0.0f, 0.0f, 0.0f};
    if (t < 0) {
        for (int i = 0; i < width; ++i) {
            const int x = rightToLeft ? width - 1 - i : i;
            for (int b = 0; b < 3; ++b)
                carry[b] = shareDrops<V>(t, GetPixelPtr(imgEarly, x, 2 - b), GetPixelPtr(imgLate, x, 2 - b),
                                         GetPixelPtr(dropEarly, x, b), GetPixelPtr(dropLate, x, b), ratio,
                                         carry[b], rand);
        }
        g_SplitState = rand.x;
        return;
    }
    const ModeTables &tables = TablesOf(t);
    const quint8 *count = g_Split.count[t == kModeDraft];
    for (int i = 0; i < width; ++i) {
        // A block of pixels without drops in the earlier copy moves
        // nothing: the later copy is blank there, the carries stay and
        // each byte takes its draw (split_data draws nothing there).
        if (i % kBlankBlock == 0 && width - i >= kBlankBlock) {
            const int first = rightToLeft ? width - i - kBlankBlock : i;
            if (IsBlankBlock(dropEarly + 3 * first)) {
                std::memset(dropLate + 3 * first, 0, 3 * kBlankBlock);
                std::memset(imgLate + 3 * first, 255, 3 * kBlankBlock);
                if (V != Variant::Table)
                    rand.x = MulMod(rand.x, g_BlankBlockDraws);
                i += kBlankBlock - 1;
                continue;
            }
        }
        const int x = rightToLeft ? width - 1 - i : i;
        for (int b = 0; b < 3; ++b) {
            // Drop byte b holds the code of image byte 2 - b.
            carry[b] = shareDropsInRow<V>(tables, count, GetPixelPtr(imgEarly, x, 2 - b),
                                          GetPixelPtr(imgLate, x, 2 - b), GetPixelPtr(dropEarly, x, b),
                                          GetPixelPtr(dropLate, x, b), ratio, carry[b], rand);
        }
    }
    g_SplitState = rand.x;
}

}  // namespace

void ShareRow(SplitFunction function, int t, quint8 *imgEarly, quint8 *imgLate, quint8 *dropEarly,
              quint8 *dropLate, int width, bool rightToLeft, float ratio)
{
    if (function == split_data_v2)
        shareRow<Variant::TableV2>(t, imgEarly, imgLate, dropEarly, dropLate, width, rightToLeft, ratio);
    else if (function == split_data_v3)
        shareRow<Variant::Bits>(t, imgEarly, imgLate, dropEarly, dropLate, width, rightToLeft, ratio);
    else
        shareRow<Variant::Table>(t, imgEarly, imgLate, dropEarly, dropLate, width, rightToLeft, ratio);
}

quint64 ShareRowDraws(SplitFunction function, int t, const quint8 *dropEarly, int width, float ratio)
{
    if (function == split_data_v2 || function == split_data_v3)
        return quint64(width) * 3;
    quint64 shared = 0;
    if (t == kModeDraft) {
        const quint8 *count = g_Split.count[1];
        for (int i = 0; i < width * 3; ++i)
            shared += count[dropEarly[i]] != 0;
    } else {
        // Outside draft every code but 0 holds a drop.
        for (int i = 0; i < width * 3; ++i)
            shared += dropEarly[i] != 0;
    }
    return shared * (ratio < kSmallRatio ? 2 : 1);
}
