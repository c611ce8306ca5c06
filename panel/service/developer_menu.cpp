#include "developer_menu.h"

#include "cplaceholderscreen.h"

developer_menu::developer_menu(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Developer Menu"));
}
