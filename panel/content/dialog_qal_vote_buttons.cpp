// The two menu buttons as the form has them; while printing, the ballot menu
// (paper and head service) stays shut and the system menu stays open. The
// older build replaces this file.
#include "dialog_qal_vote.h"

#include "ui_dialog_qal_vote.h"

void Dialog_qal_vote::SetUpMenuButtons() {}

void Dialog_qal_vote::ApplyPrintingButtonRule(bool printing)
{
    ui->btnMenu->setEnabled(!printing);
}
