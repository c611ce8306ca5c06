// appUkt's system menu: its form hides what the edition does not offer, and
// four buttons act as the older build has them: Upgrade(Server) stops
// printing, Admin is the service entry, Alignment opens the older alignment
// dialog and Upgrade(USB) hands the found script to the upgrade dialog.
#include "cdialog_menu.h"

#include <QCoreApplication>


#include "cmainscreenbase.h"
#include "ctavoprinter.h"
#include "dialog_fwupgrade.h"
#include "dialog_headalignment.h"
#include "panel_editions.h"
#include "settings_app.h"
#include "stick_actions.h"
#include "ui_cdialog_menu.h"

namespace {

const char kNoUpgradeScript[] = "<font size = 15> No Such File or Memory Stick </font>";

}  // namespace

CDialog_Menu::CDialog_Menu(QWidget* parent) : QDialog(parent), ui(new Ui::CDialog_Menu)
{
    ui->setupUi(this);
    ui->btnPowerOff->hide();
    ui->btnFWUpgrade_2->hide();
    ui->btnTimeSettings->hide();
    ui->btnSystemTimeSettings_3->hide();
    ApplyEdition();
}

void CDialog_Menu::ApplyEdition()
{
    if (g_AppConfig.m_iVendor != EDITION_QAL_VOTE) {
        ui->btnSpecial->hide();
        ui->btnSaveLog->hide();
        ui->btnEnableDevMenu->hide();
        ui->btnReboot->hide();
        return;
    }
    // The ballot edition's captions are Korean whatever the language; the
    // translator is not asked. "Special" keeps its caption.
    ui->btnSystemTimeSettings_3->hide();
    ui->btnNetworkSetting->hide();
    ui->btnSystemTimeSettings->setText(QStringLiteral("설정"));
    ui->btnHeadAlign->setText(QStringLiteral("헤드 정렬"));
    ui->btnTimeSettings->setText(QStringLiteral("시간 설정"));
    ui->btnFWUpgrade->setText(QStringLiteral("펌웨어 업데이트"));
    ui->btnEnableDevMenu->setText(QStringLiteral("관리자 설정"));
    ui->btnSaveLog->setText(QStringLiteral("로그 저장"));
    ui->btnReboot->setText(QStringLiteral("재시작"));
    ui->btnClose->setText(QStringLiteral("닫기"));
    ui->btnFWUpgrade_2->setText(QStringLiteral("인쇄 중지"));
    ui->btnFWUpgrade_2->show();
    ui->btnPrintingPosition->setText(QStringLiteral("인쇄위치조정"));
    ui->btnSystemTimeSettings->setEnabled(false);
    ui->btnTimeSettings->setEnabled(false);
}

void CDialog_Menu::on_btnFWUpgrade_2_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->StopPrinting();
}

void CDialog_Menu::on_btnEnableDevMenu_clicked()
{
    // The service screens open on the menu; a developer code also makes the
    // main screen show its developer button once the menu has closed.
    CMainScreenBase::RunAccessCodeEntry(this);
}

void CDialog_Menu::on_btnHeadAlign_clicked()
{
    dialog_headalignment dialog(nullptr);
    dialog.exec();
}

void CDialog_Menu::on_btnFWUpgrade_clicked()
{
    RunStickScriptUpgrade(ui->btnFWUpgrade, FindUpgradeScripFile, FWUPGRADE_MODE_RUN, QString::fromUtf8(kNoUpgradeScript),
                          QCoreApplication::translate("Widget", kNoUpdateScriptOnStick));
}
