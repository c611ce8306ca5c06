#include "imagedialog.h"

#include "cplaceholderscreen.h"

ImageDialog::ImageDialog(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Image Print"));
}
