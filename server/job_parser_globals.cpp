/*
 * Defines the print server's shared flags, job counters, counter lock and locked firmware-version
 * text; every integer starts at zero and the text starts empty.
 */
#include "job_parser_globals.h"

std::atomic<int32_t> g_iPausePrinting{0};
std::atomic<int32_t> g_iPausePrintingMotorFreeze{0};
std::atomic<int32_t> g_iAlignModeEnabled{0};
std::atomic<int32_t> g_iIfSettingStatus{0};
std::atomic<int32_t> g_iJobCurrentCnt{0};
std::atomic<int32_t> g_iJobStartCnt{0};
std::atomic<int32_t> g_iJobTotalStartCnt{0};
std::mutex g_JobCountMutex;
std::atomic<uint8_t> g_logEnabled{0};
CLockedText g_fwversionToUpdate;
