// process_runner.h - the one place that starts outside programs.
//
// reboot, killall, fc-cache, wpa_cli, lsusb and the system scripts are all
// started here. On the target (TAVOLIN_ROOT not set) the program runs as
// asked. Under a root nothing outside the root is ever started:
//  - the stand-in root + the program's logical path runs when it exists and
//    is executable (a bare name such as "reboot" is looked for in the root's
//    /sbin, /usr/sbin, /bin, /usr/bin, /usr/local/sbin and /usr/local/bin; a
//    relative path is taken from the root's top);
//  - otherwise the call is only recorded and counts as a success with exit
//    code 0 and no output;
//  - every call is appended to the root's "/var/log/tavolin-commands.log", one
//    line each: "ran" or "recorded", the program as asked, then each argument,
//    separated by tabs (backslash, tab and newline escaped as \\, \t, \n).
// recordedCommands() reads that log back for tests.
#ifndef TAVOLIN_PROCESS_RUNNER_H
#define TAVOLIN_PROCESS_RUNNER_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class QProcess;

namespace tavo {

enum RunResult {
    RUN_FAILED_TO_START = -1,
    RUN_TIMED_OUT = -2,      // the program was killed after the time-out
    RUN_CRASHED = -3,
};

// Logical path of the command log kept under a root.
extern const char *const kCommandLog;

// Runs the program and waits for it: timeoutMs < 0 waits without limit.
// Returns its exit code (>= 0) or a RunResult. When output is given it
// receives the program's standard output; standard error is passed through.
int runProcess(const QString &program, const QStringList &arguments = QStringList(),
               int timeoutMs = -1, QByteArray *output = nullptr);

// Starts the program without waiting and without keeping a handle on it.
bool startDetached(const QString &program, const QStringList &arguments = QStringList());

// Starts the program in the caller's QProcess, whose signals the caller
// connects; a recorded call starts "true" so that the process still finishes.
bool startProcess(QProcess &process, const QString &program,
                  const QStringList &arguments = QStringList());

// A QProcess (owned by parent) whose program runs in a process group of its
// own when started with startProcess, and the call that ends that program
// together with whatever it started.
QProcess *newGroupProcess(QObject *parent);
void killProcessGroup(QProcess &process);

// The calls recorded under the current root, oldest first: program, then
// its arguments. Empty when no root is set.
QList<QStringList> recordedCommands();

}  // namespace tavo

#endif  // TAVOLIN_PROCESS_RUNNER_H
