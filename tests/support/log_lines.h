// log_lines.h - collects the Qt log messages written while an instance lives,
// from any thread (the printer link logs from its own thread).
#ifndef TAVOLIN_LOG_LINES_H
#define TAVOLIN_LOG_LINES_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

class CLogLines
{
public:
    CLogLines();
    ~CLogLines();
    CLogLines(const CLogLines&) = delete;
    CLogLines& operator=(const CLogLines&) = delete;

    QStringList Lines() const;
    // Lines equal to `line`.
    int Count(const QString& line) const;
    // Lines that contain `part`.
    int CountContaining(const QString& part) const;
    void Clear();

private:
    QtMessageHandler m_Previous;
};

#endif  // TAVOLIN_LOG_LINES_H
