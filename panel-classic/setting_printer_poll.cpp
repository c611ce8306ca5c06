// What one calibration poll of the printer settings dialog asks for in
// appUkt: the printer settings, then the media information. The label length
// comes with the media information; the print server's settings reply alone
// does not change while the printer calibrates.
#include "setting_printer.h"

#include "ctavoprinter.h"

void setting_printer::RequestCalibrationPoll()
{
    g_PtrCtrl->GetPrinterSettings();
    g_PtrCtrl->GetMediaInfo();
}
