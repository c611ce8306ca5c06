// printcored_process.h - printcored started by a test without a driver,
// under a root and a TMPDIR of the test's own, its standard error gathered
// in m_Log as it comes (the test's event loop must run for that).
//
// The target that includes this defines PRINTCORED_PATH. printcored listens
// on the fixed ports: a test that starts it holds their locks. Its
// single-instance segment is keyed by a file in its TMPDIR, prepared before
// the start and removed at the end (printcored_segment.h).
#pragma once

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "printcored_segment.h"

#ifndef PRINTCORED_PATH
#error "PRINTCORED_PATH names the print server"
#endif

class CPrintcoredProcess
{
public:
    // Starts the server; false, with nothing started, where its segment
    // could not be prepared.
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVOLIN_ROOT"), m_Root.path());
        env.insert(QStringLiteral("TMPDIR"), m_Tmp.path());
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        m_Server.setProcessEnvironment(env);
        if (!m_Segment.prepare())
            return false;
        m_Server.setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(&m_Server, &QProcess::readyReadStandardError,
                         [this] { m_Log += m_Server.readAllStandardError(); });
        m_Server.start(QStringLiteral(PRINTCORED_PATH), QStringList());
        return true;
    }

    // Kills a server still running and removes the segment it leaves.
    void stop()
    {
        // Only a known PID: QProcess would signal -1, every process.
        if (m_Server.state() != QProcess::NotRunning && m_Server.processId() > 0) {
            m_Server.kill();
            m_Server.waitForFinished(5000);
        }
        m_Segment.release();
    }

    QTemporaryDir m_Root;
    QTemporaryDir m_Tmp;
    CPrintcoredSegment m_Segment{m_Tmp.path()};
    QProcess m_Server;
    QByteArray m_Log;
};
