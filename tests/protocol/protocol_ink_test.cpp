// Ink percentage of a drop count, with the log of a count past the full scale.
#include <gtest/gtest.h>

#include "log_capture.h"
#include "protocol_ink.h"

namespace {

struct InkCase {
    uint32_t count;
    int percent;
    bool logged;
};

const InkCase kInk[] = {
    {0, 100, false},
    {16554699u, 100, false},       // just below one percent used
    {16554700u, 99, false},
    {827735000u, 50, false},
    {1655469999u, 1, false},
    {1655470000u, 0, false},       // exactly used up: 0 without a log
    {1672024699u, 0, false},       // 101 percent used would be -1; not reached yet
    {1672024700u, 0, true},        // first count that goes below 0
    {1700000000u, 0, true},
    {1799999999u, 0, true},        // last count that is still counted
    {1800000000u, 0, false},       // beyond the limit: 0, silently
    {0xFFFFFFFFu, 0, false},
};

TEST(InkPercentage, CountsAndLogs)
{
    for (const InkCase& c : kInk) {
        CLogCapture log;
        EXPECT_EQ(calc_ink_percentage(c.count), c.percent) << c.count;
        if (c.logged) {
            EXPECT_EQ(log.lines(),
                      QStringList(QString("[RIR][INFO]calc_ink_percentage:  count = %1, max_level = 165547")
                                      .arg(c.count)))
                << c.count;
        } else {
            EXPECT_TRUE(log.lines().isEmpty()) << c.count;
        }
    }
}

}  // namespace
