// The picture a panel screen previews and sends, from files a customer
// brings on a stick: a phone's photo stands as it was taken, a logo's
// transparent parts are bare paper, and a photo in a colour of its own is
// previewed and sent as its sRGB twin.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImage>

#include "content_files.h"
#include "picture_fixtures.h"
#include "picture_loader.h"

TEST(PicturePaper, APhonePhotoStandsAsTakenAndTransparencyIsPaper)
{
    ASSERT_TRUE(WriteBytes("/home/root/download/photo.jpg", JpegWithOrientation(MarkedLandscape(), 6)));
    ASSERT_TRUE(WritePicture("/home/root/download/logo.png", TransparentLogo(), "png"));

    // What the screens preview is the picture as read.
    const QImage photo = LoadPictureByType("/home/root/download/photo.jpg", PdfPageReader(), TIFF_FIRST_PAGE, nullptr);
    ASSERT_FALSE(photo.isNull());
    EXPECT_EQ(photo.size(), QSize(24, 40));
    EXPECT_EQ(RedCorners(photo), QList<PictureCorner>{TOP_RIGHT});
    const QImage photoSent = PictureForPrint(photo, "/home/root/download/photo.jpg");
    EXPECT_EQ(photoSent.size(), QSize(24, 40));
    EXPECT_EQ(RedCorners(photoSent), QList<PictureCorner>{TOP_RIGHT});

    const QImage logo = PictureForPrint(
        LoadPictureByType("/home/root/download/logo.png", PdfPageReader(), TIFF_FIRST_PAGE, nullptr),
        "/home/root/download/logo.png");
    ASSERT_EQ(logo.format(), QImage::Format_RGB888);
    ASSERT_EQ(logo.size(), QSize(16, 8));
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x) {
            const QRgb got = logo.pixel(x, y), want = LogoOnPaperAt(x);
            ASSERT_NEAR(qRed(got), qRed(want), 1) << x << "," << y;
            ASSERT_NEAR(qGreen(got), qGreen(want), 1) << x << "," << y;
            ASSERT_NEAR(qBlue(got), qBlue(want), 1) << x << "," << y;
        }
}

TEST(PicturePaper, APhotoInAColourOfItsOwnIsPreviewedAndSentInSrgb)
{
    const QImage twin = SrgbPatches();
    const QByteArray table = RgbProfile(PROPHOTO_TABLE), press = PressCmykProfile();
    ASSERT_TRUE(WriteBytes("/home/root/download/prophoto.png",
                           PngWithChunks(InProfile(twin, table), {{"iCCP", IccpChunk(table)}})));
    ASSERT_TRUE(WriteBytes("/home/root/download/press.jpg", CmykPatchesJpeg(press)));
    // A TIFF page is read by the panel's own page reader.
    QImage tiff = InProfile(twin, RgbProfile(PROPHOTO_V2)).convertToFormat(QImage::Format_RGB32);
    tiff.setColorSpace(QColorSpace::fromIccProfile(RgbProfile(PROPHOTO_V2)));
    ASSERT_TRUE(WritePicture("/home/root/download/prophoto.tif", tiff, "tiff"));
    const struct {
        const char *path;
        QList<QVector<double>> want;
    } cases[] = {
        {"/home/root/download/prophoto.png", PatchLab(twin)},
        {"/home/root/download/press.jpg", PressLab(press, CmykPatchInks())},
        {"/home/root/download/prophoto.tif", PatchLab(twin)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const QImage preview = LoadPictureByType(c.path, PdfPageReader(), TIFF_FIRST_PAGE, nullptr);
        ASSERT_FALSE(preview.isNull());
        const QImage sent = PictureForPrint(preview, c.path);
        for (const QImage &image : {preview, sent}) {
            const QList<QVector<double>> got = PatchLab(image);
            ASSERT_EQ(got.size(), c.want.size());
            for (int i = 0; i < got.size(); ++i)
                EXPECT_LE(DeltaE00(got[i], c.want[i]), 3.0) << "patch " << i;
        }
    }
}
