// cpaneltime.h - the one time seam of the panel programs.
//
// Every long wait of the panel (status poll, firmware-version retry, idle time
// before sleep, the wait for the Wi-Fi record, the reply waits of seconds)
// takes its length from Ms(). On the target the divisor is 1 and the waits are
// exactly what they say; tests set a divisor to run minutes in milliseconds.
// Short steps of a few milliseconds (the link's 10 ms poll) do not go through
// here.
#ifndef TAVOLIN_CPANELTIME_H
#define TAVOLIN_CPANELTIME_H

#include <QtGlobal>

class CPanelTime
{
public:
    // `ms` divided by the current divisor. A positive wait never shrinks to 0
    // (a zero timer would fire whenever the event loop is idle); the result
    // is clamped to what a QTimer accepts.
    static int Ms(qint64 ms);

    // 1 restores real time; values below 1 count as 1.
    static void SetDivisor(int divisor);
    static int Divisor();
};

#endif  // TAVOLIN_CPANELTIME_H
