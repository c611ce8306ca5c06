// job_globals_reset.h - the print server's job, pause and mode globals back
// at their start values, for code that runs the frame parser in one process
// again and again (a test's fixture, a fuzz input).
#pragma once

#include "fw_archive.h"
#include "job_parser_globals.h"
#include "lost_copies.h"
#include "settings_saver.h"
#include "stop_flag.h"

inline void ResetJobGlobals()
{
    g_bStopPrint = 0;
    g_iPausePrinting = 0;
    g_iPausePrintingMotorFreeze = 0;
    g_iAlignModeEnabled = 0;
    g_iIfSettingStatus = 0;
    g_iJobCurrentCnt = 0;
    g_iJobStartCnt = 0;
    g_iJobTotalStartCnt = 0;
    g_logEnabled = 0;
    g_fwversionToUpdate.clear();
    fwarchive::UpdateEnded();
    settingsave::Forget();
    g_LostCopies.Reset();
}
