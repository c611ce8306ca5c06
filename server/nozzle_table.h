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

// Whether swath s is printed right to left under a direction byte.
bool SwathIsReverse(int direction, int swath);
// Record of pixel column x in a swath (before the colour offsets).
int ColumnRecord(int x, bool reverse, int dpi, int nozzleMode, int high);
// Record bytes and columns of a swath.
int RecordBytes(int dpi, int nozzleMode, int high);
int SwathColumns(int dpi, int high);

#endif  // TAVOLIN_NOZZLE_TABLE_H
