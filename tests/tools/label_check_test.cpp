// printcheck's label measurement on pieces drawn here with known answers:
// gaps (the liner's grey) and black marks (on the back, or drawn on the
// front as pieces once had them), a page printed a known distance from its
// label's start, a cut a known distance from its place.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <vector>

#include "label_check.h"
#include "print_check.h"

namespace {

using namespace printcheck;

const int kWidth = 300;
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kLiner = qRgb(200, 200, 200);
const QRgb kInk = qRgb(60, 160, 215);

int Rows(double mm)
{
    return int(std::lround(mm * kDotsPerMm));
}

struct Span {
    double from, to;    // mm from the piece's leading edge
};

enum Marks { MARKS_NONE, MARKS_BACK, MARKS_FRONT };

// A piece `length` mm long: gaps (or marks) and pages where the spans say,
// each page's ink over its columns 20..199 with a white band on its right,
// the ink picture beside it unless it is left out.
struct Piece {
    QImage front, back, ink;

    Piece(double length, const std::vector<Span> &gaps, const std::vector<Span> &pages, Marks marks = MARKS_NONE,
          bool inkPicture = true)
    {
        const int h = Rows(length);
        front = QImage(kWidth, h, QImage::Format_RGB32);
        front.fill(kWhite);
        QImage units(kWidth, h, QImage::Format_RGB888);
        units.fill(Qt::black);
        if (marks == MARKS_BACK) {
            back = QImage(kWidth, h, QImage::Format_Grayscale8);
            back.fill(255);
        }
        for (const Span &g : gaps)
            for (int y = Rows(g.from); y < Rows(g.to) && y < h; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    if (marks == MARKS_BACK)
                        back.setPixel(x, y, 0);
                    else
                        front.setPixel(x, y, marks == MARKS_FRONT ? qRgb(0, 0, 0) : kLiner);
                }
        for (const Span &p : pages)
            for (int y = std::max(0, Rows(p.from)); y < Rows(p.to) && y < h; ++y)
                for (int x = 20; x < 200; ++x) {
                    front.setPixel(x, y, kInk);
                    units.setPixel(x, y, qRgb(2, 0, 0));
                }
        if (inkPicture)
            ink = units;
    }

    LabelReport measure(double labelMm = 0, double gapMm = 0) const
    {
        LabelOptions o;
        o.labelMm = labelMm;
        o.gapMm = gapMm;
        return MeasureLabels(front, back, ink, o);
    }
};

// Labels 60 mm long with 3 mm gaps; a piece cut in the gaps' middles holds
// 1.5 mm of gap, the label and 1.5 mm of gap.
TEST(LabelCheck, ThePageTopAndTheCutAreTakenFromTheLabelsAndGapsOnThePiece)
{
    const struct {
        const char *name;
        double length;
        std::vector<Span> gaps;
        Span page;
        Marks marks;
        bool inkPicture;
        double top, cut;
        int onGap, onMark;
        int outOfBound;     // held to the page on its label's start, the cut on its place
    } cases[] = {
        {"the page on its label's leading edge, the cut in the gap's middle", 63.0, {{0, 1.5}, {61.5, 63.0}},
         {1.5, 56.5}, MARKS_NONE, true, 0.0, 0.0, 0, 0, 0},
        {"the page 1.3 mm ahead of its label, on the liner", 63.0, {{0, 1.5}, {61.5, 63.0}}, {0.2, 55.2},
         MARKS_NONE, true, -1.3, 0.0, Rows(1.3), 0, 2},
        {"the cut 0.4 mm into the next label, 1.15 mm behind the gap's middle", 63.4, {{0, 1.5}, {61.5, 63.0}},
         {1.5, 56.5}, MARKS_NONE, true, 0.0, 1.15, 0, 0, 1},
        {"the cut in the gap, 0.5 mm short of its middle", 62.5, {{0, 1.5}, {61.5, 62.5}}, {1.5, 56.5}, MARKS_NONE,
         true, 0.0, -0.5, 0, 0, 1},
        {"printed rows read off the picture without the ink's", 63.0, {{0, 1.5}, {61.5, 63.0}}, {0.7, 55.7},
         MARKS_NONE, false, -0.8, 0.0, Rows(0.8), 0, 2},
        {"marks on the back: the page across the first", 63.0, {{0, 1.5}, {61.5, 63.0}}, {1.0, 56.0}, MARKS_BACK,
         true, -0.5, 0.0, 0, Rows(0.5), 2},
        {"marks drawn on the front", 63.0, {{0, 1.5}, {61.5, 63.0}}, {2.0, 57.0}, MARKS_FRONT, true, 0.5, 0.0, 0,
         0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LabelReport r = Piece(c.length, c.gaps, {c.page}, c.marks, c.inkPicture).measure(60.0, 3.0);
        EXPECT_TRUE(r.why.isEmpty()) << r.why.toStdString();
        EXPECT_EQ(r.blackMark, c.marks != MARKS_NONE);
        ASSERT_EQ(r.pages.size(), 1);
        EXPECT_TRUE(r.pages[0].startFound);
        EXPECT_NEAR(r.pages[0].topMm, c.top, 0.05);
        EXPECT_NEAR(r.pages[0].rowsOnGap, c.onGap, 1);
        EXPECT_NEAR(r.pages[0].rowsOnMark, c.onMark, 1);
        ASSERT_TRUE(r.cutFound);
        EXPECT_NEAR(r.cutMm, c.cut, 0.05);
        const QStringList out = LabelsOutOfBounds(r, 0.0, 0.0, kToleranceMm);
        EXPECT_EQ(out.size(), c.outOfBound) << out.join(QLatin1Char('\n')).toStdString();
    }
}

// Where the label's start or the gap after it is not on the piece, the
// stock's geometry places it; without the geometry it is not measured.
TEST(LabelCheck, StartsAndPlacesOffThePieceComeFromTheStocksGeometry)
{
    // cut 10 mm into a label, whose leading edge lies 60 mm ahead of the gap
    // at 50 mm: the page 2 mm into the piece is 12 mm behind that edge
    const LabelReport known = Piece(52.0, {{50.0, 52.0}}, {{2.0, 40.0}}).measure(60.0, 3.0);
    ASSERT_EQ(known.pages.size(), 1);
    EXPECT_TRUE(known.pages[0].startFound);
    EXPECT_NEAR(known.pages[0].topMm, 12.0, 0.05);
    // the piece ends 2 mm into a gap of 3: 0.5 mm past its middle
    ASSERT_TRUE(known.cutFound);
    EXPECT_NEAR(known.cutMm, 0.5, 0.05);

    // a piece cut before the gap after its label: the place lies beyond it
    const LabelReport cutShort = Piece(50.0, {{0, 1.5}}, {{1.5, 40.0}}).measure(60.0, 3.0);
    ASSERT_TRUE(cutShort.cutFound);
    EXPECT_NEAR(cutShort.cutMm, 50.0 - (1.5 + 60.0 + 1.5), 0.05);

    // nothing on the piece says where its gaps are
    const LabelReport unknown = Piece(52.0, {{50.0, 52.0}}, {{2.0, 40.0}}).measure();
    ASSERT_EQ(unknown.pages.size(), 1);
    EXPECT_FALSE(unknown.pages[0].startFound);
    EXPECT_FALSE(unknown.cutFound);
    EXPECT_FALSE(unknown.why.isEmpty());
}

// A page printed over several labels, as gap stock fed without finding its
// gaps once was: the page keeps its label (the nearest start), every gap
// after it is counted, and the cut lies far behind its place.
TEST(LabelCheck, ALongPieceShowsEveryGapAndACutManyLabelsLate)
{
    std::vector<Span> gaps;
    for (double at = 8.5; at < 260; at += 63.0)
        gaps.push_back({at - 3.0, at});
    const LabelReport r = Piece(265.0, gaps, {{0, 55.0}, {140.0, 150.0}}).measure();
    EXPECT_EQ(r.gaps.size(), int(gaps.size()));
    EXPECT_NEAR(r.gapMm, 3.0, 0.05);
    EXPECT_NEAR(r.labelMm, 60.0, 0.05);
    ASSERT_EQ(r.pages.size(), 2);
    EXPECT_NEAR(r.pages[0].topMm, -8.5, 0.05);
    EXPECT_GT(r.pages[0].rowsOnGap, Rows(2.9));
    EXPECT_NEAR(r.pages[1].topMm, 140.0 - 134.5, 0.05);
    ASSERT_TRUE(r.cutFound);
    EXPECT_NEAR(r.cutMm, 265.0 - (197.5 - 1.5), 0.05);
}

TEST(LabelCheck, AContinuousPieceHasNoLabelToMeasureAgainst)
{
    const LabelReport r = Piece(40.0, {}, {{1.0, 30.0}}).measure();
    EXPECT_FALSE(r.why.isEmpty());
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_FALSE(r.pages[0].startFound);
    EXPECT_FALSE(r.cutFound);
}

}  // namespace
