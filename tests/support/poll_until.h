// poll_until.h - waits in real time for something another thread does.
#ifndef TAVOLIN_POLL_UNTIL_H
#define TAVOLIN_POLL_UNTIL_H

#include <chrono>
#include <thread>

// Polls pred every step_ms until it holds or ms pass; returns whether it
// held. A costly pred (reading a program's output files) takes a longer step.
template <typename Pred>
bool pollUntil(Pred pred, int ms = 5000, int step_ms = 1)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
    }
    return true;
}

#endif  // TAVOLIN_POLL_UNTIL_H
