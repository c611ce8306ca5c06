#include "log_save.h"

#include "job_parser_globals.h"
#include "process_runner.h"
#include "tavo_path.h"
#include "usb_path.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdlib>

#include <unistd.h>

namespace {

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

void LogToFileAt(const QDateTime &now, QtMsgType type, const QMessageLogContext &context,
                 const QString &msg)
{
    QFile file(tavo::path(LogFileName(now.date())));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        QTextStream out(&file);
        out << levelTag(type) << now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) << ' '
            << msg;
        if (type == QtCriticalMsg)
            out << context.function << context.line;
        out << '\n';
        out.flush();
        file.close();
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
    if (!QFileInfo::exists(tavo::path(QStringLiteral(LOG_DIR)))) {
        qDebug("[RIR][INFO]%s: Create Directory : /tmp/log..", __FUNCTION__);
        QDir().mkpath(tavo::path(QStringLiteral(LOG_DIR)));
    }

    const QString collected = QStringLiteral(LOG_DIR)
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"))
                              + QStringLiteral(".log");
    qDebug("file name %s", qPrintable(collected));
    tavo::runProcess(QStringLiteral(LOG_SAVE_SCRIPT), QStringList{collected}, -1);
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
    tavo::runProcess(QStringLiteral(LOG_MOVE_SCRIPT), QStringList{usbPath}, -1);
    ::sync();
    qDebug("finish copy log to usb!");
    qInstallMessageHandler(LogToFile);
    return LOG_SAVE_OK;
}
