// picture_fixtures.h - picture files made in the tests.
#ifndef TAVOLIN_PICTURE_FIXTURES_H
#define TAVOLIN_PICTURE_FIXTURES_H

#include <QByteArray>
#include <QtEndian>

inline quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void AppendChunk(QByteArray *png, const char *type, const QByteArray &data)
{
    char word[4];
    qToBigEndian<quint32>(quint32(data.size()), word);
    png->append(word, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    png->append(body);
    qToBigEndian<quint32>(Crc32(body), word);
    png->append(word, 4);
}

// A grey PNG that declares width x height and carries the first
// `dataBytes` bytes of its zero pixels, in stored (uncompressed) deflate
// blocks: a real start of the picture, so that a reader that decodes it
// reads all of them before it finds the data ends.
inline QByteArray GreyPngStart(quint32 width, quint32 height, int dataBytes)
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

#endif  // TAVOLIN_PICTURE_FIXTURES_H
