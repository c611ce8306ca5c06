// cdialog_menu.h - the panel's system menu, opened by the main screen's MENU
// button. So far it shows its title and a Close button: its buttons and the
// screens they open come with the menu's own work.
#ifndef TAVOLIN_CDIALOG_MENU_H
#define TAVOLIN_CDIALOG_MENU_H

#include <QDialog>

class CDialog_Menu : public QDialog
{
    Q_OBJECT

public:
    explicit CDialog_Menu(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_CDIALOG_MENU_H
