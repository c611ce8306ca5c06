// The sample page: its features lie where a print is checked against them,
// at every size it is drawn for.
#include "sample_page.h"

#include <gtest/gtest.h>

namespace {

const QRgb kWhite = 0xFFFFFFu;   // colours without alpha, as at() reads them
const QRgb kBlack = 0x000000u;

QRgb at(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

bool rowIs(const QImage &image, int y, int x0, int x1, QRgb colour)
{
    for (int x = x0; x <= x1; ++x) {
        if (at(image, x, y) != (colour & 0xFFFFFFu))
            return false;
    }
    return true;
}

bool columnIs(const QImage &image, int x, int y0, int y1, QRgb colour)
{
    for (int y = y0; y <= y1; ++y) {
        if (at(image, x, y) != (colour & 0xFFFFFFu))
            return false;
    }
    return true;
}

struct PageCase {
    int Width, Height, Dpi;
    int Inset;      // 1 mm in pixels, rounded
};

class SamplePage : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(SamplePage, FrameLinesPatchesAndTextLieWhereTheLayoutSays)
{
    const PageCase c = GetParam();
    const QImage page = MakeSamplePage(c.Width, c.Height, c.Dpi);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.format(), QImage::Format_RGB888);
    ASSERT_EQ(page.size(), QSize(c.Width, c.Height));
    const SamplePageLayout layout = SamplePageGeometry(c.Width, c.Height, c.Dpi);
    const int f = c.Inset;
    const int right = c.Width - 1 - f;
    const int bottom = c.Height - 1 - f;
    EXPECT_EQ(layout.FrameInset, f);

    // The frame: one pixel wide, 1 mm inside each edge, nothing outside it.
    EXPECT_TRUE(rowIs(page, f, f, right, kBlack));
    EXPECT_TRUE(rowIs(page, bottom, f, right, kBlack));
    EXPECT_TRUE(columnIs(page, f, f, bottom, kBlack));
    EXPECT_TRUE(columnIs(page, right, f, bottom, kBlack));
    for (int i = 0; i < f; ++i) {
        EXPECT_TRUE(rowIs(page, i, 0, c.Width - 1, kWhite)) << "row " << i;
        EXPECT_TRUE(rowIs(page, c.Height - 1 - i, 0, c.Width - 1, kWhite));
        EXPECT_TRUE(columnIs(page, i, 0, c.Height - 1, kWhite)) << "column " << i;
        EXPECT_TRUE(columnIs(page, c.Width - 1 - i, 0, c.Height - 1, kWhite));
    }
    // just inside the frame, away from the lines, it is paper
    EXPECT_EQ(at(page, f + 1, f + 1), kWhite);
    EXPECT_EQ(at(page, right - 1, bottom - 1), kWhite);

    // The line across runs frame to frame, one pixel high; the line down
    // frame to frame, one pixel wide.
    ASSERT_GT(layout.LineY, f + 1);
    ASSERT_LT(layout.LineY, bottom - 1);
    EXPECT_TRUE(rowIs(page, layout.LineY, f, right, kBlack));
    EXPECT_TRUE(rowIs(page, layout.LineY - 1, f + 1, layout.LineX - 1, kWhite));
    EXPECT_TRUE(rowIs(page, layout.LineY + 1, layout.LineX + 1, right - 1, kWhite));
    EXPECT_TRUE(columnIs(page, layout.LineX, f, bottom, kBlack));
    const QRect firstPatch = layout.Patches.first().Rect;
    EXPECT_TRUE(columnIs(page, layout.LineX - 1, firstPatch.top(), layout.LineY - 1, kWhite));
    EXPECT_TRUE(columnIs(page, layout.LineX + 1, layout.LineY + 1, bottom - 1, kWhite));

    // Each patch is its colour throughout, inside the frame and clear of the
    // lines and of every other patch.
    const QRgb expected[] = {qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0),
                             qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255)};
    ASSERT_EQ(layout.Patches.size(), 6 + SAMPLE_RAMP_STEPS);
    const QRect inside(QPoint(f + 1, f + 1), QPoint(right - 1, bottom - 1));
    int previousGrey = 256;
    for (int i = 0; i < layout.Patches.size(); ++i) {
        const SamplePatch &patch = layout.Patches[i];
        SCOPED_TRACE(patch.Name.toStdString());
        const QRgb colour = patch.Colour & 0xFFFFFFu;
        if (i < 6) {
            EXPECT_EQ(colour, expected[i] & 0xFFFFFFu);
        } else {
            // grey, darker at each step, from a light grey to full black
            EXPECT_EQ(qRed(colour), qGreen(colour));
            EXPECT_EQ(qRed(colour), qBlue(colour));
            EXPECT_LT(qRed(colour), previousGrey);
            previousGrey = qRed(colour);
        }
        EXPECT_TRUE(inside.contains(patch.Rect));
        EXPECT_GE(patch.Rect.width(), SampleMmToPixels(1, c.Dpi));
        EXPECT_GE(patch.Rect.height(), SampleMmToPixels(1, c.Dpi));
        EXPECT_FALSE(patch.Rect.contains(layout.LineX, patch.Rect.top()));
        EXPECT_FALSE(patch.Rect.contains(patch.Rect.left(), layout.LineY));
        for (int j = i + 1; j < layout.Patches.size(); ++j)
            EXPECT_FALSE(patch.Rect.intersects(layout.Patches[j].Rect)) << layout.Patches[j].Name.toStdString();
        for (int y = patch.Rect.top(); y <= patch.Rect.bottom(); ++y)
            ASSERT_TRUE(rowIs(page, y, patch.Rect.left(), patch.Rect.right(), colour)) << "row " << y;
    }
    EXPECT_GT(layout.Patches[6].Colour & 0xFF, 200u);
    EXPECT_EQ(layout.Patches.last().Colour & 0xFFFFFFu, kBlack & 0xFFFFFFu);

    // The text line names the page; its first letter is a T, whose bar is
    // the top row of the text.
    EXPECT_TRUE(layout.Text.contains(QStringLiteral("%1 X %2").arg(c.Width).arg(c.Height)));
    EXPECT_TRUE(inside.contains(layout.TextBox));
    EXPECT_LT(layout.TextBox.bottom(), firstPatch.top());
    const int s = layout.TextScale;
    EXPECT_TRUE(rowIs(page, layout.TextBox.top(), layout.TextBox.left(), layout.TextBox.left() + 5 * s - 1, kBlack));
    EXPECT_TRUE(columnIs(page, layout.TextBox.left() + 2 * s, layout.TextBox.top(), layout.TextBox.bottom(), kBlack));
    EXPECT_TRUE(columnIs(page, layout.TextBox.left(), layout.TextBox.top() + s, layout.TextBox.bottom(), kWhite));
    int ink = 0;
    for (int y = layout.TextBox.top(); y <= layout.TextBox.bottom(); ++y) {
        for (int x = layout.TextBox.left(); x <= layout.TextBox.right(); ++x)
            ink += at(page, x, y) == kBlack ? 1 : 0;
    }
    EXPECT_GT(ink, layout.TextBox.width() * layout.TextBox.height() / 6);
    EXPECT_LT(ink, layout.TextBox.width() * layout.TextBox.height() / 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SamplePage,
                         ::testing::Values(PageCase{1252, 720, 300, 12}, PageCase{2504, 1440, 600, 24},
                                           PageCase{640, 401, 300, 12}, PageCase{999, 2000, 300, 12},
                                           PageCase{300, 300, 300, 12}));

TEST(SamplePageSize, TheDefaultFillsThePrintWidthAndATooSmallPageIsRefused)
{
    EXPECT_EQ(SamplePageDefaultWidth(300), 1252);
    EXPECT_EQ(SamplePageDefaultWidth(600), 2504);
    EXPECT_EQ(SamplePageDefaultHeight(300), 720);
    EXPECT_EQ(SamplePageDefaultHeight(600), 1440);
    // below 20 mm on a side there is no room for the features
    EXPECT_TRUE(MakeSamplePage(235, 720, 300).isNull());
    EXPECT_TRUE(MakeSamplePage(1252, 235, 300).isNull());
    EXPECT_TRUE(MakeSamplePage(1252, 720, 0).isNull());
    EXPECT_FALSE(MakeSamplePage(237, 237, 300).isNull());
}

TEST(SamplePageSize, TheSamePageEveryTime)
{
    EXPECT_EQ(MakeSamplePage(1252, 720, 300), MakeSamplePage(1252, 720, 300));
}

}  // namespace
