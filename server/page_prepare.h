// page_prepare.h - what the page pipeline sets up once per page before the
// halftoning: the limits of the QA tuning values, the paper move of a pass
// with overlap, and the gamma tables.
#ifndef TAVOLIN_PAGE_PREPARE_H
#define TAVOLIN_PAGE_PREPARE_H

#include <QtGlobal>

#include "printer_info.h"

// Clamps the mechanism's QA tuning values into their working ranges, in
// the block itself: the driver sees the clamped values from then on.
void ClampQaValues(struct qa_block *qa);

// The paper move of a pass when overlap rows of each swath print again in
// the next: the rows of a step (the swath less the overlap) at the page's
// dots per inch, in feed units (FEED_STEP_MM). A step is rarely a whole
// number of units (140 rows at 300 dpi are 432.51): the whole units and
// the fraction left over, in 1/65536 units, which the driver carries from
// pass to pass, so that the passes of a page land where its rows lie and
// a page is as long as its rows. (The feed amount, fhuMoveStep, is whole
// units a swath: 530 by default against the pen's 528.28, and whole units
// could not say 432.51 for a step anyway.)
struct SeamlessFeed {
    quint16 whole;
    quint16 fraction;
};
SeamlessFeed SeamlessPassFeed(int rows, int dpiMode);
// The same for a page's overlap: its step is the swath height less it.
SeamlessFeed SeamlessMove(int overlap, int dpiMode);

// The per-page part of update_value that touches the shared block: clamps,
// the seamless move's whole units into Status, the service values.
void UpdatePageValues(struct printer_info *p, int overlap, int dpiMode);

// Table 0 identity, table 1 exponent 1/(gamma + 0.1), table 2 1/(gamma + 0.2).
void MakeGammaTables(float gamma, quint8 tables[3][256]);

#endif  // TAVOLIN_PAGE_PREPARE_H
