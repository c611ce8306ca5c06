/*
 * A full-screen logo dialog built in code. A press counter shared by all instances closes it
 * whenever the count is a multiple of VYXLOGO_PRESSES_TO_CLOSE.
 */
#include "dialog_vyxvotelogo.h"

namespace {
int s_iPressCount = 0;
}  // namespace

dialog_vyxvotelogo::dialog_vyxvotelogo(QWidget* parent) : QDialog(parent)
{
    Q_INIT_RESOURCE(panel_content);
    setObjectName(QStringLiteral("dialog_vyxvotelogo"));
    resize(1024, 600);
    setWindowTitle(QStringLiteral("Dialog"));
    setStyleSheet(QStringLiteral("background-image: url(:/img_vyxvote/vyxvotelogo.png);"));
}

int dialog_vyxvotelogo::PressCount()
{
    return s_iPressCount;
}

void dialog_vyxvotelogo::mousePressEvent(QMouseEvent* event)
{
    ++s_iPressCount;
    // The count is not reset on close. After 7 earlier presses, a new logo closes on its third.
    if (s_iPressCount % VYXLOGO_PRESSES_TO_CLOSE == 0)
        close();
    QDialog::mousePressEvent(event);
}
