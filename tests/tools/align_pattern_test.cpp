// The alignment pattern pictures: the four files the alignment tab loads,
// the same bytes on every run, the label pair small enough for one label,
// and the marks each page is for.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include "align_pattern.h"

namespace {

// The smallest label we print on: the simulated roll's labels (1000 feed
// units of 0.027406 mm, 100 mm wide).
constexpr double SMALLEST_LABEL_MM = 1000 * 0.027406;
constexpr double SMALLEST_LABEL_WIDTH_MM = 100;

double Mm(int pixels)
{
    return pixels * 25.4 / ALIGN_PATTERN_DPI;
}

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Inked(QRgb pixel)
{
    return pixel != qRgb(255, 255, 255);
}

TEST(AlignPattern, FourFilesOfTheirSizesTheSameBytesEveryRun)
{
    QTemporaryDir one;
    QTemporaryDir two;
    ASSERT_TRUE(WriteAlignPatterns(one.path()));
    ASSERT_TRUE(WriteAlignPatterns(two.path()));
    const struct {
        const char* name;
        int width;
        int height;
    } files[] = {
        {"AlignTestFirst.bmp", ALIGN_PATTERN_WIDTH, ALIGN_PATTERN_HEIGHT},
        {"AlignTestSecond.bmp", ALIGN_PATTERN_WIDTH, ALIGN_PATTERN_HEIGHT},
        {"AlignTestFirstLabel.bmp", ALIGN_PATTERN_LABEL_WIDTH, ALIGN_PATTERN_LABEL_HEIGHT},
        {"AlignTestSecondLabel.bmp", ALIGN_PATTERN_LABEL_WIDTH, ALIGN_PATTERN_LABEL_HEIGHT},
    };
    for (const auto& f : files) {
        const QString path = one.path() + "/" + f.name;
        const QImage image(path, "BMP");
        ASSERT_FALSE(image.isNull()) << f.name;
        EXPECT_EQ(image.size(), QSize(f.width, f.height)) << f.name;
        EXPECT_EQ(Bytes(path), Bytes(two.path() + "/" + f.name)) << f.name;
    }
    EXPECT_LT(Mm(ALIGN_PATTERN_LABEL_HEIGHT), SMALLEST_LABEL_MM);
    EXPECT_LT(Mm(ALIGN_PATTERN_LABEL_WIDTH), SMALLEST_LABEL_WIDTH_MM);
}

TEST(AlignPattern, EachPageCarriesItsMarksInBothSizes)
{
    for (const QSize size : {QSize(ALIGN_PATTERN_WIDTH, ALIGN_PATTERN_HEIGHT),
                             QSize(ALIGN_PATTERN_LABEL_WIDTH, ALIGN_PATTERN_LABEL_HEIGHT)}) {
        const QImage first = MakeAlignPattern(ALIGN_PATTERN_FIRST, size);
        // The start: the left edge inked from top to bottom.
        for (int y = 0; y < size.height(); ++y)
            ASSERT_TRUE(Inked(first.pixel(0, y))) << y;
        // The firing offsets: lines down to the bottom row in every ink.
        QSet<QRgb> inks;
        for (int x = 20; x < size.width(); ++x)
            if (Inked(first.pixel(x, size.height() - 1)))
                inks.insert(first.pixel(x, size.height() - 1));
        EXPECT_EQ(inks, QSet<QRgb>({qRgb(0, 0, 0), qRgb(0, 255, 255), qRgb(255, 0, 255), qRgb(255, 255, 0)}));

        const QImage second = MakeAlignPattern(ALIGN_PATTERN_SECOND, size);
        // Load and cut: the first and the last row inked across.
        for (int x = 0; x < size.width(); ++x) {
            ASSERT_TRUE(Inked(second.pixel(x, 0))) << x;
            ASSERT_TRUE(Inked(second.pixel(x, size.height() - 1))) << x;
        }
        // The feed: a grey band down the middle of the page.
        EXPECT_EQ(second.pixel(size.width() / 2, size.height() / 2), qRgb(128, 128, 128));
    }
}

}  // namespace
