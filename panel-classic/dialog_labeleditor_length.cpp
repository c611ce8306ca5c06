// The Length text the label canvas editor opens with in the older build:
// 100 for continuous media (PAPERTYPE 0), whose canvas is 100 mm long; the
// stored label length for label and black-mark media, or the canvas's own
// length while none is stored.
#include "dialog_labeleditor.h"
#include "settings_app.h"

namespace {

constexpr int PAPER_CONTINUOUS = 0;
constexpr int CONTINUOUS_LENGTH_MM = 100;

}  // namespace

QString Dialog_labeleditor::OpeningLengthText(int64_t storedMm) const
{
    if (g_AppConfig.m_iPaperType == PAPER_CONTINUOUS)
        return QString::number(CONTINUOUS_LENGTH_MM);
    return QString::number(storedMm != 0 ? storedMm : OpeningLengthMm());
}
