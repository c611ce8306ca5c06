#include "jpeg_end.h"

#include <QFile>

namespace {

constexpr int BLOCK_BYTES = 64 * 1024;

// The file's bytes one at a time, read in blocks.
class CByteSource
{
public:
    explicit CByteSource(QFile* file) : m_pFile(file) {}

    // False at the end of the file.
    bool Next(unsigned char* byte)
    {
        if (m_iPos == m_Block.size()) {
            m_Block = m_pFile->read(BLOCK_BYTES);
            m_iPos = 0;
            if (m_Block.isEmpty())
                return false;
        }
        *byte = static_cast<unsigned char>(m_Block[m_iPos++]);
        return true;
    }

    // Steps over `count` bytes; false when the file ends first.
    bool Skip(qint64 count)
    {
        const qint64 buffered = m_Block.size() - m_iPos;
        if (count <= buffered) {
            m_iPos += static_cast<int>(count);
            return true;
        }
        count -= buffered;
        m_Block.clear();
        m_iPos = 0;
        const qint64 target = m_pFile->pos() + count;
        return target <= m_pFile->size() && m_pFile->seek(target);
    }

private:
    QFile* m_pFile;
    QByteArray m_Block;
    int m_iPos = 0;
};

constexpr unsigned char MARKER = 0xFF;
constexpr unsigned char SOI = 0xD8;
constexpr unsigned char EOI = 0xD9;
constexpr unsigned char SOS = 0xDA;
constexpr unsigned char TEM = 0x01;

bool IsRestart(unsigned char code)
{
    return code >= 0xD0 && code <= 0xD7;
}

}  // namespace

JpegEnd CheckJpegEnd(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return JPEG_NOT_JPEG;
    CByteSource in(&f);
    unsigned char a = 0, b = 0;
    if (!in.Next(&a) || !in.Next(&b) || a != MARKER || b != SOI)
        return JPEG_NOT_JPEG;

    bool inScan = false;   // coded data of a scan follows
    unsigned char byte = 0;
    for (;;) {
        // The next marker: in a scan's coded data FF 00 stands for the data
        // byte FF and restart markers belong to the scan; between segments
        // only fill bytes (FF) may come before a marker.
        unsigned char code = 0;
        for (;;) {
            if (!in.Next(&byte))
                return JPEG_CUT_SHORT;
            if (byte != MARKER)
                continue;
            do {
                if (!in.Next(&code))
                    return JPEG_CUT_SHORT;
            } while (code == MARKER);
            if (inScan && (code == 0x00 || IsRestart(code)))
                continue;
            break;
        }
        if (code == EOI)
            return JPEG_WHOLE;
        if (code == TEM || IsRestart(code))
            continue;
        unsigned char high = 0, low = 0;
        if (!in.Next(&high) || !in.Next(&low))
            return JPEG_CUT_SHORT;
        const int length = (high << 8) | low;
        if (length < 2 || !in.Skip(length - 2))
            return JPEG_CUT_SHORT;
        inScan = code == SOS;
    }
}
