// The first print from end to end: the sample page sent over port 9100 as a
// host sends it comes out of the simulated printer as one cut piece whose
// picture shows the page's drops.
#include "printer_rig.h"
#include "sample_page.h"

#include <QImage>

#include <cstdio>

namespace {

// Drop units per ink (cyan, magenta, yellow) from a text holding them after
// the given words; false when they are not there.
bool dropUnits(const std::string &text, const char *format, size_t at, long long out[3])
{
    return at != std::string::npos
           && std::sscanf(text.c_str() + at, format, &out[0], &out[1], &out[2]) == 3;
}

// Printed pages and the block's ink totals before a page.
struct Counters {
    uint32_t printedPages;
};

Counters counters(const printer_info *block)
{
    return Counters{block->status.printed_pages};
}

TEST(FirstPrint, TheSamplePageComesOutAsOnePiece)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const size_t before = rig.pieces().size();
    const Counters was = counters(rig.block());

    ASSERT_EQ(rig.sendPage({"--sample", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
    ASSERT_TRUE(pollUntil([&] { return rig.block()->status.print_selected == 0; }, 60000, 10));

    const QImage piece(QString::fromStdString(rig.pieces()[before]));
    ASSERT_FALSE(piece.isNull()) << rig.pieces()[before];
    EXPECT_EQ(rig.block()->status.printed_pages, was.printedPages + 1);

    // every drop the driver counted for the page left the pen
    const std::string log = rig.sim().err();
    long long counted[3], fired[3];
    ASSERT_TRUE(dropUnits(log, "[PWM]IMG DROP C %lldd, M %lldd Y %lldd", log.rfind("[PWM]IMG DROP"),
                          counted))
        << rig.logs();
    const std::string pen = rig.control("get pen-drops");
    ASSERT_TRUE(dropUnits(pen, "ok cyan=%lld magenta=%lld yellow=%lld", 0, fired)) << pen;
    EXPECT_GT(counted[0] + counted[1] + counted[2], 0);
    for (int ink = 0; ink < 3; ++ink)
        EXPECT_EQ(fired[ink], counted[ink]) << "ink " << ink << ": " << pen;
}

// Without a QA file printcored saves the driver's values as the file and
// prints with them.
TEST(FirstPrint, APrinterWithoutAQaFilePrintsThePage)
{
    CPrinterRig::Options options;
    options.qaFile = false;
    CPrinterRig rig(options);
    ASSERT_TRUE(rig.start()) << rig.why();
    const size_t before = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({"--sample", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
    EXPECT_FALSE(QImage(QString::fromStdString(rig.pieces()[before])).isNull());
}

}  // namespace
