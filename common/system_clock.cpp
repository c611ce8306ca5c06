/*
 * Sets the system clock on the target or, under a root, appends each request as a decimal line to
 * the root's clock log, which recordedClockSets reads back in order.
 */
#include "system_clock.h"

#include "tavo_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Guarantees that the cast of the 64-bit seconds to time_t below loses nothing.
static_assert(sizeof(time_t) == 8, "the clock's file is built with a 64-bit time_t");

namespace tavo {

const char *const kClockLog = "/var/log/tavolin-clock.log";

int setSystemClock(qint64 seconds)
{
    const QString rootDir = root();
    if (rootDir.isEmpty() || rootDir == QLatin1String("/")) {
        const timespec when = {static_cast<time_t>(seconds), 0};
        return ::clock_settime(CLOCK_REALTIME, &when) == 0 ? 0 : -1;
    }
    const QString file = rootDir + QLatin1String(kClockLog);
    // Creates the log's folders first, since a fresh root may have none.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile log(file);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning("[RIR][WARN]%s: cannot record the clock in %s", __FUNCTION__, qPrintable(file));
        return -1;
    }
    log.write(QByteArray::number(seconds) + '\n');
    return 0;
}

qint64 localClockSeconds(struct tm fields)
{
    // fields is a copy, so mktime's normalising never reaches the caller's struct.
    return ::mktime(&fields);
}

QList<qint64> recordedClockSets()
{
    QList<qint64> out;
    const QString rootDir = root();
    if (rootDir.isEmpty())
        return out;
    QFile log(rootDir + QLatin1String(kClockLog));
    if (!log.open(QIODevice::ReadOnly))
        return out;
    // Splitting at '\n' leaves an empty last piece, skipped below; a line that is no number reads
    // as 0.
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.isEmpty())
            out << line.toLongLong();
    }
    return out;
}

}  // namespace tavo
