#include "log_save.h"

#include "job_parser_globals.h"
#include "process_runner.h"
#include "tavo_path.h"
#include "usb_path.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> s_iScriptLimitMs{LOG_SCRIPT_LIMIT_MS};
std::atomic<bool> s_bSaving{false};
std::mutex s_HandOver;  // a finished save's reply, posted to the event loop

// One of the two scripts within its time: LOG_SAVE_OK, LOG_SAVE_SCRIPT_OVERDUE
// when it had to be stopped, or `failure` when it did not start, crashed or
// exited with a code other than 0.
int runScript(const char *script, const QString &argument, int failure)
{
    const int limit = s_iScriptLimitMs;
    const int result = tavo::runProcess(QString::fromLatin1(script), QStringList{argument}, limit);
    if (result == 0)
        return LOG_SAVE_OK;
    if (result == tavo::RUN_TIMED_OUT) {
        qDebug("[RIR][ERROR]%s: %s ran longer than %d s: stopped", "DoPrintandSaveLog", script, limit / 1000);
        return LOG_SAVE_SCRIPT_OVERDUE;
    }
    qDebug("[RIR][ERROR]%s: %s failed (%d)", "DoPrintandSaveLog", script, result);
    return failure;
}

const char *levelTag(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "[Debug] ";
    case QtInfoMsg:
        return "[Info] ";
    case QtWarningMsg:
        return "[Warning] ";
    case QtCriticalMsg:
        return "[Critical] ";
    case QtFatalMsg:
        return "[FATAL] ";
    }
    return "[Debug] ";
}

}  // namespace

QString LogFileName(const QDate &date)
{
    return QStringLiteral(LOG_DIR "server") + date.toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral(".log");
}

QString LogOlderFileName(const QDate &date)
{
    return QStringLiteral(LOG_DIR "server") + date.toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral(".1.log");
}

namespace {

// One message at a time: the size check, the move aside and the append.
std::mutex s_LogFileMutex;
bool s_bLoggedBefore = false;
// Set while this thread writes a message: anything logged meanwhile is
// dropped rather than waiting for the lock it holds.
thread_local bool t_bInLogToFile = false;

bool isMessageFile(const char *name)
{
    const size_t n = std::strlen(name);
    return std::strncmp(name, "server", 6) == 0 && n > 10 && std::strcmp(name + n - 4, ".log") == 0;
}

// Every message file of the folder but `current` and the newest other one
// (by the time of its last message) is removed. Plain calls only: nothing
// here may log.
void pruneMessageFiles(const QByteArray &folder, const QByteArray &current)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    std::vector<std::pair<struct timespec, std::string>> others;
    while (const struct dirent *entry = ::readdir(dir)) {
        if (!isMessageFile(entry->d_name) || current == entry->d_name)
            continue;
        struct stat st;
        const std::string path = folder.toStdString() + '/' + entry->d_name;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            others.emplace_back(st.st_mtim, entry->d_name);
    }
    ::closedir(dir);
    // Newest first; of two written at once the later date.
    std::sort(others.begin(), others.end(), [](const auto &a, const auto &b) {
        if (a.first.tv_sec != b.first.tv_sec)
            return a.first.tv_sec > b.first.tv_sec;
        if (a.first.tv_nsec != b.first.tv_nsec)
            return a.first.tv_nsec > b.first.tv_nsec;
        return a.second > b.second;
    });
    for (size_t i = 1; i < others.size(); ++i)
        ::unlink((folder.toStdString() + '/' + others[i].second).c_str());
}

bool appendAll(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        left -= size_t(n);
    }
    return true;
}

void writeMessage(const QDate &date, const QByteArray &line)
{
    const QByteArray file = tavo::nativePath(LogFileName(date));
    const int slash = file.lastIndexOf('/');
    const QByteArray folder = file.left(slash);
    const QByteArray name = file.mid(slash + 1);

    std::lock_guard<std::mutex> lock(s_LogFileMutex);
    struct stat st;
    const bool exists = ::stat(file.constData(), &st) == 0;
    bool started = !exists;
    if (exists && st.st_size > 0 && st.st_size + line.size() > LOG_FILE_MAX_BYTES) {
        // The older file is replaced in one step: it is never missing.
        if (::rename(file.constData(), tavo::nativePath(LogOlderFileName(date)).constData()) == 0)
            started = true;
    }
    const int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    appendAll(fd, line);
    ::close(fd);
    if (started || !s_bLoggedBefore)
        pruneMessageFiles(folder, name);
    s_bLoggedBefore = true;
}

}  // namespace

void LogToFileAt(const QDateTime &now, QtMsgType type, const QMessageLogContext &context,
                 const QString &msg)
{
    if (!t_bInLogToFile) {
        t_bInLogToFile = true;
        QString text;
        QTextStream out(&text);
        out << levelTag(type) << now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) << ' '
            << msg;
        if (type == QtCriticalMsg)
            out << context.function << context.line;
        out << '\n';
        out.flush();
        writeMessage(now.date(), text.toLocal8Bit());
        t_bInLogToFile = false;
    }
    if (type == QtFatalMsg)
        abort();
}

void LogToFile(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    LogToFileAt(QDateTime::currentDateTime(), type, context, msg);
}

int DoPrintandSaveLog()
{
    qDebug("[RIR][INFO]%s:  Save Log into USB! %d", __FUNCTION__, int(g_logEnabled));
    if (g_logEnabled != 1) {
        qDebug("[TCPS] Log Disabled----------");
        qInstallMessageHandler(nullptr);
        return LOG_SAVE_DISABLED;
    }

    qDebug("[RIR][INFO]%s: Start Save Log", __FUNCTION__);
    const QString folder = tavo::path(QStringLiteral(LOG_DIR));
    if (!QFileInfo::exists(folder)) {
        qDebug("[RIR][INFO]%s: Create Directory : /tmp/log..", __FUNCTION__);
        QDir().mkpath(folder);
    }
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir() || !folderInfo.isWritable()) {
        qDebug("[RIR][ERROR]%s: %s is no folder the logs can be written into", __FUNCTION__, LOG_DIR);
        return LOG_SAVE_COLLECT_FAILED;
    }

    const QString collected = QStringLiteral(LOG_DIR)
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"))
                              + QStringLiteral(".log");
    qDebug("file name %s", qPrintable(collected));
    // A collection that hung or failed is reported; what the folder holds is
    // still copied.
    const int collectedResult = runScript(LOG_SAVE_SCRIPT, collected, LOG_SAVE_COLLECT_FAILED);
    ::sync();
    qDebug("[RIR][INFO]%s: finished to write log ", __FUNCTION__);

    QString usbPath;
    if (GetUsbPath(usbPath) != 1) {
        qDebug("[TCPS][ERROR] does not found usb1!");
        return LOG_SAVE_NO_USB;
    }
    if (!QDir(tavo::path(usbPath)).exists()) {
        qDebug("[TCPS][ERROR] does not found usb!");
        return LOG_SAVE_NO_USB_DIR;
    }

    qDebug("copy log files to usb %s", qPrintable(usbPath));
    const int copiedResult = runScript(LOG_MOVE_SCRIPT, usbPath, LOG_SAVE_COPY_FAILED);
    ::sync();
    if (copiedResult != LOG_SAVE_OK)
        return copiedResult;
    qDebug("finish copy log to usb!");
    qInstallMessageHandler(LogToFile);
    return collectedResult;
}

bool StartPrintandSaveLog(std::function<void(int result)> done)
{
    if (s_bSaving.exchange(true)) {
        qDebug("[RIR][INFO]%s: a log save is still running: the request is dropped", __FUNCTION__);
        return false;
    }
    std::thread([done] {
        const int result = DoPrintandSaveLog();
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) {
            s_bSaving = false;
            done(result);
            return;
        }
        // The call is built here and run by the event loop: the mutex orders
        // the one after the other (Qt's own queue does too, unseen by the
        // thread checker).
        std::lock_guard<std::mutex> lock(s_HandOver);
        QMetaObject::invokeMethod(
            app,
            [done, result] {
                { std::lock_guard<std::mutex> posted(s_HandOver); }
                s_bSaving = false;
                done(result);
            },
            Qt::QueuedConnection);
    }).detach();
    return true;
}

bool LogSaveRunning()
{
    return s_bSaving;
}

void SetLogScriptLimitMs(int ms)
{
    s_iScriptLimitMs = ms > 0 ? ms : LOG_SCRIPT_LIMIT_MS;
}
