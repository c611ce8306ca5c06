// What one calibration poll of the printer settings dialog asks for: a piece
// of its own, since the older build asks for the printer settings instead.
#include "setting_printer.h"

#include "ctavoprinter.h"

void setting_printer::RequestCalibrationPoll()
{
    g_PtrCtrl->GetMediaInfo();
}
