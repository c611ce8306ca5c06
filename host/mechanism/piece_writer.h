/* SPDX-License-Identifier: GPL-2.0 */
/*
 * piece_writer.h - writes a cut piece of the paper strip: "<stem>.png", a
 * 600-dpi picture of its printed side as a scanner sees it (white stock,
 * grey gaps where the liner shows between labels; row 0 is the edge that
 * left the cutter first) with the pen's ink on it (ink_model.h),
 * "<stem>-ink.png", the ink itself (per dot the drop units of cyan in red,
 * magenta in green, yellow in blue), "<stem>.log", its event log, and for
 * black-mark stock "<stem>-back.png", its back with the marks (grey, white
 * stock and black marks, drawn as seen through the front: its rows and
 * columns are the front's).
 */
#ifndef MECHANISM_PIECE_WRITER_H
#define MECHANISM_PIECE_WRITER_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* The width in dots of paper width_mm wide (at least 1). */
int piece_width_dots(unsigned int width_mm);

/*
 * Passes land where the paper lies, which is rarely a whole row: each row's
 * ink is kept in PIECE_INK_PHASES layers, layer q holding the drops whose
 * centres lie (q - PIECE_INK_PHASES / 2) / PIECE_INK_PHASES rows behind the
 * row's centre (towards the piece's trailing edge).
 */
#define PIECE_INK_PHASES 16

/* kind[r]: 0 stock, 1 gap, 2 black mark (on the back); layers: rows x
 * PIECE_INK_PHASES entries (layer q of row r at r x PIECE_INK_PHASES + q),
 * each null or width x 3 bytes, the drop units on each dot of planes 0
 * (magenta), 1 (cyan) and 2 (yellow); null for no ink at all. The ink
 * picture shows each row's layers summed. marked: the stock carries marks,
 * so its back is written. Creates dir as needed; 0 or -1. */
int piece_write(const char *dir, const char *stem, const unsigned char *kind, size_t rows,
		unsigned int width_mm, const uint8_t *const *layers, const char *log, int marked);

#ifdef __cplusplus
}
#endif
#endif /* MECHANISM_PIECE_WRITER_H */
