// align_pattern.h - the two pages of our alignment pattern, drawn in code.
//
// The alignment tab prints two pages one after the other. They carry marks,
// not text, drawn pixel by pixel, so the pictures are the same bytes on
// every machine:
//   first page  - the print start and the two firing positions: a bar down
//                 the left edge of the page and a ruler along its top (a
//                 tick every millimetre, a long one every 5 mm) from which
//                 the start can be read on the paper; then a comb of
//                 one-pixel lines running down the whole page in black,
//                 cyan, magenta and yellow. Every line crosses swaths printed
//                 in both directions, so a wrong left or right firing offset
//                 shows as lines that print twice, side by side, or step
//                 sideways from one swath to the next.
//   second page - the feed: hairlines across the page every 2 mm, a mid-grey
//                 band and a diagonal. A feed that is too long or too short
//                 shows as white or dark seams in the band, uneven hairline
//                 spacing and kinks in the diagonal where swaths meet. A bar
//                 across the top and one across the bottom mark where the
//                 page starts and ends on the paper (load and cut).
// Each page comes in two sizes: one for continuous paper and a smaller one
// that fits on one label of gap or black-mark media (the "Label" files).
#ifndef TAVOLIN_ALIGN_PATTERN_H
#define TAVOLIN_ALIGN_PATTERN_H

#include <QImage>
#include <QSize>
#include <QString>

constexpr int ALIGN_PATTERN_DPI = 300;
// Continuous paper: 100 mm by 50 mm.
constexpr int ALIGN_PATTERN_WIDTH = 1180;
constexpr int ALIGN_PATTERN_HEIGHT = 590;
// One label: 90 mm by 22 mm, inside the smallest label we print on (the
// simulated roll's 27 mm labels, 100 mm wide).
constexpr int ALIGN_PATTERN_LABEL_WIDTH = 1062;
constexpr int ALIGN_PATTERN_LABEL_HEIGHT = 260;

enum AlignPatternPage {
    ALIGN_PATTERN_FIRST,    // start and firing offsets
    ALIGN_PATTERN_SECOND,   // feed, load and cut
};

// The page as an RGB picture of the given size (white is no ink).
QImage MakeAlignPattern(AlignPatternPage page, QSize size);

// The four pictures the alignment tab loads, written as BMP files into
// `folder` under their logical names' file names. False when one cannot
// be written.
bool WriteAlignPatterns(const QString& folder);

#endif  // TAVOLIN_ALIGN_PATTERN_H
