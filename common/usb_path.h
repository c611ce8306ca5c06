// usb_path.h - the mounted USB stick, as "/etc/mtab" lists it.
//
// Both the print server (its log save) and the panels (the menu's log save)
// look for the stick the same way, so the search lives here once.
#ifndef TAVOLIN_USB_PATH_H
#define TAVOLIN_USB_PATH_H

#include <QString>

#define USB_MOUNT_TABLE         "/etc/mtab"
#define USB_MOUNT_PREFIX        "/run/media/sd"

// Reads "/etc/mtab" line by line, each trimmed and split at single blanks.
// The first line whose mount point (second field) contains "/run/media/sd"
// (case-sensitive) and exists gives 1 and that mount point (a logical path)
// in `path`. A line with fewer than two fields (an empty line, the end of the
// file) ends the search: -1, `path` unchanged. -1 too without the table.
int GetUsbPath(QString &path);

#endif  // TAVOLIN_USB_PATH_H
