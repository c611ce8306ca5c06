#include "dialog_headalignment.h"

#include "cplaceholderscreen.h"

dialog_headalignment::dialog_headalignment(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Printing Position Alignment"));
}

void dialog_headalignment::SetbUseFactorySave(int bUse)
{
    m_bUseFactorySave = bUse;
}
