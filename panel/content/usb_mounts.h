// usb_mounts.h - every USB stick that "/etc/mtab" lists, for the file dialogs.
//
// The table is read line by line, each line trimmed and split at single
// blanks (empty fields kept); the first line with fewer than two fields (an
// empty line, the end of the file) ends the scan, so an empty line in the
// middle hides every mount after it. A mount point (second field) that
// contains "/run/media/sd" is a stick. Mount points are logical paths.
#ifndef TAVOLIN_USB_MOUNTS_H
#define TAVOLIN_USB_MOUNTS_H

#include <QStringList>

// The sticks' mount points in the table's order; empty without a table.
QStringList FindUsbMounts();

#endif  // TAVOLIN_USB_MOUNTS_H
