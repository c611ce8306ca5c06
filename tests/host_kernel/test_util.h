// Helpers shared by the host kernel layer tests.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "hostk.h"

// Polls pred in real time until it holds or real_ms pass.
inline bool eventually(const std::function<bool()> &pred, int real_ms = 3000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(real_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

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
