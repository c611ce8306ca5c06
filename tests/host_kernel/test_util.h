// Helpers shared by the host kernel layer tests.
#pragma once

#include "hostk.h"
#include "poll_until.h"

inline double sim_ms_since(uint64_t start_ns)
{
    return (hostk_clock_now_ns() - start_ns) / 1e6;
}

// Runs the test at a clock speed and restores real time afterwards.
class ClockSpeed {
public:
    explicit ClockSpeed(double speed) { hostk_clock_set_speed(speed); }
    ~ClockSpeed() { hostk_clock_set_speed(1.0); }
};
