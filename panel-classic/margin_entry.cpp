#include "margin_entry.h"

#include <QLineEdit>
#include <QRect>

#include <cstdint>

#include "keyboard.h"

int EnterMargin(QWidget* owner, QLineEdit* field)
{
    {
        Keyboard keyboard(owner);
        keyboard.setLineEdit(field);
        keyboard.setGeometry(QRect(72, 150, 880, 402));
        keyboard.setModal(true);
        keyboard.exec();
    }
    field->activateWindow();
    const int entered = static_cast<uint16_t>(field->text().toInt());
    if (entered <= MARGIN_MAX)
        return entered;
    field->setText(QString::number(MARGIN_MAX));
    return MARGIN_MAX;
}
