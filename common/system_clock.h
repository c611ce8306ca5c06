// system_clock.h - the one place that sets the system clock.
//
// On the target (TAVOLIN_ROOT not set) the clock is set with
// clock_settime(CLOCK_REALTIME). Under a root the clock of this machine is
// never touched: the request is appended to the root's
// "/var/log/tavolin-clock.log" (one line: the seconds since the epoch), and
// recordedClockSets() reads the requests back for tests.
#ifndef TAVOLIN_SYSTEM_CLOCK_H
#define TAVOLIN_SYSTEM_CLOCK_H

#include <QList>

#include <ctime>

namespace tavo {

// Logical path of the clock log kept under a root.
extern const char *const kClockLog;

// 0 when the clock was set (or the request recorded), -1 when the system
// refused it (no right to set the clock).
int setSystemClock(time_t seconds);

// The times recorded under the current root, oldest first; empty without a root.
QList<qint64> recordedClockSets();

}  // namespace tavo

#endif  // TAVOLIN_SYSTEM_CLOCK_H
