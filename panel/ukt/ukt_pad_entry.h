// ukt_pad_entry.h - how the Ukt tabs read a number typed on the keypad.
//
// The pad writes whatever was typed into the field: digits, a minus sign,
// nothing at all. A field's editor reads the whole number (text that is not
// a whole number reads as 0) and brings it into the field's range. A negative
// entry counts as above every upper limit: the operator asked for something
// out of range, and the fields this applies to have no meaning below 0. The
// fields hold at most five characters, so any entry fits an int. A value
// brought into range is told to the operator.
#ifndef TAVOLIN_UKT_PAD_ENTRY_H
#define TAVOLIN_UKT_PAD_ENTRY_H

#include <QLineEdit>
#include <QString>

#include "range_notice.h"

// The field's text as a whole number, 0 when it is not one.
inline int UktPadValue(const QLineEdit* field)
{
    return field->text().toInt();
}

// True when `value` is past `upper`, a negative value included.
inline bool UktPadAbove(int value, int upper)
{
    return value < 0 || value > upper;
}

inline void UktPadShow(QLineEdit* field, int value)
{
    field->setText(QString::number(value));
}

// The editor's value for the field, within lowest..highest: when it is not
// the number typed, the field shows it and the operator is told
// (range_notice.h); otherwise the field keeps the entry.
inline void UktPadSettle(QLineEdit* field, int value, int lowest, int highest)
{
    if (UktPadValue(field) == value)
        return;
    const QString typed = field->text();
    UktPadShow(field, value);
    TellValueClamped(field->window(), typed, lowest, highest, value);
}

#endif  // TAVOLIN_UKT_PAD_ENTRY_H
