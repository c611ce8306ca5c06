// extend_image.h - lays a page image out swath by swath.
//
// Swath k of the extended image holds the S image rows that start at image
// row k x T (T = S - P, P the overlap), so the overlap rows appear in two
// or more swaths; rows past the image are white. When the last swath would
// not be longer than the overlap it takes one more step instead, and a page
// that fits one swath is one swath of its own height.
#ifndef TAVOLIN_EXTEND_IMAGE_H
#define TAVOLIN_EXTEND_IMAGE_H

#include <QtGlobal>

#include <vector>

struct ExtendGeometry {
    int swathHeight = 0;    // S
    int overlap = 0;        // P
    int step = 0;           // T
    int swaths = 0;         // n, after the last swath took its extra step
    int lastRows = 0;       // F: rows of the last swath
    int rows = 0;           // rows of the extended image
};

// Requires 0 <= overlap < swathHeight.
ExtendGeometry ComputeExtendGeometry(int height, int swathHeight, int overlap);

// Fills out (geometry.rows x bytesPerLine bytes) with white and copies the
// swaths of image (height rows of bytesPerLine bytes) into it.
void ExtendImageRows(const quint8 *image, int height, int bytesPerLine, const ExtendGeometry &g,
                     quint8 *out);

// The image row extended row e holds, or -1 when it is white.
int ExtendedRowSource(const ExtendGeometry &g, int height, int e);
// The swaths that hold image row y: *count swaths from *first on, in
// swath k at row y - k x step.
void SwathsOfRow(const ExtendGeometry &g, int height, int y, int *first, int *count);

struct ShiftSettings {
    int mode = 0;       // QA qa[75]; 0 off, 1 both sides use the left offset
    int left = 0;       // QA qa[76]: offset + 100, 0 none
    int right = 0;      // QA qa[77]: offset + 100, 0 none
};

// Shifts the rows of every swath but the last sideways by a growing amount:
// even swaths by the left offset's rule, odd swaths by the right one's.
// A shift as wide as the row or wider leaves the row white.
void ShiftSwathRows(quint8 *out, int width, int bytesPerLine, const ExtendGeometry &g,
                    const ShiftSettings &s);

// The sideways shift of every extended row by that rule: n > 0 shifts the
// row's pixels n places towards its left end, n < 0 towards its right end.
// Empty when nothing shifts.
std::vector<int> SwathRowShifts(int width, const ExtendGeometry &g, const ShiftSettings &s);

// Shifts every row of out (bytesPerLine apart) as shifts gives it.
void ApplyRowShifts(quint8 *out, int width, int bytesPerLine, const std::vector<int> &shifts);

// One extended row laid out: the image row (bytesPerLine bytes, padding
// included) or white, then shifted by shift (as SwathRowShifts gives it).
void LayOutRow(quint8 *out, const quint8 *imageRow, int width, int bytesPerLine, int shift);

#endif  // TAVOLIN_EXTEND_IMAGE_H
