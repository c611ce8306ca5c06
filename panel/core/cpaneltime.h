// cpaneltime.h - the one time seam of the panel programs.
//
// Every long wait of the panel (status poll, firmware-version retry, idle time
// before sleep, the wait for the Wi-Fi record, the reply waits of seconds)
// takes its length from Ms(). On the target the divisor is 1 and the waits are
// exactly what they say; tests set a divisor to run minutes in milliseconds.
// Short steps of a few milliseconds (the link's 10 ms poll) do not go through
// here.
//
// The rules that compare two moments (the WebSocket client's gap between
// arrivals) read the panel's clock, NowMs(): a monotonic clock, so that a
// change of the system time neither opens nor hides a gap. A test stops it
// and moves it on by hand, so that such a rule never depends on how fast the
// machine runs.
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

    // Milliseconds of the monotonic clock (or where a test stopped it).
    static qint64 NowMs();
    // NowMs() keeps its present value until MoveClock or RunClock.
    static void StopClock();
    // A stopped clock moves on by `ms`; a running one is not touched.
    static void MoveClock(qint64 ms);
    // The clock runs again, from the real monotonic time.
    static void RunClock();
};

#endif  // TAVOLIN_CPANELTIME_H
