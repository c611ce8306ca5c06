// log_save.h - the print server's log file and the copy of logs to a stick.
//
// Messages go to standard error until a log save has succeeded once; from
// then on LogToFile is the message handler and appends every message to the
// daily file "/tmp/log/server" + "yyyy-MM-dd" + ".log", one line each: the
// level tag, the local time as "yyyy-MM-dd hh:mm:ss ", one blank, the text.
// The file is opened and closed for every message, one message at a time.
//
// "/tmp/log" is memory on the printer: a daily file that a message would
// take past LOG_FILE_MAX_BYTES is first moved aside as the day's older file
// ("server" + date + ".1.log", replacing the one before) and started anew.
// Whenever a message file is started, and at the program's first message,
// every message file but the one in use and the newest other is removed, so
// the message files hold at most twice LOG_FILE_MAX_BYTES, the newest
// messages (a single message longer than the limit makes a file of its own).
// The collected logs of a save are not message files and stay.
//
// DoPrintandSaveLog collects the logs with "/home/root/savelog.sh" and copies
// them to the USB stick with "/home/root/movelog.sh", each within
// LOG_SCRIPT_LIMIT_MS: a script still running then is stopped with a log
// line and the save ends with LOG_SAVE_SCRIPT_OVERDUE. A log folder that
// cannot be made, or a collecting script that fails (does not start, exits
// with a code other than 0), ends it with LOG_SAVE_COLLECT_FAILED, a copying
// script that fails with LOG_SAVE_COPY_FAILED; after a failed or overdue
// collection what the folder holds is still copied, and the copy's own
// failure is the one reported. StartPrintandSaveLog runs it beside the
// caller, so that the thread of the requesting channel (the main thread for
// the ports) goes on serving meanwhile.
#ifndef TAVOLIN_LOG_SAVE_H
#define TAVOLIN_LOG_SAVE_H

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

#include "usb_path.h"

#define LOG_DIR                 "/tmp/log/"
#define LOG_SAVE_SCRIPT         "/home/root/savelog.sh"
#define LOG_MOVE_SCRIPT         "/home/root/movelog.sh"
#define LOG_SCRIPT_LIMIT_MS     120000
#define LOG_FILE_MAX_BYTES      (1024 * 1024)

// Results of DoPrintandSaveLog.
#define LOG_SAVE_OK             0
#define LOG_SAVE_NO_USB         1001
#define LOG_SAVE_NO_USB_DIR     1002
#define LOG_SAVE_DISABLED       1003
#define LOG_SAVE_SCRIPT_OVERDUE 1004    // a script ran past its time and was stopped
#define LOG_SAVE_COLLECT_FAILED 1005    // the log folder or the collecting script failed
#define LOG_SAVE_COPY_FAILED    1006    // the copying script failed

// The message handler.
void LogToFile(QtMsgType type, const QMessageLogContext &context, const QString &msg);
// What LogToFile does for a message logged at `now`: the file and the line
// both come from this one time, so a message never lands in the file of one
// day with the time of another.
void LogToFileAt(const QDateTime &now, QtMsgType type, const QMessageLogContext &context,
                 const QString &msg);
// The logical path of the daily message file of a date, and of its older
// file.
QString LogFileName(const QDate &date);
QString LogOlderFileName(const QDate &date);

int DoPrintandSaveLog();

// Runs DoPrintandSaveLog in a thread of its own and hands its result to
// `done` in the thread of the program's event loop. False, with nothing
// started, while an earlier save still runs.
bool StartPrintandSaveLog(std::function<void(int result)> done);

// A save started by StartPrintandSaveLog has not handed its result over yet.
bool LogSaveRunning();

// Each script's time (tests shorten it); 0 restores LOG_SCRIPT_LIMIT_MS.
void SetLogScriptLimitMs(int ms);

#endif  // TAVOLIN_LOG_SAVE_H
