// dialog_demo_menu.h - the demo menu (image editor, pharmacy, ID card, price
// tag), opened by the main screen's "Bespoke Menu" button. So far it shows its
// title and a Close button; its buttons and demos come with the menu's own
// work.
#ifndef TAVOLIN_DIALOG_DEMO_MENU_H
#define TAVOLIN_DIALOG_DEMO_MENU_H

#include <QDialog>

class dialog_demo_menu : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_demo_menu(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_DIALOG_DEMO_MENU_H
