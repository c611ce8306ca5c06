// How the kill-round bench counts what a cut piece holds: whole copies of a
// page from the drop units its log names, against one copy's.
#include "piece_tally.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Returns a PieceInk marked as read, so CountPages and IsOnePage treat it as a log whose drop unit
// totals were found; only the three ink totals are set.
PieceInk ink(long long cyan, long long magenta, long long yellow)
{
    PieceInk i;
    i.read = true;
    i.cyan = cyan;
    i.magenta = magenta;
    i.yellow = yellow;
    return i;
}

struct Case {
    const char *what;
    PieceInk piece;
    int whole;
    bool partial;
    bool blank;
};

// The reference page lays 100000, 200000 and 300000 units. A piece within 0.4 % of that on every
// ink (100400/100000 = 1.004, 99600/100000 = 0.996) still counts as one whole copy. A remainder
// makes the piece partial: half a copy gives 0 whole, and 150000/300000/450000 gives 1 whole plus
// a partial. One ink short on its own (yellow 250000 of 300000) is enough to make a copy partial
// rather than whole.
TEST(PieceTally, APieceIsCountedInWholeCopiesAndWhatIsLeftIsACopyCutShort)
{
    const PieceInk page = ink(100000, 200000, 300000);
    const Case cases[] = {
        {"one copy", ink(100000, 200000, 300000), 1, false, false},
        {"one copy, a little more ink than the reference", ink(100400, 200800, 301200), 1, false, false},
        {"one copy, a little less", ink(99600, 199200, 298800), 1, false, false},
        {"two copies on one piece", ink(200000, 400000, 600000), 2, false, false},
        {"half a copy", ink(50000, 100000, 150000), 0, true, false},
        {"a copy whose last passes of one ink never fired", ink(100000, 200000, 250000), 0, true, false},
        {"a copy joined to half a copy", ink(150000, 300000, 450000), 1, true, false},
        {"no ink at all", ink(0, 0, 0), 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PiecePages pages = CountPages(c.piece, page);
        EXPECT_EQ(pages.whole, c.whole);
        EXPECT_EQ(pages.partial, c.partial);
        EXPECT_EQ(pages.blank, c.blank);
        // IsOnePage must agree with CountPages: it is true only for exactly one whole copy with
        // nothing left over.
        EXPECT_EQ(IsOnePage(c.piece, page), c.whole == 1 && !c.partial);
    }
    // a copy of the same page at another quality lays other units
    EXPECT_FALSE(IsOnePage(ink(61000, 130000, 170000), page));
}

TEST(PieceTally, ThePieceLogGivesItsPassesAndDropUnits)
{
    // mkdtemp replaces the XXXXXX in place, so dir then holds the path of the folder it created.
    char dir[] = "/tmp/piece_tally_test.XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string stem = std::string(dir) + "/piece-0001";
    {
        std::ofstream log(stem + ".log");
        log << "media 0 length 1000 gap 120 width 110 mm loaded, front at 1267\n"
               "pass 1 forward paper row 0 first column 33\n"
               "feed forward 1552/16 units in 97 pulses\n"
               "pass 2 reverse paper row 114 first column 33\n"
               "cut 1: piece of 2225 units\n"
               "error bits 0x0\n"
               "drop units cyan 3425644 magenta 3214352 yellow 3346674\n";
    }
    // The call is given the picture's path, but the data comes from the .log file with the same
    // stem beside it.
    const PieceInk read = ReadPieceInk(stem + ".png");
    EXPECT_TRUE(read.read);
    // The two "pass" lines give passes 2. The cut, feed and error lines add nothing to the totals.
    EXPECT_EQ(read.passes, 2);
    EXPECT_EQ(read.cyan, 3425644);
    EXPECT_EQ(read.magenta, 3214352);
    EXPECT_EQ(read.yellow, 3346674);

    // a log cut off before its totals, and no log at all
    {
        std::ofstream log(stem + ".log");
        log << "pass 1 forward paper row 0 first column 33\n";
    }
    // A log that stops before its "drop units" line is not read, even though it has a pass line.
    EXPECT_FALSE(ReadPieceInk(stem + ".png").read);
    ::unlink((stem + ".log").c_str());
    // With no log at all the result is likewise unread.
    EXPECT_FALSE(ReadPieceInk(stem + ".png").read);
    ::rmdir(dir);
}

}  // namespace
