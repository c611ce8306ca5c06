#include "message_box.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "touch_area.h"

void FitButtonsForTouch(QMessageBox& box)
{
    for (QAbstractButton* button : box.buttons())
        button->setMinimumSize(button->minimumSize().expandedTo(QSize(kTouchSize, kTouchSize)));
}

void RunPlainMessage(const QString& text)
{
    QMessageBox box;
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    FitButtonsForTouch(box);
    box.exec();
}

void RunUnreadablePicture(const QString& path)
{
    RunPlainMessage(QStringLiteral("Cannot read the picture ") + path.section(QLatin1Char('/'), -1));
}
