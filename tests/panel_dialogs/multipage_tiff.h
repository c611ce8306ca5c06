// multipage_tiff.h - a TIFF file of several pages, made in the test.
//
// Qt writes TIFF files of one page only, so the pages are laid out here:
// little-endian, uncompressed RGB, one strip per page, one IFD per page.
#ifndef TAVOLIN_MULTIPAGE_TIFF_H
#define TAVOLIN_MULTIPAGE_TIFF_H

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QSize>
#include <QString>
#include <QVector>

#include <cstdint>

struct CTiffPage {
    QSize Size;
    QColor Colour;   // the whole page
};

inline QByteArray MultiPageTiff(const QVector<CTiffPage>& pages)
{
    QByteArray out;
    auto put16 = [&out](uint16_t v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    auto set32 = [&out](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    out.append("II");
    put16(42);
    int nextIfdLink = out.size();
    put32(0);
    for (const CTiffPage& page : pages) {
        const uint32_t w = uint32_t(page.Size.width());
        const uint32_t h = uint32_t(page.Size.height());
        const int pixels = out.size();
        for (uint32_t i = 0; i < w * h; ++i)
            out.append(char(page.Colour.red())).append(char(page.Colour.green())).append(char(page.Colour.blue()));
        if (out.size() % 2)
            out.append('\0');
        const int bits = out.size();
        put16(8);
        put16(8);
        put16(8);
        const int ifd = out.size();
        set32(nextIfdLink, uint32_t(ifd));
        struct Entry {
            uint16_t tag, type;
            uint32_t count, value;
        };
        const Entry entries[] = {
            {256, 4, 1, w},                       // ImageWidth
            {257, 4, 1, h},                       // ImageLength
            {258, 3, 3, uint32_t(bits)},          // BitsPerSample 8,8,8
            {259, 3, 1, 1},                       // Compression: none
            {262, 3, 1, 2},                       // Photometric: RGB
            {273, 4, 1, uint32_t(pixels)},        // StripOffsets
            {277, 3, 1, 3},                       // SamplesPerPixel
            {278, 4, 1, h},                       // RowsPerStrip
            {279, 4, 1, w * h * 3},               // StripByteCounts
            {284, 3, 1, 1},                       // PlanarConfiguration: chunky
        };
        put16(uint16_t(sizeof entries / sizeof entries[0]));
        for (const Entry& e : entries) {
            put16(e.tag);
            put16(e.type);
            put32(e.count);
            if (e.type == 3 && e.count == 1) {
                put16(uint16_t(e.value));
                put16(0);
            } else {
                put32(e.value);
            }
        }
        nextIfdLink = out.size();
        put32(0);
    }
    return out;
}

inline bool WriteMultiPageTiff(const QString& file, const QVector<CTiffPage>& pages)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(MultiPageTiff(pages)) > 0;
}

#endif  // TAVOLIN_MULTIPAGE_TIFF_H
