// developer_menu.h - the developer menu (carriage tuning, cartridge
// bits), opened from the factory test hub.
// So far it shows its title and a Close button; its own work replaces that.
#ifndef TAVOLIN_DEVELOPER_MENU_H
#define TAVOLIN_DEVELOPER_MENU_H

#include <QDialog>

class developer_menu : public QDialog
{
    Q_OBJECT

public:
    explicit developer_menu(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_DEVELOPER_MENU_H
