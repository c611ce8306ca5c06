/*
 * A frameless white menu dialog placed below the status strip. Only the second button does
 * anything, closing the dialog; the other three button handlers are empty.
 */
#include "dialog_menu.h"

#include "ui_dialog_menu.h"

dialog_menu::dialog_menu(QWidget* parent) : QDialog(parent), ui(new Ui::dialog_menu)
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    // Directly below the 50-pixel strip.
    setGeometry(0, 51, 1024, 550);
    setStyleSheet(QStringLiteral("background-color: white;"));
}

dialog_menu::~dialog_menu()
{
    delete ui;
}

// Settings, Maintenance and About open nothing.
void dialog_menu::on_pushButton_clicked() {}
void dialog_menu::on_pushButton_3_clicked() {}
void dialog_menu::on_pushButton_4_clicked() {}

void dialog_menu::on_pushButton_2_clicked()
{
    close();
}
