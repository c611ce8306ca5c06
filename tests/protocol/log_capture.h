// Collects the Qt messages written while an instance lives.
#ifndef TAVOLIN_TESTS_PROTOCOL_LOG_CAPTURE_H
#define TAVOLIN_TESTS_PROTOCOL_LOG_CAPTURE_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

class CLogCapture {
public:
    // Installs the handler first, then empties the shared list, so lines left by an earlier
    // capture are dropped.
    CLogCapture() { m_previous = qInstallMessageHandler(&CLogCapture::handler); lines().clear(); }
    // Restores the handler that was active when this capture was made.
    ~CLogCapture() { qInstallMessageHandler(m_previous); }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    static QStringList& lines()
    {
        static QStringList s_lines;
        return s_lines;
    }

private:
    // Keeps only the message text, not its type or context.
    static void handler(QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); }
    QtMessageHandler m_previous;
};

#endif
