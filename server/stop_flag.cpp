#include "stop_flag.h"

std::atomic<uint8_t> g_bStopPrint{0};
