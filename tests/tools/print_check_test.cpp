// printcheck on pieces drawn here with known answers: the page placed at a
// known offset, patches of known colour and banding, a line whose reverse
// copy lies a known number of dots off, a cut at a known distance.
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

// The page on a 700 x 600 piece at (dx, dy): the cyan patch printed evenly,
// the grey one with absorptance 0.5 + amp x sin(2 pi y / 10 mm), the line
// down by forward passes over rows [dy, dy + 242), by both (each half the
// ink) over [dy + 242, dy + 342) and by reverse passes below, the reverse
// copy `reg` dots to the right.
Drawn Draw(int dx, int dy, int reg, double amp, const QString &dir)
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
                        const double a = 0.5 + amp * std::sin(2 * M_PI * py / (10 * kDotsPerMm));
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
            if (py < dy + 242) {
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
                  .arg(dy).arg(dx).arg(dy + 242).arg(dx + reg).toUtf8());
    return d;
}

TEST(PrintCheck, FindsThePageAndMeasuresPlacementAndCut)
{
    QTemporaryDir dir;
    const Drawn d = Draw(41, 57, 0, 0.0, dir.path());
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

TEST(PrintCheck, PatchColoursInLabAndBandingAsTheCoefficientOfVariationOf1mmRows)
{
    QTemporaryDir dir;
    const double amp = 0.05;
    const Drawn d = Draw(30, 70, 0, amp, dir.path());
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
    EXPECT_EQ(cyan.band, 0);            // cyan absorbs red most
    EXPECT_LT(cyan.bandingCv, 1e-9);
    // 100 page rows less 1 mm at each end: 6 whole bands of 1 mm
    EXPECT_EQ(grey.bands, 6);
    // the sine's bands over one period of 10 mm... measured from their means
    EXPECT_GT(grey.bandingCv, 0.03);
    EXPECT_LT(grey.bandingCv, amp / 0.5);
    EXPECT_NEAR(grey.lab.a, 0, 0.1);
    EXPECT_NEAR(grey.lab.b, 0, 0.1);
    // sRGB white is L* 100 and neutral in the connection space
    const Lab white = SrgbToLab(kWhite);
    EXPECT_NEAR(white.L, 100, 0.01);
    EXPECT_NEAR(white.a, 0, 0.01);
    EXPECT_NEAR(white.b, 0, 0.01);
}

TEST(PrintCheck, TwoWayRegistrationInDotsFromSingleAndMixedRows)
{
    for (int reg : {0, 1, 3, -5, 8}) {
        SCOPED_TRACE(reg);
        QTemporaryDir dir;
        const Drawn d = Draw(41, 57, reg, 0.0, dir.path());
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
    const Drawn d = Draw(41, 57, 4, 0.0, dir.path());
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
