// Our colour chart (tools/printcheck/colour_chart.h, not the chart the
// profiles were made from) printed from a host through our profiles, as
// scripts/demo.sh provisions the printer, at every quality, and measured on
// the pieces: every patch prints as its profile promises for the device
// values the page was sent with, no 0.5 mm band of rows of any patch and no
// swath join stands out, and at the default quality the colours inside the
// printer's gamut print as the page has them. A 600-dpi page printed at
// the default quality is measured against the 600-dpi profile the same way,
// and against the 300-dpi page's print: every patch within 1.5 CIEDE2000.
// At every one, the light colours must not print lighter or darker, bluer or
// yellower, than the profile promises on the whole: next to no ink a unit
// of a channel moves the colour most, and an error there shows most.
#include "colour_chart.h"
#include "printer_rig.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace printcheck;

struct Figures {
    double accuracyMean = 0, accuracyMax = 0;
    double worstBand = 0, worstHairline = 0;
    double lightL = 0, lightB = 0;  // printed less promised, mean over promises above L* 70
    std::vector<double> inside;     // in-gamut patches against their page colours
    std::vector<Lab> printed;       // every patch of the chart as it printed
};

Figures Measure(const CPrinterRig &rig, const std::string &piece, const QImage &page,
                const QVector<ColourPatch> &patches, const char *profileName, int dpi = 300)
{
    Figures f;
    int light = 0;
    QVector<PatchRows> rows;
    QString why;
    const QString log = QString::fromStdString(piece.substr(0, piece.size() - 4) + ".log");
    EXPECT_TRUE(MeasureColourChart(QImage(QString::fromStdString(piece)), page, dpi, log, patches, &rows, &why))
        << why.toStdString();
    CPrinterProfile profile;
    const std::string icc = rig.file("/home/root/icc/default/");
    EXPECT_TRUE(profile.Open(QString::fromStdString(icc + profileName), QString::fromStdString(icc + "tavo_inputv4.icc"),
                             false));
    if (rows.size() != patches.size())
        return f;
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].valid) << patches[i].name.toStdString();
        f.worstBand = std::max(f.worstBand, rows[i].banding.worst);
        if (rows[i].banding.joins >= 3)
            f.worstHairline = std::max(f.worstHairline, std::fabs(rows[i].banding.hairline));
        if (i >= kColourChartPatches)
            continue;   // the stripes are for the bands
        quint8 sent[3];
        profile.Sent(patches[i].colour, sent);
        f.printed.push_back(rows[i].lab);
        const Lab promised = profile.Promised(sent);
        const double d = DeltaE00(rows[i].lab, promised);
        f.accuracyMean += d / kColourChartPatches;
        f.accuracyMax = std::max(f.accuracyMax, d);
        if (promised.L > 70) {
            f.lightL += rows[i].lab.L - promised.L;
            f.lightB += rows[i].lab.b - promised.b;
            ++light;
        }
        const Lab target = SrgbToLab(patches[i].colour);
        if (profile.InGamut(target))
            f.inside.push_back(DeltaE00(rows[i].lab, target));
    }
    if (light) {
        f.lightL /= light;
        f.lightB /= light;
    }
    return f;
}

// Prints the figures of one piece and holds them to their bounds.
void ExpectAsPromised(const std::string &what, const Figures &f)
{
    std::printf("%s: profile accuracy dE00 mean %.2f, largest %.2f; above L* 70 printed less promised L* %+.2f, "
                "b* %+.2f; worst band %.2f dE00; hairline %.2f L*\n", what.c_str(), f.accuracyMean, f.accuracyMax,
                f.lightL, f.lightB, f.worstBand, f.worstHairline);
    EXPECT_LE(f.accuracyMean, 1.0);
    EXPECT_LE(f.accuracyMax, 3.0);
    EXPECT_LE(std::fabs(f.lightL), 0.2);
    EXPECT_LE(std::fabs(f.lightB), 0.2);
    EXPECT_LE(f.worstBand, 1.0);
    EXPECT_LE(f.worstHairline, 1.0);
}

TEST(ColourChart, ThroughOurProfilesEveryQualityPrintsAsItsProfilePromises)
{
    CPrinterRig rig;    // lcms_mode 3 and LOCALLUTEN 1, our profiles installed
    ASSERT_TRUE(rig.start()) << rig.why();
    const QVector<ColourPatch> patches = ColourChartPatches(300);
    const QImage page = ColourChartPage(patches, 300);
    const std::string file = rig.file("/chart.png");
    ASSERT_TRUE(page.save(QString::fromStdString(file)));
    const struct {
        int quality;
        const char *profile;
    } qualities[] = {{1, "tavo_plain_draft.icm"}, {2, "tavo_plain_normal.icm"}, {3, "tavo_plain_high.icm"},
                     {4, "tavo_plain_high.icm"}};
    std::vector<Lab> high;  // the default quality's print
    for (const auto &q : qualities) {
        SCOPED_TRACE("quality " + std::to_string(q.quality));
        const size_t before = rig.pieces().size();
        ASSERT_EQ(rig.sendPage({"--quality", std::to_string(q.quality), "--timeout", "300", file}), 0) << rig.why();
        ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
        const Figures f = Measure(rig, rig.pieces()[before], page, patches, q.profile);
        ExpectAsPromised("quality " + std::to_string(q.quality), f);
        if (q.quality == 4) {
            high = f.printed;
            std::vector<double> in = f.inside;
            ASSERT_GE(in.size(), 20u);
            std::sort(in.begin(), in.end());
            double mean = 0;
            for (double d : in)
                mean += d / double(in.size());
            const double p95 = in[size_t(0.95 * double(in.size() - 1))];
            std::printf("quality 4: %zu patches inside the gamut, dE00 mean %.2f, 95th percentile %.2f\n", in.size(),
                        mean, p95);
            EXPECT_LE(mean, 2.0);
            EXPECT_LE(p95, 4.0);
        }
    }

    // The same chart as a 600-dpi page, converted with the 600-dpi profile.
    SCOPED_TRACE("600 dpi");
    rig.stopServer();
    rig.writeFile("/home/root/vorelsettings.ini", "[PRINTERSETTINGS]\nLOCALLUTEN=1\nINPUTDPI=1\n");
    ASSERT_TRUE(rig.startServer()) << rig.why();
    const QVector<ColourPatch> patches600 = ColourChartPatches(600);
    const QImage page600 = ColourChartPage(patches600, 600);
    const std::string file600 = rig.file("/chart600.png");
    ASSERT_TRUE(page600.save(QString::fromStdString(file600)));
    const size_t before = rig.pieces().size();
    ASSERT_EQ(rig.sendPage({"--quality", "4", "--timeout", "300", file600}), 0) << rig.why();
    ASSERT_TRUE(rig.waitForPieces(before + 1)) << rig.why();
    const Figures f = Measure(rig, rig.pieces()[before], page600, patches600, "tavo_plain_high_600dpi.icm", 600);
    ExpectAsPromised("600 dpi", f);

    // A page sent at 600 dpi prints as the same page at 300 dpi does.
    ASSERT_EQ(f.printed.size(), high.size());
    double mean = 0, largest = 0;
    int worst = 0;
    for (size_t i = 0; i < high.size(); ++i) {
        EXPECT_EQ(patches600[int(i)].name, patches[int(i)].name);
        const double d = DeltaE00(f.printed[i], high[i]);
        mean += d / double(high.size());
        if (d > largest) {
            largest = d;
            worst = int(i);
        }
    }
    std::printf("600 dpi against 300 dpi: dE00 mean %.2f, largest %.2f (%s)\n", mean, largest,
                qPrintable(patches[worst].name));
    EXPECT_LE(largest, 1.5) << patches[worst].name.toStdString();
}

}  // namespace
