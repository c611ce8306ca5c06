#include "nozzle_table.h"

#include "drop_tables.h"
#include "nozzle_map.h"
#include "page_mode.h"

#include <algorithm>
#include <cstring>
#include <mutex>

NozzleEntry nozzle[NOZZLE_PLANES * NOZZLE_PLANE_ROWS];

qint32 OffsetTableForward_300[NOZZLE_PLANES] = {0, COLOUR_OFFSET_300, 2 * COLOUR_OFFSET_300};
qint32 OffsetTableReverse_300[NOZZLE_PLANES] = {2 * COLOUR_OFFSET_300, COLOUR_OFFSET_300, 0};
qint32 OffsetTableForward_600[NOZZLE_PLANES] = {0, COLOUR_OFFSET_600, 2 * COLOUR_OFFSET_600};
qint32 OffsetTableReverse_600[NOZZLE_PLANES] = {2 * COLOUR_OFFSET_600, COLOUR_OFFSET_600, 0};

namespace {

// Bits of slot m in a record byte, from NozzleMap_A and from NozzleMap_B.
const quint8 kSlotMaskA[NOZZLE_MAP_SLOTS] = {0x80, 0x40, 0x08, 0x04};
const quint8 kSlotMaskB[NOZZLE_MAP_SLOTS] = {0x20, 0x10, 0x02, 0x01};

// Record shifts of a reverse swath's pixel column, by mode.
const int kReverseShift600 = 75;
const int kReverseShiftHigh = 68;
const int kReverseShiftNormal = 35;
const int kReverseShiftDraft = 37;

std::once_flag g_NozzleTableOnce;

void setEntry(int number, int group, int byte, quint8 mask)
{
    NozzleEntry &e = nozzle[(number - 1) / 2];
    const int offset = NOZZLE_MAP_BYTES * group + byte;
    if (group < NOZZLE_MAP_LOW_GROUPS) {
        e.offset1 = offset;
        e.mask1 = mask;
    } else {
        e.offset2 = offset;
        e.mask2 = mask;
    }
}

void buildNozzleTable()
{
    for (int i = 0; i < NOZZLE_MAP_GROUPS; ++i)
        for (int k = 0; k < NOZZLE_MAP_BYTES; ++k)
            for (int m = 0; m < NOZZLE_MAP_SLOTS; ++m) {
                const int index = NOZZLE_MAP_INDEX(i, k, m);
                if (NozzleMap_A[index] > 0 && NozzleMap_A[index] <= NOZZLE_COUNT)
                    setEntry(NozzleMap_A[index], i, k, kSlotMaskA[m]);
                if (NozzleMap_B[index] > 0 && NozzleMap_B[index] <= NOZZLE_COUNT)
                    setEntry(NozzleMap_B[index], i, k, kSlotMaskB[m]);
            }
}

}  // namespace

void make_nozzle_table()
{
    // The converter calls this for every page while the print data thread
    // may be reading the table; building it only once keeps that read clean.
    std::call_once(g_NozzleTableOnce, buildNozzleTable);
}

int ColourOffset300(int penKind)
{
    return penKind == PEN_KIND_NARROW ? COLOUR_OFFSET_300_NARROW : COLOUR_OFFSET_300;
}

int ColourOffset600(int penKind)
{
    return penKind == PEN_KIND_NARROW ? COLOUR_OFFSET_600_NARROW : COLOUR_OFFSET_600;
}

void SetColourOffsets(int penKind)
{
    const int a = ColourOffset300(penKind);
    const int b = ColourOffset600(penKind);
    for (int p = 0; p < NOZZLE_PLANES; ++p) {
        OffsetTableForward_300[p] = a * p;
        OffsetTableReverse_300[p] = a * (NOZZLE_PLANES - 1 - p);
        OffsetTableForward_600[p] = b * p;
        OffsetTableReverse_600[p] = b * (NOZZLE_PLANES - 1 - p);
    }
}

bool SwathIsReverse(int direction, int swath)
{
    if (direction == 0)
        return swath & 1;
    return direction != 1;
}

int RecordBytes(int dpi, int nozzleMode, int high)
{
    if (high && !dpi)
        return RECORD_BYTES;
    return (nozzleMode & NOZZLE_MODE_DRAFT_BITS) == 0 ? RECORD_BYTES : RECORD_BYTES_DRAFT;
}

int SwathColumns(int dpi, int high)
{
    return dpi || high ? SWATH_COLUMNS_600 : SWATH_COLUMNS_300;
}

int ColumnRecord(int x, bool reverse, int dpi, int nozzleMode, int high)
{
    const bool high300 = high && !dpi;
    const int column = high300 ? 2 * x : x;
    if (!reverse)
        return column;
    int shift;
    if (dpi)
        shift = kReverseShift600;
    else if (high)
        shift = kReverseShiftHigh;
    else if ((nozzleMode & NOZZLE_MODE_DRAFT_BITS) == 0)
        shift = kReverseShiftNormal;
    else
        shift = kReverseShiftDraft;
    return SwathColumns(dpi, high) - shift - column;
}

void SetFieldBits(quint8 *base, int row, int plane, int field, bool reverse, bool pairing600,
                  int nozzleMode, int g, const quint8 *swathEnd)
{
    if ((field & 3) == 0)
        return;
    // Column offsets of the first and second pair: the two nozzle columns of
    // an array sit apart on the pen, and which of them leads depends on the
    // row's parity and the direction of the carriage.
    const bool odd = row & 1;
    int e, f2;
    if (reverse == odd) {
        e = g + (pairing600 ? 11 : 5);
        f2 = pairing600 ? g + 1 : g;
    } else {
        e = g;
        f2 = pairing600 ? g + 10 : g + 5;
    }

    const int R = (nozzleMode & NOZZLE_MODE_DRAFT_BITS) == 0 ? RECORD_BYTES : RECORD_BYTES_DRAFT;
    const NozzleEntry &n = nozzle[NOZZLE_PLANE_ROWS * plane + row];
    if ((field & 1) && n.mask1) {
        quint8 *p = base + n.offset1 + e * R;
        if (p < swathEnd)
            *p |= static_cast<quint8>(n.mask1);
    }
    if ((field & 2) && n.mask2) {
        quint8 *p = base + n.offset2 + f2 * R;
        if (p < swathEnd)
            *p |= static_cast<quint8>(n.mask2);
    }
}

void set_data(quint8 *base, int row, int plane, int field, bool reverse, int dpi, int nozzleMode,
              const quint8 *swathEnd)
{
    const qint32 *table;
    if (dpi == 1)
        table = reverse ? OffsetTableReverse_600 : OffsetTableForward_600;
    else
        table = reverse ? OffsetTableReverse_300 : OffsetTableForward_300;
    SetFieldBits(base, row, plane, field, reverse, dpi == 1, nozzleMode, table[plane], swathEnd);
}

void WritePixel(quint8 *buf, int row, int x, quint8 code1, quint8 code0, quint8 code2, int dpi,
                int nozzleMode, int high, int direction, const qint32 *forward, const qint32 *backward)
{
    const int S = dpi ? NOZZLE_PLANE_ROWS : NOZZLE_PLANE_ROWS / 2;
    const int s = row / S;
    const int r = row % S;
    const int columns = SwathColumns(dpi, high);
    const int R = RecordBytes(dpi, nozzleMode, high);
    const qint64 swathBytes = qint64(columns) * R;
    const bool reverse = SwathIsReverse(direction, s);
    const int X = ColumnRecord(x, reverse, dpi, nozzleMode, high);
    if (row < 0 || X < 0 || X >= columns)
        return;

    quint8 *swath = buf + s * swathBytes;
    quint8 *base = swath + qint64(X) * R;
    const quint8 *end = swath + swathBytes;
    const qint32 *offsets = reverse ? backward : forward;
    const quint8 codes[NOZZLE_PLANES] = {code1, code0, code2};
    const int planes[NOZZLE_PLANES] = {1, 0, 2};
    const int mode = nozzleMode & NOZZLE_MODE_DRAFT_BITS;

    if (dpi) {
        for (int i = 0; i < NOZZLE_PLANES; ++i)
            SetFieldBits(base, r, planes[i], codes[i] & 3, reverse, true, mode,
                         offsets[planes[i]], end);
        return;
    }
    if (!high) {
        for (int f = 0; f < 2; ++f)
            for (int i = 0; i < NOZZLE_PLANES; ++i)
                SetFieldBits(base, 2 * r + f, planes[i], (codes[i] >> (2 * f)) & 3, reverse, false,
                             mode, offsets[planes[i]], end);
        return;
    }
    // 300 dpi high quality: two records per pixel with the 600 dpi pairing;
    // the second is the next one in the direction of printing.
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < NOZZLE_PLANES; ++i)
            SetFieldBits(base, 2 * r + f, planes[i], (codes[i] >> (2 * f)) & 3, reverse, true, 0,
                         offsets[planes[i]], end);
    quint8 *next = reverse ? base - R : base + R;
    if (next < swath)
        return;
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < NOZZLE_PLANES; ++i)
            SetFieldBits(next, 2 * r + f, planes[i], (codes[i] >> (4 + 2 * f)) & 3, reverse, true, 0,
                         offsets[planes[i]], end);
}

void set_prt_data(quint8 *buf, int row, int x, quint8 code1, quint8 code0, quint8 code2, int dpi,
                  int nozzleMode, int high, int direction)
{
    // 600 dpi and 300 dpi high quality use the 600 dpi colour offsets.
    const bool wide = dpi || high;
    WritePixel(buf, row, x, code1, code0, code2, dpi, nozzleMode, high, direction,
               wide ? OffsetTableForward_600 : OffsetTableForward_300,
               wide ? OffsetTableReverse_600 : OffsetTableReverse_300);
}

namespace {

// Drop units of every code.
struct UnitTable {
    quint8 units[256];
    UnitTable()
    {
        for (int c = 0; c < 256; ++c)
            units[c] = quint8((c & 3) + ((c >> 2) & 3) + ((c >> 4) & 3) + ((c >> 6) & 3));
    }
};
const UnitTable g_Units;

}  // namespace

void SwathWriter::Setup(int dpi, int nozzleMode, int high, int direction)
{
    make_nozzle_table();
    m_dpi = dpi;
    m_high = high;
    m_direction = direction;
    m_high300 = high && !dpi;
    m_swathRows = dpi ? NOZZLE_PLANE_ROWS : NOZZLE_PLANE_ROWS / 2;
    m_columns = SwathColumns(dpi, high);
    m_recordBytes = RecordBytes(dpi, nozzleMode, high);
    m_swathBytes = qint64(m_columns) * m_recordBytes;
    m_shift = ColumnRecord(0, true, dpi, nozzleMode, high);
    m_reach = 0;
    const bool wide = dpi || high;
    const bool pairing600 = wide;
    // SetFieldBits takes its record size from the nozzle mode it is given:
    // 300 dpi high quality passes 0.
    const int R = m_high300 ? RECORD_BYTES
                            : ((nozzleMode & NOZZLE_MODE_DRAFT_BITS) == 0 ? RECORD_BYTES : RECORD_BYTES_DRAFT);
    for (int rev = 0; rev < 2; ++rev) {
        const qint32 *offsets = wide ? (rev ? OffsetTableReverse_600 : OffsetTableForward_600)
                                     : (rev ? OffsetTableReverse_300 : OffsetTableForward_300);
        for (int p = 0; p < NOZZLE_PLANES; ++p)
            for (int row = 0; row < NOZZLE_PLANE_ROWS; ++row) {
                const int g = offsets[p];
                const bool odd = row & 1;
                int e, f2;
                if (bool(rev) == odd) {
                    e = g + (pairing600 ? 11 : 5);
                    f2 = pairing600 ? g + 1 : g;
                } else {
                    e = g;
                    f2 = pairing600 ? g + 10 : g + 5;
                }
                const NozzleEntry &n = nozzle[NOZZLE_PLANE_ROWS * p + row];
                Bits &b = m_bits[rev][p][row];
                b.offset1 = n.offset1 + e * R;
                b.mask1 = quint8(n.mask1);
                b.offset2 = n.offset2 + f2 * R;
                b.mask2 = quint8(n.mask2);
                m_reach = std::max(m_reach, qint64(std::max(b.offset1, b.offset2)));
            }
    }
    // Records from X on hold every bit of a pixel when the bytes after the
    // record's start are more than the farthest bit reaches; a reverse
    // high-quality pixel's second record is the one before X. X falls as
    // x rises in reverse, so each direction's pixels inside make one run.
    const int step = m_high300 ? 2 : 1;
    for (int rev = 0; rev < 2; ++rev) {
        const qint64 reach = m_reach + (m_high300 && !rev ? m_recordBytes : 0);
        int lo = -1, hi = -1;
        for (int x = 0; x <= m_columns; ++x) {
            const int X = rev ? m_shift - step * x : step * x;
            const bool inside = X >= 0 && X < m_columns && m_swathBytes - qint64(X) * m_recordBytes > reach
                && (!m_high300 || !rev || X >= 1);
            if (inside && lo < 0)
                lo = x;
            if (inside)
                hi = x + 1;
        }
        m_inside[rev][0] = lo < 0 ? 0 : lo;
        m_inside[rev][1] = lo < 0 ? 0 : hi;
    }
}

// Fields at bit `shift` of the three plane codes (planes 1, 0, 2) for one
// nozzle row; bits at or beyond `room` bytes from base lie past the swath.
inline void SwathWriter::WriteFields(quint8 *base, qint64 room, int nozzleRow, int shift, const quint8 codes[3],
                                     bool reverse) const
{
    static const int kPlanes[NOZZLE_PLANES] = {1, 0, 2};
    for (int i = 0; i < NOZZLE_PLANES; ++i) {
        const int field = (codes[i] >> shift) & 3;
        if (field == 0)
            continue;
        const Bits &b = m_bits[reverse][kPlanes[i]][nozzleRow];
        if ((field & 1) && b.mask1 && b.offset1 < room)
            base[b.offset1] |= b.mask1;
        if ((field & 2) && b.mask2 && b.offset2 < room)
            base[b.offset2] |= b.mask2;
    }
}

inline void SwathWriter::WritePixel(quint8 *base, qint64 room, int r, const quint8 codes[3], bool reverse,
                                    quint8 *swath) const
{
    if (m_dpi) {
        WriteFields(base, room, r, 0, codes, reverse);
        return;
    }
    WriteFields(base, room, 2 * r, 0, codes, reverse);
    WriteFields(base, room, 2 * r + 1, 2, codes, reverse);
    if (!m_high300)
        return;
    // The second record of a high-quality pixel, the next one in the
    // direction of printing.
    const int R = m_recordBytes;
    quint8 *next = reverse ? base - R : base + R;
    if (next < swath)
        return;
    const qint64 nextRoom = reverse ? room + R : room - R;
    WriteFields(next, nextRoom, 2 * r, 4, codes, reverse);
    WriteFields(next, nextRoom, 2 * r + 1, 6, codes, reverse);
}

namespace {

// A row's nozzle bits of the three planes (planes 1, 0, 2) for each field,
// copied out of the writer's table so that they stay in registers or on
// the stack while the row's bytes are written.
template <int Fields>
struct RowBits {
    qint32 offset1[Fields][NOZZLE_PLANES];
    qint32 offset2[Fields][NOZZLE_PLANES];
    quint8 mask1[Fields][NOZZLE_PLANES];
    quint8 mask2[Fields][NOZZLE_PLANES];
};

// The bits of nozzle row r (Fields 1) or rows 2r and 2r + 1 (Fields 2) out
// of a direction's table.
template <int Fields>
RowBits<Fields> CopyRowBits(const SwathWriter::Bits table[NOZZLE_PLANES][NOZZLE_PLANE_ROWS], int r)
{
    static const int kPlanes[NOZZLE_PLANES] = {1, 0, 2};
    RowBits<Fields> bits;
    for (int f = 0; f < Fields; ++f)
        for (int i = 0; i < NOZZLE_PLANES; ++i) {
            const SwathWriter::Bits &b = table[kPlanes[i]][Fields == 1 ? r : 2 * r + f];
            bits.offset1[f][i] = b.offset1;
            bits.offset2[f][i] = b.offset2;
            bits.mask1[f][i] = b.mask1;
            bits.mask2[f][i] = b.mask2;
        }
    return bits;
}

// At a block boundary x with a whole block of white pixels ahead (blank()
// says whether its codes are all 0): moves x and record onto the block's
// last pixel, for the loop to step past it, and says so.
template <typename Blank>
inline bool PassBlankBlock(int &x, int end, quint8 *&record, qint64 recordStep, const Blank &blank)
{
    if (x % BLANK_BLOCK_PIXELS != 0 || end - x < BLANK_BLOCK_PIXELS || !blank())
        return false;
    x += BLANK_BLOCK_PIXELS - 1;
    record += (BLANK_BLOCK_PIXELS - 1) * recordStep;
    return true;
}

// The pixels x < end from x on of a row whose every bit lies inside its
// swath, the first at `record`, each next one `recordStep` bytes on: all
// a pixel's fields are written without a test, a field of value 0 ORing 0.
// With High, each field's far half goes to the record `next` bytes on.
template <int Fields, bool High>
inline void WriteInsideRun(quint8 *record, qint64 recordStep, const quint8 *codes, int x, int end,
                           const int pick[3], const RowBits<Fields> &bits, qint64 next, quint32 sums[3])
{
    const int p0 = pick[0], p1 = pick[1], p2 = pick[2];
    quint32 s1 = 0, s0 = 0, s2 = 0;
    for (; x < end; ++x, record += recordStep) {
        const quint8 *b = codes + 3 * x;
        // White runs are passed over a block of pixels at a time.
        if (PassBlankBlock(x, end, record, recordStep, [b] { return IsBlankBlock(b); }))
            continue;
        const quint8 planeCodes[NOZZLE_PLANES] = {b[p0], b[p1], b[p2]};
        if ((planeCodes[0] | planeCodes[1] | planeCodes[2]) == 0)
            continue;
        s1 += g_Units.units[planeCodes[0]];
        s0 += g_Units.units[planeCodes[1]];
        s2 += g_Units.units[planeCodes[2]];
        // A field's bit 0 keeps the first nozzle's mask, bit 1 the second's.
        for (int f = 0; f < Fields; ++f)
            for (int i = 0; i < NOZZLE_PLANES; ++i) {
                const int field = planeCodes[i] >> (2 * f);
                record[bits.offset1[f][i]] |= quint8(bits.mask1[f][i] & -(field & 1));
                record[bits.offset2[f][i]] |= quint8(bits.mask2[f][i] & -((field >> 1) & 1));
                if (High) {
                    const int far = planeCodes[i] >> (4 + 2 * f);
                    record[next + bits.offset1[f][i]] |= quint8(bits.mask1[f][i] & -(far & 1));
                    record[next + bits.offset2[f][i]] |= quint8(bits.mask2[f][i] & -((far >> 1) & 1));
                }
            }
    }
    sums[0] += s1;
    sums[1] += s0;
    sums[2] += s2;
}

// The nozzle bits of one row with one field a pixel (600 dpi) by the
// pattern of the low fields of the pixel's three drop bytes, (b[0] & 3) |
// (b[1] & 3) << 2 | (b[2] & 3) << 4, bit 2q + k being nozzle k + 1 of the
// plane that takes byte q. An inked pixel mostly sets a bit for each byte
// whose low field holds a drop, up to three where all three bytes do (in a
// full colour nearly every pixel), so each pattern keeps its first three
// (offset, mask) pairs, ORed without a test, and the rare bits past the
// third are taken one by one. A pair the pattern lacks ORs 0 into a byte
// beside the first one's, inside the swath like it: the pixel's later ORs
// then never wait for its first.
struct PatternBits {
    qint32 offsetA;
    qint32 offsetB;
    qint32 offsetC;
    quint8 maskA;
    quint8 maskB;
    quint8 maskC;
    quint8 more;    // the pattern's bits past its first three
};

struct RowPatterns {
    enum { kBits = 2 * NOZZLE_PLANES, kPatterns = 1 << kBits };
    qint32 offset[kBits];
    quint8 mask[kBits];
    PatternBits pattern[kPatterns];

    RowPatterns(const RowBits<1> &bits, const int pick[3])
    {
        for (int i = 0; i < NOZZLE_PLANES; ++i) {
            const int q = pick[i];
            offset[2 * q] = bits.offset1[0][i];
            mask[2 * q] = bits.mask1[0][i];
            offset[2 * q + 1] = bits.offset2[0][i];
            mask[2 * q + 1] = bits.mask2[0][i];
        }
        for (unsigned p = 0; p < kPatterns; ++p) {
            const unsigned rest = p & (p - 1);
            const unsigned third = rest & (rest - 1);
            const int a = p ? __builtin_ctz(p) : 0;
            const int b = rest ? __builtin_ctz(rest) : 0;
            const int c = third ? __builtin_ctz(third) : 0;
            const qint32 beside = offset[a] > 0 ? offset[a] - 1 : offset[a] + 1;
            PatternBits &t = pattern[p];
            t.offsetA = offset[a];
            t.maskA = p ? mask[a] : 0;
            t.offsetB = rest ? offset[b] : beside;
            t.maskB = rest ? mask[b] : 0;
            t.offsetC = third ? offset[c] : beside;
            t.maskC = third ? mask[c] : 0;
            t.more = quint8(third & (third - 1));
        }
    }
};

// WriteInsideRun<1, false> by patterns. A pixel's cost does not depend on
// its codes, so that no branch waits on them, but for the white blocks.
inline void WriteInsideRunByPattern(quint8 *record, qint64 recordStep, const quint8 *codes, int x, int end,
                                    const RowPatterns &bits)
{
    for (; x < end; ++x, record += recordStep) {
        const quint8 *b = codes + 3 * x;
        if (PassBlankBlock(x, end, record, recordStep, [b] { return IsBlankBlock(b); }))
            continue;
        const PatternBits &t = bits.pattern[(b[0] & 3) | (b[1] & 3) << 2 | (b[2] & 3) << 4];
        record[t.offsetA] |= t.maskA;
        record[t.offsetB] |= t.maskB;
        record[t.offsetC] |= t.maskC;
        for (unsigned more = t.more; more; more &= more - 1) {
            const int k = __builtin_ctz(more);
            record[bits.offset[k]] |= bits.mask[k];
        }
    }
}

// WriteInsideRunByPattern for two rows of one swath at once, both rows'
// codes of a pixel written into the same records; a block of pixels is
// passed over where it is white in both rows.
inline void WriteInsideRunsByPattern(quint8 *record, qint64 recordStep, const quint8 *codesA, const quint8 *codesB,
                                     int x, int end, const RowPatterns &bitsA, const RowPatterns &bitsB)
{
    for (; x < end; ++x, record += recordStep) {
        const quint8 *a = codesA + 3 * x;
        const quint8 *b = codesB + 3 * x;
        if (PassBlankBlock(x, end, record, recordStep, [a, b] { return IsBlankBlock(a) && IsBlankBlock(b); }))
            continue;
        const PatternBits &t = bitsA.pattern[(a[0] & 3) | (a[1] & 3) << 2 | (a[2] & 3) << 4];
        const PatternBits &u = bitsB.pattern[(b[0] & 3) | (b[1] & 3) << 2 | (b[2] & 3) << 4];
        record[t.offsetA] |= t.maskA;
        record[t.offsetB] |= t.maskB;
        record[t.offsetC] |= t.maskC;
        record[u.offsetA] |= u.maskA;
        record[u.offsetB] |= u.maskB;
        record[u.offsetC] |= u.maskC;
        if (__builtin_expect(t.more | u.more, 0)) {
            for (unsigned more = t.more; more; more &= more - 1) {
                const int k = __builtin_ctz(more);
                record[bitsA.offset[k]] |= bitsA.mask[k];
            }
            for (unsigned more = u.more; more; more &= more - 1) {
                const int k = __builtin_ctz(more);
                record[bitsB.offset[k]] |= bitsB.mask[k];
            }
        }
    }
}

// Adds the drop units of the codes of pixels x0 <= x < x1 to units[] by
// the byte of the pixel (0..2) they lie in. Whole blocks of 16 pixels are
// taken as three vectors, each lane always on the same byte of a pixel
// (SSE2 on x86-64, NEON on the board).
typedef quint8 ByteLanes __attribute__((vector_size(16)));

void AddUnits(const quint8 *codes, int x0, int x1, quint32 units[3])
{
    enum { kLanes = sizeof(ByteLanes), kBlock = 3 * kLanes };
    // A lane gains at most 12 a block: 21 blocks fill at most 252 of a byte.
    const int kBlocksPerSum = 21;
    const quint8 *p = codes + 3 * qint64(x0);
    const quint8 *end = codes + 3 * qint64(x1);
    while (end - p >= kBlock) {
        ByteLanes acc[3] = {};
        for (int n = 0; n < kBlocksPerSum && end - p >= kBlock; ++n, p += kBlock)
            for (int k = 0; k < 3; ++k) {
                ByteLanes v;
                std::memcpy(&v, p + kLanes * k, kLanes);
                // The four fields summed as two pairs in the two nibbles.
                const ByteLanes pairs = (v & 0x33) + ((v >> 2) & 0x33);
                acc[k] += (pairs & 15) + (pairs >> 4);
            }
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < kLanes; ++j)
                units[(kLanes * k + j) % 3] += acc[k][j];
    }
    for (int i = 0; p < end; ++p, i = (i + 1) % 3)
        units[i] += g_Units.units[*p];
}

}  // namespace

// Which drop byte each plane takes (planes 1, 0, 2).
static void PlanePicks(int channelOrder, int pick[3])
{
    switch (channelOrder) {
    case 0: pick[0] = 0; pick[1] = 1; pick[2] = 2; break;
    case 3: pick[0] = 0; pick[1] = 2; pick[2] = 1; break;
    default: pick[0] = 1; pick[1] = 0; pick[2] = 2; break;
    }
}

// Pixels x0 <= x < x1 of a row, each on its own: those near the swath's
// ends, whose bits are tested against its bounds.
void SwathWriter::WriteEdge(quint8 *swath, int r, bool reverse, const quint8 *codes, int x0, int x1,
                            const int pick[3], quint32 sums[3]) const
{
    const int step = m_high300 ? 2 : 1;
    for (int x = x0; x < x1; ++x) {
        const quint8 *b = codes + 3 * x;
        if ((b[0] | b[1] | b[2]) == 0)
            continue;
        const quint8 planeCodes[3] = {b[pick[0]], b[pick[1]], b[pick[2]]};
        // Counted even where no record of the swath takes the pixel.
        sums[0] += g_Units.units[planeCodes[0]];
        sums[1] += g_Units.units[planeCodes[1]];
        sums[2] += g_Units.units[planeCodes[2]];
        const int X = reverse ? m_shift - step * x : step * x;
        if (X < 0 || X >= m_columns)
            continue;
        const qint64 at = qint64(X) * m_recordBytes;
        WritePixel(swath + at, m_swathBytes - at, r, planeCodes, reverse, swath);
    }
}

template <int Fields, bool High>
void SwathWriter::WriteInside(quint8 *swath, int r, bool reverse, const quint8 *codes, int x0, int x1,
                              const int pick[3], quint32 sums[3]) const
{
    const RowBits<Fields> bits = CopyRowBits<Fields>(m_bits[reverse], r);
    const int step = m_high300 ? 2 : 1;
    const qint64 R = m_recordBytes;
    const int X = reverse ? m_shift - step * x0 : step * x0;
    const qint64 recordStep = reverse ? -step * R : step * R;
    const qint64 next = reverse ? -R : R;
    if constexpr (Fields == 1 && !High) {
        // Every pixel's units count, a white one's being 0.
        quint32 units[3] = {0, 0, 0};
        AddUnits(codes, x0, x1, units);
        for (int i = 0; i < NOZZLE_PLANES; ++i)
            sums[i] += units[pick[i]];
        WriteInsideRunByPattern(swath + X * R, recordStep, codes, x0, x1, RowPatterns(bits, pick));
    } else {
        WriteInsideRun<Fields, High>(swath + X * R, recordStep, codes, x0, x1, pick, bits, next, sums);
    }
}

void SwathWriter::WriteInsidePair(quint8 *swath, int r, bool reverse, const quint8 *codes, const quint8 *codesB,
                                  int x0, int x1, const int pick[3], quint32 sums[3]) const
{
    quint32 units[3] = {0, 0, 0};
    AddUnits(codes, x0, x1, units);
    AddUnits(codesB, x0, x1, units);
    for (int i = 0; i < NOZZLE_PLANES; ++i)
        sums[i] += units[pick[i]];
    const qint64 R = m_recordBytes;
    const int X = reverse ? m_shift - x0 : x0;
    WriteInsideRunsByPattern(swath + X * R, reverse ? -R : R, codes, codesB, x0, x1,
                             RowPatterns(CopyRowBits<1>(m_bits[reverse], r), pick),
                             RowPatterns(CopyRowBits<1>(m_bits[reverse], r + 2), pick));
}

void SwathWriter::WriteRow(quint8 *buf, int row, const quint8 *codes, int width, int channelOrder,
                           quint32 sums[3]) const
{
    WriteRows(buf, row, row + 1, codes, 0, width, channelOrder, sums);
}

void SwathWriter::WriteRows(quint8 *buf, int firstRow, int endRow, const quint8 *codes, qint64 codeStride, int width,
                            int channelOrder, quint32 sums[3]) const
{
    int pick[3];
    PlanePicks(channelOrder, pick);
    for (int row = std::max(firstRow, 0); row < endRow;) {
        const int s = row / m_swathRows;
        const int r = row % m_swathRows;
        const bool reverse = SwathIsReverse(m_direction, s);
        quint8 *swath = buf + s * m_swathBytes;
        // The pixels whose every bit lies inside the swath, and those on
        // either side of them, whose bits are tested one by one.
        const int lo = std::min(width, m_inside[reverse][0]);
        const int hi = std::max(lo, std::min(width, m_inside[reverse][1]));
        // At 600 dpi four rows of a swath go as two pairs, rows r and r + 2
        // and r + 1 and r + 3: two rows two apart use the same records,
        // their bytes a few apart, so the second row's ORs mostly find the
        // cache lines the first one's have just brought in.
        if (m_dpi && r + 3 < m_swathRows && row + 3 < endRow) {
            for (int k = 0; k < 2; ++k) {
                const quint8 *rowCodes = codes + qint64(row + k - firstRow) * codeStride;
                const quint8 *codesB = rowCodes + 2 * codeStride;
                WriteEdge(swath, r + k, reverse, rowCodes, 0, lo, pick, sums);
                WriteEdge(swath, r + k + 2, reverse, codesB, 0, lo, pick, sums);
                WriteInsidePair(swath, r + k, reverse, rowCodes, codesB, lo, hi, pick, sums);
                WriteEdge(swath, r + k, reverse, rowCodes, hi, width, pick, sums);
                WriteEdge(swath, r + k + 2, reverse, codesB, hi, width, pick, sums);
            }
            row += 4;
            continue;
        }
        const quint8 *rowCodes = codes + qint64(row - firstRow) * codeStride;
        WriteEdge(swath, r, reverse, rowCodes, 0, lo, pick, sums);
        if (m_dpi)
            WriteInside<1, false>(swath, r, reverse, rowCodes, lo, hi, pick, sums);
        else if (m_high300)
            WriteInside<2, true>(swath, r, reverse, rowCodes, lo, hi, pick, sums);
        else
            WriteInside<2, false>(swath, r, reverse, rowCodes, lo, hi, pick, sums);
        WriteEdge(swath, r, reverse, rowCodes, hi, width, pick, sums);
        ++row;
    }
}
