/* SPDX-License-Identifier: GPL-2.0 */
/*
 * piece_writer.h - writes a cut piece of the paper strip: "<stem>.png", a
 * 600-dpi picture of it (white stock, grey gaps, black marks; row 0 is the
 * edge that left the cutter first) with the pen's drops on it in cyan,
 * magenta and yellow, and "<stem>.log", its event log.
 */
#ifndef MECHANISM_PIECE_WRITER_H
#define MECHANISM_PIECE_WRITER_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* One dot of ink: plane 0 magenta, 1 cyan, 2 yellow. */
struct piece_dot {
	int32_t row;
	int32_t column;
	uint8_t plane;
};

/* The width in dots of paper width_mm wide (at least 1). */
int piece_width_dots(unsigned int width_mm);

/* kind[r]: 0 stock, 1 gap, 2 black mark; dots inside the picture are inked,
 * each plane taking its primary out of the paper's colour. Creates dir as
 * needed; 0 or -1. */
int piece_write(const char *dir, const char *stem, const unsigned char *kind, size_t rows,
		unsigned int width_mm, const struct piece_dot *dots, size_t ndots,
		const char *log);

#ifdef __cplusplus
}
#endif
#endif /* MECHANISM_PIECE_WRITER_H */
