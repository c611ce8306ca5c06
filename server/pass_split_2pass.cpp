/*
 * Shares one drop code's count between the copies of a row. The share that moves is the carry plus
 * n x (1 - ratio), rounded against a random threshold. What rounding leaves over is returned as
 * the carry for the next pixel, so the moved part stays right on average along a row. Each call
 * takes exactly one draw from the per-thread source before anything else, even for a code without
 * drops, so the draws stay in step with the pixels.
 */
#include "pass_split_2pass.h"

#include "drop_tables.h"
#include "pass_split.h"

#include <QDebug>

#include <atomic>

namespace {

// How many of the first reports of an oversized third code get the detail line.
const int kPhotoDetailReports = 100;
std::atomic<int> g_PhotoReports{0};

float Threshold()
{
    // The draw modulo 7 is 0 .. 6, so the threshold is one of 0.2, 0.3, ..., 0.8.
    return float(SplitRand() % 7) / 10.0f + 0.2f;
}

// The count moved for x = carry + share, at most `limit`; *carry gets the rest.
int MovedCount(float x, float h, int limit, float *carry)
{
    // For example, x = 2.5 and h = 0.4 gives m = 2, then the fraction 0.5 exceeds h, so m becomes
    // 3 if limit allows, leaving carry -0.5. The carry can be negative.
    int m;
    if (x < 1.0f) {
        // Below one drop, one drop moves only when x passes the threshold and the limit is not
        // zero. For example, x = 0.5 and h = 0.6 moves none and carries 0.5.
        m = (x <= h || limit == 0) ? 0 : 1;
    } else {
        m = int(x);
        if (x - float(m) > h && m + 1 <= limit)
            ++m;
    }
    *carry = x - float(m);
    return m;
}

}  // namespace

float split_data_2pass(int t, quint8 *, quint8 *code, float ratio, float carry, quint8 *first,
                       quint8 *second, int)
{
    const float h = Threshold();
    const int n = SplitDropCount(t, *code);
    if (n == 0) {
        *first = 0;
        *second = 0;
        return carry;
    }
    float rest;
    // The limit n keeps the rounding up from giving the second copy more drops than the code has.
    const int m = MovedCount(carry + float(n) * (1.0f - ratio), h, n, &rest);
    *first = DropCntToMask(t, n - m);
    *second = DropCntToMask(t, m);
    return rest;
}

float split_data_2pass_photo(int t, quint8 *, quint8 *code, float ratio, float carry, quint8 *first,
                             quint8 *second, quint8 *third, int)
{
    const float h = Threshold();
    const int n = SplitDropCount(t, *code);
    if (n == 0) {
        *first = 0;
        *second = 0;
        if (third != nullptr)
            *third = 0;
        return carry;
    }
    // The drops already in the third copy are taken as placed. Only the free count n - g is shared
    // out.
    const int g = third != nullptr ? DropUnits(*third) : 0;
    float rest;
    const int m = MovedCount(carry + float(n) * (1.0f - ratio), h, n, &rest);
    if (g > n) {
        qDebug("[RIR][ERROR]%s:  pOutN2D is Big %d > %d", __FUNCTION__, g, n);
        // fetch_add returns the count before this report, so only the first kPhotoDetailReports
        // reports, across all threads, print the detail line.
        if (g_PhotoReports.fetch_add(1, std::memory_order_relaxed) < kPhotoDetailReports)
            qDebug("[RIR][ERROR]%s: Sum = %d != %d %d", __FUNCTION__, n, m, 0);
        *second = DropCntToMask(t, m);
        *first = 0;
    } else if (g == n) {
        *first = 0;
        *second = 0;
    } else {
        const int free = n - g;
        if (m > free) {
            *second = DropCntToMask(t, free);
            *first = 0;
        } else {
            *second = DropCntToMask(t, m);
            *first = DropCntToMask(t, free - m);
        }
    }
    return rest;
}
