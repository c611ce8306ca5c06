// nozzle_table.h - from drop codes to nozzle bits in a print buffer.
//
// A swath is a run of column records, one per horizontal dot position:
// 2624 columns at 600 dpi or high quality, else 1312; a record has 270 bytes,
// or 135 in draft (nozzle mode & 3 not 0). Swath s of a buffer starts at
// s x swath bytes. The pen's 1026 nozzle rows are 342 rows of each of the
// three colour planes; the table `nozzle` says which byte and bit of a record
// carries each row's two nozzles (nozzle_map.h).
//
// Reverse swaths place a pixel's record from the far end. With the wider
// colour offsets the first few columns of a reverse swath would reach past
// the swath's last record: those bits are dropped, so no bit of a pixel ever
// lands in another swath or beyond the claimed buffer.
#ifndef TAVOLIN_NOZZLE_TABLE_H
#define TAVOLIN_NOZZLE_TABLE_H

#include <QtGlobal>

#define NOZZLE_PLANES           3
#define NOZZLE_PLANE_ROWS       342
#define RECORD_BYTES            270     // nozzle mode & 3 == 0
#define RECORD_BYTES_DRAFT      135
#define RECORD_HALF             135     // bytes 0..134: groups 0..8
#define SWATH_COLUMNS_300       1312
#define SWATH_COLUMNS_600       2624    // 600 dpi and 300 dpi high quality
#define COLOUR_OFFSET_300       16      // a: column distance of the colour arrays at 300 dpi
#define COLOUR_OFFSET_600       32      // b: at 600 dpi and high quality
#define COLOUR_OFFSET_300_NARROW 14     // the same with pen kind PEN_KIND_NARROW
#define COLOUR_OFFSET_600_NARROW 28
#define PEN_KIND_NARROW         4

// Byte offset and bit of a row's two nozzles in a column record: the first
// pair lies in bytes 0..134, the second in bytes 135..269.
struct NozzleEntry {
    qint32 offset1;
    qint32 mask1;
    qint32 offset2;
    qint32 mask2;
};
extern NozzleEntry nozzle[NOZZLE_PLANES * NOZZLE_PLANE_ROWS];

// Fills `nozzle` from the two nozzle maps. The maps are constant, so the
// table is built once; later calls find it done.
void make_nozzle_table();

// Column offsets of the three colour arrays, by plane.
extern qint32 OffsetTableForward_300[NOZZLE_PLANES];
extern qint32 OffsetTableReverse_300[NOZZLE_PLANES];
extern qint32 OffsetTableForward_600[NOZZLE_PLANES];
extern qint32 OffsetTableReverse_600[NOZZLE_PLANES];
// Rewrites the four tables for a pen kind (PEN_KIND_NARROW narrows them).
void SetColourOffsets(int penKind);
// The (300, 600) colour offsets a and b of a pen kind.
int ColourOffset300(int penKind);
int ColourOffset600(int penKind);

// Sets the nozzle bits of one two-bit field (bit 0: first pair, bit 1: second
// pair) of nozzle row `row` (0..341) of `plane` in the record at base. Bits
// whose byte lies at or beyond swathEnd are dropped.
void set_data(quint8 *base, int row, int plane, int field, bool reverse, int dpi, int nozzleMode,
              const quint8 *swathEnd);

// set_data with the colour offset g given and the pairing of 600 dpi or of 300 dpi.
void SetFieldBits(quint8 *base, int row, int plane, int field, bool reverse, bool pairing600,
                  int nozzleMode, int g, const quint8 *swathEnd);

// set_prt_data with its own colour offset tables (forward and reverse, by plane).
void WritePixel(quint8 *buf, int row, int x, quint8 code1, quint8 code0, quint8 code2, int dpi,
                int nozzleMode, int high, int direction, const qint32 *forward, const qint32 *backward);

// Writes one pixel of the three planes: extended row `row` of the page (its
// swath is row / swath height), pixel column x, the plane codes, dpi byte
// (1: 600 dpi), nozzle mode & 3, high-quality byte and direction byte
// (0: odd swaths reverse, 1: all forward, other: all reverse).
void set_prt_data(quint8 *buf, int row, int x, quint8 code1, quint8 code0, quint8 code2, int dpi,
                  int nozzleMode, int high, int direction);

// set_prt_data for a whole page in one mode: the byte offset from a
// record's start and the bit of both nozzles of every plane and nozzle row,
// in both directions, worked out once per page, so that a pixel costs one
// load and one OR per nozzle bit (at 600 dpi, one load and two ORs for the
// pattern of its drop codes' fields). The same bits land as set_prt_data
// sets them, with the colour offset tables as they stood at Setup.
class SwathWriter
{
public:
    void Setup(int dpi, int nozzleMode, int high, int direction);
    // Writes the pixels x < width of extended row `row` (drop codes, 3 per
    // pixel) with the planes the channel order takes from them, and adds
    // the drop units of planes 1, 0 and 2 to sums.
    void WriteRow(quint8 *buf, int row, const quint8 *codes, int width, int channelOrder, quint32 sums[3]) const;
    // WriteRow for the rows firstRow <= row < endRow, whose drop codes lie
    // codeStride bytes apart from `codes` (row firstRow's) on.
    void WriteRows(quint8 *buf, int firstRow, int endRow, const quint8 *codes, qint64 codeStride, int width,
                   int channelOrder, quint32 sums[3]) const;

    struct Bits {
        qint32 offset1;     // from the record's start; the mask is 0 without a nozzle
        qint32 offset2;
        quint8 mask1;
        quint8 mask2;
    };
private:
    void WriteEdge(quint8 *swath, int r, bool reverse, const quint8 *codes, int x0, int x1, const int pick[3],
                   quint32 sums[3]) const;
    template <int Fields, bool High>
    void WriteInside(quint8 *swath, int r, bool reverse, const quint8 *codes, int x0, int x1, const int pick[3],
                     quint32 sums[3]) const;
    // WriteInside<1, false> for rows r and r + 2 of a swath at once.
    void WriteInsidePair(quint8 *swath, int r, bool reverse, const quint8 *codes, const quint8 *codesB, int x0,
                         int x1, const int pick[3], quint32 sums[3]) const;
    void WritePixel(quint8 *base, qint64 room, int r, const quint8 codes[3], bool reverse, quint8 *swath) const;
    void WriteFields(quint8 *base, qint64 room, int nozzleRow, int shift, const quint8 codes[3], bool reverse) const;

    int m_dpi = 0, m_high = 0, m_direction = 0, m_swathRows = 0, m_columns = 0, m_recordBytes = 0, m_shift = 0;
    bool m_high300 = false;
    qint64 m_swathBytes = 0;
    qint64 m_reach = 0;     // the farthest bit from a record's start
    int m_inside[2][2] = {{0, 0}, {0, 0}};  // [reverse]: pixels lo <= x < hi have every bit inside
    Bits m_bits[2][NOZZLE_PLANES][NOZZLE_PLANE_ROWS];   // [reverse][plane][nozzle row]
};

// Whether swath s is printed right to left under a direction byte.
bool SwathIsReverse(int direction, int swath);
// Record of pixel column x in a swath (before the colour offsets).
int ColumnRecord(int x, bool reverse, int dpi, int nozzleMode, int high);
// Record bytes and columns of a swath.
int RecordBytes(int dpi, int nozzleMode, int high);
int SwathColumns(int dpi, int high);

#endif  // TAVOLIN_NOZZLE_TABLE_H
