#include "bootingcheck.h"

#include "cplaceholderscreen.h"

BootingCheck::BootingCheck(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Booting Check"));
}
