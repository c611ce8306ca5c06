// ink_model.h - what a scanner sees of the ink on the simulated paper.
//
// The paper keeps, for every 600-dpi dot and ink, the drop units that landed
// there (a nozzle's first drop is one unit, its second two). The picture is
// made from them by one stated model (ink_model.cpp holds the numbers):
//
// 1. Spread. The ink of a colour on a dot (the drops that landed within
//    half a row of each other, from any pass) spreads over one round dot
//    centred where its units landed on average (a pass lands where the paper
//    lies, to a sixteenth of a row), whose area grows with its volume
//    (INK_DOT_DIAMETER_UM across for one unit, sqrt(units) times that for
//    more), so a share of it lies on the neighbouring dots. Each dot's square is read in four strips
//    along the row: the ink v of a colour on a strip is the sum of the
//    shares that fall inside it, per dot's area (so a solid of u units has
//    v = u on every strip).
// 2. Coverage. The share of a strip's area that ink covers grows with its
//    ink and saturates: c = 1 - exp(-v / INK_COVER_UNITS).
// 3. Density. Where the ink lies its film holds t = v / c units; its optical
//    density in each of the scanner's red, green and blue bands grows with t
//    and saturates: D = k x INK_FILM_SATURATION x (1 - exp(-t / INK_FILM_
//    SATURATION)), k being that ink's density per unit in that band.
// 4. Mixing. The three inks combine subtractively: their coverages are
//    independent (a share c1 x c2 of a strip holds both), and where films
//    lie over each other their densities add, so each band's reflectance is
//    the paper's times the product over the inks of (1 - c + c x 10^-D).
// 5. The scanner is calibrated to white stock: it reports each band's
//    reflectance, the mean of the dot's four strips, as an sRGB value (white
//    stock 255). Reading strips makes a dot between two rows cover as much
//    paper as one on a row, so a tone reads alike wherever its passes lie
//    against the scanner's rows.
#ifndef MECHANISM_INK_MODEL_H
#define MECHANISM_INK_MODEL_H

#include <QImage>

#include <cstddef>
#include <cstdint>

// Planes of the ink buffer, as the pen numbers them.
enum InkPlane { INK_MAGENTA = 0, INK_CYAN = 1, INK_YELLOW = 2, INK_PLANES = 3 };

// What the paper is under the ink, row by row: 0 stock, 1 label gap (the
// liner), 2 black mark.
enum InkGround { INK_STOCK = 0, INK_GAP = 1, INK_MARK = 2 };

// A pass lands where the paper lies under the pen, which is rarely a whole
// row: the ink of a row is kept in INK_ROW_PHASES layers, layer q holding
// the drops whose centres lie (q - INK_ROW_PHASES / 2) / INK_ROW_PHASES rows
// behind the row's centre (towards the piece's trailing edge); layer
// INK_ROW_PHASES / 2 holds the drops centred on the row.
const int INK_ROW_PHASES = 16;

// layers: rows x INK_ROW_PHASES entries, layer q of row y at y x
// INK_ROW_PHASES + q, each null (no ink) or width x INK_PLANES bytes, plane
// order as InkPlane. ground: one byte per row, or null for stock
// throughout. Returns an RGB32 picture of width x rows at 600 dpi; a null
// image when it cannot be made.
QImage InkPicture(const uint8_t *const *layers, int width, int rows, const unsigned char *ground);
// The same with every drop centred on its row: units rows x width x
// INK_PLANES bytes.
QImage InkPicture(const uint8_t *units, int width, int rows, const unsigned char *ground);

// The reflectance in the red, green and blue bands (0..1) of one dot whose
// inks, already spread, are v[InkPlane], on stock.
void InkReflectance(const double v[INK_PLANES], double out[3]);

// The share of the ink of `units` units on a dot that lands on the dot dx,
// dy away (0 beyond the spread's reach); the shares sum to 1.
double InkSpreadShare(int units, int dx, int dy);

// sRGB value (0..255, rounded) of a reflectance 0..1.
int InkSrgb(double reflectance);

#endif  // MECHANISM_INK_MODEL_H
