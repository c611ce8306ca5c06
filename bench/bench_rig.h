// What the benchmarks that run mechsim and printcored under a root of their
// own share: starting a program of the build, waiting for what it does,
// reading its memory and stopping it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchrig {

// A program of the build under the root, its output in files of the root.
inline pid_t launch(const std::string &path, const std::vector<std::string> &args, const QString &root,
                    const QString &logName)
{
    const QByteArray rootBytes = QFile::encodeName(root);
    const QByteArray out = QFile::encodeName(root + "/" + logName + ".out");
    const QByteArray err = QFile::encodeName(root + "/" + logName + ".err");
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setenv("TAVOLIN_ROOT", rootBytes.constData(), 1);
    ::setenv("TMPDIR", (rootBytes + "/tmp").constData(), 1);
    ::setenv("QT_FORCE_STDERR_LOGGING", "1", 1);
    const int o = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    std::vector<char *> argv = {const_cast<char *>(path.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    ::_exit(127);
}

template <typename Pred>
bool waitFor(Pred pred, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

inline bool fileHolds(const QString &file, const char *text)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
}

// Resident memory of a process in kB, from /proc; -1 when unknown. The
// print memory the driver lends the print server is left out: the host's
// stand-in backs it with shared pages that count in VmRSS once mapped, where
// on the board it is the driver's DMA memory and no process's own.
inline long residentKb(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    long rss = -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    if (rss < 0)
        return -1;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return rss;
    bool lent = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        // a mapping's first line starts with its address range, its
        // fields with "Name:"
        const int space = line.indexOf(' ');
        if (space > 0 && !line.left(space).endsWith(':'))
            lent = line.contains("/memfd:hostk-dma");
        else if (lent && line.startsWith("Rss:"))
            rss -= line.mid(4).trimmed().split(' ').value(0).toLong();
    }
    return rss;
}

// SIGTERM, and SIGKILL when it has not ended within 10 s; nothing for a
// PID that is not a child's.
inline void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!waitFor([pid] { return ::waitpid(pid, nullptr, WNOHANG) != 0; }, 10)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

}  // namespace benchrig
