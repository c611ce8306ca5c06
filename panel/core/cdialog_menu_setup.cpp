// The part of the system menu that the older build replaces: how the form is
// set up for the edition, and the four buttons whose actions differ there.
#include "cdialog_menu.h"


#include "ctavoprinter.h"
#include "dialog_fwupgrade.h"
#include "cuilanguage.h"
#include "dialog_headalignment.h"
#include "korean_captions.h"
#include "panel_editions.h"
#include "settings_app.h"
#include "stick_actions.h"
#include "ui_cdialog_menu.h"

namespace {

const char kNoUpgradeScript[] = "<font size = 15> No Such File or Memory Stick </font>";

// The ballot edition's captions: Korean whatever the language.
void ShowBallotCaptions(Ui::CDialog_Menu* ui)
{
    ui->btnClose->setText(QStringLiteral("닫기"));
    ui->btnHeadAlign->setText(QStringLiteral("헤드 정렬"));
    ui->btnPrintingPosition->setText(QStringLiteral("인쇄위치조정"));
    ui->btnSystemTimeSettings->setText(QStringLiteral("설정"));
    ui->btnTimeSettings->setText(QStringLiteral("시간 설정"));
    ui->btnFWUpgrade->setText(QStringLiteral("펌웨어 업데이트"));
    ui->btnEnableDevMenu->setText(QStringLiteral("인쇄 중지"));
    ui->btnSaveLog->setText(QStringLiteral("로그저장"));
    ui->btnReboot->setText(QStringLiteral("재시작"));
    ui->btnPowerOff->setText(QStringLiteral("관리자 설정"));
}

// The other editions in Korean: the ballot captions, with the buttons only
// these editions show (the printer settings, the special speed) and the two
// group boxes named in Korean too.
void ShowKoreanCaptions(Ui::CDialog_Menu* ui)
{
    ShowBallotCaptions(ui);
    ui->btnSystemTimeSettings->setText(KoreanGuiStr(GUI_STR_PRINTER));
    ui->btnSpecial->setText(QStringLiteral("특수 설정"));
    ui->groupBox->setTitle(QStringLiteral("설정"));
    ui->groupBox_2->setTitle(QStringLiteral("유지보수"));
}

}  // namespace

CDialog_Menu::CDialog_Menu(QWidget* parent) : QDialog(parent), ui(new Ui::CDialog_Menu)
{
    ui->setupUi(this);
    ui->btnFWUpgrade_2->hide();
    ApplyEdition();
}

void CDialog_Menu::ApplyEdition()
{
    if (g_AppConfig.m_iVendor == EDITION_QAL_VOTE) {
        ShowBallotCaptions(ui);
        ui->btnTimeSettings->setEnabled(false);
        ui->btnSystemTimeSettings->setEnabled(false);
        ui->btnSaveLog->setEnabled(false);
        ui->btnPowerOff->setEnabled(false);
        ui->btnSpecial->hide();
        ui->btnSystemTimeSettings_3->hide();
    } else {
        ui->btnTimeSettings->hide();
        ui->btnEnableDevMenu->hide();
        ui->btnPowerOff->hide();
        ui->btnSaveLog->hide();
        ui->btnReboot->hide();
        qInfo("[APP][INFO]%s: Show HP Menu!", "CDialog_Menu");
        ui->btnSpecial->show();
        if (KoreanScreens())
            ShowKoreanCaptions(ui);
    }
    ui->btnNetworkSetting->hide();
    ui->btnFWUpgrade_2->hide();
    ui->btnSystemTimeSettings_3->hide();
}

void CDialog_Menu::on_btnFWUpgrade_2_clicked()
{
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->EjectPaper();
}

void CDialog_Menu::on_btnEnableDevMenu_clicked()
{
    qInfo("[APP][INFO]%s: CMD: STOP PRINTING-------------------------> ", "on_btnEnableDevMenu_clicked");
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->StopPrinting();
}

void CDialog_Menu::on_btnHeadAlign_clicked()
{
    dialog_headalignment dialog(nullptr);
    dialog.SetbUseFactorySave(0);
    dialog.exec();
}

void CDialog_Menu::on_btnFWUpgrade_clicked()
{
    RunStickScriptUpgrade(ui->btnFWUpgrade, FindUpgradeScripFile, FWUPGRADE_MODE_STICK_SCRIPT,
                          QString::fromUtf8(kNoUpgradeScript), QString::fromLatin1(kNoUpdateScriptOnStick));
}
