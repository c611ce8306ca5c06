// Pictures as they lie on paper: alpha laid over white in every format a
// decoder gives, and a photo turned as its EXIF orientation says.
#include "paper_picture.h"
#include "picture_reader.h"
#include "picture_fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PaperPicture, TransparentPartsAreBarePaperInEveryFormat)
{
    const QImage logo = TransparentLogo();
    // What the decoders give: PNG and 32-bit BMP as ARGB32 or RGBA8888, a
    // 16-bit PNG as RGBA64, a GIF as indexed with a transparent entry.
    const struct {
        const char* name;
        QImage picture;
    } cases[] = {
        {"ARGB32", logo},
        {"premultiplied", logo.convertToFormat(QImage::Format_ARGB32_Premultiplied)},
        {"RGBA8888", logo.convertToFormat(QImage::Format_RGBA8888)},
        {"RGBA64", logo.convertToFormat(QImage::Format_RGBA64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage paper = PictureOnPaper(c.picture);
        ASSERT_EQ(paper.format(), QImage::Format_RGB888);
        ASSERT_EQ(paper.size(), logo.size());
        for (int y = 0; y < paper.height(); ++y)
            for (int x = 0; x < paper.width(); ++x) {
                const QRgb got = paper.pixel(x, y), want = LogoOnPaperAt(x);
                ASSERT_NEAR(qRed(got), qRed(want), 1) << x << "," << y;
                ASSERT_NEAR(qGreen(got), qGreen(want), 1) << x << "," << y;
                ASSERT_NEAR(qBlue(got), qBlue(want), 1) << x << "," << y;
            }
    }

    // Indexed: entry 0 transparent (black stored), entry 1 opaque blue.
    QImage indexed(4, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(0, 0, 0, 0), qRgba(0, 0, 255, 255)});
    indexed.fill(0);
    indexed.setPixel(3, 1, 1);
    const QImage paper = PictureOnPaper(indexed);
    EXPECT_EQ(paper.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(paper.pixel(3, 1), qRgb(0, 0, 255));

    // Without alpha nothing changes but the format; a null picture stays null.
    QImage opaque(3, 1, QImage::Format_RGB32);
    opaque.setPixel(0, 0, qRgb(0, 0, 0));
    opaque.setPixel(1, 0, qRgb(10, 20, 30));
    opaque.setPixel(2, 0, qRgb(255, 255, 255));
    EXPECT_EQ(PictureOnPaper(opaque), opaque.convertToFormat(QImage::Format_RGB888));
    EXPECT_TRUE(PictureOnPaper(QImage()).isNull());
}

TEST(PaperPicture, APhotoStandsAsItsOrientationSays)
{
    QTemporaryDir dir;
    const struct {
        int orientation;
        QSize size;
        PictureCorner mark;
    } cases[] = {
        {1, {40, 24}, TOP_LEFT},
        {3, {40, 24}, BOTTOM_RIGHT},
        {6, {24, 40}, TOP_RIGHT},   // a phone held upright
        {8, {24, 40}, BOTTOM_LEFT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString file = dir.filePath(QStringLiteral("photo%1.jpg").arg(c.orientation));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_GT(out.write(JpegWithOrientation(MarkedLandscape(), c.orientation)), 0);
        out.close();
        QString why;
        const QImage photo = ReadPagePicture(file, 0, &why);
        ASSERT_FALSE(photo.isNull()) << why.toStdString();
        EXPECT_EQ(photo.size(), c.size);
        EXPECT_EQ(RedCorners(photo), QList<PictureCorner>{c.mark});
    }

    QString why;
    EXPECT_TRUE(ReadPagePicture(dir.filePath(QStringLiteral("missing.jpg")), 0, &why).isNull());
    EXPECT_FALSE(why.isEmpty());
}
