// multipage_tiff.h - a TIFF file of several pages, made in the test.
//
// Qt writes TIFF files of one page only, so the pages are laid out here:
// little-endian, uncompressed RGB, one strip per page, one IFD per page. A
// page may hold 64-bit floating-point samples (0.0 to 1.0), as scientific
// and HDR tools write them, which the panel's TIFF reader does not take. A
// page of one row stored once, every row of it pointing there, is as large
// as wanted in a small file.
#ifndef TAVOLIN_MULTIPAGE_TIFF_H
#define TAVOLIN_MULTIPAGE_TIFF_H

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QSize>
#include <QString>
#include <QVector>

#include <cstdint>
#include <cstring>

struct CTiffPage {
    QSize Size;
    QColor Colour;   // the whole page
    bool Float64 = false;   // 64-bit IEEE samples instead of 8-bit ones
    bool OneRow = false;    // one row stored, every row a strip of it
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
        const uint16_t sampleBits = page.Float64 ? 64 : 8;
        const bool oneRow = page.OneRow && h > 1;   // one row of one row is the page itself
        const uint32_t stored = oneRow ? w : w * h;
        for (uint32_t i = 0; i < stored; ++i) {
            for (int channel : {page.Colour.red(), page.Colour.green(), page.Colour.blue()}) {
                if (!page.Float64) {
                    out.append(char(channel));
                    continue;
                }
                const double sample = channel / 255.0;
                char bytes[sizeof sample];
                std::memcpy(bytes, &sample, sizeof sample);   // the machine is little-endian, as the file
                out.append(bytes, int(sizeof sample));
            }
        }
        if (out.size() % 2)
            out.append('\0');
        const int bits = out.size();
        for (int i = 0; i < 3; ++i)
            put16(sampleBits);
        const int formats = out.size();
        for (int i = 0; i < 3; ++i)
            put16(page.Float64 ? 3 : 1);   // SampleFormat: IEEE float or unsigned
        const uint32_t rowBytes = w * 3 * sampleBits / 8u;
        const int offsets = out.size();
        const int counts = offsets + 4 * int(h);
        if (oneRow) {
            for (uint32_t y = 0; y < h; ++y)
                put32(uint32_t(pixels));
            for (uint32_t y = 0; y < h; ++y)
                put32(rowBytes);
        }
        const int ifd = out.size();
        set32(nextIfdLink, uint32_t(ifd));
        struct Entry {
            uint16_t tag, type;
            uint32_t count, value;
        };
        const Entry entries[] = {
            {256, 4, 1, w},                       // ImageWidth
            {257, 4, 1, h},                       // ImageLength
            {258, 3, 3, uint32_t(bits)},          // BitsPerSample, three of them
            {259, 3, 1, 1},                       // Compression: none
            {262, 3, 1, 2},                       // Photometric: RGB
            {273, 4, oneRow ? h : 1, uint32_t(oneRow ? offsets : pixels)},   // StripOffsets
            {277, 3, 1, 3},                       // SamplesPerPixel
            {278, 4, 1, oneRow ? 1 : h},          // RowsPerStrip
            {279, 4, oneRow ? h : 1, oneRow ? uint32_t(counts) : rowBytes * h},   // StripByteCounts
            {284, 3, 1, 1},                       // PlanarConfiguration: chunky
            {339, 3, 3, uint32_t(formats)},       // SampleFormat, three of them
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
