// dialog_qumarafunc.h - the Qumara vendor function's screen: the host
// address, subnet mask and gateway texts (VENDERFUNC/HOSTIP, HOSTSUBNET,
// HOSTGATEWAY) that the print server reports to a host that asks for them.
//
// The fields take text from the on-screen keyboard; typed directly they
// accept only dotted addresses of four numbers 0 to 255, and a keyboard
// entry that is no such address is refused with a message and the field
// keeps its text. SEND stores the three texts as they stand by reloading the
// settings, setting
// the three keys and saving, so that keys the print server wrote meanwhile
// are not set back; nothing is sent to the print server. Close drops edits
// not sent.
#ifndef TAVOLIN_DIALOG_QUMARAFUNC_H
#define TAVOLIN_DIALOG_QUMARAFUNC_H

#include <QDialog>

class QLineEdit;
class QRegularExpressionValidator;

namespace Ui {
class dialog_qumarafunc;
}

class dialog_qumarafunc : public QDialog
{
    Q_OBJECT

public:
    explicit dialog_qumarafunc(QWidget* parent = nullptr);
    ~dialog_qumarafunc() override;

    // The address pattern the fields' validator holds.
    static QString AddressPattern();
    // A dotted address: the network pages' check (IsAvailableIP) and the
    // fields' pattern, whose groups go up to 255.
    bool IsAddress(const QString& text) const;

private slots:
    void on_btnClose_clicked();
    void on_btnSend_clicked();
    void run_keyboard_lineEdit1();
    void run_keyboard_lineEdit2();
    void run_keyboard_lineEdit3();

private:
    void RunKeyboard(QLineEdit* field);

    Ui::dialog_qumarafunc* ui;
    QRegularExpressionValidator* m_pValidator;   // owned by the dialog (Qt parent)
};

#endif  // TAVOLIN_DIALOG_QUMARAFUNC_H
