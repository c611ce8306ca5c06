// fuzz_support.h - what every fuzz target shares: a reader of structured
// input, a root directory on tmpfs that each input starts afresh, and a
// message handler that keeps the programs' logging off the fuzzer's output.
//
// A target's input is rarely plain bytes for the code under test: bytes
// that must first pass magic words or a size check would seldom get past
// them. Each target reads its input as a short program of steps (a frame
// built from a command, a length and a body; raw bytes; a read; a
// disconnect) whose format its own file describes; the seed corpus in
// fuzz/corpus/<target>/ holds inputs in that format.
#ifndef TAVOLIN_FUZZ_SUPPORT_H
#define TAVOLIN_FUZZ_SUPPORT_H

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <unistd.h>

// Reads a fuzz input front to back; past its end every read gives zeros
// (and bytes() fewer bytes), so a step never fails halfway.
class CFuzzInput
{
public:
    CFuzzInput(const uint8_t *data, size_t size) : m_pData(data), m_Size(size) {}

    bool empty() const { return m_Pos >= m_Size; }
    size_t left() const { return m_Size - m_Pos; }

    uint8_t u8() { return m_Pos < m_Size ? m_pData[m_Pos++] : 0; }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }

    // Up to n bytes; fewer at the end of the input.
    QByteArray bytes(size_t n)
    {
        n = std::min(n, left());
        QByteArray out(reinterpret_cast<const char *>(m_pData + m_Pos), int(n));
        m_Pos += n;
        return out;
    }
    // Copies up to n bytes into `to` and zero-fills the rest.
    void fill(void *to, size_t n)
    {
        const QByteArray b = bytes(n);
        std::memset(to, 0, n);
        std::memcpy(to, b.constData(), size_t(b.size()));
    }
    QByteArray rest() { return bytes(left()); }

private:
    const uint8_t *m_pData;
    size_t m_Size;
    size_t m_Pos = 0;
};

// TAVOLIN_ROOT for the whole run: a folder on tmpfs, emptied before each
// input so that no input depends on what an earlier one left.
class CFuzzRoot
{
public:
    CFuzzRoot()
    {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        m_Dir = QStringLiteral("%1/tavolin-fuzz-%2").arg(base).arg(::getpid());
        qputenv("TAVOLIN_ROOT", QFile::encodeName(m_Dir));
    }
    ~CFuzzRoot() { QDir(m_Dir).removeRecursively(); }

    // Empties the root and makes the given logical folders.
    void reset(std::initializer_list<const char *> folders)
    {
        QDir(m_Dir).removeRecursively();
        for (const char *f : folders)
            QDir().mkpath(m_Dir + QLatin1String(f));
    }
    QString file(const char *logical) const { return m_Dir + QLatin1String(logical); }
    void write(const char *logical, const QByteArray &bytes) const
    {
        QFile f(file(logical));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }

private:
    QString m_Dir;
};

// Drops every Qt log message; TAVOLIN_FUZZ_LOG=1 keeps them (to see what an
// input did when it is replayed by hand).
inline void FuzzQuietLogs()
{
    if (qEnvironmentVariableIntValue("TAVOLIN_FUZZ_LOG") != 1)
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// The start of a target that reads files: the run's application object,
// the logs quiet, and the run's root. Both are static, so that a run that
// ends normally removes its root.
inline CFuzzRoot *FuzzStartWithRoot(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    FuzzQuietLogs();
    static CFuzzRoot root;
    return &root;
}

#endif  // TAVOLIN_FUZZ_SUPPORT_H
