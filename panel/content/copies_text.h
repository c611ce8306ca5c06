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

// The text as a whole decimal number: text that is no number counts as 0, a
// run of digits too long for any integer as the largest.
qlonglong WholeNumberOf(const QString& text);

#endif  // TAVOLIN_COPIES_TEXT_H
