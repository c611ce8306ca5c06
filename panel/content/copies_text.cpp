/*
 * Turns typed text into a whole number and keeps copy counts within 1..100, by stepping with the
 * buttons or by clamping what was typed.
 */
#include "copies_text.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>
#include <climits>

#include "range_notice.h"

qlonglong WholeNumberOf(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (ok)
        return value;
    // toLongLong fails both for non-numbers and for overflow; this pattern tells them apart, so
    // "99999999999999999999" becomes LLONG_MAX while "abc" or "" becomes 0.
    static const QRegularExpression digits(QStringLiteral("^\\s*\\+?\\d+\\s*$"));
    return digits.match(text).hasMatch() ? LLONG_MAX : 0;
}

void StepCopiesField(QLineEdit* field, uint16_t* copies, int step)
{
    // At a limit the count stays, but the field is rewritten anyway.
    if (step > 0 && *copies < COPIES_FIELD_MAX)
        ++*copies;
    else if (step < 0 && *copies > COPIES_FIELD_MIN)
        --*copies;
    field->setText(QString::number(*copies));
}

void ReadCopiesField(QLineEdit* field, uint16_t* copies)
{
    // The whole number, not its low 16 bits: "-5" or "65537" are no count.
    const QString typed = field->text();
    const qlonglong entered = WholeNumberOf(typed);
    const qlonglong clamped = std::clamp<qlonglong>(entered, COPIES_FIELD_MIN, COPIES_FIELD_MAX);
    *copies = static_cast<uint16_t>(clamped);
    // Example: "250" clamps to 100, and the field and notice show 100; "" reads as 0 and clamps to
    // 1.
    if (clamped != entered) {
        field->setText(QString::number(clamped));
        TellValueClamped(field->window(), typed, COPIES_FIELD_MIN, COPIES_FIELD_MAX, clamped);
    }
}
