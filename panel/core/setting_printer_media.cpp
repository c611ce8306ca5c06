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
    // Gap labels and black-mark pages are both measured by a calibration.
    ui->btnLabelAutoCali->setEnabled(index == PS_MEDIA_GAP || index == PS_MEDIA_BLACK_MARK);
    const bool calibrate = index == PS_MEDIA_GAP && old_index != PS_MEDIA_GAP;
    if (index == PS_MEDIA_GAP) {
        qInfo("[RIR][INFO]%s: old_index %d -> new index %d", "on_comboMedia_activated", old_index, index);
    }
    old_index = index;
    // The record first: the mechanism measures the stock the settings it
    // holds describe, so the calibration must find gap labels there.
    SendSettings();
    if (calibrate)
        g_PtrCtrl->AutoCalibration();
}
