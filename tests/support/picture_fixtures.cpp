#include "picture_fixtures.h"

#include <QBuffer>
#include <QtEndian>

namespace {

quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void AppendChunk(QByteArray *png, const char *type, const QByteArray &data)
{
    char word[4];
    qToBigEndian<quint32>(quint32(data.size()), word);
    png->append(word, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    png->append(body);
    qToBigEndian<quint32>(Crc32(body), word);
    png->append(word, 4);
}

}  // namespace

QImage TransparentLogo()
{
    QImage logo(16, 8, QImage::Format_ARGB32);
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            QRgb p = qRgba(0, 0, 0, 0);
            if (x >= 4 && x < 8)
                p = qRgba(255, 255, 255, 0);
            else if (x >= 8 && x < 12)
                p = qRgba(255, 0, 0, 255);
            else if (x >= 12)
                p = qRgba(0, 0, 0, 128);
            logo.setPixel(x, y, p);
        }
    }
    return logo;
}

QRgb LogoOnPaperAt(int x)
{
    if (x < 8)
        return qRgb(255, 255, 255);
    if (x < 12)
        return qRgb(255, 0, 0);
    return qRgb(127, 127, 127);   // half the black, half the paper
}

QImage MarkedLandscape()
{
    QImage image(40, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

QByteArray JpegWithOrientation(const QImage& stored, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!stored.save(&buffer, "JPEG", 100))
        return QByteArray();

    // "Exif\0\0", a big-endian TIFF header, one IFD of one SHORT entry
    // (tag 0x0112, count 1, value in the entry) and no next IFD.
    const char exif[] = {'E', 'x', 'i', 'f', 0, 0,
                         'M', 'M', 0, 42, 0, 0, 0, 8,
                         0, 1,
                         0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, char(orientation), 0, 0,
                         0, 0, 0, 0};
    QByteArray app1("\xFF\xE1", 2);
    const int length = int(sizeof exif) + 2;
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append(exif, int(sizeof exif));
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

QList<PictureCorner> RedCorners(const QImage& image)
{
    const int r = image.width() - 4, b = image.height() - 4;
    const struct {
        PictureCorner corner;
        int x, y;
    } at[] = {{TOP_LEFT, 3, 3}, {TOP_RIGHT, r, 3}, {BOTTOM_LEFT, 3, b}, {BOTTOM_RIGHT, r, b}};
    QList<PictureCorner> red;
    for (const auto& a : at) {
        const QRgb p = image.pixel(a.x, a.y);
        if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
            red << a.corner;
    }
    return red;
}

QByteArray PngWithProfile(const QImage& image, const QByteArray& profile)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return QByteArray();
    // The signature (8 bytes) and the header chunk (length, type, 13 bytes,
    // CRC) come first; qCompress puts the length before the zlib stream.
    const int afterHeader = 8 + 4 + 4 + 13 + 4;
    QByteArray iccp("ICC Profile");
    iccp.append('\0').append('\0').append(qCompress(profile).mid(4));
    QByteArray chunk;
    AppendChunk(&chunk, "iCCP", iccp);
    return png.left(afterHeader) + chunk + png.mid(afterHeader);
}

QByteArray JpegWithProfile(const QImage& image, const QByteArray& profile)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 100) || profile.size() > 65519)
        return QByteArray();
    // "ICC_PROFILE\0", this segment's number and the count of segments.
    QByteArray body("ICC_PROFILE", 12);
    body.append(char(1)).append(char(1)).append(profile);
    const int length = body.size() + 2;
    QByteArray app2("\xFF\xE2", 2);
    app2.append(char(length >> 8)).append(char(length & 0xFF)).append(body);
    // after the JFIF segment, when the writer put one first
    int at = 2;
    if (jpeg.size() > 6 && quint8(jpeg[2]) == 0xFF && quint8(jpeg[3]) == 0xE0)
        at = 4 + (quint8(jpeg[4]) << 8 | quint8(jpeg[5]));
    return jpeg.left(at) + app2 + jpeg.mid(at);
}

QByteArray GreyPngStart(quint32 width, quint32 height, int dataBytes)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8;    // bit depth
    ihdr[9] = 0;    // grey
    AppendChunk(&png, "IHDR", ihdr);
    QByteArray zlib("\x78\x01", 2);
    for (int left = dataBytes; left > 0;) {
        const quint16 len = quint16(qMin(left, 65535));
        char head[5] = {0, char(len & 0xFF), char(len >> 8), char(~len & 0xFF), char((~len >> 8) & 0xFF)};
        zlib.append(head, 5);
        zlib.append(QByteArray(len, '\0'));
        left -= len;
    }
    AppendChunk(&png, "IDAT", zlib);
    return png;
}
