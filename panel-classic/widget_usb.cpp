// The classic main screen's USB stick functions on tab 5 (firmware upgrade
// from the stick's update script, log save to the stick), the clock dialog,
// and the hidden service entry in the top-left corner.
//
// Sticks are the mounts of "/etc/mtab" under "/run/media/sd", read by the
// one walk of the mount table (WalkUsbMounts) that the menu and the file
// dialogs use too. Save Logs is disabled while an attempt runs: it ends with
// the message when no stick is found, or with the print server's answer,
// which the link shows itself.
#include <QCoreApplication>
#include <QMouseEvent>

#include "dialog_fwupgrade.h"
#include "message_box.h"
#include "protocol_devsub.h"
#include "settings_app.h"
#include "stick_actions.h"
#include "timesetdialog.h"
#include "ui_widget.h"
#include "usb_finders.h"
#include "widget.h"

int g_iCornerPresses = 0;

namespace {

const char kNoStick[] = "<font size = 15> No Such File or Memory Stick </font>";

// The hidden "DEV\nMENU" button's place, and the presses that open the entry.
constexpr int CORNER_X_MAX = 99;
constexpr int CORNER_Y_MAX = 49;
constexpr int CORNER_COUNT = 10;

void ShowPlainMessage(const char* text)
{
    RunPlainMessage(QCoreApplication::translate("Widget", text));
}

}  // namespace

// ---- stick searches -------------------------------------------------------------------------

int Widget::Find_UpgradeScripFile(QString& path)
{
    const UsbMountWalk walk = FindStickUpdateScript(path, "Find_UpgradeScripFile", Qt::CaseSensitive);
    if (walk.bStopped) {
        qInfo("[RIR][INFO]%s:  %s", "Find_UpgradeScripFile", qPrintable(path));
        return 1;
    }
    return walk.iSticks > 0 ? 0 : -1;
}

int Widget::Get_UsbPath(QString& path)
{
    return GetUsbPath(path);
}

// ---- firmware upgrade, logs, clock ----------------------------------------------------------

void Widget::on_btnFWUpgrade_clicked()
{
    RunStickScriptUpgrade(ui->btnFWUpgrade, [this](QString& path) { return Find_UpgradeScripFile(path); },
                          FWUPGRADE_MODE_RUN, QCoreApplication::translate("Widget", kNoStick),
                          QCoreApplication::translate("Widget", kNoUpdateScriptOnStick));
}

void Widget::on_btnSaveLog_clicked()
{
    ui->btnSaveLog->setEnabled(false);
    const auto refuse = [this](StickMissing, const char* text) {
        ShowPlainMessage(text);
        ui->btnSaveLog->setEnabled(true);
    };
    if (!LogSaveStickReady(refuse))
        return;
    // In memory only: the print server reads its own copy of the store.
    g_AppConfig.m_iLogoEnabled = 1;
    // The print server finds the stick itself; the path is not sent.
    SendDevSub(DevSub_SaveLog);
}

void Widget::on_btnTimeSettings_clicked()
{
    timesetdialog clock(this);
    RunServiceScreen(clock);
}

// ---- hidden service entry -------------------------------------------------------------------

void Widget::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->localPos().toPoint();
    qInfo("[RIR]%s:  %d %d", "mousePressEvent", at.x(), at.y());
    if (at.x() <= CORNER_X_MAX && at.y() <= CORNER_Y_MAX) {
        if (++g_iCornerPresses >= CORNER_COUNT) {
            g_iCornerPresses = 0;
            RunAccessCodeEntry(this);
        }
    }
    QWidget::mousePressEvent(event);
}
