// The Length text the label canvas editor opens with. This build shows the
// stored label length for every media type, also for continuous media whose
// canvas is 100 mm long, and the canvas's own length while none is stored;
// the older build shows 100 on continuous media and replaces this file.
#include "dialog_labeleditor.h"

QString Dialog_labeleditor::OpeningLengthText(int64_t storedMm) const
{
    return QString::number(storedMm != 0 ? storedMm : OpeningLengthMm());
}
