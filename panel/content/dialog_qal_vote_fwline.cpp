// The firmware line once the print server has answered: its version text.
// The older build, whose link keeps a number after the text, replaces this
// file.
#include "dialog_qal_vote.h"

#include "ui_dialog_qal_vote.h"

void Dialog_qal_vote::ShowFirmwareReplyLine()
{
    // One pass: a "%1" inside the version text stays as it is.
    ui->lblUpdateDate->setText(QStringLiteral("FW Build Date : %1").arg(QString::fromLatin1(g_PtrCtrl->FwVersionText())));
}
