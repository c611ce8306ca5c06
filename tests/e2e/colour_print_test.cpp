// Colour on the whole printer: pages from a host on port 9100 and from a USB
// host come out in the inks that make their colours, with the driver's
// defaults (no colour conversion) as a fresh printer has them; and through
// our measured profiles (lcms_mode 3, LOCALLUTEN 1, as scripts/demo.sh
// provisions the printer) the sample page's greys are grey and its colours
// keep their hues, measured on the piece with printcheck.
#include "print_check.h"
#include "printer_rig.h"
#include "sample_page.h"
#include "true_colour.h"

#include <QImage>

#include <cmath>
#include <cstdio>

namespace {

struct Inks {
    double cyan = 0, magenta = 0, yellow = 0;   // mean drop units per dot
};

// The ink inside each colour patch of the sample page on a piece, 1 mm in
// from the patch's edges; the page found on the piece's picture.
std::vector<Inks> PatchInks(const std::string &pieceFile, const SamplePageLayout &layout, const QImage &page)
{
    const QImage picture(QString::fromStdString(pieceFile));
    const QImage ink(QString::fromStdString(pieceFile.substr(0, pieceFile.size() - 4) + "-ink.png"));
    printcheck::Options o;
    o.pageDpi = layout.Dpi;
    const printcheck::Report r = printcheck::Measure(picture, page, o);
    std::vector<Inks> out;
    if (!r.found || ink.isNull())
        return out;
    const int mm = int(printcheck::kDotsPerMm);
    for (int i = 0; i < 6; ++i) {
        const QRect rect = layout.Patches[i].Rect;
        Inks in;
        long n = 0;
        for (int y = int(r.pageY) + rect.top() * 2 + mm; y < int(r.pageY) + (rect.bottom() + 1) * 2 - mm; ++y)
            for (int x = int(r.pageX) + rect.left() * 2 + mm; x < int(r.pageX) + (rect.right() + 1) * 2 - mm;
                 ++x) {
                const QRgb u = ink.pixel(x, y);
                in.cyan += qRed(u);
                in.magenta += qGreen(u);
                in.yellow += qBlue(u);
                ++n;
            }
        in.cyan /= double(n);
        in.magenta /= double(n);
        in.yellow /= double(n);
        out.push_back(in);
    }
    return out;
}

// Cyan, magenta, yellow, red, green, blue: the inks each needs.
void ExpectRightInks(const std::vector<Inks> &patches)
{
    ASSERT_EQ(patches.size(), 6u);
    const bool wants[6][3] = {{true, false, false}, {false, true, false}, {false, false, true},
                              {false, true, true},  {true, false, true},  {true, true, false}};
    const char *const names[6] = {"cyan", "magenta", "yellow", "red", "green", "blue"};
    for (int i = 0; i < 6; ++i) {
        const double inks[3] = {patches[size_t(i)].cyan, patches[size_t(i)].magenta, patches[size_t(i)].yellow};
        for (int k = 0; k < 3; ++k) {
            if (wants[i][k])
                EXPECT_GT(inks[k], 0.3) << names[i] << " ink " << k;
            else
                EXPECT_LT(inks[k], 0.05) << names[i] << " ink " << k;
        }
    }
}

TEST(ColourPrint, WithoutConversionPagesFromAHostAndFromUsbComeOutInTheirInks)
{
    CPrinterRig::Options options;
    options.editQa = [](qa_block &qa) { qa.lcms_mode = 0; };
    CPrinterRig rig(options);
    ASSERT_TRUE(rig.start()) << rig.why();
    const SamplePageLayout layout =
        SamplePageGeometry(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
    const QImage page = MakeSamplePage(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);

    size_t before = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({"--sample", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
    {
        SCOPED_TRACE("port 9100");
        ExpectRightInks(PatchInks(rig.pieces()[before], layout, page));
    }

    ASSERT_TRUE(pollUntil([&] { return rig.block()->status.print_selected == 0; }, 60000, 10));
    before = rig.pieces().size();
    const std::string file = rig.file("/sample.png");
    ASSERT_TRUE(page.save(QString::fromStdString(file)));
    std::string err;
    ASSERT_EQ(rig.usbHost({"page", file}, &err), 0) << err << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
    {
        SCOPED_TRACE("USB");
        ExpectRightInks(PatchInks(rig.pieces()[before], layout, page));
    }
}

TEST(ColourPrint, ThroughOurProfilesTheSamplePageFromAHostKeepsItsGreysAndHues)
{
    CPrinterRig rig;      // lcms_mode 3 and LOCALLUTEN 1, our profiles installed
    ASSERT_TRUE(rig.start()) << rig.why();
    const size_t before = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({"--sample", "--timeout", "120"}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
    const std::string piece = rig.pieces()[before];
    const QImage page = MakeSamplePage(SAMPLE_PAGE_WIDTH_300DPI, SAMPLE_PAGE_HEIGHT_300DPI, SAMPLE_PAGE_DPI);
    printcheck::Options o;
    o.logFile = QString::fromStdString(piece.substr(0, piece.size() - 4) + ".log");
    const printcheck::Report r = printcheck::Measure(QImage(QString::fromStdString(piece)), page, o);
    ASSERT_TRUE(r.found);
    std::printf("%s", printcheck::FormatReport(r, NAN, NAN, NAN).c_str());
    ExpectTrueColour(r);
}

}  // namespace
