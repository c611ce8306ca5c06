/*
 * Lays a page image out as a taller image of overlapping swaths, then shifts swath rows sideways.
 * ComputeExtendGeometry fixes the swath layout once. ExtendedRowSource maps each extended row back
 * to its image row, and ExtendImageRows and SwathsOfRow go through that mapping. SwathRowShifts
 * works out one signed shift per extended row of the same geometry, and ApplyRowShifts or
 * LayOutRow applies it to pixels of three bytes.
 */
#include "extend_image.h"

#include "parallel_rows.h"

#include <QDebug>

#include <algorithm>

#include <cstdlib>
#include <cstring>

namespace {

const char kFn[] = "extend_image";

// The note for a swath whose copy would run past the image's end.
void NoteCutCopy(int height, int bpl, int first, int count, bool last, int swath)
{
    // Only image rows first..height-1 exist: copy_size is their bytes, and size2 is where the full
    // swath would end.
    const int rows = height - first;
    if (last)
        qDebug("[RIR][INFO]%s: [CHECK] last org_size = %d, (swath-1) %d, size2 = %d, copy_size = %d", kFn,
               height * bpl, swath, (first + count) * bpl, rows * bpl);
    else
        qDebug("[RIR][INFO]%s: [CHECK] org_size = %d, i %d, size2 = %d, copy_size = %d", kFn, height * bpl,
               swath, (first + count) * bpl, rows * bpl);
}

int StepsOf(int offset)
{
    // Offsets of magnitude 0..15 give 1..16 steps, and anything beyond counts as 16. Example:
    // offset -3 gives 4.
    return (offset >= -15 && offset <= 15) ? std::abs(offset) + 1 : 16;
}

// Settings hold offset + 100, with 0 for none, so 103 is +3 and 0 stays 0.
int OffsetOf(int value) { return value == 0 ? 0 : value - 100; }

void ShiftRow(quint8 *row, int width, int shift, bool towardsLeft)
{
    // Only the first width pixels are touched; padding bytes past width*3 keep their value.
    if (shift >= width) {
        std::memset(row, 255, size_t(width) * 3);
        return;
    }
    const size_t keep = size_t(width - shift) * 3;
    const size_t gap = size_t(shift) * 3;
    // Towards the left moves pixels to lower addresses and whitens the freed right end; the other
    // way does the reverse.
    if (towardsLeft) {
        std::memmove(row, row + gap, keep);
        std::memset(row + keep, 255, gap);
    } else {
        std::memmove(row + gap, row, keep);
        std::memset(row, 255, gap);
    }
}

}  // namespace

ExtendGeometry ComputeExtendGeometry(int height, int swathHeight, int overlap)
{
    ExtendGeometry g;
    g.swathHeight = swathHeight;
    g.overlap = overlap;
    g.step = swathHeight - overlap;
    if (height <= 0 || g.step <= 0)
        return g;
    // Example: height 100, S 40 and P 5 give T 35, 3 swaths and lastRows 30. Since 5 < 30, rows is
    // 2*40+30 = 110.
    g.swaths = (height + g.step - 1) / g.step;
    g.lastRows = height - g.step * (g.swaths - 1);
    // A last swath no longer than the overlap is folded into the one before it, which takes one
    // more step.
    if (overlap < g.lastRows) {
        g.rows = (g.swaths - 1) * swathHeight + g.lastRows;
    } else if (g.swaths > 1) {
        // The last step adds no row the previous swath does not print
        // already: that swath takes it.
        g.lastRows += g.step;
        g.swaths -= 1;
        g.rows = g.swaths * swathHeight + g.lastRows;
    } else {
        g.rows = g.lastRows;
    }
    return g;
}

int ExtendedRowSource(const ExtendGeometry &g, int height, int e)
{
    if (g.swaths == 0)
        return -1;
    const int S = g.swathHeight;
    const int last = g.swaths - 1;
    // Extended rows run S per swath, so e splits into swath k and row r within it. Example, with
    // the geometry above: e 85 is k 2 and r 5, so image row 2*35+5 = 75.
    const int k = e / S;
    const int r = e % S;
    if (k > last)
        return -1;
    const int count = k < last ? S : (g.lastRows ? g.lastRows : S);
    // Rows past the image's end map to -1 and come out white.
    const int rows = std::max(0, std::min(count, height - k * g.step));
    return r < rows ? k * g.step + r : -1;
}

void SwathsOfRow(const ExtendGeometry &g, int height, int y, int *first, int *count)
{
    *first = 0;
    *count = 0;
    if (g.swaths == 0 || y < 0 || y >= height)
        return;
    const int S = g.swathHeight;
    // lo is the first swath whose span k*T..k*T+S-1 reaches y. Example: y 38 gives lo 0 and hi 1,
    // and both swaths map back to 38, so count is 2.
    const int lo = y < S ? 0 : (y - S) / g.step + 1;
    const int hi = std::min(g.swaths - 1, y / g.step);
    *first = lo;
    // Counting stops at the first swath that does not map back to y, so a swath cut at the image's
    // end is left out.
    for (int k = lo; k <= hi && ExtendedRowSource(g, height, k * S + y - k * g.step) == y; ++k)
        ++*count;
}

void ExtendImageRows(const quint8 *image, int height, int bpl, const ExtendGeometry &g, quint8 *out)
{
    if (g.swaths == 0) {
        std::memset(out, 255, size_t(g.rows) * bpl);
        return;
    }
    const int S = g.swathHeight;
    const int last = g.swaths - 1;
    // The notes on copies cut at the image's end.
    for (int k = 0; k <= last; ++k) {
        const int count = k < last ? S : (g.lastRows ? g.lastRows : S);
        // This only logs the cut; the copy itself is clipped by ExtendedRowSource.
        if (k * g.step + count > height)
            NoteCutCopy(height, bpl, k * g.step, count, k == last, k);
    }
    // Every extended row is either an image row or white: rows on every core.
    ParallelRows(g.rows, 64, UsableCores(), [&](int first, int end) {
        // Each range writes only its own rows of out and only reads image, so the ranges share no
        // written state.
        for (int e = first; e < end; ++e) {
            const int y = ExtendedRowSource(g, height, e);
            LayOutRow(out + size_t(e) * bpl, y < 0 ? nullptr : image + size_t(y) * bpl, 0, bpl, 0);
        }
    });
}

void LayOutRow(quint8 *out, const quint8 *imageRow, int width, int bpl, int shift)
{
    if (imageRow)
        std::memcpy(out, imageRow, size_t(bpl));
    else
        std::memset(out, 255, size_t(bpl));
    // Width 0 with shift 0, as ExtendImageRows passes it, is a plain copy or white fill.
    if (shift != 0)
        ShiftRow(out, width, std::abs(shift), shift > 0);
}

std::vector<int> SwathRowShifts(int width, const ExtendGeometry &g, const ShiftSettings &s)
{
    std::vector<int> shifts;
    // An empty result makes ApplyRowShifts do nothing.
    if (s.mode == 0 || g.swaths < 2)
        return shifts;
    const int o = OffsetOf(s.left);
    const int r = s.mode == 1 ? o : OffsetOf(s.right);
    const int S = g.swathHeight;
    // These are the rows between shift increments: with S 64 and left 103, 64/4 = 16.
    const int rowsPerLeft = S / StepsOf(o);
    const int rowsPerRight = S / StepsOf(r);
    qDebug("[RIR][INFO]%s:  Shift Offset %d / %d", kFn, o, OffsetOf(s.right));
    qDebug("[RIR][INFO]%s:  Shift Mode %d Offset L:%d(%d) / R:%d(%d)", kFn, s.mode,
           std::abs(o) > 15 ? 15 : std::abs(o), o < 0 ? -1 : 1, std::abs(r) > 15 ? 15 : std::abs(r),
           r < 0 ? -1 : 1);

    shifts.assign(size_t(g.rows), 0);
    // The counters carry across swaths while the shifts restart at 0. In that example swath 0
    // takes 0, 1, 2, 3 per 16 rows, and swath 1's row 0 already takes 1.
    int countLeft = 0;
    int countRight = 0;
    for (int k = 0; k <= g.swaths - 2; ++k) {
        int shiftLeft = 0;
        int shiftRight = 0;
        for (int row = 0; row < S; ++row) {
            if (countLeft == rowsPerLeft) {
                countLeft = 1;
                ++shiftLeft;
            } else {
                ++countLeft;
            }
            if (countRight == rowsPerRight) {
                countRight = 1;
                ++shiftRight;
            } else {
                ++countRight;
            }
            const bool even = (k % 2) == 0;
            // A shift as wide as the row leaves it white whichever way.
            const int shift = std::min(even ? shiftLeft : shiftRight, width);
            const int offset = even ? o : r;
            // A non-negative offset gives a positive entry, which shifts towards the left end. The
            // last swath's rows stay 0.
            shifts[size_t(k) * S + row] = offset >= 0 ? shift : -shift;
        }
    }
    return shifts;
}

void ApplyRowShifts(quint8 *out, int width, int bpl, const std::vector<int> &shifts)
{
    // shifts covers every extended row or is empty, so out must hold that many rows.
    for (size_t e = 0; e < shifts.size(); ++e)
        if (shifts[e] != 0)
            ShiftRow(out + e * bpl, width, std::abs(shifts[e]), shifts[e] > 0);
}

void ShiftSwathRows(quint8 *out, int width, int bpl, const ExtendGeometry &g, const ShiftSettings &s)
{
    ApplyRowShifts(out, width, bpl, SwathRowShifts(width, g, s));
}
