// printk capture: levels, continuation lines, the bounded log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kside.h"
#include "test_util.h"

namespace {
// One captured log line with its level. The equality operator lets EXPECT_EQ compare whole
// vectors, and PrintTo shows a mismatch as <level>text.
struct Line {
    std::string text;
    int level;
    bool operator==(const Line &o) const { return text == o.text && level == o.level; }
};

// Copies every stored line, oldest first, into a 256-byte buffer. A line whose copy returns a
// negative value is skipped, and longer lines arrive truncated.
std::vector<Line> log_lines()
{
    std::vector<Line> lines;
    for (size_t i = 0; i < hostk_log_count(); i++) {
        char buf[256];
        int level = -1;
        if (hostk_log_line(i, buf, sizeof(buf), &level) >= 0)
            lines.push_back({buf, level});
    }
    return lines;
}

void PrintTo(const Line &l, std::ostream *os) { *os << "<" << l.level << ">" << l.text; }
}  // namespace

// Each line keeps the level it was printed at: err 3, warn 4, notice 5, info 6. Printing with no
// level gives the default 4 and no "ks: " prefix.
TEST(Printk, EachLineKeepsItsLevel)
{
    hostk_log_clear();
    ks_printk_samples();
    std::vector<Line> want = {{"ks: sample err 3", 3},    {"ks: sample warn", 4},
                              {"ks: sample notice", 5},   {"ks: sample info", 6},
                              {"sample plain", 4},        {"sample default", 4}};
    EXPECT_EQ(log_lines(), want);  // pr_debug is compiled out without DEBUG
    EXPECT_EQ(hostk_log_contains("sample debug"), 0u);
}

// Continuation pieces are joined into one line that keeps the level of the first piece. A
// continuation with no open line starts a line of its own at the default level 4.
TEST(Printk, ContinuationJoinsUntilTheNewline)
{
    hostk_log_clear();
    ks_printk_cont_split();
    std::vector<Line> want = {{"ks: cont start middle end", 6}, {"orphan", 4}};
    EXPECT_EQ(log_lines(), want);
}

// The search counts whole lines containing the text: "sample" matches all six sample lines, while
// "ks: sample" matches only the four prefixed ones.
TEST(Printk, SearchCountsMatchingLines)
{
    hostk_log_clear();
    ks_printk_samples();
    EXPECT_EQ(hostk_log_contains("sample"), 6u);
    EXPECT_EQ(hostk_log_contains("ks: sample"), 4u);
    EXPECT_EQ(hostk_log_contains("absent"), 0u);
}

// Ten more lines than the log holds are printed, so the oldest ten are dropped and index 0 is
// "numbered 10", the eleventh one printed. An index equal to the capacity is past the end and
// returns -1.
TEST(Printk, LogKeepsTheNewestLines)
{
    hostk_log_clear();
    ks_printk_numbered(HOSTK_LOG_LINES + 10);
    ASSERT_EQ(hostk_log_count(), static_cast<size_t>(HOSTK_LOG_LINES));
    char buf[64];
    int level;
    hostk_log_line(0, buf, sizeof(buf), &level);
    EXPECT_EQ(std::string(buf), "numbered 10");
    EXPECT_EQ(level, 6);
    EXPECT_EQ(hostk_log_line(HOSTK_LOG_LINES, buf, sizeof(buf), &level), -1);
}

// The first line, "ks: sample err 3", is 16 characters long. A 5-byte buffer receives 4 of them
// plus the terminator, while the return value stays 16. The level pointer may be null.
TEST(Printk, LineCopyTruncatesButReportsTheFullLength)
{
    hostk_log_clear();
    ks_printk_samples();
    char small[5];
    EXPECT_EQ(hostk_log_line(0, small, sizeof(small), nullptr), 16);
    EXPECT_EQ(std::string(small), "ks: ");
}
