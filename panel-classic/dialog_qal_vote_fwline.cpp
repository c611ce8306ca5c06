// The firmware line once the print server has answered: the older link keeps
// the version text and, after it, the firmware's build number.
#include "dialog_qal_vote.h"

#include "ui_dialog_qal_vote.h"

void Dialog_qal_vote::ShowFirmwareReplyLine()
{
    const QString version = QString::fromLatin1(g_PtrCtrl->FwVersionText());
    // One pass: a "%2" inside the version text stays as it is.
    ui->lblUpdateDate->setText(QStringLiteral("FW Build Date : %1 (%2)")
                                   .arg(version, QString::number(g_PtrCtrl->FwVersionWord())));
}
