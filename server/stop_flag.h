// stop_flag.h - the print server's stop request.
//
// g_bStopPrint is set by a stop request of any channel (the parsers run in
// the main thread and in the USB reader thread) and read by the buffer claim,
// the page pipeline and the job worker, which clears it again. It is atomic
// because those are different threads; it reads and assigns like a byte.
#ifndef TAVOLIN_STOP_FLAG_H
#define TAVOLIN_STOP_FLAG_H

#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> g_bStopPrint;

#endif  // TAVOLIN_STOP_FLAG_H
