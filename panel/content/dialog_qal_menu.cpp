#include "dialog_qal_menu.h"

#include <QThread>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "protocol.h"
#include "ui_dialog_qal_menu.h"

namespace {

constexpr uint8_t PRINTER_STATE_PRINTING = 2;
// Device action that feeds the paper, cuts it and aligns the next label.
constexpr int32_t ACTION_FEED_CUT_ALIGN = 1;
// The printer check waits this long after the stop request so that the
// print server has stopped before it checks.
constexpr int STOP_SETTLE_MS = 1000;

}  // namespace

dialog_qal_menu::dialog_qal_menu(QWidget* parent) : QDialog(parent), ui(new Ui::dialog_qal_menu)
{
    ui->setupUi(this);
    SetUpExtraButtons();
}

dialog_qal_menu::~dialog_qal_menu()
{
    delete ui;
}

bool dialog_qal_menu::PrinterIsPrinting()
{
    if (g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState != PRINTER_STATE_PRINTING)
        return false;
    qDebug("PRINTER is PRINTING!\n");
    return true;
}

void dialog_qal_menu::on_btnPaperRemove_clicked()
{
    if (!PrinterIsPrinting())
        g_PtrCtrl->EjectPaper();
}

void dialog_qal_menu::on_btnHeadClean_clicked()
{
    if (!PrinterIsPrinting())
        g_PtrCtrl->HeadCleaning();
}

void dialog_qal_menu::on_btnPaperCutandAlignment_clicked()
{
    if (PrinterIsPrinting())
        return;
    const int32_t request[4] = {DevSub_DoAction, ACTION_FEED_CUT_ALIGN, 0, 0};
    g_PtrCtrl->DevCmd(request, sizeof request);
}

void dialog_qal_menu::on_btnPrinterCheck_clicked()
{
    g_PtrCtrl->StopPrinting();
    qDebug("Printing Stop!");
    // Blocks the GUI thread on purpose: nothing else may reach the print
    // server between the stop and the check.
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(STOP_SETTLE_MS)));
    g_PtrCtrl->RecoverStatus();
}

void dialog_qal_menu::on_btnClose_clicked()
{
    close();
}
