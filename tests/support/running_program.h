// running_program.h - a panel program of the build run whole for a test,
// under a temporary root: its own TAVOLIN_ROOT, temporary and runtime
// folders there, the offscreen platform, standard output and error merged
// and read as lines. Killed when the test lets go of it.
#ifndef TAVOLIN_RUNNING_PROGRAM_H
#define TAVOLIN_RUNNING_PROGRAM_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class CRunningProgram
{
public:
    // Starts `program` under `root` (whose "runtime" folder it makes, as the
    // runtime folder must be, for the owner alone), in `workingDir` when one
    // is given.
    CRunningProgram(const QString& program, const QString& root, const QString& workingDir = QString());
    ~CRunningProgram();
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    // Waits until a whole line of the output is `line`.
    bool WaitForLine(const QString& line, int timeoutMs = 30000);
    QStringList Output() const;
    bool Running() const;

private:
    QProcess m_Process;
    QByteArray m_Output;
};

#endif  // TAVOLIN_RUNNING_PROGRAM_H
