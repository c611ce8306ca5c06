#include "save_sn_dialog.h"

#include "cplaceholderscreen.h"

save_sn_dialog::save_sn_dialog(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Serial Number"));
}
