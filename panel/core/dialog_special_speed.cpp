/*
 * Sends a carriage speed to the print server. Each percentage button calls SetSpeed, which builds
 * a four-word device command, sends it when a link exists and closes the dialog. Close only
 * closes.
 */
#include "dialog_special_speed.h"

#include "ctavoprinter.h"
#include "ui_dialog_special_speed.h"

Dialog_Special_speed::Dialog_Special_speed(QWidget* parent) : QDialog(parent), ui(new Ui::Dialog_Special_speed)
{
    ui->setupUi(this);
}

Dialog_Special_speed::~Dialog_Special_speed()
{
    delete ui;
}

void Dialog_Special_speed::SetSpeed(int percent)
{
    // The print server reads word 0 (the sub-command) and word 2 (the speed).
    const int32_t request[4] = {DevSub_SetPruSpeed, 0, CARRIAGE_FULL_SPEED * percent / 100, 0};
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->DevCmd(request, sizeof request);
    // The dialog closes even when there is no link and nothing was sent.
    close();
}

void Dialog_Special_speed::on_btn100_clicked() { SetSpeed(100); }
void Dialog_Special_speed::on_btn90_clicked() { SetSpeed(90); }
void Dialog_Special_speed::on_btn80_clicked() { SetSpeed(80); }
void Dialog_Special_speed::on_btn70_clicked() { SetSpeed(70); }
void Dialog_Special_speed::on_btn60_clicked() { SetSpeed(60); }
void Dialog_Special_speed::on_btn50_clicked() { SetSpeed(50); }
void Dialog_Special_speed::on_btn40_clicked() { SetSpeed(40); }

void Dialog_Special_speed::on_btnClose_clicked()
{
    close();
}
