// The media choice of the printer settings dialog: a piece of its own, since
// the older build replaces it (no remembered choice, no calibration).
#include "setting_printer.h"

#include "ctavoprinter.h"
#include "ui_setting_printer.h"

void setting_printer::on_comboMedia_activated(int index)
{
    // The last choice of this run, across dialogs: choosing gap labels again
    // does not start another calibration.
    static int old_index = -1;

    g_PtrCtrl->EditMirror([index](CTavoMirror& m) { m.m_PrinterSettings.MediaType = static_cast<uint8_t>(index); });
    ui->btnLabelAutoCali->setEnabled(false);
    if (index == PS_MEDIA_GAP) {
        ui->btnLabelAutoCali->setEnabled(true);
        qInfo("[RIR][INFO]%s: old_index %d -> new index %d", "on_comboMedia_activated", old_index, index);
        if (old_index != PS_MEDIA_GAP)
            g_PtrCtrl->AutoCalibration();
    }
    old_index = index;
    SendSettings();
}
