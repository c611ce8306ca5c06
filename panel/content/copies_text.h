// copies_text.h - a number of copies typed into a field.
//
// The screens' copies fields are written by a pad or the on-screen keyboard,
// so they may hold anything: nothing, letters, a sign, far too many digits.
// Each screen reads the whole number and clamps it to its own range, so that
// neither a wrap of a short counter nor a stray character turns into a
// surprising number of prints.
#ifndef TAVOLIN_COPIES_TEXT_H
#define TAVOLIN_COPIES_TEXT_H

#include <QString>

#include <cstdint>

class QLineEdit;

// The text as a whole decimal number: text that is no number counts as 0, a
// run of digits too long for any integer as the largest.
qlonglong WholeNumberOf(const QString& text);

// The copies field of the image tabs and the image print screen: 1 to 100.
constexpr int COPIES_FIELD_MIN = 1;
constexpr int COPIES_FIELD_MAX = 100;

// The + (step 1) and - (step -1) buttons: one more or one fewer within the
// limits; the field shows the count.
void StepCopiesField(QLineEdit* field, uint16_t* copies, int step);

// The field's whole number, clamped to the limits, into `copies`; when the
// number was outside them the field shows the clamped count and the operator
// is told (range_notice.h).
void ReadCopiesField(QLineEdit* field, uint16_t* copies);

#endif  // TAVOLIN_COPIES_TEXT_H
