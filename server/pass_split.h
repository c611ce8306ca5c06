// pass_split.h - sharing a pixel's drops between two passes over the same row.
//
// Where two swaths overlap, each row is printed twice; the earlier copy's
// codes are shared out so that the later copy takes a growing part of them
// further into the overlap. split_data moves whole codes (a pixel's drops
// all stay or all go, on the dots they were made for, so an overlap row
// prints as a row of one pass does); split_data_v2 and _v3 move some of a
// code's drops. The carry (the share the previous pixel of the same colour
// did not move) keeps the shared part right on average along a row. The random draws come from a per-thread
// source that the print data thread seeds once per page (SplitSeed), so a
// page shares the same way whenever it is given the same seed.
#ifndef TAVOLIN_PASS_SPLIT_H
#define TAVOLIN_PASS_SPLIT_H

#include <QtGlobal>

// Seeds the calling thread's random source of the sharing.
void SplitSeed(uint seed);
// The next value of that source, 1 .. 2^31 - 2.
int SplitRand();
// The source's state, to be handed to another thread, and set there.
quint32 SplitState();
void SetSplitState(quint32 state);
// The state n draws after state, as n calls of SplitRand would leave it.
quint32 SplitStateAfter(quint32 state, quint64 n);

// Code for k drops in nozzle mode t (4 and above high, 0 normal, 1 draft,
// 2 always 4, 3 always 0); k is clamped to the mode's table.
quint8 DropCntToMask(int t, int k);
// The mode's code for m drops (the code the later pass takes).
quint8 split(int t, int m);
// Code left in the earlier pass with `remaining` drops, after the later pass
// took `later`.
quint8 drop(int t, quint8 later, int remaining);
quint8 drop_v2(int t, quint8 later, int remaining);
// Moves bits of src (second-nozzle bits 1, 3, 5, 7 first, then first-nozzle
// bits 0, 2, 4, 6) into dst until `wanted` units have moved.
void split_2(quint8 *src, quint8 *dst, int wanted);
// Preview grey of a drop count.
quint8 drop_to_image(int t, int count);
// Drops of a code as the sharing counts them (draft: units halved).
int SplitDropCount(int t, quint8 code);

// Address of byte b of pixel a in an RGB row.
inline quint8 *GetPixelPtr(quint8 *row, int a, int b) { return row + 3 * a + b; }

// The sharing functions: t nozzle mode, the earlier and later image bytes and
// drop codes (updated), the ratio of drops that goes to the later pass and
// the previous pixel's carry; return the carry for the next pixel.
float split_data(int t, quint8 *imgEarly, quint8 *imgLate, quint8 *codeEarly, quint8 *codeLate,
                 float ratio, float carry);
float split_data_v2(int t, quint8 *imgEarly, quint8 *imgLate, quint8 *codeEarly, quint8 *codeLate,
                    float ratio, float carry);
float split_data_v3(int t, quint8 *imgEarly, quint8 *imgLate, quint8 *codeEarly, quint8 *codeLate,
                    float ratio, float carry);

typedef float (*SplitFunction)(int, quint8 *, quint8 *, quint8 *, quint8 *, float, float);

// One overlap row of two copies with one of the sharing functions: pixels
// from the left or from the right, each pixel's drop bytes 0, 1, 2 (drop
// byte b against image byte 2 - b), every byte with the carry of the same
// byte of the pixel before, 0 at the row's start.
void ShareRow(SplitFunction function, int t, quint8 *imgEarly, quint8 *imgLate, quint8 *dropEarly,
              quint8 *dropLate, int width, bool rightToLeft, float ratio);
// An overlap row for ShareRows: its two copies' image bytes and drop codes,
// its direction and its ratio.
struct ShareRowCopies {
    quint8 *imgEarly, *imgLate, *dropEarly, *dropLate;
    bool rightToLeft;
    float ratio;
};
// Rows shared one after another as ShareRow shares each (the random source
// runs on from each row into the next), four rows side by side. draws, when
// given, holds each row's ShareRowDraws, which the caller knows already.
void ShareRows(SplitFunction function, int t, const ShareRowCopies *rows, int count, int width,
               const quint64 *draws = nullptr);
// The draws ShareRow takes for a row whose earlier codes are dropEarly: one
// per byte for split_data_v2 and _v3; for split_data none for a byte
// without drops, else one, and one more below the small ratio. Rows of an
// overlap share apart from each other, so knowing each row's draws lets
// several threads share the rows of one overlap as one thread would.
quint64 ShareRowDraws(SplitFunction function, int t, const quint8 *dropEarly, int width, float ratio);

#endif  // TAVOLIN_PASS_SPLIT_H
