#include "cdialog_menu.h"

#include "cplaceholderscreen.h"

CDialog_Menu::CDialog_Menu(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Menu"), QSize(412, 365));
}
