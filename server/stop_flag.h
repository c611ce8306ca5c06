// stop_flag.h - the print server's stop request.
//
// g_bStopPrint is set by a stop request of any channel (the parsers run in
// the main thread and in the USB reader thread) and read by the buffer claim,
// the page pipeline and the job worker, which clears it again. It reads and
// assigns like a byte, atomically, because those are different threads.
//
// Every assignment of a non-zero value also counts one stop request. The
// worker clears the flag as soon as it finds its queue empty, which can be
// before a waiting buffer claim looks at it; a claim therefore remembers the
// count when it starts waiting and ends on any stop counted since.
#ifndef TAVOLIN_STOP_FLAG_H
#define TAVOLIN_STOP_FLAG_H

#include <atomic>
#include <cstdint>

class CStopFlag
{
public:
    CStopFlag &operator=(uint8_t value)
    {
        if (value != 0)
            m_Count.fetch_add(1);
        m_Flag.store(value);
        return *this;
    }
    operator uint8_t() const { return m_Flag.load(); }

    // Stop requests so far.
    uint32_t Count() const { return m_Count.load(); }
    // A stop was requested since Count() returned since.
    bool StoppedSince(uint32_t since) const { return m_Flag.load() != 0 || m_Count.load() != since; }

private:
    std::atomic<uint8_t> m_Flag{0};
    std::atomic<uint32_t> m_Count{0};
};

extern CStopFlag g_bStopPrint;

#endif  // TAVOLIN_STOP_FLAG_H
