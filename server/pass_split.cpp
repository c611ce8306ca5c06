#include "pass_split.h"

#include "drop_tables.h"
#include "page_settings.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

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
    float drops[2][256];        // and as a float
    float whole[2][256];        // 1 for a code with drops: split_data shares whole codes
    float raise[30];            // (v mod 30) / 100
    float threshold9[9];        // (v mod 9) / 10 + 0.3
    float threshold7[7];        // (v mod 7) / 10 + 0.2
    float threshold5[5];        // (v mod 5) / 10 + 0.1

    SplitTables()
    {
        for (int c = 0; c < 256; ++c) {
            count[0][c] = quint8(DropUnits(quint8(c)));
            count[1][c] = quint8(DropUnits(quint8(c)) / 2);
            drops[0][c] = count[0][c];
            drops[1][c] = count[1][c];
            whole[0][c] = count[0][c] ? 1.0f : 0.0f;
            whole[1][c] = count[1][c] ? 1.0f : 0.0f;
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
// bytes show after a partial move. split_data shares whole codes: a pixel's
// drops all go to one pass or to the other, as they lie, so a row shared
// between two passes puts the same drops on the same dots as a row that one
// pass prints. Splitting a code would give the passes codes of other shapes
// (a two-unit drop becomes two one-unit drops on two rows, or three units
// gather on one dot), and the overlap rows would print a different mix of
// drop sizes than the rows around them: a band at every swath join, and a
// one-pass band at the top of a page printed with three passes a row. The
// carry then counts pixels, not drops.
template <Variant variant, class Rand>
inline float shareDrops(int t, quint8 *imgEarly, quint8 *imgLate, quint8 *codeEarly, quint8 *codeLate,
                        float ratio, float carry, Rand &rand)
{
    const int n = variant == Variant::Table ? int(g_Split.count[t == kModeDraft][*codeEarly] != 0)
                                            : g_Split.count[t == kModeDraft][*codeEarly];
    float x, h;
    if (!shareHead<variant>(n, ratio, carry, rand, x, h)) {
        moveNothing(imgLate, codeLate);
        return carry;
    }

    // Moves m of the n drops (0 < m < n; never for split_data, whose n is 1).
    auto movePart = [&](int m) {
        if (variant == Variant::Bits) {
            quint8 moved = 0;
            split_2(codeEarly, &moved, t == kModeDraft ? 2 * m : m);
            *codeLate = moved;
        } else {
            *codeLate = split(t, m);
            *codeEarly = drop_v2(t, *codeLate, n - m);
        }
        *imgEarly = drop_to_image(t, n - m);
        *imgLate = drop_to_image(t, m);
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
        if (variant == Variant::Table) {
            moveAll(imgEarly, imgLate, codeEarly, codeLate);
        } else if (n == 1) {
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

// What a byte's sharing writes, as one word: the later code (bits 0-7), the
// earlier code (8-15), the later image byte (16-23) and the earlier image
// byte (24-31). Each byte is taken from the earlier copy's own (fromEarly:
// its code in both code bytes, its image byte in both image bytes), from
// the later image byte and the moved bits (fromLate) or fixed.
struct Outcome {
    quint32 fromEarly, fromLate, fixed;
};

// What a pixel's sharing can come to in one nozzle mode, worked out once
// from the functions of one pixel: by the sharing function, the byte's
// drops n and the column c of what moves (0 nothing, n all, in between a
// part; kSingle the one drop of a one-drop byte below a whole drop).
struct ModeTables {
    static const int kCounts = 13;                 // drops 0..12
    static const int kSingle = kCounts;
    static const int kColumns = kCounts + 1;
    Outcome outcome[3][kCounts][kColumns];         // [Variant][n][c]
    quint16 bitsSplit[256][2 * kCounts];           // split_2(code, .., wanted): moved | left << 8
    // The units of an outcome's (n kColumns + c) moved drops for split_2.
    quint8 wanted[kCounts * kColumns];
    bool draft;

    void build(int t)
    {
        draft = t == kModeDraft;
        const quint32 late = 0xFFu, early = 0xFF00u, imgLate = 0xFF0000u, imgEarly = 0xFF000000u;
        for (int v = 0; v < 3; ++v)
            for (int n = 0; n < kCounts; ++n)
                for (int c = 0; c < kColumns; ++c) {
                    Outcome o = {0, 0, 0};
                    if (c == 0 || n == 0) {
                        o.fromEarly = early | imgEarly;
                        o.fixed = imgLate;
                    } else if (v == int(Variant::Table)) {
                        // whole codes: anything that moves moves all
                        o.fromEarly = late | imgLate;
                        o.fixed = imgEarly;
                    } else if (c == kSingle) {
                        o.fixed = (draft ? kDraftDrop : 1) | imgEarly;
                        o.fromLate = imgLate;
                    } else if (c >= n) {
                        o.fromEarly = late | imgLate;
                        o.fixed = imgEarly;
                    } else if (v == int(Variant::Bits)) {
                        o.fromLate = late | early;
                        o.fixed = quint32(drop_to_image(t, c)) << 16 | quint32(drop_to_image(t, n - c)) << 24;
                    } else {
                        const quint8 part = split(t, c);
                        o.fixed = part | quint32(drop_v2(t, part, n - c)) << 8
                            | quint32(drop_to_image(t, c)) << 16 | quint32(drop_to_image(t, n - c)) << 24;
                    }
                    outcome[v][n][c] = o;
                }
        for (int n = 0; n < kCounts; ++n)
            for (int c = 0; c < kColumns; ++c)
                wanted[n * kColumns + c] = quint8((c == kSingle ? 1 : c) * (draft ? 2 : 1));
        for (int c = 0; c < 256; ++c)
            for (int w = 0; w < 2 * kCounts; ++w) {
                quint8 code = quint8(c), moved = 0;
                split_2(&code, &moved, w);
                bitsSplit[c][w] = quint16(moved | code << 8);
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

const int kBlankBlock = BLANK_BLOCK_PIXELS;

const ModeTables &TablesOf(int t)
{
    static const AllModeTables tables;
    return tables.mode[t > kModeNone ? 4 : t];
}

// The draws of a stretch of a row are worked out before its bytes are
// shared, in kLanes chains that run side by side: lane l starts at the
// draw l and steps kLanes draws at a time (x' = 48271^kLanes x). The bytes
// then only read the ratio and threshold their draws give.
const int kLanes = 8;

struct LaneFactors {
    quint32 first[kLanes];  // 48271^(l + 1)
    quint32 step;           // 48271^kLanes
    quint32 back;           // 48271^-kLanes: 48271^(2^31 - 2) is 1
    LaneFactors()
    {
        for (int l = 0; l < kLanes; ++l)
            first[l] = SplitStateAfter(1, quint64(l) + 1);
        step = SplitStateAfter(1, kLanes);
        back = SplitStateAfter(1, kRandModulus - 1 - kLanes);
    }
};
const LaneFactors g_Lanes;

// Calls use(d, l, value) for the draws d + l = 0 .. count - 1 after state
// (and for those up to the next multiple of kLanes), d a multiple of kLanes;
// returns the state after count draws.
template <class Use>
inline quint32 drawAhead(quint32 state, int count, Use use)
{
    if (count <= 0)
        return state;
    quint32 x[kLanes];
    for (int l = 0; l < kLanes; ++l)
        x[l] = MulMod(state, g_Lanes.first[l]);
    for (int d = 0; d < count; d += kLanes)
        for (int l = 0; l < kLanes; ++l) {
            use(d, l, x[l]);
            // Both factors are below the modulus: one fold leaves less than
            // twice it.
            const quint64 p = quint64(x[l]) * g_Lanes.step;
            const quint32 r = quint32(p & kRandModulus) + quint32(p >> 31);
            x[l] = r >= kRandModulus ? r - kRandModulus : r;
        }
    // The last draw's lane has gone one step past it.
    quint32 after[kLanes];
    std::copy(x, x + kLanes, after);
    return MulMod(after[(count - 1) % kLanes], g_Lanes.back);
}

// Bytes of the earlier codes that take draws with split_data: those with
// drops.
int sharedBytes(int t, const quint8 *codes, int bytes)
{
    int shared = 0;
    if (t == kModeDraft) {
        const quint8 *count = g_Split.count[1];
        for (int i = 0; i < bytes; ++i)
            shared += count[codes[i]] != 0;
    } else {
        // Outside draft every code but 0 holds a drop.
        for (int i = 0; i < bytes; ++i)
            shared += codes[i] != 0;
    }
    return shared;
}

// Pixels of a row whose draws are worked out in one go (a multiple of the
// blank block).
const int kStretchPixels = 256;
const int kStretchBytes = 3 * kStretchPixels;

// A byte with drops, in the list of its colour, as one word: what its
// sharing takes from the earlier copy (bits 0-31, as Outcome::fromEarly
// masks it: the code in bits 0-7 and 8-15, the image byte in 16-23 and
// 24-31), the later copy's image byte before the stretch was blanked
// (32-39) and its pixel's first byte from the stretch's lowest pixel
// (40-55). split_data moves a byte whole or not at all: its word holds
// only the pixel's first byte (bits 0-15), and its writes read the byte
// from the earlier copy, which the stretch leaves as it is until then.
typedef quint64 SharedByte;

// The lists of up to kRowLanes rows side by side for the carry, a row in
// each lane of a vector: each entry holds the drops, ratio and threshold
// of a byte, what the carry took off it and the byte itself. Entry b
// kStretchPixels + k holds the byte k of colour b's lists. A lane past the
// end of its row's list holds no drops, ratio 0 and threshold 1, which
// leave its carry as it is. The lanes are SSE2 on x86-64; on the board the
// integer lanes are NEON and the float ones scalar VFP (as in halftone.cpp).
typedef float LaneFloats __attribute__((vector_size(16)));
typedef qint32 LaneInts __attribute__((vector_size(16)));
const int kRowLanes = 4;

struct ListEntry {
    LaneFloats n, r, h;
    LaneInts outcome;  // n kColumns + the column of what moves
    SharedByte byte[kRowLanes];
};

// Where the ratio and threshold of a draw that no byte with drops takes go.
const int kNoEntry = kStretchBytes;

struct ListLanes {
    ListEntry entry[kStretchBytes + 1];
    int longest[3];
};

// A lane's field of an entry, at the entry's offset in the lanes.
template <class T>
inline T &LaneField(char *lanes, qptrdiff offset)
{
    return *reinterpret_cast<T *>(lanes + offset);
}

// A row being shared, a stretch at a time.
struct RowShare {
    ShareRowCopies copies;
    quint32 state;            // the random source at the stretch's start
    int lowest;               // the stretch's lowest pixel
    int length[3];            // the stretch's bytes with drops, by colour
    // The stretch's draws (for split_data one a byte with drops, and one
    // more below the small ratio) and the entry each goes to, by draw, as
    // its offset in the lanes.
    int draws;
    quint32 entry[kStretchBytes + kLanes];
};

// The bytes of a stretch of row l, its pixels from the first shared
// (rightToLeft: from the highest): the later copy is blank (what a byte
// without drops leaves), and each byte with drops joins the list of its
// colour, its drops in the lanes.
template <Variant V, bool rightToLeft>
__attribute__((noinline)) void gatherStretch(RowShare &row, ListLanes &lanes, int l, const float *drops, int s,
                                             int end, int width)
{
    const ShareRowCopies &c = row.copies;
    const int lowest = rightToLeft ? width - end : s;
    const int pixels = end - s;
    // The stretch's bytes from its lowest pixel; drop byte b holds the code
    // of image byte 2 - b.
    const quint8 *const code = c.dropEarly + 3 * lowest;
    const quint8 *const early = c.imgEarly + 3 * lowest + 2;
    const quint8 *const later = c.imgLate + 3 * lowest + 2;
    // Lane l's drops and byte of an entry, at the entry's offset.
    char *const n = reinterpret_cast<char *>(&lanes.entry[0].n) + 4 * l;
    char *const list = reinterpret_cast<char *>(&lanes.entry[0].byte[l]);
    quint32 *next = row.entry;  // the next draw's entry
    const qptrdiff size = sizeof(ListEntry);
    qptrdiff e0 = 0, e1 = kStretchPixels * size, e2 = 2 * kStretchPixels * size;
    auto put = [&](qptrdiff at, int b, qptrdiff &e) {
        const float d = drops[code[at + b]];
        quint32 bits;
        std::memcpy(&bits, &d, sizeof bits);
        const bool shared = bits != 0;  // 0.0f is the only count without drops
        if (V == Variant::Table)
            LaneField<SharedByte>(list, e) = SharedByte(at);
        else
            LaneField<SharedByte>(list, e) = code[at + b] * 0x0101u | early[at - b] * 0x01010000u
                | SharedByte(later[at - b]) << 32 | SharedByte(at) << 40;
        LaneField<float>(n, e) = d;
        if (V == Variant::Table) {
            *next = quint32(e);
            next += shared;
        } else {
            *next++ = quint32(shared ? e : kNoEntry * size);
        }
        e += shared ? size : 0;
    };
    auto pixel = [&](int i) {
        const qptrdiff at = 3 * (rightToLeft ? pixels - 1 - i : i);
        put(at, 0, e0);
        put(at, 1, e1);
        put(at, 2, e2);
        return at;
    };
    // The later copy's blank, a block at a time once its image bytes are
    // read (in a few stores: for a stretch a library call costs more).
    quint8 *const lateCode = c.dropLate + 3 * lowest;
    quint8 *const lateImage = c.imgLate + 3 * lowest;
    typedef quint8 Bytes16 __attribute__((vector_size(16)));
    const Bytes16 none16 = {}, white16 = none16 + 255;
    const quint64 none8 = 0, white8 = ~none8;
    static_assert(3 * kBlankBlock == sizeof(Bytes16) + sizeof(quint64), "a block's bytes are 16 and 8");
    int i = 0;
    for (; i + kBlankBlock <= pixels; i += kBlankBlock) {
        const int first = 3 * (rightToLeft ? pixels - kBlankBlock - i : i);
        // A block of pixels without drops in the earlier copy moves
        // nothing: the carries stay.
        if (!IsBlankBlock(code + first)) {
            for (int j = 0; j < kBlankBlock; ++j)
                pixel(i + j);
        } else if (V != Variant::Table) {
            next = std::fill_n(next, 3 * kBlankBlock, quint32(kNoEntry * size));
        }
        std::memcpy(lateCode + first, &none16, 16);
        std::memcpy(lateCode + first + 16, &none8, 8);
        std::memcpy(lateImage + first, &white16, 16);
        std::memcpy(lateImage + first + 16, &white8, 8);
    }
    for (; i < pixels; ++i) {
        const qptrdiff at = pixel(i);
        for (int b = 0; b < 3; ++b) {
            lateCode[at + b] = 0;
            lateImage[at + b] = 255;
        }
    }
    row.draws = int(next - row.entry);
    std::fill_n(next, kLanes, quint32(kNoEntry * size));
    row.lowest = lowest;
    row.length[0] = int(e0 / size);
    row.length[1] = int(e1 / size - kStretchPixels);
    row.length[2] = int(e2 / size - 2 * kStretchPixels);
}

// The draws of a stretch of row l, as the ratio (unless the carry takes
// each row's own: ownRatio) and threshold of each byte's entry in the
// lanes.
template <Variant V, bool small, bool ownRatio = false>
__attribute__((noinline)) quint32 drawStretch(const RowShare &row, ListLanes &lanes, int l)
{
    const float ratio = row.copies.ratio;
    // An entry's ratio and threshold, at its offset in the lanes.
    char *const r = reinterpret_cast<char *>(&lanes.entry[0].r) + 4 * l;
    char *const h = reinterpret_cast<char *>(&lanes.entry[0].h) + 4 * l;
    auto at = [](char *lane, quint32 offset) -> float & { return LaneField<float>(lane, offset); };
    const quint32 *const entry = row.entry;
    const SplitTables &T = g_Split;
    if (V == Variant::Table) {
        // Below the small ratio a byte takes the raise's draw, then the
        // threshold's.
        return drawAhead(row.state, small ? 2 * row.draws : row.draws, [&](int d, int k, quint32 v) {
            if (!small) {
                const quint32 e = entry[d + k];
                if (!ownRatio)
                    at(r, e) = ratio;
                at(h, e) = T.threshold9[v % 9];
            } else if (k % 2 == 0) {
                at(r, entry[d / 2 + k / 2]) = ratio + T.raise[v % 30];
            } else {
                at(h, entry[d / 2 + k / 2]) = T.threshold9[v % 9];
            }
        });
    }
    return drawAhead(row.state, row.draws, [&](int d, int k, quint32 v) {
        const quint32 e = entry[d + k];
        if (small || !ownRatio)
            at(r, e) = small ? ratio + T.raise[v % 30] : ratio;
        at(h, e) = V == Variant::TableV2 ? T.threshold7[v % 7] : T.threshold5[v % 5];
    });
}

// The rule of shareDrops for the carry, for the entry e of each lane: x =
// carry + n r, and the outcome of the byte's case kept. x is above -1 (a
// carry is above h - 1), so m is 0 below 1 and x - m is exact; x - (m + 1)
// is then (x - m) - 1; and m < n is x < n, or for no drops never above the
// threshold. The case is chosen by arithmetic, so the processor does not
// guess at the draws.
template <Variant V>
inline LaneFloats runCarry(ListEntry &e, LaneFloats r, LaneFloats carry)
{
    const LaneFloats n = e.n;
    const LaneFloats x = carry + n * r;
    const LaneInts m = __builtin_convertvector(x, LaneInts);
    const LaneFloats f = x - __builtin_convertvector(m, LaneFloats);
    const LaneInts up = (f > e.h) & (x < n);  // -1 or 0
    const LaneInts drops = __builtin_convertvector(n, LaneInts);
    const LaneInts sub = m - up;
    const LaneInts moved = sub < drops ? sub : drops;
    if (V == Variant::Table) {
        // A whole code moves or stays: its outcome is only whether it moves.
        e.outcome = moved;
    } else {
        const LaneInts single = (m == 0) & (drops == 1) & (moved == 1);
        e.outcome = drops * ModeTables::kColumns + moved + (single & (ModeTables::kSingle - 1));
    }
    const LaneFloats one = {1.0f, 1.0f, 1.0f, 1.0f};
    return f - (LaneFloats)((LaneInts)one & up);
}

// What the bytes of a colour's list write, once their carry has run. Kept
// out of the loops that call it, so that its pointers stay in registers.
template <Variant V>
__attribute__((noinline)) void writeShares(const ModeTables &T, const RowShare &row, const ListLanes &lanes, int l,
                                           int b)
{
    const ShareRowCopies &c = row.copies;
    quint8 *const dropEarly = c.dropEarly + 3 * row.lowest + b;
    quint8 *const dropLate = c.dropLate + 3 * row.lowest + b;
    quint8 *const imgEarly = c.imgEarly + 3 * row.lowest + 2 - b;
    quint8 *const imgLate = c.imgLate + 3 * row.lowest + 2 - b;
    const Outcome *const outcomes = &T.outcome[int(V)][0][0];
    const ListEntry *const list = lanes.entry + b * kStretchPixels;
    const int length = row.length[b];
    if (V == Variant::Table) {
        // A byte either keeps its drops, which leaves the earlier copy and
        // the blank later one as they are, or moves them whole; the
        // outcome is 1 or 0, and the byte's word its pixel's first byte.
        const qptrdiff toLateCode = dropLate - dropEarly, toLateImage = imgLate - imgEarly;
        const qptrdiff toOutcome = qptrdiff(offsetof(ListEntry, outcome) + size_t(l) * sizeof(qint32))
            - qptrdiff(offsetof(ListEntry, byte) + size_t(l) * sizeof(SharedByte));
        const char *entry = reinterpret_cast<const char *>(&list[0].byte[l]);
        const char *const end = entry + length * sizeof(ListEntry);
        for (; entry != end; entry += sizeof(ListEntry)) {
            const size_t at = size_t(*reinterpret_cast<const SharedByte *>(entry));
            const quint8 move = quint8(-*reinterpret_cast<const qint32 *>(entry + toOutcome));
            quint8 *const code = dropEarly + at, *const image = imgEarly + at;
            const quint8 c = *code, i = *image;
            code[toLateCode] = c & move;
            *code = c & ~move;
            image[toLateImage] = i | quint8(~move);
            *image = i | move;
        }
        return;
    }
    for (int k = 0; k < length; ++k) {
        const SharedByte e = list[k].byte[l];
        const int which = list[k].outcome[l];
        const Outcome &o = outcomes[which];
        quint32 fromLate = quint32(e >> 16) & 0xFF0000u;
        if (V == Variant::Bits)
            fromLate |= T.bitsSplit[e & 0xFFu][T.wanted[which]];
        const quint32 out = (quint32(e) & o.fromEarly) | (fromLate & o.fromLate) | o.fixed;
        const size_t at = size_t(e >> 40);
        dropLate[at] = quint8(out);
        dropEarly[at] = quint8(out >> 8);
        imgLate[at] = quint8(out >> 16);
        imgEarly[at] = quint8(out >> 24);
    }
}

struct ShareWork {
    RowShare rows[kRowLanes];
    ListLanes lanes;
};

// Up to kRowLanes rows at once, in stretches: each row's bytes and draws
// into the lanes; then the carry through the lists of all rows side by
// side, a row in each lane and the three colours' chains overlapping; then
// what each byte writes. With ownRatio (no row below the small ratio) the
// carry takes each row's ratio itself.
template <Variant V, bool ownRatio>
void shareRowsAhead(int t, ShareWork &work, int used, int width)
{
    LaneFloats ratio = {};
    for (int l = 0; l < used; ++l)
        ratio[l] = work.rows[l].copies.ratio;
    const ModeTables &tables = TablesOf(t);
    const float *drops = V == Variant::Table ? g_Split.whole[t == kModeDraft] : g_Split.drops[t == kModeDraft];
    ListLanes &lanes = work.lanes;
    LaneFloats carry[3] = {};
    for (int s = 0; s < width; s += kStretchPixels) {
        const int end = std::min(width, s + kStretchPixels);
        for (int b = 0; b < 3; ++b)
            lanes.longest[b] = 0;
        for (int l = 0; l < used; ++l) {
            RowShare &row = work.rows[l];
            if (row.copies.rightToLeft)
                gatherStretch<V, true>(row, lanes, l, drops, s, end, width);
            else
                gatherStretch<V, false>(row, lanes, l, drops, s, end, width);
            row.state = row.copies.ratio < kSmallRatio ? drawStretch<V, true>(row, lanes, l)
                                                       : drawStretch<V, false, ownRatio>(row, lanes, l);
            for (int b = 0; b < 3; ++b)
                lanes.longest[b] = std::max(lanes.longest[b], row.length[b]);
        }
        // Each lane's list runs on without drops to the longest.
        for (int l = 0; l < kRowLanes; ++l)
            for (int b = 0; b < 3; ++b) {
                ListEntry *const list = lanes.entry + b * kStretchPixels;
                for (int k = l < used ? work.rows[l].length[b] : 0; k < lanes.longest[b]; ++k) {
                    list[k].n[l] = 0.0f;
                    list[k].r[l] = 0.0f;
                    list[k].h[l] = 1.0f;
                }
            }
        // The three chains side by side while all run, then each on.
        ListEntry *const list[3] = {lanes.entry, lanes.entry + kStretchPixels, lanes.entry + 2 * kStretchPixels};
        const int common = std::min(lanes.longest[0], std::min(lanes.longest[1], lanes.longest[2]));
        for (int k = 0; k < common; ++k) {
            carry[0] = runCarry<V>(list[0][k], ownRatio ? ratio : list[0][k].r, carry[0]);
            carry[1] = runCarry<V>(list[1][k], ownRatio ? ratio : list[1][k].r, carry[1]);
            carry[2] = runCarry<V>(list[2][k], ownRatio ? ratio : list[2][k].r, carry[2]);
        }
        const int longest = std::max(lanes.longest[0], std::max(lanes.longest[1], lanes.longest[2]));
        for (int k = common; k < longest; ++k)
            for (int b = 0; b < 3; ++b)
                if (k < lanes.longest[b])
                    carry[b] = runCarry<V>(list[b][k], ownRatio ? ratio : list[b][k].r, carry[b]);
        for (int l = 0; l < used; ++l)
            for (int b = 0; b < 3; ++b)
                writeShares<V>(tables, work.rows[l], lanes, l, b);
    }
}

template <Variant V>
void shareRows(int t, const ShareRowCopies *copies, int count, int width, const quint64 *draws)
{
    if (t < 0) {
        // Modes without tables: the functions of one pixel.
        for (int k = 0; k < count; ++k) {
            const ShareRowCopies &c = copies[k];
            SplitRandom rand{g_SplitState};
            float carry[3] = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < width; ++i) {
                const int x = c.rightToLeft ? width - 1 - i : i;
                for (int b = 0; b < 3; ++b)
                    carry[b] = shareDrops<V>(t, GetPixelPtr(c.imgEarly, x, 2 - b), GetPixelPtr(c.imgLate, x, 2 - b),
                                             GetPixelPtr(c.dropEarly, x, b), GetPixelPtr(c.dropLate, x, b), c.ratio,
                                             carry[b], rand);
            }
            g_SplitState = rand.x;
        }
        return;
    }
    const SplitFunction function = V == Variant::Table ? split_data
        : V == Variant::TableV2                        ? split_data_v2
                                                       : split_data_v3;
    std::unique_ptr<ShareWork> work(new ShareWork);
    for (int k = 0; k < count; k += kRowLanes) {
        const int used = std::min(kRowLanes, count - k);
        // Each row starts where the draws of the one before it end.
        quint32 state = g_SplitState;
        for (int l = 0; l < used; ++l) {
            const ShareRowCopies &c = copies[k + l];
            work->rows[l].copies = c;
            work->rows[l].state = state;
            if (l + 1 < used)
                state = SplitStateAfter(state, draws ? draws[k + l]
                                                     : ShareRowDraws(function, t, c.dropEarly, width, c.ratio));
        }
        bool small = false;
        for (int l = 0; l < used; ++l)
            small = small || copies[k + l].ratio < kSmallRatio;
        if (small)
            shareRowsAhead<V, false>(t, *work, used, width);
        else
            shareRowsAhead<V, true>(t, *work, used, width);
        g_SplitState = work->rows[used - 1].state;
    }
}

}  // namespace

void ShareRows(SplitFunction function, int t, const ShareRowCopies *rows, int count, int width,
               const quint64 *draws)
{
    if (function == split_data_v2)
        shareRows<Variant::TableV2>(t, rows, count, width, draws);
    else if (function == split_data_v3)
        shareRows<Variant::Bits>(t, rows, count, width, draws);
    else
        shareRows<Variant::Table>(t, rows, count, width, draws);
}

void ShareRow(SplitFunction function, int t, quint8 *imgEarly, quint8 *imgLate, quint8 *dropEarly,
              quint8 *dropLate, int width, bool rightToLeft, float ratio)
{
    const ShareRowCopies row = {imgEarly, imgLate, dropEarly, dropLate, rightToLeft, ratio};
    ShareRows(function, t, &row, 1, width);
}

quint64 ShareRowDraws(SplitFunction function, int t, const quint8 *dropEarly, int width, float ratio)
{
    if (function == split_data_v2 || function == split_data_v3)
        return quint64(width) * 3;
    return quint64(sharedBytes(t, dropEarly, width * 3)) * (ratio < kSmallRatio ? 2 : 1);
}
