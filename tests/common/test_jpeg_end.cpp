// Whether a JPEG file holds all of its picture: whole files of both kinds of
// scan, files cut short anywhere, an end marker inside a thumbnail, data
// after the end, and files that are no JPEG.
#include "jpeg_end.h"

#include "tavo_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

// A photo-like picture: smooth colours with some noise, so that every row
// has coded data of its own.
QByteArray Jpeg(bool progressive)
{
    QImage image(120, 80, QImage::Format_RGB32);
    quint32 noise = 12345;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1103515245u + 12345u;
            image.setPixel(x, y, qRgb(2 * x, 3 * y, int((noise >> 16) & 0x3F)));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// The JPEG with an APP1 segment after its start marker holding a whole
// small JPEG (as an EXIF thumbnail does), end marker included.
QByteArray WithThumbnail(const QByteArray &jpeg)
{
    const QByteArray thumb = QByteArray::fromHex("ffd8ffd9");
    QByteArray segment = QByteArray::fromHex("ffe1");
    const int length = 2 + 6 + thumb.size();
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append("Exif\0\0", 6).append(thumb);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

TEST(JpegEnd, TellsAWholeFileFromOneCutShortAnywhere)
{
    QTemporaryDir dir;
    const QByteArray baseline = Jpeg(false);
    const QByteArray progressive = Jpeg(true);
    ASSERT_TRUE(baseline.endsWith("\xff\xd9"));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(&buffer, "png"));
    }
    struct Case {
        const char *name;
        QByteArray bytes;
        JpegEnd end;
    } const cases[] = {
        {"baseline", baseline, JPEG_WHOLE},
        {"progressive", progressive, JPEG_WHOLE},
        {"baseline cut at 40 %", baseline.left(baseline.size() * 4 / 10), JPEG_CUT_SHORT},
        {"progressive cut at 60 %", progressive.left(progressive.size() * 6 / 10), JPEG_CUT_SHORT},
        {"only the end marker missing", baseline.left(baseline.size() - 2), JPEG_CUT_SHORT},
        {"cut inside a segment's header", baseline.left(30), JPEG_CUT_SHORT},
        {"only the start marker", baseline.left(2), JPEG_CUT_SHORT},
        {"a thumbnail's end marker, then cut", WithThumbnail(baseline).left(baseline.size() / 2), JPEG_CUT_SHORT},
        {"a thumbnail, whole", WithThumbnail(baseline), JPEG_WHOLE},
        {"data after the end", baseline + QByteArray("ftypmp42 and a video", 20) + QByteArray(5000, '\x55'),
         JPEG_WHOLE},
        {"PNG", png, JPEG_NOT_JPEG},
        {"empty", QByteArray(), JPEG_NOT_JPEG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("picture"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(CheckJpegEnd(file), c.end);
    }
    EXPECT_EQ(CheckJpegEnd(dir.filePath(QStringLiteral("missing.jpg"))), JPEG_NOT_JPEG);
}

}  // namespace
