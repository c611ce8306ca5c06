#include "dialog_demo_menu.h"

dialog_demo_menu::dialog_demo_menu(QWidget* parent) : QDialog(parent) {}
