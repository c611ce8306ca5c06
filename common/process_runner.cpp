/*
 * Each of the three starters (runProcess, startDetached, startProcess) passes its call through
 * resolve(). When root() names a directory other than "/", resolve swaps the program for an
 * executable found under that root, or for nothing, and appends one tab-separated line to the
 * root's command log either way. An empty choice counts as success: exit code 0, true, or a
 * started "true". Programs that runProcess waits for run in a CGroupProcess, whose child calls
 * setpgid so that killProcessGroup can signal the whole group. recordedCommands parses the log
 * that appendToLog writes, which works because escapeField keeps tabs and newlines out of every
 * field.
 */
#include "process_runner.h"

#include "tavo_path.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <signal.h>
#include <unistd.h>

namespace tavo {

const char *const kCommandLog = "/var/log/tavolin-commands.log";

namespace {

// A program waited for runs in a process group of its own, so that a
// time-out ends it together with whatever it started.
class CGroupProcess : public QProcess
{
public:
    explicit CGroupProcess(QObject *parent = nullptr) : QProcess(parent) {}

protected:
    // This runs in the child between fork and exec. setpgid(0, 0) makes the child lead a new group
    // whose id equals its PID, which is what lets killProcessGroup signal -PID.
    void setupChildProcess() override { ::setpgid(0, 0); }
};

// The result of resolve: the program that will actually start, with the caller's arguments
// unchanged.
struct Launch {
    QString program;      // what to start; empty: start nothing
    QStringList arguments;
};

// The backslash is escaped as well, so that text already holding a backslash followed by 't' or
// 'n' survives the round trip. For example, the two characters \n become the three characters \\n,
// and unescapeField turns them back into \n.
QString escapeField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += c;
    }
    return out;
}

QString unescapeField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            if (next == QLatin1Char('t'))
                c = QLatin1Char('\t');
            else if (next == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else
                c = next;
        }
        out += c;
    }
    return out;
}

// isFile() is checked too, because a searchable directory also reports itself as executable.
bool isExecutableFile(const QString &file)
{
    const QFileInfo info(file);
    return info.isFile() && info.isExecutable();
}

// The stand-in under the root for a program, or an empty string.
QString standIn(const QString &rootDir, const QString &program)
{
    if (program.isEmpty())
        return QString();
    // A name containing a slash is joined onto the root as it is, so "sbin/x" and "/sbin/x" both
    // name root/sbin/x. With root /tmp/r, "../../etc/x" cleans to /etc/x and is refused.
    if (program.contains(QLatin1Char('/'))) {
        // "..", however placed, must not lead out of the root.
        const QString candidate = QDir::cleanPath(rootDir + QLatin1Char('/') + program);
        // Requiring root + "/" keeps a sibling such as /tmp/r2 from passing as inside /tmp/r.
        return candidate.startsWith(rootDir + QLatin1Char('/')) && isExecutableFile(candidate)
                   ? candidate : QString();
    }
    // The first executable found wins, so the sbin directories are searched before the bin ones.
    static const char *const dirs[] = {"/sbin", "/usr/sbin", "/bin", "/usr/bin",
                                       "/usr/local/sbin", "/usr/local/bin"};
    for (const char *dir : dirs) {
        const QString candidate = rootDir + QLatin1String(dir) + QLatin1Char('/') + program;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return QString();
}

void appendToLog(const QString &rootDir, bool ran, const QString &program,
                 const QStringList &arguments)
{
    QString line = QLatin1String(ran ? "ran" : "recorded");
    line += QLatin1Char('\t') + escapeField(program);
    for (const QString &arg : arguments)
        line += QLatin1Char('\t') + escapeField(arg);
    line += QLatin1Char('\n');

    const QString file = rootDir + QLatin1String(kCommandLog);
    // A fresh root may lack var/log, so the directory is created first. If the log cannot be
    // opened, this only warns, and the call goes on.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile log(file);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning("[RIR][WARN]%s: cannot record command in %s", __FUNCTION__, qPrintable(file));
        return;
    }
    log.write(line.toUtf8());  // one write per line: O_APPEND keeps lines whole
}

// Decides what actually starts for a call, and records the call under a root.
Launch resolve(const QString &program, const QStringList &arguments)
{
    const QString rootDir = root();
    // With no root, or with "/" as the root, nothing is logged and the program runs as asked.
    if (rootDir.isEmpty() || rootDir == QLatin1String("/"))
        return Launch{program, arguments};
    const QString stand = standIn(rootDir, program);
    appendToLog(rootDir, !stand.isEmpty(), program, arguments);
    return Launch{stand, arguments};
}

}  // namespace

int runProcess(const QString &program, const QStringList &arguments, int timeoutMs,
               QByteArray *output)
{
    // Clearing first means a recorded call or a failed start hands back empty output.
    if (output)
        output->clear();
    const Launch launch = resolve(program, arguments);
    if (launch.program.isEmpty())
        return 0;

    CGroupProcess process;
    // Standard error goes straight to this process's standard error; only standard output is
    // buffered for `output`.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(launch.program, launch.arguments);
    if (!process.waitForStarted()) {
        qWarning("[RIR][ERROR]%s: cannot start %s", __FUNCTION__, qPrintable(program));
        return RUN_FAILED_TO_START;
    }
    // This gives the child end-of-file on stdin, so a program that reads stdin does not wait
    // forever.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
        qWarning("[RIR][ERROR]%s: %s did not end within %d ms", __FUNCTION__,
                 qPrintable(program), timeoutMs);
        killProcessGroup(process);
        // The wait lets the killed child be collected and its buffered standard output be read. On
        // a time-out that partial output is still returned.
        process.waitForFinished(3000);
        if (output)
            *output = process.readAllStandardOutput();
        return RUN_TIMED_OUT;
    }
    if (output)
        *output = process.readAllStandardOutput();
    // An exit code only means something after a normal exit; a child ended by a signal gives
    // RUN_CRASHED.
    if (process.exitStatus() != QProcess::NormalExit)
        return RUN_CRASHED;
    return process.exitCode();
}

bool startDetached(const QString &program, const QStringList &arguments)
{
    const Launch launch = resolve(program, arguments);
    if (launch.program.isEmpty())
        return true;
    // This uses plain QProcess, so a detached program does not get a group of its own and has no
    // handle for killProcessGroup.
    if (!QProcess::startDetached(launch.program, launch.arguments)) {
        qWarning("[RIR][ERROR]%s: cannot start %s", __FUNCTION__, qPrintable(program));
        return false;
    }
    return true;
}

bool startProcess(QProcess &process, const QString &program, const QStringList &arguments)
{
    const Launch launch = resolve(program, arguments);
    if (launch.program.isEmpty())
        process.start(QStringLiteral("true"), QStringList());
    else
        process.start(launch.program, launch.arguments);
    // This blocks until the program has started or has failed to start, using the Qt default wait.
    return process.waitForStarted();
}

QProcess *newGroupProcess(QObject *parent)
{
    return new CGroupProcess(parent);
}

void killProcessGroup(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Only a child whose PID is known: QProcess signals the PID it holds,
    // and -1 (as it reports under an old qemu-user) is every process.
    if (process.processId() <= 0)
        return;
    ::kill(-pid_t(process.processId()), SIGKILL);
    // The group kill reaches only a child that made its own group; process.kill() still ends the
    // child itself.
    process.kill();
}

QList<QStringList> recordedCommands()
{
    QList<QStringList> calls;
    const QString rootDir = root();
    if (rootDir.isEmpty() || rootDir == QLatin1String("/"))
        return calls;
    QFile log(rootDir + QLatin1String(kCommandLog));
    if (!log.open(QIODevice::ReadOnly))
        return calls;
    // Splitting on '\n' is sound because escapeField turned every newline inside a field into \n.
    // The trailing empty piece is skipped below.
    const QList<QByteArray> lines = log.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        QStringList call;
        for (int i = 1; i < fields.size(); ++i)  // field 0: ran / recorded
            call << unescapeField(fields.at(i));
        calls << call;
    }
    return calls;
}

}  // namespace tavo
