// dialog_printposition.h - appUkt's printing margins dialog: the top, bottom
// and left margins of the printed image (0..50, in 1/10 mm), each entered on
// the full on-screen keyboard.
//
// Entries change only the fields. Save stores the three fields in the
// settings, reloading them first (Settings_update) so that keys the print
// server wrote meanwhile survive, and has the print server reload its
// settings (DevSub_UpdateIniSettings); the dialog stays open. Default puts 0
// into the three fields, then saves as Save does. Close stores nothing.
#ifndef TAVOLIN_DIALOG_PRINTPOSITION_H
#define TAVOLIN_DIALOG_PRINTPOSITION_H

#include <QDialog>

namespace Ui {
class dialog_printposition;
}

class dialog_printposition : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_printposition(QWidget* parent = nullptr);
    ~dialog_printposition() override;

public slots:
    void run_keyboard_lineEdit1();   // top margin
    void run_keyboard_lineEdit2();   // bottom margin
    void run_keyboard_lineEdit3();   // left margin

private slots:
    void on_btnSave_clicked();
    void on_btnDefault_clicked();
    void on_btnClose_clicked();

private:
    Ui::dialog_printposition* ui;
};

#endif  // TAVOLIN_DIALOG_PRINTPOSITION_H
