/*
 * Holds the constant drop-code tables: the code for each drop count in each nozzle mode, the
 * two-pass sharing tables, and the preview grey of each count. DropTableRow maps a code to its row
 * in the sharing tables.
 */
#include "drop_tables.h"

// Indexed by drop count, checked with DropUnits: index 3 holds 6, whose fields are 2 and 1, so 3
// units.
const quint8 Nozzle_4_Mask[NOZZLE_4_COUNTS] = {0, 1, 2, 6, 10, 26, 42, 106, 170, 171, 175, 191, 255};
const quint8 Nozzle_0_Mask[NOZZLE_0_COUNTS] = {0, 1, 2, 6, 10, 11, 15};
const quint8 Nozzle_1_Mask[NOZZLE_1_COUNTS] = {0, 2, 10};

const quint8 drop_table[DROP_TABLE_ROWS][DROP_TABLE_ROWS] = {
    {4, 2, 6, 10, 26, 42, 106, 170, 186, 250, 254},
    {16, 32, 96, 160, 164, 168, 184, 248, 252, 253, 0},
    {16, 32, 96, 160, 161, 168, 184, 248, 249, 0, 0},
    {16, 32, 96, 160, 161, 165, 181, 245, 0, 0, 0},
    {64, 32, 96, 208, 224, 225, 229, 0, 0, 0, 0},
    {16, 128, 144, 208, 209, 213, 0, 0, 0, 0, 0},
    {16, 128, 144, 145, 149, 0, 0, 0, 0, 0, 0},
    {16, 80, 81, 85, 0, 0, 0, 0, 0, 0, 0},
    {16, 80, 84, 0, 0, 0, 0, 0, 0, 0, 0},
    {16, 80, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

const quint8 drop_table1[DROP_TABLE1_ROWS][DROP_TABLE1_ROWS] = {
    {4, 8, 9, 10, 11},
    {4, 8, 9, 10, 0},
    {4, 8, 9, 0, 0},
    {4, 8, 0, 0, 0},
    {4, 0, 0, 0, 0},
};

// Row a: the high-quality codes for counts 1 .. 11 - a.
const quint8 drop_table_v2[DROP_TABLE_ROWS][DROP_TABLE_ROWS] = {
    {1, 2, 6, 10, 26, 42, 106, 170, 171, 175, 191},
    {1, 2, 6, 10, 26, 42, 106, 170, 171, 175, 0},
    {1, 2, 6, 10, 26, 42, 106, 170, 171, 0, 0},
    {1, 2, 6, 10, 26, 42, 106, 170, 0, 0, 0},
    {1, 2, 6, 10, 26, 42, 106, 0, 0, 0, 0},
    {1, 2, 6, 10, 26, 42, 0, 0, 0, 0, 0},
    {1, 2, 6, 10, 26, 0, 0, 0, 0, 0, 0},
    {1, 2, 6, 10, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 6, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Row a: the normal codes for counts 1 .. 5 - a.
const quint8 drop_table1_v2[DROP_TABLE1_ROWS][DROP_TABLE1_ROWS] = {
    {1, 2, 6, 10, 11},
    {1, 2, 6, 10, 0},
    {1, 2, 6, 0, 0},
    {1, 2, 0, 0, 0},
    {1, 0, 0, 0, 0},
};

// Indexed by drop count: 0 drops gives 255 and 12 drops gives 0.
const quint8 PreviewGrey_High[NOZZLE_4_COUNTS] = {255, 215, 175, 160, 125, 110, 85, 60, 50, 30, 20, 10, 0};
const quint8 PreviewGrey_Normal[PREVIEW_NORMAL_COUNTS] = {255, 211, 169, 127, 85, 43};

int DropTableRow(quint8 code)
{
    // The index of a code in row 0 of drop_table_v2 or drop_table1_v2: 170 gives 7 and 11 gives 4,
    // as 26 does. Code 1, and any code not listed, falls to row 0.
    switch (code) {
    case 2: return 1;
    case 6: return 2;
    case 10: return 3;
    case 11:
    case 26: return 4;
    case 42: return 5;
    case 106: return 6;
    case 170: return 7;
    case 171: return 8;
    case 175: return 9;
    case 191: return 10;
    default: return 0;
    }
}
