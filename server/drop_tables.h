// drop_tables.h - the drop codes of a pixel and the tables that share them
// between two passes.
//
// A drop code is one byte per pixel and colour made of four 2-bit fields:
// bit 2f (the field's first nozzle) counts one drop unit, bit 2f+1 (its
// second nozzle) counts two. The tables themselves live in drop_tables.cpp.
#ifndef TAVOLIN_DROP_TABLES_H
#define TAVOLIN_DROP_TABLES_H

#include <QtGlobal>

#include <cstring>

// Codes for drop counts 0, 1, 2, ... by nozzle mode.
#define NOZZLE_4_COUNTS         13
#define NOZZLE_0_COUNTS         7
#define NOZZLE_1_COUNTS         3
extern const quint8 Nozzle_4_Mask[NOZZLE_4_COUNTS];   // high quality
extern const quint8 Nozzle_0_Mask[NOZZLE_0_COUNTS];   // normal
extern const quint8 Nozzle_1_Mask[NOZZLE_1_COUNTS];   // draft

// Code left in the earlier pass: row = row index of the code given to the
// later pass, column = remaining count - 1.
#define DROP_TABLE_ROWS         11
#define DROP_TABLE1_ROWS        5
extern const quint8 drop_table[DROP_TABLE_ROWS][DROP_TABLE_ROWS];     // high quality
extern const quint8 drop_table1[DROP_TABLE1_ROWS][DROP_TABLE1_ROWS];  // normal
extern const quint8 drop_table_v2[DROP_TABLE_ROWS][DROP_TABLE_ROWS];
extern const quint8 drop_table1_v2[DROP_TABLE1_ROWS][DROP_TABLE1_ROWS];

// Preview grey of a drop count.
extern const quint8 PreviewGrey_High[NOZZLE_4_COUNTS];   // counts 0..12
#define PREVIEW_NORMAL_COUNTS   6
extern const quint8 PreviewGrey_Normal[PREVIEW_NORMAL_COUNTS];  // counts 0..5; more: 0

// Row index of a code in the sharing tables.
int DropTableRow(quint8 code);

// Drop units of a code: the sum of its four field values (0..12).
inline int DropUnits(quint8 code)
{
    return (code & 3) + ((code >> 2) & 3) + ((code >> 4) & 3) + ((code >> 6) & 3);
}

// Pixels whose drop codes (3 bytes a pixel) are tested for blank at once.
#define BLANK_BLOCK_PIXELS      8

// Whether the BLANK_BLOCK_PIXELS pixels of drop codes at `codes` are all 0.
inline bool IsBlankBlock(const quint8 *codes)
{
    quint64 w[3];
    static_assert(sizeof(w) == 3 * BLANK_BLOCK_PIXELS, "a block is three words");
    std::memcpy(w, codes, sizeof(w));
    return (w[0] | w[1] | w[2]) == 0;
}

#endif  // TAVOLIN_DROP_TABLES_H
