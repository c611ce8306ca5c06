// dialog_paperedit.h - the form of a paper list editor ("Edit & Select Paper").
//
// Only the form: no screen opens it, its register, modify and delete buttons
// do nothing, OK and Cancel are bound to nothing, and its fields are not
// hooked to the on-screen pads.
#ifndef TAVOLIN_DIALOG_PAPEREDIT_H
#define TAVOLIN_DIALOG_PAPEREDIT_H

#include <QDialog>

namespace Ui {
class dialog_paperedit;
}

class dialog_paperedit : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_paperedit(QWidget* parent = nullptr);
    ~dialog_paperedit() override;

private slots:
    void on_btnRegister_clicked();
    void on_btnModify_clicked();
    void on_Delete_clicked();
    // No object of the form is called RadioUnit: nothing reaches this slot.
    void on_RadioUnit_clicked();

private:
    Ui::dialog_paperedit* ui;
};

#endif  // TAVOLIN_DIALOG_PAPEREDIT_H
