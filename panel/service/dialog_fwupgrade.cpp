#include "dialog_fwupgrade.h"

#include "cplaceholderscreen.h"

Dialog_fwupgrade::Dialog_fwupgrade(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("FW Upgrading...."));
}
