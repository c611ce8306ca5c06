// usb_finders.h - the panels' searches of USB sticks and the working folder.
//
// The system menu and the two main screens look for the same few files; each
// search here walks the mount table once through WalkUsbMounts (common/), so
// how a stick line is read lives in one place. The update script search,
// which the print server makes too, is FindStickUpdateScript (common/).
#ifndef TAVOLIN_USB_FINDERS_H
#define TAVOLIN_USB_FINDERS_H

#include <QString>

#include "usb_path.h"

// Whether a stick holds "tavo.vorel" at its top level.
bool StickHoldsDevFile();
// Whether the working folder "./" holds "tavo.vorel".
bool WorkDirHoldsDevFile();

#endif  // TAVOLIN_USB_FINDERS_H
