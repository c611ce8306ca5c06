// appUkt's media choice in the printer settings dialog: continuous, gap
// labels or black mark; the calibration button is offered for gap labels
// only. The choice is sent at once; no calibration starts by itself.
#include "setting_printer.h"

#include "ctavoprinter.h"

void setting_printer::on_comboMedia_activated(int index)
{
    if (index < PS_MEDIA_CONTINUOUS || index > PS_MEDIA_BLACK_MARK)
        return;
    g_PtrCtrl->EditMirror([index](CTavoMirror& m) { m.m_PrinterSettings.MediaType = static_cast<uint8_t>(index); });
    EnableCalibration(false);
    if (index == PS_MEDIA_GAP)
        EnableCalibration(true);
    SendSettings();
}
