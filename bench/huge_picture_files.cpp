/*
 * Writes picture files that are huge as pixels but small as bytes, never holding all their pixels
 * at once. WriteRampPng drives one zlib deflate stream row by row: the first row carries the ramp
 * and every later row is an "up"-filtered row of zeros. Each time the 1 MiB output buffer fills or
 * the stream ends, the output becomes its own IDAT chunk, framed by WriteChunk with its length and
 * CRC. WriteStripTiff builds the whole TIFF in memory. For each page it holds one deflated strip,
 * points every strip offset and count at that strip, then appends the page's IFD and links it from
 * the previous one.
 */
#include "huge_picture_files.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <vector>

#include <zlib.h>

namespace {

// Big-endian, as PNG stores chunk lengths, IHDR sizes and CRCs.
void Put32Be(QByteArray& out, uint32_t v)
{
    for (int shift : {24, 16, 8, 0})
        out.append(char((v >> shift) & 0xFF));
}

bool WriteChunk(QFile& f, const char type[4], const QByteArray& data)
{
    QByteArray chunk;
    Put32Be(chunk, uint32_t(data.size()));
    chunk.append(type, 4);
    chunk.append(data);
    // The CRC covers the type and the data but not the length, hence the 4-byte skip.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(chunk.constData() + 4),
                            uInt(chunk.size() - 4));
    Put32Be(chunk, uint32_t(crc));
    return f.write(chunk) == chunk.size();
}

// The bytes of `data` deflated into one zlib stream.
QByteArray Deflate(const std::vector<unsigned char>& data)
{
    // compressBound is the worst case, so one compress2 call always fits; size then becomes the
    // real length.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, data.data(), uLong(data.size()), 6) != Z_OK)
        return QByteArray();
    out.resize(int(size));
    return out;
}

}  // namespace

bool WriteRampPng(const QString& file, const QSize& size)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || size.isEmpty())
        return false;
    const uint32_t w = uint32_t(size.width());
    const uint32_t h = uint32_t(size.height());
    f.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    Put32Be(header, w);
    Put32Be(header, h);
    // Bit depth 8, colour type 2 (RGB), then the compression, filter and interlace methods, all 0.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));   // RGB, 8 bits
    if (!WriteChunk(f, "IHDR", header))
        return false;

    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
        return false;
    // One filter byte per row, then 3 bytes a pixel: a width of 20000 gives 60001 bytes.
    const size_t rowBytes = 1 + size_t(w) * 3;
    std::vector<unsigned char> first(rowBytes, 0);   // filter none, then the ramp
    for (uint32_t x = 0; x < w; ++x) {
        // Because x < w, red stays below 255: with w = 50000 and x = 25000, red is 127 and blue
        // 128.
        first[1 + 3 * x] = uint8_t(255 * x / w);
        first[2 + 3 * x] = uint8_t(160);
        first[3 + 3 * x] = uint8_t(255 - 255 * x / w);
    }
    std::vector<unsigned char> up(rowBytes, 0);   // filter "up": the row above again
    // Filter 2 adds the byte above, so a row of zeros decodes to the row above it.
    up[0] = 2;
    std::vector<unsigned char> out(1 << 20);
    bool ok = true;
    for (uint32_t y = 0; y < h && ok; ++y) {
        std::vector<unsigned char>& row = y == 0 ? first : up;
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        // Only the last row finishes the stream. The inner loop drains output until the input is
        // used up, and on the last row until Z_STREAM_END, so the stream's end is written too.
        const int flush = y + 1 == h ? Z_FINISH : Z_NO_FLUSH;
        int r = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            r = deflate(&z, flush);
            const size_t have = out.size() - z.avail_out;
            if (have > 0)
                ok = ok && WriteChunk(f, "IDAT", QByteArray(reinterpret_cast<const char*>(out.data()), int(have)));
        } while (ok && (z.avail_in > 0 || (flush == Z_FINISH && r != Z_STREAM_END)));
    }
    deflateEnd(&z);
    return ok && WriteChunk(f, "IEND", QByteArray());
}

bool WriteStripTiff(const QString& file, const QVector<CStripTiffPage>& pages)
{
    QByteArray out;
    auto put16 = [&out](uint32_t v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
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
    // The position of the 4-byte link to the next IFD: first the header's, then each IFD's tail.
    // The last one keeps 0, which ends the chain.
    int nextIfdLink = out.size();
    put32(0);
    for (const CStripTiffPage& page : pages) {
        const uint32_t w = uint32_t(page.Size.width());
        const uint32_t h = uint32_t(page.Size.height());
        // Strips of whole rows that divide the page, each the same bytes.
        uint32_t rows = 1;
        // The most rows, up to 64, that divide the height: 20000 gives 50 rows and 400 strips.
        // Since r = 1 always divides, the unsigned counter never wraps.
        for (uint32_t r = 64; r >= 1; --r) {
            if (h % r == 0) {
                rows = r;
                break;
            }
        }
        // The only pixels held: for example 20000 x 50 x 3 = 3,000,000 bytes.
        std::vector<unsigned char> strip(size_t(w) * rows * 3);
        for (size_t i = 0; i < strip.size(); i += 3) {
            strip[i] = uint8_t(page.Colour.red());
            strip[i + 1] = uint8_t(page.Colour.green());
            strip[i + 2] = uint8_t(page.Colour.blue());
        }
        const QByteArray deflated = Deflate(strip);
        if (deflated.isEmpty())
            return false;
        const int data = out.size();
        out.append(deflated);
        // Pads the file to an even length, so the arrays and the IFD written next start on a word
        // boundary.
        if (out.size() % 2)
            out.append('\0');
        const uint32_t strips = h / rows;
        const int offsets = out.size();
        for (uint32_t s = 0; s < strips; ++s)
            put32(uint32_t(data));
        const int counts = out.size();
        for (uint32_t s = 0; s < strips; ++s)
            put32(uint32_t(deflated.size()));
        const int bits = out.size();
        // Three SHORTs do not fit in an entry's 4 bytes, so BitsPerSample points at this array.
        for (int i = 0; i < 3; ++i)
            put16(8);
        const int ifd = out.size();
        set32(nextIfdLink, uint32_t(ifd));
        struct Entry {
            uint16_t tag, type;
            uint32_t count, value;
        };
        // With one strip, the offset and the count fit in the entry itself instead of pointing at
        // the arrays.
        const bool one = strips == 1;
        const Entry entries[] = {
            {256, 4, 1, w},                                                  // ImageWidth
            {257, 4, 1, h},                                                  // ImageLength
            {258, 3, 3, uint32_t(bits)},                                     // BitsPerSample
            {259, 3, 1, 8},                                                  // Compression: deflate
            {262, 3, 1, 2},                                                  // Photometric: RGB
            {273, 4, strips, one ? uint32_t(data) : uint32_t(offsets)},      // StripOffsets
            {277, 3, 1, 3},                                                  // SamplesPerPixel
            {278, 4, 1, rows},                                               // RowsPerStrip
            {279, 4, strips, one ? uint32_t(deflated.size()) : uint32_t(counts)},   // StripByteCounts
            {284, 3, 1, 1},                                                  // PlanarConfiguration
        };
        put16(uint16_t(sizeof entries / sizeof entries[0]));
        for (const Entry& e : entries) {
            put16(e.tag);
            put16(e.type);
            put32(e.count);
            // A single SHORT fills the first half of the value field, and the other half is zero.
            if (e.type == 3 && e.count == 1) {
                put16(e.value);
                put16(0);
            } else {
                put32(e.value);
            }
        }
        nextIfdLink = out.size();
        put32(0);
    }
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size();
}
