// kill_round.h - one kill round on the whole printer: mechsim and printcored
// under a temporary root of their own (printer_rig.h), an operation begun as
// a panel or host begins it, a SIGKILL of printcored, of mechsim or of both
// somewhere inside it, both running again, and what the restarted printer
// then shows of the operation. Every wait is bounded; a round that could
// not be set up says why.
#pragma once

#include "piece_tally.h"
#include "printer_rig.h"
#include "protocol.h"

#include <random>
#include <string>
#include <vector>

enum class KillTarget { Printcored, Board, Both };
enum class KillPoint { Settings, PositionSave, Download, Page, FirmwareCopy, MidJob };

const char *TargetName(KillTarget target);
const char *PointName(KillPoint point);

struct RoundSetup {
    CPrinterRig::Programs programs;
    std::string speed = "4";    // mechsim's --speed
    PieceInk page;              // one copy of the round's page (the sample page, quality 4)
    PieceInk probe;             // one copy of the page that follows a round (the sample page, draft)
    bool verbose = false;       // the programs' last log lines of a round that went wrong
    bool keep = false;          // and its root kept on disk
};

struct RoundFigures {
    bool run = false;           // the kill and the restart happened
    std::string why;            // why the round did not run

    // pages (page, mid-job)
    int acked = 0;              // copies the printer acknowledged (pagesend's exit 0)
    int whole = 0;              // whole copies of the round's page on cut pieces
    int waste = 0;              // pieces holding a copy cut short
    int reported = 0;           // copies the printer reports lost
    bool probePrinted = true;   // the page sent after the round came out

    // figures of every point
    int lost = 0;
    int doubled = 0;
    int counterBelowCut = 0;

    // download, firmware copy: bytes left in the root's /tmp after the
    // restart; whether the next download or update went through
    long long leftBytes = 0;
    bool nextWorks = true;

    // What else the round showed, a short phrase each, counted per cell.
    std::vector<std::string> notes;
};

// Prints one copy of each reference page on a printer of its own and reads
// their ink; false with why when it could not.
bool MeasureReferencePages(RoundSetup *setup, std::string *why);

RoundFigures RunKillRound(KillTarget target, KillPoint point, const RoundSetup &setup, std::mt19937 &random);

// Whether a read-back of the printer settings says that what it shows is
// not stored yet (kill_round.cpp).
bool SettingsNotStoredYet(const _VorelPacketT &settingsReply, const _VorelPacketT &statusReply);
