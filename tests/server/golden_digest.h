// golden_digest.h - a short digest of a test's expected output, committed
// beside its case. A reference computed on the machine that runs the test
// would drift with that machine's arithmetic; the digest holds x86-64 and the
// board's ARM to the same bytes. A change of output on purpose changes the
// digests in the same commit (the failure shows the new one).
#ifndef TAVOLIN_GOLDEN_DIGEST_H
#define TAVOLIN_GOLDEN_DIGEST_H

#include <QByteArray>
#include <QCryptographicHash>
#include <QtGlobal>

#include <string>
#include <vector>

class CGoldenDigest
{
public:
    CGoldenDigest() : m_Hash(QCryptographicHash::Sha256) {}

    void add(const void *data, size_t size)
    {
        m_Hash.addData(static_cast<const char *>(data), int(size));
    }
    void add(const std::vector<quint8> &bytes) { add(bytes.data(), bytes.size()); }
    // A number as its eight little-endian bytes, the same on every machine.
    void addNumber(qint64 value)
    {
        char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = char(quint64(value) >> (8 * i));
        m_Hash.addData(bytes, 8);
    }

    // The first 16 hexadecimal digits of the SHA-256 of everything added.
    std::string hex() const { return m_Hash.result().toHex().left(16).toStdString(); }

private:
    QCryptographicHash m_Hash;
};

#endif  // TAVOLIN_GOLDEN_DIGEST_H
