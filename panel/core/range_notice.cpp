/*
 * Logs a typed number that was brought into its field's range, then shows the typed text, the
 * range and the value used in a large styled box over the given parent. The numeric overload
 * formats the three numbers and forwards to the text one.
 */
#include "range_notice.h"

#include "cuilanguage.h"
#include "message_box.h"

void TellValueClamped(QWidget* parent, const QString& typed, const QString& lowest, const QString& highest,
                      const QString& used)
{
    qInfo("[APP][INFO]%s: \"%s\" is outside %s..%s, %s is used", "TellValueClamped", qUtf8Printable(typed),
          qUtf8Printable(lowest), qUtf8Printable(highest), qUtf8Printable(used));
    const QString text =
        CUILanguage::get_caption_str(CAPTION_VALUE_CLAMPED).arg(typed.toHtmlEscaped(), lowest, highest, used);
    StyledBox how;
    how.parent = parent;
    RunStyledMessage(LargeBoxText(text), how);
}

void TellValueClamped(QWidget* parent, const QString& typed, qlonglong lowest, qlonglong highest, qlonglong used)
{
    TellValueClamped(parent, typed, QString::number(lowest), QString::number(highest), QString::number(used));
}
