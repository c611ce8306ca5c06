// halftone_tables.h - the quantizer tables of the two halftoning passes.
//
// A quantizer is a list of steps walked in order: the first step whose
// threshold the value reaches (>=) gives the image level stored back into
// the pixel, the level the floating-point pass measures its error from, and
// the pixel's drop code (see the nozzle tables for the code's meaning). The
// last step has threshold 0 and catches everything below.
#ifndef TAVOLIN_HALFTONE_TABLES_H
#define TAVOLIN_HALFTONE_TABLES_H

#include <QtGlobal>

struct QuantStep {
    int threshold;
    quint8 level;       // stored into the image byte
    quint8 errorLevel;  // the level the error is measured from
    quint8 code;        // drop code
};

struct Quantizer {
    const QuantStep *steps;
    int count;
};

// Floating-point pass, 300 dpi high quality, all three channels.
extern const Quantizer kQuantFloatHigh300;
// Per-pixel pass, 300 dpi high quality, by image byte (index 0, 1, 2).
extern const Quantizer kQuantIntHigh300[3];
// Both passes, 300 dpi normal quality, by image byte (byte 0 stores 168
// where the others store 170).
extern const Quantizer kQuantNormal300[3];
// Both passes, 600 dpi: nozzle mode & 3 = 0, and draft.
extern const Quantizer kQuantNormal600;
extern const Quantizer kQuantDraft600;

// 300 dpi draft: two thresholds that move with the jitter.
#define DRAFT_HIGH_THRESHOLD        170
#define DRAFT_LOW_THRESHOLD_INT     85
#define DRAFT_LOW_THRESHOLD_FLOAT   84

#endif  // TAVOLIN_HALFTONE_TABLES_H
