#include "pricetagdialog.h"

#include "cplaceholderscreen.h"

pricetagdialog::pricetagdialog(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Price Tag"));
}
