// piece_tally.h - what a cut piece holds, read from the event log mechsim
// writes beside its picture: the passes the pen fired on it and the drop
// units of each ink that landed there.
//
// A whole page is told from waste by its ink: every copy of one page at one
// quality lays the same drop units (the halftoning is the same each time),
// so a piece holds k whole pages when each ink's units are k times the
// page's, within kInkTolerance of a page. Fewer units than a page, or a
// remainder beyond the tolerance, is a page cut short (waste): passes of it
// never fired. A piece without ink is blank stock (a feed and cut of no
// page).
#pragma once

#include <string>

struct PieceInk {
    bool read = false;      // the log was there and named its drop units
    int passes = 0;         // "pass N ..." lines
    long long cyan = 0, magenta = 0, yellow = 0;
};

// Share of a whole page's drop units by which a piece may differ from a
// whole number of pages.
constexpr double kInkTolerance = 0.005;

// The log of the piece whose picture is png ("<stem>.png" -> "<stem>.log").
PieceInk ReadPieceInk(const std::string &png);

struct PiecePages {
    int whole = 0;          // whole pages on the piece
    bool partial = false;   // and ink of a page cut short
    bool blank = false;     // no ink at all
};

// The piece counted in whole pages of page (a reference piece of one copy).
PiecePages CountPages(const PieceInk &piece, const PieceInk &page);

// True when the piece holds exactly one whole page of page, nothing else.
bool IsOnePage(const PieceInk &piece, const PieceInk &page);
