/*
 * Builds and runs modal message boxes: styled ones from a StyledBox description, and plain ones
 * whose buttons are grown to the touch size before the box runs.
 */
#include "message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "touch_area.h"

const char kMessageBoxStyle[] = "QLabel{min-width: 600px;height: 250px;} QPushButton{width: 100px;height: 70px;}";
const char kSmallMessageBoxStyle[] = "QLabel{min-width: 600px;height: 150px;} QPushButton{width: 100px;height: 50px;}";

void SetUpStyledBox(QMessageBox& box, const QString& text, const StyledBox& how)
{
    box.setStyleSheet(QString::fromLatin1(how.style));
    // By default the text goes into the informative text, so the main text of a new box stays
    // empty.
    if (how.informative)
        box.setInformativeText(text);
    else
        box.setText(text);
    box.setStandardButtons(how.buttons);
}

QString LargeBoxText(const QString& text)
{
    return QStringLiteral("<font size = 15>") + text + QStringLiteral("</font>");
}

int RunStyledMessage(const QString& text, const StyledBox& how)
{
    QMessageBox box(how.parent);
    SetUpStyledBox(box, text, how);
    return box.exec();
}

void FitButtonsForTouch(QMessageBox& box)
{
    // Only buttons present at the call are grown, so the standard buttons must be set first;
    // expandedTo keeps any larger minimum already set.
    for (QAbstractButton* button : box.buttons())
        button->setMinimumSize(button->minimumSize().expandedTo(QSize(kTouchSize, kTouchSize)));
}

void RunPlainMessage(const QString& text, const QString& title)
{
    QMessageBox box;
    if (!title.isNull())
        box.setWindowTitle(title);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    FitButtonsForTouch(box);
    box.exec();
}

void RunUnreadablePicture(const QString& path, const QString& reason)
{
    // Only the last path part is shown: "/usb/photos/cat.jpg" gives "cat.jpg".
    QString text = QStringLiteral("Cannot read the picture ") + path.section(QLatin1Char('/'), -1);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    RunPlainMessage(text);
}
