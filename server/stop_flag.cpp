/*
 * Defines the single stop flag shared by every channel and worker.
 */
#include "stop_flag.h"

CStopFlag g_bStopPrint;
