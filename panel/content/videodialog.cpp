#include "videodialog.h"

#include "cplaceholderscreen.h"

videodialog::videodialog(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("ID Card"));
}
