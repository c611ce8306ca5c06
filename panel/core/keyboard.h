// keyboard.h - the on-screen QWERTY keyboard of the panel.
//
// A screen opens it for one target line edit: construct on the stack,
// setLineEdit(), optionally KeyboardSetText() with the field's text, exec(),
// then read the target. The keyboard edits its own buffer and writes it into
// the target only on Enter; Enter and Cancel both end with close(), so the
// opener learns the outcome from the target's text alone.
//
// Shift is one-shot (no caps lock); Char switches the symbol layer on and off.
#ifndef TAVOLIN_KEYBOARD_H
#define TAVOLIN_KEYBOARD_H

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace Ui {
class keyboarddialog;
}

class Keyboard : public QDialog
{
    Q_OBJECT

public:
    explicit Keyboard(QWidget* parent = nullptr);
    ~Keyboard() override;

    // Stores the target; its text is not copied into the buffer.
    void setLineEdit(QLineEdit* target);
    void KeyboardSetText(QString text);

    QString m_strBuffer;                   // the text being edited
    QLineEdit* m_pTargetEdit = nullptr;    // written by Enter; not owned
    bool m_bShift = false;                 // a one-shot shift is pending
    int m_bCharMode = 0;                   // 1 while the symbol layer is on

private slots:
    void keyboardHandler();
    void on_shift_clicked();
    void on_char_2_toggled(bool checked);
    void on_clear_clicked();
    void on_enterButton_clicked();
    void on_cancel_clicked();
    void on_lineEdit_textChanged(const QString& text);
    void on_lineEdit_returnPressed();
    void on_backButton_clicked();

private:
    void ShowBuffer();
    // Letter captions in lower or upper case (the symbol layer untouched).
    void SetLetterCaptions(bool upper);

    Ui::keyboarddialog* ui;
    QPushButton* m_DigitKeys[10];
    QPushButton* m_LetterKeys[26];   // in the rows' order: q..p, a..l, z..m
};

#endif  // TAVOLIN_KEYBOARD_H
