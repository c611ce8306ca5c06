// system_clock.h - the one place that sets the system clock.
//
// On the target (TAVOLIN_ROOT not set) the clock is set with
// clock_settime(CLOCK_REALTIME). Under a root the clock of this machine is
// never touched: the request is appended to the root's
// "/var/log/tavolin-clock.log" (one line: the seconds since the epoch), and
// recordedClockSets() reads the requests back for tests.
//
// Times are 64-bit seconds whatever the C library's time_t: on the board's
// 32-bit ARM, Debian's time_t is 32 bits and ends on 2038-01-19. This file
// alone is compiled for the C library's 64-bit time calls (the other
// libraries of the board keep their 32-bit time_t interfaces).
#ifndef TAVOLIN_SYSTEM_CLOCK_H
#define TAVOLIN_SYSTEM_CLOCK_H

#include <QList>

#include <ctime>

namespace tavo {

// Logical path of the clock log kept under a root.
extern const char *const kClockLog;

// 0 when the clock was set (or the request recorded), -1 when the system
// refused it (no right to set the clock).
int setSystemClock(qint64 seconds);

// mktime of fields (local time; normalised as mktime does): the seconds
// since the epoch, or -1 when they cannot be represented.
qint64 localClockSeconds(struct tm fields);

// The times recorded under the current root, oldest first; empty without a root.
QList<qint64> recordedClockSets();

}  // namespace tavo

#endif  // TAVOLIN_SYSTEM_CLOCK_H
