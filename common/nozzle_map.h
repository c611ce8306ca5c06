/*
 * nozzle_map.h - the pen's data path order: which bit of a column record
 * carries which nozzle.
 *
 * A column record has 18 groups i of 15 bytes k (byte 15 i + k); each byte
 * holds four slots m of two bits, one bit from each map. Entry
 * i + 18 m + 72 k of a map is the nozzle number (1..2052) whose bit is
 * (group i, byte k, slot m) in that map, or 0 when the bit carries no nozzle.
 * The print server encodes swaths with these tables and the simulated pen
 * decodes them with its own inverse, so both sides read one copy.
 *
 * Plain C, usable from C and C++.
 */
#ifndef TAVOLIN_NOZZLE_MAP_H
#define TAVOLIN_NOZZLE_MAP_H

#include <stdint.h>

#define NOZZLE_COUNT            2052    /* nozzles 1..2052 */
#define NOZZLE_ROWS             1026    /* row c fires nozzles 2c+1 and 2c+2 */
#define NOZZLE_MAP_GROUPS       18
#define NOZZLE_MAP_BYTES        15      /* bytes per group */
#define NOZZLE_MAP_SLOTS        4       /* two-bit slots per byte */
#define NOZZLE_MAP_ENTRIES      (NOZZLE_MAP_GROUPS * NOZZLE_MAP_BYTES * NOZZLE_MAP_SLOTS)
#define NOZZLE_MAP_LOW_GROUPS   9       /* groups 0..8: record bytes 0..134 */

/* Index of (group i, byte k, slot m) in either map. */
#define NOZZLE_MAP_INDEX(i, k, m) ((i) + NOZZLE_MAP_GROUPS * (m) + \
				   NOZZLE_MAP_GROUPS * NOZZLE_MAP_SLOTS * (k))

#ifdef __cplusplus
extern "C" {
#endif

extern const int32_t NozzleMap_A[NOZZLE_MAP_ENTRIES];
extern const int32_t NozzleMap_B[NOZZLE_MAP_ENTRIES];

#ifdef __cplusplus
}
#endif

#endif /* TAVOLIN_NOZZLE_MAP_H */
