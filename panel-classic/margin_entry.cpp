/*
 * Runs the on-screen keyboard for a margin field and forces the entry into 0..MARGIN_MAX.
 */
#include "margin_entry.h"

#include <QLineEdit>
#include <QString>

#include "keyboard.h"
#include "range_notice.h"

namespace {

constexpr int KEYBOARD_X = 72;
constexpr int KEYBOARD_Y = 150;
constexpr int KEYBOARD_WIDTH = 880;
constexpr int KEYBOARD_HEIGHT = 402;

}  // namespace

int MarginValue(const QLineEdit* field)
{
    const int value = field->text().toInt();
    // Any out-of-range value, negative ones included, becomes MARGIN_MAX: "-3" gives 50, while
    // "abc" gives 0.
    return value < 0 || value > MARGIN_MAX ? MARGIN_MAX : value;
}

bool MarginCut(const QLineEdit* field)
{
    const int value = field->text().toInt();
    // Same test as MarginValue, so it is true exactly when MarginValue replaced the value.
    return value < 0 || value > MARGIN_MAX;
}

int EnterMargin(QWidget* parent, QLineEdit* field, const char* logFormat)
{
    {
        Keyboard keyboard(parent);
        keyboard.setLineEdit(field);
        keyboard.setGeometry(KEYBOARD_X, KEYBOARD_Y, KEYBOARD_WIDTH, KEYBOARD_HEIGHT);
        keyboard.exec();
    }
    field->activateWindow();
    const int value = MarginValue(field);
    if (MarginCut(field)) {
        const QString typed = field->text();
        // Only a corrected entry is written back; the notice shows the typed text beside the
        // result.
        field->setText(QString::number(value));
        TellValueClamped(parent, typed, 0, MARGIN_MAX, value);
    }
    // The log line receives the corrected value.
    qInfo(logFormat, value);
    return value;
}
