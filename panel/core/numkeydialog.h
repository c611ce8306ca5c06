// numkeydialog.h - the modal numeric pad of the panel's number fields.
//
// Opened for one field (usually a vorelLineEdit): construct on the stack,
// setLineEdit(field) (which loads the field's text), exec(), then read the
// field. Enter writes the buffer into the field; CANCEL leaves it. The pad
// checks nothing: ranges and conversion are the opening screen's.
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

    // Stores the field and shows its text (an empty field leaves "0").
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

    Ui::numkeydialog* ui;
};

#endif  // TAVOLIN_NUMKEYDIALOG_H
