// numkeydialog.h - the modal numeric pad of the panel's number fields.
//
// Opened for one field (usually a vorelLineEdit): construct on the stack,
// setLineEdit(field) (which loads the field's text), exec(), then read the
// field. Enter writes the buffer into the field; CANCEL leaves it. The pad
// checks nothing: ranges and conversion are the opening screen's.
//
// The field's text is shown as it was until the first key: the first
// character key replaces it, as the first after CLEAR replaces its "0"
// (BACK edits the old value instead). The pad opens
// beside the field and its caption, never over them.
#ifndef TAVOLIN_NUMKEYDIALOG_H
#define TAVOLIN_NUMKEYDIALOG_H

#include <QDialog>
#include <QString>

class QLineEdit;

namespace Ui {
class numkeydialog;
}

class numkeyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit numkeyDialog(QWidget* parent = nullptr);
    ~numkeyDialog() override;

    // Stores the field, shows its text (an empty field leaves "0") and
    // places the pad clear of the field and its caption.
    void setLineEdit(QLineEdit* target);
    void KeyboardSetText(QString text);

    QString m_strBuffer;                   // "0" after construction
    QLineEdit* m_pTargetEdit = nullptr;    // written by Enter; not owned

private slots:
    void keyboardHandler();
    void on_clear_clicked();
    void on_enterButton_clicked();
    void on_cancel_clicked();
    void on_lineEdit_textChanged(const QString& text);
    void on_lineEdit_returnPressed();
    void on_backButton_clicked();

private:
    void ShowBuffer();
    // Moves the pad off the field and the caption that names it.
    void PlaceBeside(QLineEdit* target);

    bool m_bFresh = true;   // no key yet: the next character key starts anew

    Ui::numkeydialog* ui;
};

#endif  // TAVOLIN_NUMKEYDIALOG_H
