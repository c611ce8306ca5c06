/*
 * Lays out and paints a test page. SamplePageGeometry converts millimetre distances at the given
 * dpi into a SamplePageLayout of rectangles, text and line positions, and MakeSamplePage paints
 * that layout onto a white RGB888 image pixel by pixel. A layout with Width 0 marks a page that is
 * too small, and the painter checks only that field. Patches go down first, then the lines, the
 * text and last the frame, so later features overwrite earlier ones.
 */
#include "sample_page.h"

#include <algorithm>
#include <cmath>

namespace {

const QRgb kBlack = qRgb(0, 0, 0);

// QRect's right() and bottom() are inclusive, so the loops cover exactly width x height pixels,
// and a QRect built from two points on one row or column paints a one-pixel line.
void fillRect(QImage *image, const QRect &r, QRgb colour)
{
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            image->setPixel(x, y, colour);
    }
}

// count cells side by side, gap pixels apart, centred in [left, left + width).
QVector<QRect> cellRow(int left, int width, int top, int height, int count, int gap)
{
    // Integer division leaves spare pixels, which start splits on both sides: width 1000, count 6
    // and gap 24 give cell 146, a row of 996 pixels, and start at left + 2.
    const int cell = (width - (count - 1) * gap) / count;
    const int start = left + (width - (count * cell + (count - 1) * gap)) / 2;
    QVector<QRect> cells;
    for (int i = 0; i < count; ++i)
        cells.append(QRect(start + i * (cell + gap), top, cell, height));
    return cells;
}

}  // namespace

int SampleMmToPixels(double mm, int dpi)
{
    // There are 25.4 mm to the inch, so at 300 dpi 1 mm is 11.8, rounded to 12, and 2 mm is 23.6,
    // rounded to 24.
    return static_cast<int>(std::lround(mm * dpi / 25.4));
}

int SamplePageDefaultWidth(int dpi)
{
    return SAMPLE_PAGE_WIDTH_300DPI * dpi / SAMPLE_PAGE_DPI;
}

int SamplePageDefaultHeight(int dpi)
{
    return SAMPLE_PAGE_HEIGHT_300DPI * dpi / SAMPLE_PAGE_DPI;
}

SamplePageLayout SamplePageGeometry(int width, int height, int dpi)
{
    SamplePageLayout page;
    // 20 mm is 236 pixels at 300 dpi; a smaller page gets the default layout, whose Width is 0.
    if (dpi <= 0 || width < SampleMmToPixels(20, dpi) || height < SampleMmToPixels(20, dpi))
        return page;

    // On the default 1252 x 720 page at 300 dpi, inset is 12, gap 24, left 36 and contentWidth
    // 1180; the examples below use these numbers.
    const int inset = SampleMmToPixels(1, dpi);
    const int gap = SampleMmToPixels(2, dpi);
    const int left = inset + gap;
    const int top = inset + gap;
    const int contentWidth = width - 2 * left;
    // bottom is the last usable row, as far above the lower edge as left is from the left edge:
    // 683 on the default page.
    const int bottom = height - 1 - inset - gap;

    page.Dpi = dpi;
    page.FrameInset = inset;
    page.Text = QStringLiteral("TAVOLIN SAMPLE PAGE %1 X %2 AT %3 DPI").arg(width).arg(height).arg(dpi);
    // Letters about 2.5 mm high, smaller when the line would not fit.
    int scale = std::max(1, SampleMmToPixels(2.5, dpi) / SAMPLE_FONT_HEIGHT);
    // At 300 dpi, 2.5 mm rounds to 30 pixels, so scale starts at 30 / 7 = 4. At scale 1 the loop
    // stops even if the text is still too wide, and the box width is then clamped to contentWidth.
    while (scale > 1 && SampleTextWidth(page.Text, scale) > contentWidth)
        --scale;
    page.TextScale = scale;
    page.TextBox = QRect(left, top, std::min(contentWidth, SampleTextWidth(page.Text, scale)),
                         SAMPLE_FONT_HEIGHT * scale);

    // Below the text: the colour patches, the line across in a band of two
    // gaps, then the ramp; the patches take three fifths of the height.
    const int patchTop = page.TextBox.bottom() + 1 + gap;
    // If the text keeps scale 4 at 300 dpi, patchTop is 36 + 28 + 24 = 88 and room is 684 - 88 -
    // 48 = 548, giving the patches 328 rows and the ramp 220.
    const int room = bottom + 1 - patchTop - 2 * gap;
    const int patchHeight = room * 3 / 5;
    const int rampHeight = room - patchHeight;
    if (patchHeight < 1 || rampHeight < 1)
        return SamplePageLayout();

    const QRgb inks[] = {qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0),
                         qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(0, 0, 255)};
    const char *const names[] = {"cyan", "magenta", "yellow", "red", "green", "blue"};
    // On the default page the cells are 176 wide from x 38, so patches[2] ends at 613 and the line
    // down falls at 626, the middle of the gap 614..637.
    const QVector<QRect> patches = cellRow(left, contentWidth, patchTop, patchHeight, 6, gap);
    for (int i = 0; i < 6; ++i)
        page.Patches.append({patches[i], inks[i], QString::fromLatin1(names[i])});

    // The line down the page runs through the gap between the two halves.
    page.LineX = patches[2].right() + 1 + gap / 2;
    // LineY lies one gap below the patches (440 in the example above), and the ramp starts one
    // more gap below it.
    page.LineY = patchTop + patchHeight + gap;

    // The ramp in two halves of five steps, on either side of the line down.
    const int rampTop = page.LineY + gap;
    // half is the width to the left of the gap around the line. The cell fits five steps into the
    // narrower side: 578 / 5 = 115 on the default page.
    const int half = page.LineX - gap / 2 - left;
    const int rampCell = std::min(half, contentWidth - half - gap) / (SAMPLE_RAMP_STEPS / 2);
    if (rampCell < 1)
        return SamplePageLayout();
    for (int i = 0; i < SAMPLE_RAMP_STEPS; ++i) {
        // Step i is (i + 1) tenths dark: i = 0 gives 255 - 26 = 229, and i = 9 gives 0, black.
        const int level = 255 - static_cast<int>(std::lround(255.0 * (i + 1) / SAMPLE_RAMP_STEPS));
        // The left five steps end at the gap's first column and the right five start just past its
        // last, so on the default page the ramp spans 39..613 and 638..1212.
        const int x = i < SAMPLE_RAMP_STEPS / 2 ? page.LineX - gap / 2 - (SAMPLE_RAMP_STEPS / 2 - i) * rampCell
                                                : page.LineX - gap / 2 + gap + (i - SAMPLE_RAMP_STEPS / 2) * rampCell;
        page.Patches.append({QRect(x, rampTop, rampCell, rampHeight), qRgb(level, level, level),
                             QStringLiteral("grey %1%").arg((i + 1) * 100 / SAMPLE_RAMP_STEPS)});
    }

    // Width is set only here, so each early return above leaves it 0.
    page.Width = width;
    page.Height = height;
    return page;
}

QImage MakeSamplePage(int width, int height, int dpi)
{
    const SamplePageLayout page = SamplePageGeometry(width, height, dpi);
    if (page.Width == 0)
        return QImage();

    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    for (const SamplePatch &patch : page.Patches)
        fillRect(&image, patch.Rect, patch.Colour);

    const int far = page.FrameInset;
    const int right = width - 1 - far;
    const int bottom = height - 1 - far;
    fillRect(&image, QRect(QPoint(far, page.LineY), QPoint(right, page.LineY)), kBlack);
    fillRect(&image, QRect(QPoint(page.LineX, far), QPoint(page.LineX, bottom)), kBlack);
    DrawSampleText(&image, page.TextBox.left(), page.TextBox.top(), page.TextScale, page.Text, kBlack);

    // The frame: one pixel, 1 mm inside each edge.
    fillRect(&image, QRect(QPoint(far, far), QPoint(right, far)), kBlack);
    fillRect(&image, QRect(QPoint(far, bottom), QPoint(right, bottom)), kBlack);
    fillRect(&image, QRect(QPoint(far, far), QPoint(far, bottom)), kBlack);
    fillRect(&image, QRect(QPoint(right, far), QPoint(right, bottom)), kBlack);
    return image;
}
