/*
 * Gathers every Qt message into one process-wide list under a mutex. A CLogLines instance installs
 * Collect while it lives and restores the previous handler when destroyed; every query reads that
 * shared list.
 */
#include "log_lines.h"

#include <mutex>

namespace {

std::mutex s_Mutex;
QStringList s_Lines;

void Collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Lines.append(text);
}

}  // namespace

CLogLines::CLogLines()
{
    // The list is cleared first, so lines from an earlier instance are not counted.
    Clear();
    m_Previous = qInstallMessageHandler(&Collect);
}

CLogLines::~CLogLines()
{
    qInstallMessageHandler(m_Previous);
}

QStringList CLogLines::Lines() const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_Lines;
}

int CLogLines::Count(const QString& line) const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_Lines.count(line);
}

int CLogLines::CountContaining(const QString& part) const
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    int n = 0;
    for (const QString& line : s_Lines)
        n += line.contains(part) ? 1 : 0;
    return n;
}

void CLogLines::Clear()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Lines.clear();
}
