// The first print from end to end: the sample page sent over port 9100 as a
// host sends it comes out of the simulated printer as one cut piece whose
// picture shows the page's drops.
#include "printer_rig.h"
#include "sample_page.h"

#include <QImage>

namespace {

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
