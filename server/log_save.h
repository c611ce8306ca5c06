// log_save.h - the print server's log file and the copy of logs to a stick.
//
// Messages go to standard error until a log save has succeeded once; from
// then on LogToFile is the message handler and appends every message to the
// daily file "/tmp/log/server" + "yyyy-MM-dd" + ".log", one line each: the
// level tag, the local time as "yyyy-MM-dd hh:mm:ss ", one blank, the text.
// The file is opened and closed for every message and no lock is taken, so
// lines of two threads logging at once may interleave.
//
// DoPrintandSaveLog collects the logs with "/home/root/savelog.sh" and copies
// them to the USB stick with "/home/root/movelog.sh"; both are waited for
// without a time limit.
#ifndef TAVOLIN_LOG_SAVE_H
#define TAVOLIN_LOG_SAVE_H

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include "usb_path.h"

#define LOG_DIR                 "/tmp/log/"
#define LOG_SAVE_SCRIPT         "/home/root/savelog.sh"
#define LOG_MOVE_SCRIPT         "/home/root/movelog.sh"

// Results of DoPrintandSaveLog.
#define LOG_SAVE_OK             0
#define LOG_SAVE_NO_USB         1001
#define LOG_SAVE_NO_USB_DIR     1002
#define LOG_SAVE_DISABLED       1003

// The message handler.
void LogToFile(QtMsgType type, const QMessageLogContext &context, const QString &msg);
// What LogToFile does for a message logged at `now`: the file and the line
// both come from this one time, so a message never lands in the file of one
// day with the time of another.
void LogToFileAt(const QDateTime &now, QtMsgType type, const QMessageLogContext &context,
                 const QString &msg);
// The logical path of the daily message file of a date.
QString LogFileName(const QDate &date);

int DoPrintandSaveLog();

#endif  // TAVOLIN_LOG_SAVE_H
