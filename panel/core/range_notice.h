// range_notice.h - a number typed out of its field's range, told to the
// operator.
//
// A screen brings a number typed on the pad or the keyboard into its field's
// range. So that nothing is set, or printed, with a value the operator did
// not choose without a word, the screen then says so: a box over it with what
// was typed, the range, and the value the field now holds, in the panel's
// language. The field shows that value before the box opens.
#ifndef TAVOLIN_RANGE_NOTICE_H
#define TAVOLIN_RANGE_NOTICE_H

#include <QString>

class QWidget;

// The box over `parent`; returns once the operator has answered it.
void TellValueClamped(QWidget* parent, const QString& typed, const QString& lowest, const QString& highest,
                      const QString& used);
void TellValueClamped(QWidget* parent, const QString& typed, qlonglong lowest, qlonglong highest, qlonglong used);

#endif  // TAVOLIN_RANGE_NOTICE_H
