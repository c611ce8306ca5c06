/*
 * A press only emits clicked(); QLineEdit's own press handling never runs.
 */
#include "vorellineedit.h"

vorelLineEdit::vorelLineEdit(QWidget* parent) : QLineEdit(parent) {}

void vorelLineEdit::mousePressEvent(QMouseEvent* /*event*/)
{
    emit clicked();
}
