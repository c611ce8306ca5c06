#include "caption_fit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QVariant>

namespace {

// What FitCaption adds to a widget's own style sheet to show it smaller; the
// part before it is the widget's sheet as its form or screen last set it.
const char kFitMark[] = "\n/* fitted */ * { font-size: ";
// The font of the widget without the addition, as last seen.
const char kFormFontProperty[] = "formFont";

bool IsPlain(const QLabel* label)
{
    return label->textFormat() == Qt::PlainText ||
           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

// The room the widget's style leaves for its text.
QRect TextRoom(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        const int m = label->margin();
        return label->contentsRect().adjusted(m, m, -m, -m);
    }
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        return combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    }
    auto* button = qobject_cast<const QAbstractButton*>(w);
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(w) != nullptr)
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(w) != nullptr)
        element = QStyle::SE_RadioButtonContents;
    QRect room = w->style()->subElementRect(element, &opt, w);
    if (!opt.icon.isNull() && element == QStyle::SE_PushButtonContents)
        room.setWidth(room.width() - opt.icon.actualSize(opt.iconSize).width() - 4);
    return room;
}

// The texts the widget shows: a combo box shows any of its items.
QStringList TextsOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        QString text = label->text();
        // Line breaks at the end of a top-aligned text show nothing.
        if (label->alignment() & Qt::AlignTop) {
            while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char(' ')))
                text.chop(1);
        }
        return {text};
    }
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    return {qobject_cast<const QAbstractButton*>(w)->text()};
}

bool Fits(const QWidget* w, const QFont& font, bool wrap)
{
    const QRect room = TextRoom(w);
    const QFontMetrics fm(font);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | (wrap ? Qt::TextWordWrap : 0);
    for (const QString& text : TextsOf(w)) {
        const QRect need = fm.boundingRect(QRect(0, 0, wrap ? room.width() : 100000, 100000), flags, text);
        if (need.width() > room.width() || need.height() > room.height())
            return false;
    }
    return true;
}

// Shows `w` in `points`, or in its form's font `form` for 0: through its
// font when no style sheet rule sets the size, else through an addition to
// its own style sheet (`sheet` is that sheet without the addition), which
// wins over a font from any style sheet around it.
void ShowInPoints(QWidget* w, const QFont& form, const QString& sheet, qreal points)
{
    QFont font = form;
    if (points > 0)
        font.setPointSizeF(points);
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
    if (w->font() != font)
        w->setFont(font);
    if (points <= 0 || qFuzzyCompare(w->font().pointSizeF(), points))
        return;
    w->setStyleSheet(sheet + QLatin1String(kFitMark) + QString::number(points) + QStringLiteral("pt; }"));
}

}  // namespace

void FitCaption(QWidget* w)
{
    auto* label = qobject_cast<QLabel*>(w);
    if (label == nullptr && qobject_cast<QAbstractButton*>(w) == nullptr && qobject_cast<QComboBox*>(w) == nullptr)
        return;
    if (label != nullptr && !IsPlain(label))
        return;
    bool empty = true;
    for (const QString& text : TextsOf(w))
        empty = empty && text.trimmed().isEmpty();
    if (empty)
        return;
    // The widget's sheet without our addition, and its font as the form
    // gave it, kept from the first fitting.
    QString sheet = w->styleSheet();
    const int mark = sheet.indexOf(QLatin1String(kFitMark));
    if (mark >= 0)
        sheet.truncate(mark);
    if (!w->property(kFormFontProperty).isValid()) {
        w->ensurePolished();
        QFont font = w->font();
        if (font.pointSizeF() <= 0)
            font.setPointSizeF(QFontInfo(font).pointSizeF());
        w->setProperty(kFormFontProperty, font);
    }
    const QFont formFont = w->property(kFormFontProperty).value<QFont>();
    const bool wrapped = label != nullptr && label->wordWrap();
    if (Fits(w, formFont, wrapped)) {
        ShowInPoints(w, formFont, sheet, 0);
        return;
    }
    // A label high enough for a second line wraps at word breaks.
    if (label != nullptr && !wrapped && label->text().contains(QLatin1Char(' ')) && Fits(w, formFont, true)) {
        ShowInPoints(w, formFont, sheet, 0);
        label->setWordWrap(true);
        return;
    }
    QFont smaller = formFont;
    qreal points = formFont.pointSizeF() - 0.5;
    for (; points > kMinimumCaptionPoints; points -= 0.5) {
        smaller.setPointSizeF(points);
        if (Fits(w, smaller, wrapped))
            break;
    }
    ShowInPoints(w, formFont, sheet, qMax<qreal>(points, kMinimumCaptionPoints));
}

void FitCaptions(QWidget* form)
{
    for (QWidget* w : form->findChildren<QWidget*>())
        FitCaption(w);
}
