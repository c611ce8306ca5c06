#include "dialog_demo_menu.h"

#include "cplaceholderscreen.h"

dialog_demo_menu::dialog_demo_menu(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Bespoke Menu"), QSize(400, 400));
}
