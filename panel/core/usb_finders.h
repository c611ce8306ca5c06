// usb_finders.h - the panels' searches of USB sticks and the working folder.
//
// The system menu and the two main screens look for the same few files; each
// search here walks the mount table once through WalkUsbMounts (common/), so
// how a stick line is read lives in one place.
#ifndef TAVOLIN_USB_FINDERS_H
#define TAVOLIN_USB_FINDERS_H

#include <QString>

#include "usb_path.h"

// The update script "usb_fs_copy_cmd.sh" in the folder "update" of a stick.
// Logs every "*.sh" name seen there as "[RIR][INFO]<caller>:  FileName : ..."
// and stops at the first whose name matches under `names`, with `path` =
// "<mount point>/update/<name as on the stick>". The walk tells the callers'
// results apart (no table, no stick line, no script).
UsbMountWalk FindStickUpdateScript(QString& path, const char* caller, Qt::CaseSensitivity names);

// Whether a stick holds "tavo.vorel" at its top level.
bool StickHoldsDevFile();
// Whether the working folder "./" holds "tavo.vorel".
bool WorkDirHoldsDevFile();

#endif  // TAVOLIN_USB_FINDERS_H
