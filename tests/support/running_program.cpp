/*
 * Runs a program as a child QProcess whose environment points its root and temporary folder at the
 * test root, its runtime folder at a folder under that root, and Qt at the offscreen platform.
 * Standard output and error arrive on one channel and are gathered into m_Output only while
 * WaitForLine checks, so Output() holds what the waits have read so far. A process still running
 * when the object is destroyed is killed.
 */
#include "running_program.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include "fake_print_server.h"

CRunningProgram::CRunningProgram(const QString& program, const QString& root, const QString& workingDir)
{
    const QString runtime = root + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // Owner-only permissions are set even when the folder already existed.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVOLIN_ROOT"), root);
    env.insert(QStringLiteral("TMPDIR"), root);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // In a thread-sanitizer build, as the test programs do (panel_test_main.cpp).
    env.insert(QStringLiteral("TSAN_OPTIONS"),
               env.value(QStringLiteral("TSAN_OPTIONS")) + QStringLiteral(" ignore_noninstrumented_modules=1"));
    m_Process.setProcessEnvironment(env);
    m_Process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDir.isEmpty())
        m_Process.setWorkingDirectory(workingDir);
    m_Process.start(program, QStringList());
}

CRunningProgram::~CRunningProgram()
{
    if (m_Process.state() != QProcess::NotRunning && m_Process.processId() > 0) {
        m_Process.kill();
        m_Process.waitForFinished(5000);
    }
}

bool CRunningProgram::WaitForLine(const QString& line, int timeoutMs)
{
    return WaitUntil(
        [&] {
            // Each check appends only what arrived since the previous one, so no output is read
            // twice.
            m_Output += m_Process.readAll();
            return Output().contains(line);
        },
        timeoutMs);
}

QStringList CRunningProgram::Output() const
{
    return QString::fromUtf8(m_Output).split(QLatin1Char('\n'));
}

bool CRunningProgram::Running() const
{
    return m_Process.state() == QProcess::Running;
}
