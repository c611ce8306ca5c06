#include "cdialog_menu.h"

#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QThread>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_printposition.h"
#include "dialog_setting_network.h"
#include "dialog_special_speed.h"
#include "message_box.h"
#include "process_runner.h"
#include "setting_printer.h"
#include "settings_app.h"
#include "settingwifi.h"
#include "stick_actions.h"
#include "tavo_path.h"
#include "timesetdialog.h"
#include "ui_cdialog_menu.h"
#include "usb_finders.h"

namespace {

const char kRebootProgram[] = "reboot";

constexpr Qt::WindowFlags kChildScreenFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

void ShowMessage(const QString& text)
{
    RunPlainMessage(text);
}

}  // namespace

CDialog_Menu::~CDialog_Menu()
{
    delete ui;
}

void CDialog_Menu::RunChildScreen(QDialog& screen)
{
    screen.setWindowFlags(kChildScreenFlags);
    screen.setModal(true);
    screen.exec();
}

void CDialog_Menu::on_btnClose_clicked()
{
    close();
}

void CDialog_Menu::on_btnPrintingPosition_clicked()
{
    dialog_printposition dialog(nullptr);
    dialog.exec();
}

void CDialog_Menu::on_btnSystemTimeSettings_clicked()
{
    setting_printer dialog(nullptr);
    dialog.exec();
}

void CDialog_Menu::on_btnTimeSettings_clicked()
{
    timesetdialog dialog(this);
    RunChildScreen(dialog);
}

void CDialog_Menu::on_btnSpecial_clicked()
{
    Dialog_Special_speed dialog(nullptr);
    dialog.exec();
}

void CDialog_Menu::on_btnSystemTimeSettings_3_clicked()
{
    SettingWifi dialog(this);
    RunChildScreen(dialog);
}

void CDialog_Menu::on_btnNetworkSetting_clicked()
{
    Dialog_setting_network dialog(nullptr);
    dialog.exec();
}

void CDialog_Menu::on_btnPowerOff_clicked()
{
}

void CDialog_Menu::on_btnReboot_clicked()
{
    tavo::runProcess(QString::fromLatin1(kRebootProgram));
    // The system goes down meanwhile; the menu does not come back.
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(REBOOT_WAIT_MS)));
}

void CDialog_Menu::on_btnSaveLog_clicked()
{
    // Stays disabled until the menu closes: one save per visit.
    ui->btnSaveLog->setEnabled(false);

    if (!LogSaveStickReady([](StickMissing, const char* text) { ShowMessage(QString::fromLatin1(text)); }))
        return;
    // Stored at once: a flag held only in memory would be lost by the next
    // reload of the settings (a language change, a print position save).
    g_AppConfig.Settings_update([](settings_app& s) { s.m_iLogoEnabled = 1; });
    // The print server finds the stick itself; the path is not sent.
    SendDevSub(DevSub_SaveLog);
}

int CDialog_Menu::FindUpgradeScripFile(QString& path)
{
    return FindStickUpdateScript(path, "FindUpgradeScripFile", Qt::CaseInsensitive).bStopped ? 1 : -1;
}
