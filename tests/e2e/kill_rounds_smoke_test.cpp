// The kill-round bench (bench/kill_rounds) over this build's programs, one
// round of each point, the targets taken in turn: every round gets through
// its operation, its kill and its restart, and the table has its row. What
// the rounds find is the bench's figure, not this test's: it differs from
// build to build.
#include "program_runner.h"

#include <string>
#include <vector>

#ifndef KILL_ROUNDS_PATH
#error "KILL_ROUNDS_PATH names the bench"
#endif

namespace {

struct Cell {
    const char *target;
    const char *point;
};

const Cell kCells[] = {
    {"printcored", "settings"}, {"board", "position save"}, {"both", "download"},
    {"printcored", "page"},     {"board", "firmware copy"}, {"both", "mid-job"},
};

TEST(KillRounds, OneRoundOfEachPointGetsThroughItsKillAndRestart)
{
    std::string only;
    for (const Cell &cell : kCells) {
        std::string point = cell.point;
        for (char &c : point)
            if (c == ' ')
                c = '-';
        only += (only.empty() ? "" : ",") + std::string(cell.target) + "/" + point;
    }
    // The table and the rounds' lines stay in the working folder, to be read
    // after a failure.
    ProgramRunner bench(KILL_ROUNDS_PATH, {}, "kill_rounds_smoke.md", "kill_rounds_smoke.log",
                        {"--rounds", "1", "--only", only});
    ASSERT_TRUE(bench.started());
    // Each round ends within its own bounds; this one ends a hang.
    ASSERT_TRUE(pollUntil([&] { return bench.finished(); }, 1700000, 100)) << bench.err();
    ASSERT_EQ(bench.stop(), 0) << bench.err();

    const std::string table = bench.out();
    EXPECT_EQ(bench.err().find("not run"), std::string::npos) << bench.err();
    for (const Cell &cell : kCells) {
        const std::string row = std::string("| ") + cell.target + " | " + cell.point + " | 1 |";
        EXPECT_NE(table.find(row), std::string::npos) << row << " missing from\n" << table << bench.err();
    }
}

}  // namespace
