// panel_program.h - what makes one panel program differ from the other.
//
// appTavolin and appUkt link the same panel code. Where they differ only by
// data (the reply widths of the print server their link talks to, a few
// status texts, which idle watcher the sleep screen wakes, one log line) the
// shared code reads it here. panel/core/panel_program.cpp holds appTavolin's
// values; the appUkt target builds panel-classic/panel_program.cpp in its
// place.
#ifndef TAVOLIN_PANEL_PROGRAM_H
#define TAVOLIN_PANEL_PROGRAM_H

#include "ctavoprinter.h"

class CIdleListener;

struct CPanelProgram {
    // The reply widths every printer link of the program is created with.
    CTavoLinkProfile LinkProfile;
    // Korean text of printer state 15 (the overheating pause).
    const char* WaitPrintingKo;
    // The ballot line's texts of states 12 (head cleaning) and 15; a null
    // leaves the state without a text ("Unknwon" + the state).
    const char* BallotHeadCleaning;
    const char* BallotWaitPrinting;
    // The idle watcher a tap on the sleep screen wakes (null: none).
    CIdleListener* (*SleepWakeListener)();
    // Whether the idle watcher logs "Sleep Mode Enable = <time>" when it
    // finds the printer ready.
    bool LogSleepModeEnable;
};

const CPanelProgram& PanelProgram();

#endif  // TAVOLIN_PANEL_PROGRAM_H
