// The nozzle maps and the nozzle table, and where one pixel's bits land in a
// swath.
#include "drop_tables.h"
#include "nozzle_map.h"
#include "nozzle_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(NozzleMaps, ListEveryNozzleOnceOddInAEvenInBRowsSplitAcrossTheHalves)
{
    std::vector<int> mapOf(NOZZLE_COUNT + 1, -1);
    std::vector<int> groupOf(NOZZLE_COUNT + 1, -1);
    int zeros = 0;
    for (int i = 0; i < NOZZLE_MAP_GROUPS; ++i)
        for (int k = 0; k < NOZZLE_MAP_BYTES; ++k)
            for (int m = 0; m < NOZZLE_MAP_SLOTS; ++m) {
                const int index = NOZZLE_MAP_INDEX(i, k, m);
                for (int map = 0; map < 2; ++map) {
                    const int n = map == 0 ? NozzleMap_A[index] : NozzleMap_B[index];
                    if (n == 0) {
                        ++zeros;
                        continue;
                    }
                    ASSERT_GE(n, 1);
                    ASSERT_LE(n, NOZZLE_COUNT);
                    ASSERT_EQ(mapOf[n], -1) << "nozzle " << n << " twice";
                    mapOf[n] = map;
                    groupOf[n] = i;
                }
            }
    EXPECT_EQ(zeros, 108);
    for (int n = 1; n <= NOZZLE_COUNT; ++n) {
        ASSERT_NE(mapOf[n], -1) << "nozzle " << n << " missing";
        EXPECT_EQ(mapOf[n], n % 2 == 1 ? 0 : 1) << n;
    }
    for (int c = 0; c < NOZZLE_ROWS; ++c) {
        const bool lowA = groupOf[2 * c + 1] < NOZZLE_MAP_LOW_GROUPS;
        const bool lowB = groupOf[2 * c + 2] < NOZZLE_MAP_LOW_GROUPS;
        EXPECT_NE(lowA, lowB) << "row " << c;
    }
}

TEST(NozzleMaps, TheGivenFirstEntriesOfThePensOrderHold)
{
    const int a[18] = {2039, 2047, 0, 0, 0, 2043, 2051, 0, 0, 2037, 2045, 0, 0, 0, 2041, 2049, 0, 0};
    const int b[18] = {0, 0, 2038, 2046, 0, 0, 0, 2042, 2050, 0, 0, 0, 2044, 2052, 0, 0, 2040, 2048};
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(NozzleMap_A[i], a[i]) << i;
        EXPECT_EQ(NozzleMap_B[i], b[i]) << i;
    }
}

TEST(NozzleTable, EveryRowGetsBothPairsInItsHalfOfTheRecord)
{
    make_nozzle_table();
    std::set<std::pair<int, int>> bits;
    for (int c = 0; c < NOZZLE_ROWS; ++c) {
        const NozzleEntry &e = nozzle[c];
        EXPECT_NE(e.mask1, 0) << c;
        EXPECT_NE(e.mask2, 0) << c;
        EXPECT_GE(e.offset1, 0) << c;
        EXPECT_LT(e.offset1, RECORD_HALF) << c;
        EXPECT_GE(e.offset2, RECORD_HALF) << c;
        EXPECT_LT(e.offset2, RECORD_BYTES) << c;
        EXPECT_TRUE(bits.insert({e.offset1, e.mask1}).second) << c;
        EXPECT_TRUE(bits.insert({e.offset2, e.mask2}).second) << c;
    }
    // Nozzles 1 and 2 (row 0 of plane 0) sit where the maps put them:
    // byte 0, slot 1, group 0 of A (bit 0x40) and group 9 of B (bit 0x10).
    EXPECT_EQ(nozzle[0].offset1, 0);
    EXPECT_EQ(nozzle[0].mask1, 0x40);
    EXPECT_EQ(nozzle[0].offset2, 9 * 15);
    EXPECT_EQ(nozzle[0].mask2, 0x10);
    // The last row, from byte 0, slot 0: nozzle 2051 at group 6 of A, 2052 at group 13 of B.
    EXPECT_EQ(nozzle[1025].offset1, 6 * 15);
    EXPECT_EQ(nozzle[1025].mask1, 0x80);
    EXPECT_EQ(nozzle[1025].offset2, 13 * 15);
    EXPECT_EQ(nozzle[1025].mask2, 0x20);
}

// One swath of a mode, with a guard swath after it to catch stray bits.
class PixelWrite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        make_nozzle_table();
        SetColourOffsets(0);
    }
    void TearDown() override { SetColourOffsets(0); }

    void reset(int dpi, int mode, int high)
    {
        m_dpi = dpi;
        m_mode = mode;
        m_high = high;
        m_R = RecordBytes(dpi, mode, high);
        m_columns = SwathColumns(dpi, high);
        m_buf.assign(size_t(2 * m_R * m_columns), 0);
    }
    void write(int row, int x, quint8 c1, quint8 c0, quint8 c2, int direction)
    {
        set_prt_data(m_buf.data(), row, x, c1, c0, c2, m_dpi, m_mode, m_high, direction);
    }
    // Records (of swath 0 and the guard) holding any set bit.
    std::vector<int> records() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < m_buf.size(); ++i)
            if (m_buf[i] && (out.empty() || out.back() != int(i / m_R)))
                out.push_back(int(i / m_R));
        return out;
    }
    quint8 byteAt(int record, int offset) const { return m_buf[size_t(record * m_R + offset)]; }

    int m_dpi = 0, m_mode = 0, m_high = 0, m_R = 0, m_columns = 0;
    std::vector<quint8> m_buf;
};

TEST_F(PixelWrite, SixHundredDpiForwardEvenRowUsesRecordsElevenAndOne)
{
    reset(1, 0, 0);
    write(0, 0, 0, 3, 0, 1);    // plane 0 (offset 0), row 0, both pairs
    EXPECT_EQ(records(), (std::vector<int>{1, 11}));
    EXPECT_EQ(byteAt(11, nozzle[0].offset1), nozzle[0].mask1);
    EXPECT_EQ(byteAt(1, nozzle[0].offset2), nozzle[0].mask2);

    // Odd row: the first pair at the colour offset, the second ten further.
    reset(1, 0, 0);
    write(1, 0, 0, 3, 0, 1);
    EXPECT_EQ(records(), (std::vector<int>{0, 10}));
}

TEST_F(PixelWrite, ReverseColumnZeroLandsNearTheFarEnd)
{
    struct Case { int dpi; int mode; int high; int record; };
    // Plane 2 has colour offset 0 in a reverse swath; even row: first pair there.
    for (const Case &c : {Case{0, 0, 0, 1277}, Case{0, 1, 0, 1275}, Case{1, 0, 0, 2549}}) {
        reset(c.dpi, c.mode, c.high);
        write(0, 0, 0, 0, 1, 2);
        EXPECT_EQ(records(), std::vector<int>{c.record}) << c.dpi << "/" << c.mode;
    }
}

TEST_F(PixelWrite, ThreeHundredDpiFieldsGoToRowPairsAndHighQualityToTwoRecords)
{
    // Normal: field 0 on nozzle row 0, field 1 on row 1, plane 0 forward.
    reset(0, 0, 0);
    write(0, 0, 0, 1 | 4, 0, 1);    // first pair of rows 0 and 1
    EXPECT_EQ(byteAt(5, nozzle[0].offset1), nozzle[0].mask1);     // even row: offset + 5
    EXPECT_EQ(byteAt(0, nozzle[1].offset1), nozzle[1].mask1);     // odd row: the offset
    EXPECT_EQ(records(), (std::vector<int>{0, 5}));

    // High quality: fields 2 and 3 in the next record forward, 600 pairing.
    reset(0, 0, 1);
    write(0, 10, 0, 1 << 4, 0, 1);  // field 2: row 0, first pair
    EXPECT_EQ(records(), std::vector<int>{2 * 10 + 1 + 11});
    reset(0, 0, 1);
    write(0, 10, 0, 1 << 4, 0, 2);  // reverse: the record before
    EXPECT_EQ(records(), std::vector<int>{2624 - 68 - 20 - 1 + 2 * 32});
}

TEST_F(PixelWrite, PenKindFourNarrowsTheColourOffsets)
{
    SetColourOffsets(4);
    EXPECT_EQ(OffsetTableForward_300[1], 14);
    EXPECT_EQ(OffsetTableForward_300[2], 28);
    EXPECT_EQ(OffsetTableReverse_300[0], 28);
    EXPECT_EQ(OffsetTableForward_600[1], 28);
    EXPECT_EQ(OffsetTableForward_600[2], 56);
    EXPECT_EQ(OffsetTableReverse_600[0], 56);
    reset(0, 0, 0);
    write(0, 0, 4, 0, 0, 1);    // plane 1, field 1 on nozzle row 1 (odd): the first pair at the offset
    EXPECT_EQ(records(), std::vector<int>{14});
    reset(1, 0, 0);
    write(1, 0, 0, 0, 1, 1);    // plane 2 at 600 dpi
    EXPECT_EQ(records(), std::vector<int>{56});
}

TEST_F(PixelWrite, NoBitLeavesItsSwathInEitherDirection)
{
    struct Case { int dpi; int mode; int high; int width; };
    for (int pen : {0, 4}) {
        SetColourOffsets(pen);
        for (const Case &c : {Case{0, 0, 0, 1252}, Case{0, 1, 0, 1252}, Case{1, 0, 0, 2504},
                              Case{1, 1, 0, 2504}, Case{0, 0, 1, 1252}}) {
            for (int direction : {1, 2}) {
                reset(c.dpi, c.mode, c.high);
                const int S = c.dpi ? 342 : 171;
                for (int x : {0, 1, 2, 3, 4, 5, 6, c.width - 2, c.width - 1})
                    for (int row = 0; row < S; ++row)
                        write(row, x, 255, 255, 255, direction);
                const std::vector<int> used = records();
                ASSERT_FALSE(used.empty());
                EXPECT_LT(used.back(), m_columns)
                    << "pen " << pen << " dpi " << c.dpi << " mode " << c.mode << " high " << c.high
                    << " direction " << direction;
            }
        }
    }
}

TEST_F(PixelWrite, ARowWithWhiteRunsIsWrittenAsItsPixelsOneByOne)
{
    // The row writer passes over white runs a block at a time: runs of every
    // length at the row's start, middle and end, in every mode, direction
    // and channel order, land the same bits and drops as set_prt_data.
    struct Case { int dpi; int mode; int high; int width; };
    std::mt19937 rnd(3);
    std::vector<quint8> codes;
    for (const Case &c : {Case{0, 0, 0, 1252}, Case{0, 1, 0, 1251}, Case{1, 0, 0, 2504}, Case{1, 1, 0, 2501},
                          Case{0, 0, 1, 1252}, Case{0, 0, 1, 1249}}) {
        codes.assign(size_t(3 * c.width), 0);
        int x = 0;
        for (int run = 0; x < c.width; run = (run + 1) % 20) {
            const int white = run == 0 ? 9 + run : run;     // 9, 1, 2, .. 19 pixels
            const int ink = 1 + run % 4;
            x += white;
            for (int i = 0; i < ink && x < c.width; ++i, ++x)
                for (int b = 0; b < 3; ++b)
                    codes[size_t(3 * x + b)] = quint8(rnd() % 3 == 0 ? 0 : rnd());
        }
        // The last 11 pixels are white; the very first one is not.
        std::fill(codes.end() - 33, codes.end(), quint8(0));
        for (int b = 0; b < 3; ++b)
            codes[size_t(b)] = quint8(0x41 + b);
        const int S = c.dpi ? 342 : 171;
        for (int direction : {0, 2})
            for (int order : {0, 1, 3}) {
                reset(c.dpi, c.mode, c.high);
                SwathWriter writer;
                writer.Setup(c.dpi, c.mode, c.high, direction);
                std::vector<quint8> mine(m_buf.size(), 0);
                quint32 sums[3] = {0, 0, 0}, want[3] = {0, 0, 0};
                for (int row : {0, 1, S - 1, S, S + 7}) {
                    writer.WriteRow(mine.data(), row, codes.data(), c.width, order, sums);
                    for (int px = 0; px < c.width; ++px) {
                        const quint8 *b = &codes[size_t(3 * px)];
                        if ((b[0] | b[1] | b[2]) == 0)
                            continue;
                        const quint8 p1 = order == 0 ? b[0] : order == 3 ? b[0] : b[1];
                        const quint8 p0 = order == 0 ? b[1] : order == 3 ? b[2] : b[0];
                        const quint8 p2 = order == 3 ? b[1] : b[2];
                        write(row, px, p1, p0, p2, direction);
                        want[0] += quint32(DropUnits(p1));
                        want[1] += quint32(DropUnits(p0));
                        want[2] += quint32(DropUnits(p2));
                    }
                }
                const std::string where = "dpi " + std::to_string(c.dpi) + " mode " + std::to_string(c.mode)
                    + " high " + std::to_string(c.high) + " width " + std::to_string(c.width) + " direction "
                    + std::to_string(direction) + " order " + std::to_string(order);
                ASSERT_EQ(mine, m_buf) << where;
                for (int p = 0; p < 3; ++p)
                    ASSERT_EQ(sums[p], want[p]) << where;
            }
    }
}

TEST_F(PixelWrite, RowsWrittenTogetherLandAsEachPixelOnItsOwn)
{
    // The writer runs through the pixels whose bits all lie inside the
    // swath without testing them and takes those near the swath's ends one
    // by one. Rows across a swath boundary in one call, in every mode, both
    // directions and pen kinds, from one pixel wide to the widest, with
    // white, all-ink and mixed pixels (the first and last all ink), land the
    // bits and drops set_prt_data gives pixel by pixel.
    struct Case { int dpi; int mode; int high; };
    std::mt19937 rnd(5);
    for (const Case &c : {Case{0, 0, 0}, Case{0, 1, 0}, Case{1, 0, 0}, Case{1, 1, 0}, Case{0, 0, 1}}) {
        const int S = c.dpi ? 342 : 171;
        const int widest = c.dpi ? 2504 : 1252;
        for (const int width : {1, 2, 9, 333, widest - 1, widest})
            for (const int pen : {0, PEN_KIND_NARROW})
                for (const int direction : {0, 2}) {
                    const int first = S - 3, end = S + 4;
                    std::vector<quint8> codes(size_t(3 * width * (end - first)));
                    for (size_t px = 0; px < codes.size() / 3; ++px) {
                        const int kind = int(rnd() % 4);
                        for (int b = 0; b < 3; ++b)
                            codes[3 * px + b] = kind == 0 ? 0 : kind == 1 ? 0xFF : quint8(rnd());
                        if (px % size_t(width) == 0 || px % size_t(width) == size_t(width - 1))
                            codes[3 * px] = codes[3 * px + 1] = codes[3 * px + 2] = 0xFF;
                    }
                    SetColourOffsets(pen);
                    reset(c.dpi, c.mode, c.high);
                    SwathWriter writer;
                    writer.Setup(c.dpi, c.mode, c.high, direction);
                    std::vector<quint8> mine(m_buf.size(), 0);
                    quint32 sums[3] = {0, 0, 0}, want[3] = {0, 0, 0};
                    writer.WriteRows(mine.data(), first, end, codes.data(), 3 * width, width, 1, sums);
                    for (int row = first; row < end; ++row)
                        for (int px = 0; px < width; ++px) {
                            const quint8 *b = &codes[size_t(3 * (width * (row - first) + px))];
                            write(row, px, b[1], b[0], b[2], direction);
                            want[0] += quint32(DropUnits(b[1]));
                            want[1] += quint32(DropUnits(b[0]));
                            want[2] += quint32(DropUnits(b[2]));
                        }
                    const std::string where = "dpi " + std::to_string(c.dpi) + " mode " + std::to_string(c.mode)
                        + " high " + std::to_string(c.high) + " width " + std::to_string(width) + " pen "
                        + std::to_string(pen) + " direction " + std::to_string(direction);
                    ASSERT_EQ(mine, m_buf) << where;
                    for (int p = 0; p < 3; ++p)
                        ASSERT_EQ(sums[p], want[p]) << where;
                }
    }
}

TEST_F(PixelWrite, NeighbouringRowsWithWhiteBlocksLandAsEachPixelOnItsOwn)
{
    // Rows of a swath written together, each white in other blocks of 8
    // pixels than the rows near it (row j is inked in block n when bit j of
    // n is set, so every two rows meet in every mix of white and ink), the
    // ink sometimes a single pixel at a block's first or last place: the
    // bits and drops are set_prt_data's, pixel by pixel.
    std::mt19937 rnd(7);
    const int width = 2504, rows = 8;
    std::vector<quint8> codes(size_t(3 * width * rows), 0);
    for (int j = 0; j < rows; ++j)
        for (int x = 0; x < width; ++x) {
            const int block = x / BLANK_BLOCK_PIXELS, at = x % BLANK_BLOCK_PIXELS;
            if (!((block >> j) & 1))
                continue;
            const int kind = block / 85 % 3;    // whole block, its first pixel, its last
            if ((kind == 1 && at != 0) || (kind == 2 && at != BLANK_BLOCK_PIXELS - 1))
                continue;
            for (int b = 0; b < 3; ++b)
                codes[size_t(3 * (width * j + x) + b)] = quint8(rnd() % 4 == 0 ? 0 : rnd());
        }
    for (const int mode : {0, 1})
        for (const int direction : {0, 2})
            for (const int first : {0, 342 - rows}) {
                reset(1, mode, 0);
                SwathWriter writer;
                writer.Setup(1, mode, 0, direction);
                std::vector<quint8> mine(m_buf.size(), 0);
                quint32 sums[3] = {0, 0, 0}, want[3] = {0, 0, 0};
                writer.WriteRows(mine.data(), first, first + rows, codes.data(), 3 * width, width, 1, sums);
                for (int j = 0; j < rows; ++j)
                    for (int x = 0; x < width; ++x) {
                        const quint8 *b = &codes[size_t(3 * (width * j + x))];
                        write(first + j, x, b[1], b[0], b[2], direction);
                        want[0] += quint32(DropUnits(b[1]));
                        want[1] += quint32(DropUnits(b[0]));
                        want[2] += quint32(DropUnits(b[2]));
                    }
                const std::string where = "mode " + std::to_string(mode) + " direction "
                    + std::to_string(direction) + " first row " + std::to_string(first);
                ASSERT_EQ(mine, m_buf) << where;
                for (int p = 0; p < 3; ++p)
                    ASSERT_EQ(sums[p], want[p]) << where;
            }
}

TEST_F(PixelWrite, SolidRowsCountEveryDrop)
{
    // Rows of one code throughout, up to every drop of every plane, whose
    // drop counts run far past what a byte holds: the counts are exact and
    // the bits those of set_prt_data, in both 600 dpi modes and directions.
    struct Case { int mode; int width; quint8 c[3]; };
    for (const Case &c : {Case{0, 2504, {0xFF, 0xFF, 0xFF}}, Case{1, 2501, {0xFF, 0xFF, 0xFF}},
                          Case{0, 2503, {0x03, 0x00, 0xFE}}, Case{1, 2504, {0x00, 0xC1, 0x00}}})
        for (const int direction : {0, 2}) {
            reset(1, c.mode, 0);
            SwathWriter writer;
            writer.Setup(1, c.mode, 0, direction);
            std::vector<quint8> codes;
            for (int x = 0; x < c.width; ++x)
                codes.insert(codes.end(), c.c, c.c + 3);
            std::vector<quint8> mine(m_buf.size(), 0);
            quint32 sums[3] = {0, 0, 0};
            writer.WriteRow(mine.data(), 5, codes.data(), c.width, 1, sums);
            for (int x = 0; x < c.width; ++x)
                write(5, x, c.c[1], c.c[0], c.c[2], direction);
            const std::string where = "mode " + std::to_string(c.mode) + " width " + std::to_string(c.width)
                + " direction " + std::to_string(direction);
            ASSERT_EQ(mine, m_buf) << where;
            EXPECT_EQ(sums[0], quint32(c.width * DropUnits(c.c[1]))) << where;
            EXPECT_EQ(sums[1], quint32(c.width * DropUnits(c.c[0]))) << where;
            EXPECT_EQ(sums[2], quint32(c.width * DropUnits(c.c[2]))) << where;
        }
}

TEST_F(PixelWrite, DirectionByteDecidesEachSwath)
{
    EXPECT_FALSE(SwathIsReverse(0, 0));
    EXPECT_TRUE(SwathIsReverse(0, 1));
    EXPECT_FALSE(SwathIsReverse(0, 2));
    EXPECT_FALSE(SwathIsReverse(1, 1));
    EXPECT_TRUE(SwathIsReverse(2, 0));
    EXPECT_TRUE(SwathIsReverse(7, 4));
}

}  // namespace
