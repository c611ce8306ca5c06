// While printing, the ballot menu (paper and head service) stays shut; the
// system menu stays open. The older build replaces this file.
#include "dialog_qal_vote.h"

#include "ui_dialog_qal_vote.h"

void Dialog_qal_vote::ApplyPrintingButtonRule(bool printing)
{
    ui->btnMenu->setEnabled(!printing);
}
