/* SPDX-License-Identifier: GPL-2.0 */
/*
 * piece_writer.h - writes a cut piece of the paper strip: "<stem>.png", a
 * 600-dpi picture of it (white stock, grey gaps, black marks; row 0 is the
 * edge that left the cutter first) and "<stem>.log", its event log.
 */
#ifndef MECHANISM_PIECE_WRITER_H
#define MECHANISM_PIECE_WRITER_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif

/* kind[r]: 0 stock, 1 gap, 2 black mark. Creates dir as needed; 0 or -1. */
int piece_write(const char *dir, const char *stem, const unsigned char *kind, size_t rows,
		unsigned int width_mm, const char *log);

#ifdef __cplusplus
}
#endif
#endif /* MECHANISM_PIECE_WRITER_H */
