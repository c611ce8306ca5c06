// vorellineedit.h - a line edit that reports a tap instead of taking input.
//
// The owning screen connects clicked() to the slot that opens the numeric pad
// or the on-screen keyboard for this field. A press places no cursor and
// selects nothing.
#ifndef TAVOLIN_VORELLINEEDIT_H
#define TAVOLIN_VORELLINEEDIT_H

#include <QLineEdit>

class vorelLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit vorelLineEdit(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

#endif  // TAVOLIN_VORELLINEEDIT_H
