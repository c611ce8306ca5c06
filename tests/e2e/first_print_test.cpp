// The first print from end to end: the sample page sent over port 9100 as a
// host sends it comes out of the simulated printer as one cut piece whose
// picture shows the page's drops, and the print server keeps the pen's ink
// totals by its identity.
#include "print_check.h"
#include "printer_rig.h"
#include "printer_status.h"
#include "sample_page.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <functional>
#include <cstring>
#include <vector>

namespace {

// Drop units per ink (cyan, magenta, yellow) in a text, read with format at
// position at; false when they are not there.
bool dropUnits(const std::string &text, const char *format, size_t at, long long out[3])
{
    return at != std::string::npos
           && std::sscanf(text.c_str() + at, format, &out[0], &out[1], &out[2]) == 3;
}

// The records of the print server's ink file.
std::vector<_InkDropRecord_> inkRecords(const std::string &bytes)
{
    std::vector<_InkDropRecord_> out(bytes.size() / sizeof(_InkDropRecord_));
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(_InkDropRecord_));
    return out;
}

std::string hexWord(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

// The share of a picture's pixels that carry ink.
double inkedShare(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 inked = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            inked += (line[x] & 0xFFFFFF) != 0xFFFFFF;
    }
    return double(inked) / (double(rgb.width()) * rgb.height());
}

TEST(FirstPrint, TheSamplePageComesOutAsOnePiece)
{
    CPrinterRig rig;
    ASSERT_TRUE(rig.start()) << rig.why();
    const size_t before = rig.pieces().size();
    const uint32_t printed = rig.block()->status.printed_pages;

    ASSERT_EQ(rig.sendPage({"--sample", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
    ASSERT_TRUE(pollUntil([&] { return rig.block()->status.print_selected == 0; }, 60000, 10));

    const QImage piece(QString::fromStdString(rig.pieces()[before]));
    ASSERT_FALSE(piece.isNull()) << rig.pieces()[before];
    EXPECT_EQ(rig.block()->status.printed_pages, printed + 1);
    // the patches, the ramp and the text cover about a third of the piece
    EXPECT_GT(inkedShare(piece), 0.2);

    // every drop the driver counted for the page left the pen
    const std::string log = rig.sim().err();
    long long counted[3], fired[3];
    ASSERT_TRUE(dropUnits(log, "[PWM]IMG DROP C %lldd, M %lldd Y %lldd", log.rfind("[PWM]IMG DROP"),
                          counted))
        << rig.logs();
    const std::string pen = rig.control("get pen-drops");
    ASSERT_TRUE(dropUnits(pen, "ok cyan=%lld magenta=%lld yellow=%lld", 0, fired)) << pen;
    for (int ink = 0; ink < 3; ++ink)
        EXPECT_EQ(fired[ink], counted[ink]) << "ink " << ink << ": " << pen;

    // printcored keeps the pen's totals in its ink file, by the pen's identity
    const uint32_t id = rig.block()->pen.pen_id;
    ASSERT_EQ(rig.control("get pen-id"), "ok 0x" + hexWord(id)) << rig.logs();
    std::vector<_InkDropRecord_> records;
    const auto inkFile = [&] {
        records = inkRecords(rig.readFile(INK_DROP_DATA_PATH));
        return records;
    };
    ASSERT_TRUE(pollUntil([&] { return inkFile().size() == 1 && records[0].CyanDrops != 0; }, 60000, 50))
        << records.size() << "\n" << rig.logs();
    const struct status_area &st = rig.block()->status;
    EXPECT_EQ(records[0].PenId, id);
    EXPECT_EQ(records[0].CyanDrops, st.drop_total[INK_C]);
    EXPECT_EQ(records[0].MagentaDrops, st.drop_total[INK_M]);
    EXPECT_EQ(records[0].YellowDrops, st.drop_total[INK_Y]);
    EXPECT_GT(records[0].MagentaDrops, 0u);

    // a new pen, found by the pen check that a pen power request runs (as
    // the print server asks for it), gets its own record; the first stays
    ASSERT_EQ(rig.control("set pen-id 0x0A5E0002"), "ok");
    rig.block()->status.pen_power_request = 1;
    ASSERT_TRUE(pollUntil([&] { return rig.block()->pen.pen_id == 0x0A5E0002u; }, 60000, 10)) << rig.logs();
    ASSERT_TRUE(pollUntil([&] { return inkFile().size() == 2; }, 60000, 50)) << rig.logs();
    EXPECT_EQ(records[0].PenId, id);
    EXPECT_EQ(records[1].PenId, 0x0A5E0002u);
    EXPECT_EQ(records[1].CyanDrops, 0u);
}

// Where the sample page lies on its piece, in mm: its left and top edges
// from the paper's, and the cut after its last row.
struct Placement {
    double left = 0, top = 0, cut = 0;
};

// The sample page printed once more; false when no piece came or the page
// was not found on it.
bool PrintSample(CPrinterRig &rig, Placement *out, std::string *why)
{
    const size_t before = rig.pieces().size();
    if (rig.sendPage({"--sample", "--timeout", "120"}) != 0 || !rig.waitForPieces(before + 1)) {
        *why = rig.why();
        return false;
    }
    const std::string piece = rig.pieces()[before];
    const QImage page = MakeSamplePage(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
    printcheck::Options o;
    o.logFile = QString::fromStdString(piece.substr(0, piece.size() - 4) + ".log");
    const printcheck::Report r = printcheck::Measure(QImage(QString::fromStdString(piece)), page, o);
    // The placement lines of the report, not its colours.
    const QStringList lines = QString::fromStdString(printcheck::FormatReport(r, NAN, NAN, NAN)).split('\n');
    *why = lines.filter(QRegularExpression(QStringLiteral("^(piece|placement|cut)"))).join('\n').toStdString() + "\n";
    if (!r.found)
        return false;
    *out = {r.leftMm, r.topMm, r.cutMm};
    return true;
}

// A printer whose QA file is missing or cannot be read prints with the
// driver's values and the settings' positions on top of them: the page lands
// where it lands with a QA file holding the driver's values. Without a file
// in its folder printcored saves the driver's values as the file.
TEST(FirstPrint, WithoutAReadableQaFileThePageLandsWhereTheDriversValuesPutIt)
{
    // A page's edges as printcheck reads them, as the label tests allow.
    constexpr double kPlaceTolMm = 0.3;
    Placement reference;
    {
        CPrinterRig::Options options;
        options.editQa = [](qa_block &qa) { qa.lcms_mode = 0; };   // the driver's values as they are
        CPrinterRig rig(options);
        ASSERT_TRUE(rig.start()) << rig.why();
        std::string why;
        ASSERT_TRUE(PrintSample(rig, &reference, &why)) << why;
        std::printf("with the QA file:\n%s", why.c_str());
    }

    struct Case {
        const char *name;
        std::function<void(const std::string &root)> plant;   // the root's QA file, as the case has it
        bool created;                                           // printcored saves the driver's values
        const char *logged;                                     // printcored's one line about it
    };
    const Case cases[] = {
        {"no QA file", [](const std::string &) {}, true, nullptr},
        {"no QA folder",
         [](const std::string &root) { QDir(QString::fromStdString(root + "/opt/prj")).removeRecursively(); },
         false, "[RIR][ERROR]loadQaValue: Failed to load tavolinQA"},
        {"a QA file that cannot be read",
         [](const std::string &root) { QDir().mkpath(QString::fromStdString(root + QA_FILE_PATH)); }, false,
         "[RIR][ERROR]loadQaValue: Failed to load tavolinQA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CPrinterRig::Options options;
        options.qaFile = false;
        CPrinterRig rig(options);
        ASSERT_TRUE(rig.prepareRoot()) << rig.why();
        c.plant(rig.root());
        ASSERT_TRUE(rig.startSim() && rig.startServer()) << rig.why();
        Placement p;
        std::string why;
        ASSERT_TRUE(PrintSample(rig, &p, &why)) << why;
        std::printf("%s:\n%s", c.name, why.c_str());
        EXPECT_NEAR(p.left, reference.left, kPlaceTolMm) << why;
        EXPECT_NEAR(p.top, reference.top, kPlaceTolMm) << why;
        EXPECT_NEAR(p.cut, reference.cut, kPlaceTolMm) << why;

        const std::string log = rig.server().err();
        EXPECT_EQ(rig.readFile(QA_FILE_PATH).size(), c.created ? sizeof(qa_block) : 0u);
        const std::string failed = "Failed to load tavolinQA";
        const size_t first = log.find(failed);
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << rig.logs();
            EXPECT_EQ(log.find(failed, first + 1), std::string::npos) << "said once: " << rig.logs();
        } else {
            EXPECT_EQ(first, std::string::npos) << rig.logs();
        }
    }
}

}  // namespace
