// status_currency.h - whether the printer link's status replies still tell
// the printer's state.
//
// After the print server's connection drops, the link thread goes on parsing
// what the old stream left (it may hold the notice that another panel took
// the port over). A status reply among it is no longer the printer's: the
// main screen has cleared the status copy and shows the lost link, and must
// not find the last state written back. The main screen says, in the GUI
// thread, whether replies are current; the link keeps a reply that is not
// out of the mirror (the flag is read and the mirror written under one lock)
// and does not hand its event to the screens.
#ifndef TAVOLIN_STATUS_CURRENCY_H
#define TAVOLIN_STATUS_CURRENCY_H

class CTavoPrinter;

// GUI thread. While not current the mirror's status reply is also cleared.
void SetStatusRepliesCurrent(CTavoPrinter& link, bool current);

#endif  // TAVOLIN_STATUS_CURRENCY_H
