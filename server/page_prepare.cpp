/*
 * Prepares the shared printer block once per page. ClampQaValues forces the mechanism's QA tuning
 * values into fixed ranges. SeamlessMove turns a swath less its overlap into a paper move in feed
 * units, split into whole units and 1/65536 parts. UpdatePageValues applies both to the block and
 * raises service values that are too low. MakeGammaTables builds three 256-entry lookup tables
 * from one gamma value.
 */
#include "page_prepare.h"

#include "feed_step.h"
#include "page_settings.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace {

const char kFn[] = "update_value";

// The block is packed: values go in and out by copy.
unsigned Limit(unsigned v, unsigned lo, unsigned hi)
{
    // The upper bound is applied first, then the lower. With lo at most hi, as in every call
    // below, the result lies in lo..hi.
    if (v > hi)
        v = hi;
    if (v < lo)
        v = lo;
    return v;
}

}  // namespace

void ClampQaValues(struct qa_block *qa)
{
    qa->fire1_pos = Limit(qa->fire1_pos, 10, 1200);
    qa->fire2_pos = Limit(qa->fire2_pos, 2000, 3600);
    qa->load_pos = Limit(qa->load_pos, 300, 1800);
    qa->cut_pos = Limit(qa->cut_pos, 500, 1800);
    qa->speedPRU = Limit(qa->speedPRU, 200, 2000);
    qa->adjustTSR = Limit(qa->adjustTSR, 0, 60);
    qa->firePulseWidth = Limit(qa->firePulseWidth, 30, 120);
    qa->energyControl = Limit(qa->energyControl, 30, 120);
    qa->fhuMoveStep = Limit(qa->fhuMoveStep, 100, 1600);
}

SeamlessFeed SeamlessPassFeed(int rows, int dpiMode)
{
    // Negative rows count as zero. The length in mm is rows times 25.4 over the page's dpi,
    // divided by the feed step.
    const double units = double(std::max(rows, 0)) * (25.4 / (dpiMode == PAGE_DPI_600 ? 600.0 : 300.0)) / FEED_STEP_MM;
    // The value is rounded once to the nearest 1/65536 unit. Whole units and fraction therefore
    // come from the same number: the bits above 16 give the whole units, the low 16 bits the
    // fraction.
    const qint64 parts = qint64(std::llround(units * 65536.0));
    SeamlessFeed f;
    // Whole units saturate at 0xFFFF, but the fraction is kept unchanged even then.
    f.whole = quint16(std::min<qint64>(parts >> 16, 0xFFFF));
    f.fraction = quint16(parts & 0xFFFF);
    return f;
}

SeamlessFeed SeamlessMove(int overlap, int dpiMode)
{
    const int swath = dpiMode == PAGE_DPI_600 ? PS_SWATH_HEIGHT_600 : PS_SWATH_HEIGHT_300;
    return SeamlessPassFeed(swath - overlap, dpiMode);
}

void UpdatePageValues(struct printer_info *p, int overlap, int dpiMode)
{
    struct qa_block *qa = &p->qa;
    ClampQaValues(qa);
    qDebug("[RIR][INFO]%s: printer_info->qa.fhuMoveStep = %d", kFn, qa->fhuMoveStep);
    qDebug("[RIR][INFO]%s: m_dpi_mode = %d ", kFn, dpiMode);
    // Only the whole units reach Status; the fraction is not stored here.
    p->status.seamless_move = SeamlessMove(overlap, dpiMode).whole;
    qDebug("[RIR][INFO]%s: fhuMoveStep = %d ", kFn, qa->fhuMoveStep);
    qDebug("[RIR][INFO]%s: m_seamless_val = %d QA %d ", kFn, overlap, qa->seamless_val);
    qDebug("[RIR][INFO]%s: seamless_move = %d ", kFn, p->status.seamless_move);
    // svcSpeed becomes at least 3, and svcStartSpeed is never below it. Spit amounts of zero
    // become 1.
    if (qa->svcSpeed <= 2)
        qa->svcSpeed = 3;
    if (qa->svcStartSpeed < qa->svcSpeed)
        qa->svcStartSpeed = qa->svcSpeed;
    if (qa->spitAmount1 == 0)
        qa->spitAmount1 = 1;
    if (qa->spitAmount2 == 0)
        qa->spitAmount2 = 1;
}

void MakeGammaTables(float gamma, quint8 tables[3][256])
{
    // gamma - 1 + 1.1 is gamma + 0.1. A gamma of 1 gives the exponents 1/1.1 and 1/1.2.
    // exponent[0] is never read, because table 0 is the identity.
    const float exponent[3] = {0.0f, 1.0f / (gamma - 1.0f + 1.1f), 1.0f / (gamma - 1.0f + 1.2f)};
    for (int i = 0; i < 256; ++i) {
        tables[0][i] = static_cast<quint8>(i);
        for (int t = 1; t < 3; ++t) {
            // Adding 0.5 before the truncating cast rounds to the nearest value. For i = 255, v is
            // 255.5, which is above 255 and clamps to 255.
            const float v = 0.5f + 255.0f * std::pow(float(i) / 255.0f, exponent[t]);
            tables[t][i] = v > 255.0f ? 255 : (v < 0.0f ? 0 : static_cast<quint8>(v));
        }
    }
}
