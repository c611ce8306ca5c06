// usb_path.h - the mounted USB stick, as "/etc/mtab" lists it.
//
// Both the print server (its log save) and the panels (the menu's log save)
// look for the stick the same way, so the search lives here once.
#ifndef TAVOLIN_USB_PATH_H
#define TAVOLIN_USB_PATH_H

#include <QString>
#include <QStringList>

#include <functional>

#define USB_MOUNT_TABLE         "/etc/mtab"
#define USB_MOUNT_PREFIX        "/run/media/sd"

// Reads "/etc/mtab" line by line, each trimmed and split at single blanks.
// The first line whose mount point (second field) contains "/run/media/sd"
// (case-sensitive) and exists gives 1 and that mount point (a logical path)
// in `path`. A line with fewer than two fields (an empty line, the end of the
// file) ends the search: -1, `path` unchanged. -1 too without the table.
int GetUsbPath(QString &path);

// What one walk of "/etc/mtab" saw.
struct UsbMountWalk {
    bool bTable = false;    // the table could be opened
    int iSticks = 0;        // stick lines visited
    bool bStopped = false;  // a visit ended the walk
};

// The one walk of the mount table behind every stick search: lines as
// GetUsbPath reads them, `visit` called with the (logical) mount point of
// each stick line in the table's order until it returns true or a line with
// fewer than two fields ends the table. A stick line's mount point is
// absolute; a line whose mount point is relative is passed over.
UsbMountWalk WalkUsbMounts(const std::function<bool(const QString &mountPoint)> &visit);

// True when the logical path names a file on a mounted stick: inside the
// mount point of one of the stick lines of "/etc/mtab" (as WalkUsbMounts
// reads them), resolved as tavo::isInside resolves it.
bool IsOnUsbStick(const QString &logicalPath);

// Names of the files (not folders) in the logical `folder` that match
// `pattern`, in the folder's own order; empty when it cannot be read.
QStringList UsbFolderFiles(const QString &folder, const QString &pattern);

// The update script "usb_fs_copy_cmd.sh" in the folder "update" of a stick:
// the first stick, in the table's order, that holds it. Logs every "*.sh"
// name seen there as "[RIR][INFO]<caller>:  FileName : ..." and stops at the
// first whose name matches under `names`, with `path` = "<mount point>/
// update/<name as on the stick>". The walk tells the callers' results apart
// (no table, no stick line, no script).
UsbMountWalk FindStickUpdateScript(QString &path, const char *caller, Qt::CaseSensitivity names);

#endif  // TAVOLIN_USB_PATH_H
