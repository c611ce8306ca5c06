// Pictures whose numbers are in a colour of their own are read into the sRGB
// the wire carries: a photo tagged with a wide-gamut profile, a PNG in
// linear light, a CMYK photo with its press's profile print as their sRGB
// twins; a picture that says nothing of its colour is left as it is.
#include "paper_picture.h"
#include "picture_fixtures.h"
#include "picture_reader.h"
#include "tavo_test_support.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

QString Write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString file = dir.filePath(name);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QString();
    return file;
}

// The worst CIEDE2000 between the patches of `got` and `want`.
double WorstDeltaE(const QList<QVector<double>> &got, const QList<QVector<double>> &want)
{
    if (got.size() != want.size())
        return 1e9;
    double worst = 0;
    for (int i = 0; i < got.size(); ++i)
        worst = std::max(worst, DeltaE00(got[i], want[i]));
    return worst;
}

// The picture read from `file` as both senders read it and laid on paper.
QImage Printed(const QString &file, int maxWidth = 0)
{
    QString why;
    const QImage read = ReadPagePicture(file, maxWidth, &why);
    EXPECT_FALSE(read.isNull()) << why.toStdString();
    return PictureOnPaper(read);
}

}  // namespace

TEST(PictureColour, ATaggedPhotoPrintsAsItsSrgbTwin)
{
    QTemporaryDir dir;
    const QImage twin = SrgbPatches();
    const QList<QVector<double>> want = PatchLab(twin);
    const QByteArray proPhoto = RgbProfile(PROPHOTO_V2), table = RgbProfile(PROPHOTO_TABLE);
    ASSERT_FALSE(proPhoto.isEmpty());
    ASSERT_FALSE(table.isEmpty());
    const QImage linear = InLinearLight(twin);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        // 16-bit with an (opaque) alpha channel: the alpha stays as it was.
        {"prophoto.png", PngWithChunks(InProfile(twin, proPhoto).convertToFormat(QImage::Format_RGBA64),
                                       {{"iCCP", IccpChunk(proPhoto)}})},
        {"prophoto4.jpg", JpegWithProfile(InProfile(twin, RgbProfile(PROPHOTO_V4)), RgbProfile(PROPHOTO_V4))},
        {"adobe.jpg", JpegWithProfile(InProfile(twin, RgbProfile(ADOBE_RGB)), RgbProfile(ADOBE_RGB))},
        // A table-based profile Qt cannot parse: from a PNG's iCCP chunk and
        // from a JPEG's APP2 segments.
        {"table.png", PngWithChunks(InProfile(twin, table), {{"iCCP", IccpChunk(table)}})},
        {"table.jpg", JpegWithProfile(InProfile(twin, table), table)},
        {"linear.png", PngWithChunks(linear, {{"gAMA", GammaChunk(1.0)}})},
        // A palette's colours are its table.
        {"linear-palette.png",
         PngWithChunks(linear.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8),
                       {{"gAMA", GammaChunk(1.0)}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Write(dir, QString::fromLatin1(c.name), c.bytes);
        ASSERT_FALSE(file.isEmpty());
        const QImage printed = Printed(file);
        ASSERT_EQ(printed.size(), twin.size());
        EXPECT_LE(WorstDeltaE(PatchLab(printed), want), 3.0);
    }

    // Decoded at a smaller size (a JPEG by 1/2 as it decodes), the colour holds.
    const QString big = Write(dir, QStringLiteral("big.jpg"),
                              JpegWithProfile(InProfile(twin.scaled(twin.size() * 2), proPhoto), proPhoto));
    EXPECT_LE(WorstDeltaE(PatchLab(Printed(big, twin.width())), want), 3.0);
}

TEST(PictureColour, ACmykPhotoPrintsThroughItsPressProfile)
{
    QTemporaryDir dir;
    const QByteArray press = PressCmykProfile();
    ASSERT_FALSE(press.isEmpty());
    const QList<QVector<double>> want = PressLab(press, CmykPatchInks());
    const QByteArray jpeg = CmykPatchesJpeg(press);

    const QImage printed = Printed(Write(dir, QStringLiteral("press.jpg"), jpeg));
    ASSERT_EQ(printed.size(), QSize(CmykPatchInks().size() * kPatchSide, kPatchSide));
    EXPECT_LE(WorstDeltaE(PatchLab(printed), want), 3.0);

    // Standing as its EXIF orientation says, and decoded at half its size
    // to fit a narrower print.
    const QImage turned = Printed(Write(dir, QStringLiteral("turned.jpg"), WithOrientation(jpeg, 6)), kPatchSide / 2);
    ASSERT_EQ(turned.size(), QSize(kPatchSide / 2, CmykPatchInks().size() * kPatchSide / 2));
    EXPECT_LE(WorstDeltaE(PatchLab(turned.transformed(QTransform().rotate(-90)), kPatchSide / 2), want), 3.0);

    // Without a profile, CMYK is read as before (no press to stand for).
    const QString bare = Write(dir, QStringLiteral("bare.jpg"), CmykPatchesJpeg(QByteArray()));
    EXPECT_EQ(Printed(bare), QImage(bare).convertToFormat(QImage::Format_RGB888));
}

TEST(PictureColour, APictureThatSaysNothingOfItsColourIsLeftAsItIs)
{
    QTemporaryDir dir;
    QImage photo = SrgbPatches();
    photo.setPixel(0, 0, qRgb(1, 2, 3));
    photo.setPixel(1, 0, qRgb(254, 0, 255));
    const QImage want = photo.convertToFormat(QImage::Format_RGB888);
    QByteArray unreadable(200, 'x');
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"untagged.png", PngWithChunks(photo, {})},
        {"srgb.png", PngWithChunks(photo, {{"sRGB", QByteArray(1, '\0')}})},
        // A profile that cannot be read, or that is for other pixels, is
        // not used: the picture prints as sRGB.
        {"unreadable.png", PngWithChunks(photo, {{"iCCP", IccpChunk(unreadable)}})},
        {"cmyk-profile-on-rgb.png", PngWithChunks(photo, {{"iCCP", IccpChunk(PressCmykProfile())}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Write(dir, QString::fromLatin1(c.name), c.bytes);
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(Printed(file), want);
    }
}
