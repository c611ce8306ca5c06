#include "align_pattern.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

constexpr double MM = ALIGN_PATTERN_DPI / 25.4;   // pixels per millimetre

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kInks[4] = {qRgb(0, 0, 0), qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0)};

int Px(double mm)
{
    return static_cast<int>(std::lround(mm * MM));
}

void Fill(QImage& image, int x, int y, int w, int h, QRgb colour)
{
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(image.width(), x + w);
    const int y1 = std::min(image.height(), y + h);
    for (int row = y0; row < y1; ++row)
        for (int col = x0; col < x1; ++col)
            image.setPixel(col, row, colour);
}

// Start: the left-edge bar and the millimetre ruler along the top; then the
// comb of one-pixel lines down the page, one block per ink: where the passes
// of the two directions disagree, each line prints twice, side by side.
void DrawFirst(QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    Fill(image, 0, 0, Px(1), h, kBlack);
    for (int mm = 0; Px(mm) < w; ++mm) {
        const int length = mm % 5 == 0 ? Px(4) : Px(2);
        Fill(image, Px(mm), 0, 2, length, kBlack);
    }
    const int top = Px(6);
    const int left = Px(5);
    const int blockWidth = (w - left) / 4;
    for (int ink = 0; ink < 4; ++ink) {
        const int x0 = left + ink * blockWidth;
        for (int x = x0; x + 1 <= x0 + blockWidth - Px(2); x += Px(2))
            Fill(image, x, top, 1, h - top, kInks[ink]);
    }
}

// Feed: top and bottom bars, hairlines every 2 mm on the left, a grey band
// in the middle and a diagonal on the right.
void DrawSecond(QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    Fill(image, 0, 0, w, Px(1), kBlack);
    Fill(image, 0, h - Px(1), w, Px(1), kBlack);
    const int inner = Px(2);
    const int third = w / 3;
    for (int y = inner; y < h - inner; y += Px(2))
        Fill(image, Px(2), y, third - Px(4), 1, kBlack);
    Fill(image, third, inner, third, h - 2 * inner, kGrey);
    const int x0 = 2 * third + Px(2);
    const int span = w - x0 - Px(2);
    for (int y = inner; y < h - inner; ++y) {
        const int x = x0 + static_cast<int>(static_cast<long long>(y - inner) * span / (h - 2 * inner));
        Fill(image, x, y, 3, 1, kBlack);
    }
}

}  // namespace

QImage MakeAlignPattern(AlignPatternPage page, QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::white);
    if (page == ALIGN_PATTERN_FIRST)
        DrawFirst(image);
    else
        DrawSecond(image);
    return image;
}

bool WriteAlignPatterns(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QSize paper(ALIGN_PATTERN_WIDTH, ALIGN_PATTERN_HEIGHT);
    const QSize label(ALIGN_PATTERN_LABEL_WIDTH, ALIGN_PATTERN_LABEL_HEIGHT);
    const struct {
        const char* name;
        AlignPatternPage page;
        QSize size;
    } files[] = {
        {"AlignTestFirst.bmp", ALIGN_PATTERN_FIRST, paper},
        {"AlignTestSecond.bmp", ALIGN_PATTERN_SECOND, paper},
        {"AlignTestFirstLabel.bmp", ALIGN_PATTERN_FIRST, label},
        {"AlignTestSecondLabel.bmp", ALIGN_PATTERN_SECOND, label},
    };
    for (const auto& f : files) {
        const QImage image = MakeAlignPattern(f.page, f.size);
        if (!image.save(folder + QLatin1Char('/') + QLatin1String(f.name), "BMP"))
            return false;
    }
    return true;
}
