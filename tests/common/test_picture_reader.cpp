// Picture files read as pages: a picture whose page the printer would not
// take, or whose decoding would not fit in the board's memory, is refused
// from its declared size before its pixel data is read; one wider than the
// print is fitted to it.
#include "picture_fixtures.h"
#include "picture_reader.h"
#include "protocol.h"
#include "tavo_test_support.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct ReadOutcome {
    QImage Image;
    QString Why;
    qint64 BytesRead = 0;   // how far into the file the reader went
};

// A buffer that remembers the furthest byte read from it.
class CCountingBuffer : public QBuffer
{
public:
    explicit CCountingBuffer(QByteArray *bytes) : QBuffer(bytes) {}
    qint64 Furthest = 0;

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = QBuffer::readData(data, max);
        Furthest = qMax(Furthest, pos() + qMax<qint64>(n, 0));
        return n;
    }
};

ReadOutcome Read(QByteArray bytes, int maxWidth)
{
    CCountingBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    ReadOutcome out;
    out.Image = ReadPagePicture(reader, maxWidth, &out.Why);
    out.BytesRead = buffer.Furthest;
    return out;
}

}  // namespace

// A picture the printer would not take, or one too large to decode on the
// board, is refused from its header: the reader stops within the first few
// kilobytes of a file whose pixel data goes on for a megabyte.
TEST(PictureReader, HugePicturesAreRefusedBeforeTheirPixelsAreRead)
{
    const int kData = 1 << 20;
    struct Case {
        const char *Name;
        quint32 Width, Height;
        int MaxWidth;
        const char *Reason;
    };
    const Case cases[] = {
        // 7 GB as the wire carries it, and 10 GB decoded
        {"50000 x 50000 as is", 50000, 50000, 0, "too large to print"},
        // fitted to the print it is small, but decoding it whole is not
        {"20000 x 20000 fitted", 20000, 20000, PRINT_WIDTH_DOTS_300, "too large to read"},
        // one pixel row narrower than the largest page still prints, at
        // more than the board can decode whole
        {"8000 x 12000 fitted", 8000, 12000, PRINT_WIDTH_DOTS_300, "too large to read"},
        // 1252 dots wide, a page just above the largest the printer takes
        {"1252 x 35735 as is", 1252, 35735, 0, "too large to print"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const ReadOutcome out = Read(GreyPngStart(c.Width, c.Height, kData), c.MaxWidth);
        EXPECT_TRUE(out.Image.isNull());
        EXPECT_TRUE(out.Why.contains(QLatin1String(c.Reason))) << qPrintable(out.Why);
        EXPECT_LT(out.BytesRead, 16 * 1024);
    }
}

// The boundary of the largest page: one row more is refused, and the text
// says the size and the limit.
TEST(PictureReader, PageSizeRefusalAtTheLargestPage)
{
    const int width = 1252;
    const int rows = int(IMAGE_MAX_BYTES / ImageRowBytes(width));
    EXPECT_TRUE(PageSizeRefusal(QSize(width, rows)).isEmpty());
    const QString over = PageSizeRefusal(QSize(width, rows + 1));
    EXPECT_TRUE(over.contains(QStringLiteral("%1 x %2").arg(width).arg(rows + 1))) << qPrintable(over);
    EXPECT_TRUE(over.contains(QLatin1String("128 MiB"))) << qPrintable(over);
    EXPECT_FALSE(PageSizeRefusal(QSize(0, 10)).isEmpty());
}

// A picture wider than the print comes back at the print's width with its
// aspect kept; a narrower one as it is. A JPEG too large to decode whole is
// decoded at a fraction of its size and prints, where a PNG of the same size
// is refused.
TEST(PictureReader, WidePicturesAreFittedToThePrint)
{
    QImage wide(3000, 2000, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QImage narrow(800, 600, QImage::Format_RGB32);
    narrow.fill(Qt::blue);
    QImage photo(8000, 12000, QImage::Format_Grayscale8);
    photo.fill(90);
    struct Case {
        const char *Name;
        QByteArray File;
        QSize Expected;
    };
    const Case cases[] = {
        {"wide PNG", Encoded(wide, "PNG"), QSize(1252, 835)},
        {"narrow PNG", Encoded(narrow, "PNG"), QSize(800, 600)},
        {"8000 x 12000 JPEG", Encoded(photo, "JPEG"), QSize(1252, 1878)},
    };
    photo = QImage();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const ReadOutcome out = Read(c.File, PRINT_WIDTH_DOTS_300);
        ASSERT_FALSE(out.Image.isNull()) << qPrintable(out.Why);
        EXPECT_EQ(out.Image.size(), c.Expected);
    }
    EXPECT_EQ(FitPageWidth(QSize(5000, 1), 1252), QSize(1252, 1));
}
