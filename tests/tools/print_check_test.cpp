// printcheck on pieces drawn here with known answers: the page placed at a
// known offset, patches of known colour, bands and hairlines, a line whose
// reverse copy lies a known number of dots off, a cut at a known distance.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>

#include "print_check.h"

namespace {

using namespace printcheck;

const int kDpi = 300;
const QRgb kWhite = qRgb(255, 255, 255);

// A page of 300 x 240 pixels: two patches, a line down at column 250 and a
// line across at row 5.
QImage TestPage()
{
    QImage page(300, 240, QImage::Format_RGB888);
    page.fill(Qt::white);
    QPainter p(&page);
    p.fillRect(QRect(20, 40, 80, 100), QColor(0, 255, 255));
    p.fillRect(QRect(140, 40, 80, 100), QColor(128, 128, 128));
    p.fillRect(QRect(250, 10, 1, 220), Qt::black);
    p.fillRect(QRect(10, 5, 280, 1), Qt::black);
    return page;
}

double Encode(double linear)
{
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return std::round(255 * v);
}

struct Drawn {
    QImage piece;
    QString log;
    QRgb cyanPrinted = qRgb(60, 160, 215);
};

// Where the grey patch of a marked piece holds a darker band (absorptance
// 0.6 against 0.5) and a lighter pair of rows (0.4), from the piece's top.
const int kDarkBandFrom = 130, kDarkBandRows = 24;
const int kPassTwoAt = 242;

// The page on a 700 x 600 piece at (dx, dy): the cyan patch printed evenly,
// the grey one evenly or, marked, with the dark band and the light pair of
// rows where pass 2 starts; the line down by forward passes over rows [dy,
// dy + 242), by both (each half the ink) over [dy + 242, dy + 342) and by
// reverse passes below, the reverse copy `reg` dots to the right.
Drawn Draw(int dx, int dy, int reg, bool marked, const QString &dir)
{
    Drawn d;
    const QImage page = TestPage();
    d.piece = QImage(700, 600, QImage::Format_RGB32);
    d.piece.fill(kWhite);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            if (c == kWhite || x == 250)
                continue;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    QRgb out = c;
                    const int py = dy + 2 * y + j;
                    if (c == qRgb(0, 255, 255))
                        out = d.cyanPrinted;
                    else if (c == qRgb(128, 128, 128)) {
                        const int row = py - dy;
                        double a = 0.5;
                        if (marked && row >= kDarkBandFrom && row < kDarkBandFrom + kDarkBandRows)
                            a = 0.6;
                        else if (marked && (row == kPassTwoAt || row == kPassTwoAt + 1))
                            a = 0.4;
                        const int v = int(Encode(1 - a));
                        out = qRgb(v, v, v);
                    }
                    d.piece.setPixel(dx + 2 * x + i, py, out);
                }
        }
    const int half = int(Encode(0.5));
    for (int py = dy + 20; py < dy + 460; ++py)
        for (int i = 0; i < 2; ++i) {
            const int fx = dx + 500 + i, rx = fx + reg;
            if (py < dy + kPassTwoAt) {
                d.piece.setPixel(fx, py, qRgb(0, 0, 0));
            } else if (py < dy + 342) {
                // half the ink from each direction: reflectances multiply
                const int both = fx == rx ? 0 : half;
                d.piece.setPixel(fx, py, qRgb(both, both, both));
                d.piece.setPixel(rx, py, qRgb(both, both, both));
            } else {
                d.piece.setPixel(rx, py, qRgb(0, 0, 0));
            }
        }
    d.log = dir + "/piece.log";
    QFile log(d.log);
    EXPECT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(QStringLiteral("feed forward 100/16 units in 4 pulses\n"
                             "pass 1 forward paper row %1 first column %2\n"
                             "pass 2 reverse paper row %3 first column %4\n")
                  .arg(dy).arg(dx).arg(dy + kPassTwoAt).arg(dx + reg).toUtf8());
    return d;
}

TEST(PrintCheck, FindsThePageAndMeasuresPlacementAndCut)
{
    QTemporaryDir dir;
    const Drawn d = Draw(41, 57, 0, false, dir.path());
    Options o;
    o.pageDpi = kDpi;
    o.logFile = d.log;
    const Report r = Measure(d.piece, TestPage(), o);
    ASSERT_TRUE(r.found) << r.why.toStdString();
    EXPECT_NEAR(r.pageX, 41, 0.1);
    EXPECT_NEAR(r.pageY, 57, 0.1);
    EXPECT_NEAR(r.leftMm, 41 / kDotsPerMm, 0.01);
    EXPECT_NEAR(r.topMm, 57 / kDotsPerMm, 0.01);
    EXPECT_NEAR(r.cutMm, (600 - 57 - 480) / kDotsPerMm, 0.01);
}

Lab GreyOfAbsorptance(double a)
{
    const int v = int(Encode(1 - a));
    return SrgbToLab(qRgb(v, v, v));
}

TEST(PrintCheck, PatchColoursInLabBandsAgainstTheMedianAndHairlinesAtPassStarts)
{
    QTemporaryDir dir;
    const Drawn d = Draw(30, 70, 0, true, dir.path());
    Options o;
    o.logFile = d.log;
    const Report r = Measure(d.piece, TestPage(), o);
    ASSERT_TRUE(r.found);
    ASSERT_EQ(r.patches.size(), 2);
    const PatchMeasure &cyan = r.patches[0];
    const PatchMeasure &grey = r.patches[1];
    EXPECT_EQ(cyan.patch.rect, QRect(20, 40, 80, 100));
    EXPECT_EQ(cyan.patch.colour, qRgb(0, 255, 255));
    ASSERT_TRUE(cyan.valid && grey.valid);
    const Lab want = SrgbToLab(d.cyanPrinted);
    EXPECT_NEAR(cyan.lab.L, want.L, 0.05);
    EXPECT_NEAR(cyan.lab.a, want.a, 0.05);
    EXPECT_NEAR(cyan.lab.b, want.b, 0.05);
    EXPECT_LT(cyan.banding.worst, 1e-9);
    // 100 page rows less 1 mm at each end: 152 piece rows, 12 bands of 0.5 mm
    EXPECT_EQ(grey.banding.bands, 12);
    // the median is the even grey; the worst band lies wholly in the dark one
    const Lab even = GreyOfAbsorptance(0.5);
    EXPECT_NEAR(grey.banding.median.L, even.L, 0.01);
    EXPECT_NEAR(grey.banding.worst, DeltaE00(GreyOfAbsorptance(0.6), even), 0.01);
    EXPECT_NEAR(grey.banding.worstMm, 1.5, 1e-9);
    // pass 2 starts inside the grey patch, on the light pair of rows
    EXPECT_EQ(grey.banding.joins, 1);
    EXPECT_NEAR(grey.banding.hairline, GreyOfAbsorptance(0.4).L - even.L, 0.01);
    EXPECT_EQ(cyan.banding.joins, 1);
    EXPECT_NEAR(cyan.banding.hairline, 0, 1e-9);
    EXPECT_NEAR(grey.lab.a, 0, 0.1);
    EXPECT_NEAR(grey.lab.b, 0, 0.1);
    // sRGB white is L* 100 and neutral in the connection space
    const Lab white = SrgbToLab(kWhite);
    EXPECT_NEAR(white.L, 100, 0.01);
    EXPECT_NEAR(white.a, 0, 0.01);
    EXPECT_NEAR(white.b, 0, 0.01);
}

TEST(PrintCheck, DeltaE00OfKnownPairs)
{
    // Pairs from Sharma, Wu and Dalal's CIEDE2000 test data.
    struct Case {
        Lab a, b;
        double expected;
    };
    auto lab = [](double L, double a, double b) {
        Lab l;
        l.L = L;
        l.a = a;
        l.b = b;
        return l;
    };
    const Case cases[] = {
        {lab(50.0, 2.6772, -79.7751), lab(50.0, 0.0, -82.7485), 2.0425},
        {lab(50.0, 2.5, 0.0), lab(73.0, 25.0, -18.0), 27.1492},
        {lab(60.2574, -34.0099, 36.2677), lab(60.4626, -34.1751, 39.4387), 1.2644},
        {lab(22.7233, 20.0904, -46.6940), lab(23.0331, 14.9730, -42.5619), 2.0373},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(DeltaE00(c.a, c.b), c.expected, 1e-4);
        EXPECT_NEAR(DeltaE00(c.b, c.a), c.expected, 1e-4);
    }
}

TEST(PrintCheck, TwoWayRegistrationInDotsFromSingleAndMixedRows)
{
    for (int reg : {0, 1, 3, -5, 8}) {
        SCOPED_TRACE(reg);
        QTemporaryDir dir;
        const Drawn d = Draw(41, 57, reg, false, dir.path());
        Options o;
        o.logFile = d.log;
        const Report r = Measure(d.piece, TestPage(), o);
        ASSERT_TRUE(r.found);
        ASSERT_TRUE(r.registrationSeen) << r.why.toStdString();
        EXPECT_NEAR(r.registrationDots, reg, 0.3);
        ASSERT_EQ(r.lines.size(), 1);
        EXPECT_EQ(r.lines[0].line.x, 250);
        // forward passes place the page: the line at its own column
        EXPECT_NEAR(r.lines[0].forward, 41 + 501, 0.1);
        EXPECT_NEAR(r.pageX, 41, 0.1);
    }
}

TEST(PrintCheck, WithoutAPassLogThereIsNoRegistration)
{
    QTemporaryDir dir;
    const Drawn d = Draw(41, 57, 4, false, dir.path());
    const Report r = Measure(d.piece, TestPage(), Options());
    ASSERT_TRUE(r.found);
    EXPECT_FALSE(r.registrationSeen);
    EXPECT_TRUE(r.why.contains("no pass log"));
}

TEST(PrintCheck, PatchesAndLinesOfAPage)
{
    const QVector<PagePatch> patches = FindPatches(TestPage(), kDpi);
    ASSERT_EQ(patches.size(), 2);
    EXPECT_EQ(patches[1].rect, QRect(140, 40, 80, 100));
    const QVector<PageLine> down = FindVerticalLines(TestPage(), kDpi);
    ASSERT_EQ(down.size(), 1);
    EXPECT_EQ(down[0].x, 250);
    EXPECT_EQ(down[0].top, 10);
    EXPECT_EQ(down[0].bottom, 229);
    const QVector<PageLine> across = FindHorizontalLines(TestPage(), kDpi);
    ASSERT_EQ(across.size(), 1);
    EXPECT_EQ(across[0].x, 5);
    // a patch smaller than 3 mm is no patch, a line shorter than 5 mm no line
    QImage small = TestPage();
    QPainter(&small).fillRect(QRect(100, 200, 30, 30), QColor(255, 0, 0));
    EXPECT_EQ(FindPatches(small, kDpi).size(), 2);
}

TEST(PrintCheck, HueDifferenceWrapsAround)
{
    EXPECT_DOUBLE_EQ(HueDifference(350, 10), 20);
    EXPECT_DOUBLE_EQ(HueDifference(10, 350), 20);
    EXPECT_DOUBLE_EQ(HueDifference(90, 270), 180);
}

}  // namespace
