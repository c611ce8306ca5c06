// status_path.h - where TavolinApp finds a file of the target's file system.
//
// The program names its files by the target's absolute paths. On a
// development machine or in a test, TAVOLIN_ROOT names a folder that stands
// for the target's "/"; unset (on the target) the path is used as it is.
#ifndef TAVOLIN_STATUSPANEL_STATUS_PATH_H
#define TAVOLIN_STATUSPANEL_STATUS_PATH_H

#include <QString>

QString statusPanelPath(const QString& logical);

#endif  // TAVOLIN_STATUSPANEL_STATUS_PATH_H
