// The image print screen's "Print\n(Download Image)": the print server prints
// the checked slots it has stored, with the screen's copies and the printer
// settings of the moment.
#include <QCheckBox>

#include "ctavoprinter.h"
#include "imagedialog.h"
#include "message_box.h"
#include "ui_imagedialog.h"

void ImageDialog::on_BtnSinglePrt_clicked()
{
    uint32_t mask = 0;
    if (m_bLoaded[m_iImagePos]) {
        const QCheckBox* boxes[IMAGE_SLOT_COUNT] = {ui->checkBox_1, ui->checkBox_2, ui->checkBox_3, ui->checkBox_4,
                                                   ui->checkBox_5, ui->checkBox_6, ui->checkBox_7, ui->checkBox_8};
        for (int slot = 0; slot < IMAGE_SLOT_COUNT; ++slot) {
            if (boxes[slot]->isChecked())
                mask |= 1u << slot;
        }
    }
    if (mask == 0) {
        RunPlainMessage(QStringLiteral("Select Image."));
        return;
    }
    const _Printer_Settings_ settings = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    _ImagePrintOption_ option{};
    option.SlotMask = mask;
    option.PrintQuality = settings.Quality;
    option.MediaType = settings.MediaType;
    option.PaperKinds = settings.PaperMaterial;
    option.Reserved16 = 0;
    option.ScaleMode = settings.Layout;
    option.Copies = m_iCopies;
    option.Reserved28 = 0;
    option.CutMode = settings.CutOption;
    option.Reserved36 = 1;
    g_PtrCtrl->PrintDownImage(option);
}
