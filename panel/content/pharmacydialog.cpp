#include "pharmacydialog.h"

#include "cplaceholderscreen.h"

PharmacyDialog::PharmacyDialog(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Pharmacy"));
}
