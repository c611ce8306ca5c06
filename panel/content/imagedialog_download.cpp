// The image print screen's download mode: each load also stores the slot's
// picture in the print server's download slot of the same number, and
// "Print\n(Download Image)" (imagedialog_single_print.cpp) asks the server to
// print the stored slots. The screen is built with the mode off and nothing
// switches it on, so the button stays hidden. The older build switches it
// with a button of its own and replaces this file.
#include <QPushButton>

#include "ctavoprinter.h"
#include "imagedialog.h"
#include "ui_imagedialog.h"

void ImageDialog::SetUpPrintButtons()
{
    m_bDownloadMode = false;
    ui->BtnPrint->setEnabled(true);
    ui->BtnSinglePrt->setEnabled(m_bDownloadMode);
    ui->BtnSinglePrt->hide();
}

void ImageDialog::SetDownloadMode(int mode)
{
    qInfo("[RIR][INFO]%s:  DownloadMode = %d", "SetDownloadMode", mode);
}

void ImageDialog::DownloadSlot(int slot)
{
    if (m_bDownloadMode)
        g_PtrCtrl->DownloadImage(m_SlotImage[slot], slot);
}
