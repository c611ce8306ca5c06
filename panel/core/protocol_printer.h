// protocol_printer.h - short status texts from the status reply's state bytes.
//
// The standard main screen and the ballot screen turn the printer, ink and
// paper state bytes and the error bits of the status reply into these texts:
// Korean in the ballot edition (APPCONFIG/VENDOR 5) and with Korean chosen
// (APPCONFIG/LANGUAGE 1), English otherwise; both are read at every call.
#ifndef TAVOLIN_PROTOCOL_PRINTER_H
#define TAVOLIN_PROTOCOL_PRINTER_H

#include <QString>

// Printer state text; a state without one gives "Unknwon" + the state.
QString get_printerstatus_str(int state);
// Ink state 0..4; any other value gives "Unknwon".
QString get_inkstatus_str(int ink);
// Paper state 0..10; any other value gives "Unknwon".
QString get_paperstatus_str(int paper);
// The bits in lower-case hexadecimal, then "|" + name for each set bit in the
// order 0..5, 7, 8, 10, 9, 14. No parentheses: the caller adds them.
QString get_errorcodes_str(int bits);
// The printer line's text: the state's, followed for the error state (4) by
// "(" + get_errorcodes_str(bits) + ")", and while the status reply says
// queued copies were lost (STATUS_ERR_COPIES_LOST) by their number.
QString get_printerstatus_line(int state, unsigned int bits, unsigned int lostCopies = 0);

// The one-line Korean status of the ballot screen (always Korean): the state
// text, replaced by the ink or paper condition that needs the operator.
QString get_printerstatus_str_2(int state, int ink, int paper);

// The message shown when the print server reports the result of saving its
// logs to a USB stick (0 saved, else an error code).
QString get_savelog_result_str(int result);

#endif  // TAVOLIN_PROTOCOL_PRINTER_H
