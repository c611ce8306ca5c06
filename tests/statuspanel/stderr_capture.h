// stderr_capture.h - what the program writes to standard error while an
// instance lives (TavolinApp writes its own lines there, not through Qt's
// message handler). Standard error goes to a file of the test's own and
// comes back at the end.
#ifndef TAVOLIN_STDERR_CAPTURE_H
#define TAVOLIN_STDERR_CAPTURE_H

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

class CStderrCapture
{
public:
    CStderrCapture()
    {
        std::fflush(stderr);
        m_File.open();
        m_iSaved = ::dup(STDERR_FILENO);
        ::dup2(m_File.handle(), STDERR_FILENO);
    }
    ~CStderrCapture()
    {
        std::fflush(stderr);
        ::dup2(m_iSaved, STDERR_FILENO);
        ::close(m_iSaved);
    }
    CStderrCapture(const CStderrCapture&) = delete;
    CStderrCapture& operator=(const CStderrCapture&) = delete;

    QByteArray text()
    {
        std::fflush(stderr);
        QFile copy(m_File.fileName());
        return copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
    }
    int count(const QByteArray& part) { return text().count(part); }

private:
    QTemporaryFile m_File;
    int m_iSaved = -1;
};

#endif  // TAVOLIN_STDERR_CAPTURE_H
