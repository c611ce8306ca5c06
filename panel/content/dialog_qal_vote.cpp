#include "dialog_qal_vote.h"

Dialog_qal_vote* g_qal_me = nullptr;

void SendDataToPrinterCBQal(const char* data, int len)
{
    CMainScreenBase::SendToMainScreen(data, len);
}

Dialog_qal_vote::Dialog_qal_vote(QWidget* parent) : QDialog(parent)
{
    g_qal_me = this;
    CreatePrinterLink(this, SendDataToPrinterCBQal);
    ConnectPrintServer(this);
    StartStatusPoll();
}

Dialog_qal_vote::~Dialog_qal_vote()
{
    if (g_qal_me == this)
        g_qal_me = nullptr;
}
