// Sharing one drop code between the copies of a row in the second pipeline:
// the moved count follows the ratio, the carry and the seeded threshold.
#include "drop_tables.h"
#include "pass_split.h"
#include "pass_split_2pass.h"

#include <gtest/gtest.h>

#include <random>

#include "tavo_test_support.h"

namespace {

// The threshold the first draw of a seed gives: (draw mod 7) / 10 + 0.2.
float ThresholdOf(uint seed)
{
    std::minstd_rand r(seed);
    return float(r() % 7) / 10.0f + 0.2f;
}

struct Shares {
    quint8 first, second, third;
    float carry;
};

}  // namespace

TEST(PassSplit2Pass, SeedsGiveTheThresholdsTheTablesAssume)
{
    // Seeds 1 and 7 are the two ends of the threshold's range.
    EXPECT_FLOAT_EQ(ThresholdOf(1), 0.8f);
    EXPECT_FLOAT_EQ(ThresholdOf(7), 0.2f);
    EXPECT_FLOAT_EQ(ThresholdOf(4), 0.5f);
}

TEST(PassSplit2Pass, TwoCopies)
{
    struct Case {
        const char *name;
        int t;
        quint8 code;
        float ratio, carry;
        uint seed;
        Shares want;     // first (stays), second (moved), -, carry
    };
    const Case cases[] = {
        {"no drops: the carry passes", 4, 0, 0.5f, 0.3f, 1, {0, 0, 0, 0.3f}},
        // First overlap row at P = 114: x = 12 x 113/114 = 11.89, rest .89
        // above either threshold: everything moves to the earlier copy.
        {"ratio 1/114, high", 4, 255, 1.0f / 114, 0.0f, 1, {0, 255, 0, 11.894737f - 12}},
        // x = 11.39: the rest .39 stays below .8 and above .2.
        {"ratio 1/114, rest below h", 4, 255, 1.0f / 114, -0.5f, 1, {1, 191, 0, 0.394737f}},
        {"ratio 1/114, rest above h", 4, 255, 1.0f / 114, -0.5f, 7, {0, 255, 0, -0.605263f}},
        // Ratio 1: only the carry can move a drop.
        {"ratio 1, carry above h", 0, 15, 1.0f, 0.5f, 7, {11, 1, 0, -0.5f}},
        {"ratio 1, carry below h", 0, 15, 1.0f, 0.5f, 1, {15, 0, 0, 0.5f}},
        // Draft counts halved: code 10 is 2 drops, x = 1 exactly.
        {"draft half", 1, 10, 0.5f, 0.0f, 7, {2, 2, 0, 0.0f}},
        {"normal half", 0, 15, 0.5f, 0.0f, 4, {6, 6, 0, 0.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SplitSeed(c.seed);
        quint8 img = 77, code = c.code, first = 99, second = 99;
        const float carry = split_data_2pass(c.t, &img, &code, c.ratio, c.carry, &first, &second, 0);
        EXPECT_EQ(first, c.want.first);
        EXPECT_EQ(second, c.want.second);
        EXPECT_NEAR(carry, c.want.carry, 1e-4);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(img, 77);
    }
}

TEST(PassSplit2Pass, PhotoSharesOnlyWhatTheThirdCodeLeavesFree)
{
    struct Case {
        const char *name;
        quint8 code;
        int third;      // -1: absent
        Shares want;    // first, second, third after, carry
    };
    // Six drops, ratio .5, threshold .2: three would move.
    const Case cases[] = {
        {"third absent", 15, -1, {6, 6, 0, 0.0f}},
        {"third of one drop", 15, 1, {2, 6, 1, 0.0f}},
        {"free count below the moved", 15, 11, {0, 1, 11, 0.0f}},
        {"third equal", 15, 15, {0, 0, 15, 0.0f}},
        {"third larger than the count", 15, 255, {0, 6, 255, 0.0f}},
        {"no drops clears the third", 0, 11, {0, 0, 0, 0.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CLogCapture log;
        SplitSeed(7);
        quint8 img = 0, code = c.code, first = 99, second = 99;
        quint8 third = quint8(c.third < 0 ? 0 : c.third);
        const float carry = split_data_2pass_photo(0, &img, &code, 0.5f, 0.0f, &first, &second,
                                                   c.third < 0 ? nullptr : &third, 0);
        EXPECT_EQ(first, c.want.first);
        EXPECT_EQ(second, c.want.second);
        if (c.third >= 0) {
            EXPECT_EQ(third, c.want.third);
        }
        EXPECT_NEAR(carry, c.want.carry, 1e-5);
        EXPECT_EQ(log.contains("pOutN2D is Big 12 > 6"), c.third == 255);
    }
}
