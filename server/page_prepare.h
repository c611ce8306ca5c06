// page_prepare.h - what the page pipeline sets up once per page before the
// halftoning: the limits of the QA tuning values, the paper move of a
// swath with overlap, and the gamma tables.
#ifndef TAVOLIN_PAGE_PREPARE_H
#define TAVOLIN_PAGE_PREPARE_H

#include <QtGlobal>

#include "printer_info.h"

// Clamps the mechanism's QA tuning values into their working ranges, in
// the block itself: the driver sees the clamped values from then on.
void ClampQaValues(struct qa_block *qa);

// The paper move per swath when overlap rows of each swath print again in
// the next: fhuMoveStep less the overlap's share, truncated.
quint16 SeamlessMove(quint16 fhuMoveStep, int overlap, int dpiMode);

// The per-page part of update_value that touches the shared block: clamps,
// the seamless move into Status, the service values.
void UpdatePageValues(struct printer_info *p, int overlap, int dpiMode);

// Table 0 identity, table 1 exponent 1/(gamma + 0.1), table 2 1/(gamma + 0.2).
void MakeGammaTables(float gamma, quint8 tables[3][256]);

#endif  // TAVOLIN_PAGE_PREPARE_H
