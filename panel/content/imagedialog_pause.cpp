// The image print screen's pause button. The caption follows the link's
// record of the panel's last pause request, which outlives the screen: a
// pause asked for elsewhere shows as "RESUME" here.
#include <QPushButton>

#include "ctavoprinter.h"
#include "imagedialog.h"
#include "ui_imagedialog.h"

void ImageDialog::ShowPauseCaption()
{
    ui->btnPause->setText(g_PtrCtrl->PausedFlag.load() ? QStringLiteral("RESUME\nPrinting")
                                                       : QStringLiteral("PAUSE\nPrinting"));
}

void ImageDialog::on_btnPause_clicked()
{
    g_PtrCtrl->DoPausePrinting(g_PtrCtrl->PausedFlag.load() ? 0 : 1);
    ShowPauseCaption();
}
