// dialog_menu.h - the menu below the status strip. Only Back does anything.
#ifndef TAVOLIN_STATUSPANEL_DIALOG_MENU_H
#define TAVOLIN_STATUSPANEL_DIALOG_MENU_H

#include <QDialog>

namespace Ui {
class dialog_menu;
}

class dialog_menu : public QDialog
{
    Q_OBJECT
public:
    explicit dialog_menu(QWidget* parent = nullptr);
    ~dialog_menu() override;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();

private:
    Ui::dialog_menu* ui;
};

#endif  // TAVOLIN_STATUSPANEL_DIALOG_MENU_H
