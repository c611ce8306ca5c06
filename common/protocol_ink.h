// protocol_ink.h - ink left for a colour, as the status replies report it.
//
// The driver counts the drops fired per colour in the shared block; a full
// pen is counted down as 100 percent in steps of INK_DROPS_PER_PERCENT drops.
#ifndef TAVOLIN_PROTOCOL_INK_H
#define TAVOLIN_PROTOCOL_INK_H

#include <cstdint>

constexpr uint32_t INK_DROPS_PER_PERCENT = 16554700u;
// Counts above this are taken as a pen that is used up (or a count that makes
// no sense) and give 0 without a log.
constexpr uint32_t INK_COUNT_LIMIT = 1799999999u;

// Percentage (0..100) of ink left for a colour's drop count. A count that has
// gone past the full 100 percent, but not past INK_COUNT_LIMIT, gives 0 and is
// logged.
int calc_ink_percentage(uint32_t count);

#endif  // TAVOLIN_PROTOCOL_INK_H
