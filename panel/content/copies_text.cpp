#include "copies_text.h"

#include <QRegularExpression>

#include <climits>

qlonglong WholeNumberOf(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (ok)
        return value;
    static const QRegularExpression digits(QStringLiteral("^\\s*\\+?\\d+\\s*$"));
    return digits.match(text).hasMatch() ? LLONG_MAX : 0;
}
