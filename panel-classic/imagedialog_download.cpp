// The older image print screen's two print modes, switched by its
// BtnDownloadMode. Immediate mode (the start): loads stay in the panel and
// "Print" sends the checked slots' pictures. Download mode: each load also
// stores the slot's picture in the print server's slot of the same number,
// and "Print\n(Download Image)" asks the server to print the stored slots.
// The screen hides both the mode button and the download print when it is
// built, and nothing shows them again.
#include <QPushButton>

#include "ctavoprinter.h"
#include "imagedialog.h"
#include "ui_imagedialog.h"

void ImageDialog::SetUpPrintButtons()
{
    m_bDownloadMode = false;
    ui->BtnDownloadMode->setText(tr("Print Mode\n(Immediately)"));
    ui->BtnPrint->setEnabled(!m_bDownloadMode);
    ui->BtnSinglePrt->setEnabled(m_bDownloadMode);
    ui->BtnDownloadMode->hide();
    ui->BtnSinglePrt->hide();
    connect(ui->BtnDownloadMode, &QPushButton::clicked, this, &ImageDialog::on_BtnDownloadMode_clicked);
}

void ImageDialog::on_BtnDownloadMode_clicked()
{
    m_bDownloadMode = !m_bDownloadMode;
    ui->BtnDownloadMode->setText(m_bDownloadMode ? tr("Print Mode\n(Download)") : tr("Print Mode\n(Immediately)"));
    ui->BtnPrint->setEnabled(!m_bDownloadMode);
    ui->BtnSinglePrt->setEnabled(m_bDownloadMode);
}

void ImageDialog::DownloadSlot(int slot)
{
    if (m_bDownloadMode)
        g_PtrCtrl->DownloadImage(m_SlotImage[slot], slot);
}
