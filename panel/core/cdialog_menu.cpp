#include "cdialog_menu.h"

CDialog_Menu::CDialog_Menu(QWidget* parent) : QDialog(parent) {}
