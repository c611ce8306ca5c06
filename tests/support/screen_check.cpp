/*
 * Checks the shown windows of the panel for layout faults and for texts left in English.
 * ScreenFaults walks each window's visible widget tree with a Checker, which tests each widget's
 * placement in its parent or on the 1024x600 screen, whether captions fit the room the style gives
 * them, whether hit areas reach kMinimumHitSize, and whether the hit areas of sibling controls
 * meet. ScreenTexts gathers visible texts keyed by the same widget paths, and UntranslatedTexts
 * compares one language's map with the English one. The exception tables spare single widgets from
 * single checks, and ReportScreenFaults prints the faults and can append them to a log.
 */
#include "screen_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QtMath>

#include <cstdio>

namespace {

// Exceptions a screen's fixed geometry forces: a window class, the object
// name of the widget (a trailing "*" matches any end), the check it is
// spared, and why.
struct Exception
{
    const char* window;
    const char* object;
    // Compared with qstrcmp to the literal each check passes: "hit", "caption", "placement",
    // "picture", "rows" or "overlap".
    const char* check;
    const char* reason;
};

const Exception kExceptions[] = {
    // Its three status indicators are disabled: nobody presses them.
    {"ImageDialog", "radio*", "hit", "status indicators, never pressed"},
    // The price tag's form gives the price label 300 x 130 and the price an
    // 80 pt span: its line is one pixel higher than the label, the digits
    // show whole.
    {"pricetagdialog", "pricelabel", "caption", "the form's 80 pt price in its 130 px label"},
    // TavolinApp's menu lies at 0, 51 and is 550 high, as its form says: its
    // last pixel row is one past the screen.
    {"dialog_menu", "dialog_menu", "placement", "the form's 0, 51, 1024 x 550 below the 50 px strip"},
};

// The window is matched by the class name of the top-level window being walked, not by its object
// name. For example, {"ImageDialog", "radio*", "hit"} spares a widget named "radio2" in an
// ImageDialog from the hit check only, because chopped(1) turns "radio*" into the prefix "radio".
bool Excepted(const QWidget* window, const QWidget* w, const char* check)
{
    const QString cls = QString::fromLatin1(window->metaObject()->className());
    for (const Exception& e : kExceptions) {
        if (cls != QLatin1String(e.window) || qstrcmp(e.check, check) != 0)
            continue;
        const QString object = QString::fromLatin1(e.object);
        if (object.endsWith(QLatin1Char('*')) ? w->objectName().startsWith(object.chopped(1))
                                              : w->objectName() == object)
            return true;
    }
    return false;
}

// Builds "WindowClass/parent/.../widget" from object names, using the class name for unnamed
// widgets. For example, a button "btnOk" in a frame "frame" of window class Foo gives
// "Foo/frame/btnOk". For the window itself the path is just its class, and the window's own object
// name never appears.
QString PathOf(const QWidget* w, const QWidget* window)
{
    QStringList parts;
    for (const QWidget* p = w; p != nullptr && p != window; p = p->parentWidget())
        parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    parts.prepend(QString::fromLatin1(window->metaObject()->className()));
    return parts.join(QLatin1Char('/'));
}

QString SizeText(const QSize& s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Newlines show as \n, and a text longer than 40 characters is cut to 37 plus "...". A
// 50-character text therefore appears as exactly 40 characters inside the quotes.
QString Quoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    if (t.size() > 40)
        t = t.left(37) + QStringLiteral("...");
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// One Checker is made per window. It appends to a fault list owned by the caller, so that list
// must outlive it.
class Checker
{
public:
    Checker(QWidget* window, QStringList& faults) : m_pWindow(window), m_Faults(faults) {}

    void Walk(QWidget* w)
    {
        // A hidden or zero-sized widget is skipped together with its whole subtree. Child windows
        // are not entered here and are checked only when they are walked as windows of their own.
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
            return;
        CheckWidget(w);
        // The insides of composite widgets are checked as the whole.
        if (qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<QAbstractSpinBox*>(w) != nullptr)
            return;
        CheckOverlaps(w);
        for (QObject* child : w->children()) {
            auto* cw = qobject_cast<QWidget*>(child);
            if (cw != nullptr && !cw->isWindow())
                Walk(cw);
        }
    }

private:
    void Fault(const QWidget* w, const QString& what)
    {
        m_Faults << PathOf(w, m_pWindow) + QStringLiteral(": ") + what;
    }

    // A caption fits when it is no larger than the room in both dimensions, and equal sizes fit.
    // For example, need 120x20 against room 118x24 gives "caption ... needs 120x20, has 118x24".
    void CaptionFault(const QWidget* w, const QString& text, const QSize& need, const QSize& room)
    {
        if (need.width() <= room.width() && need.height() <= room.height())
            return;
        if (Excepted(m_pWindow, w, "caption"))
            return;
        Fault(w, QStringLiteral("caption %1 needs %2, has %3").arg(Quoted(text), SizeText(need), SizeText(room)));
    }

    void HitFault(const QWidget* w, QSize hit, const QString& what = QString())
    {
        // A touch area beside the control (panel/core/touch_area.h) takes its presses too.
        const QRect area = w->property("touchArea").toRect();
        // Only whole-widget checks, which pass no `what`, take the touch area into account; tabs
        // and rows do not. expandedTo works per dimension, so a 30x60 hit with a 80x40 touch area
        // becomes 80x60.
        if (what.isEmpty() && area.isValid())
            hit = hit.expandedTo(area.size());
        if (hit.width() >= kMinimumHitSize && hit.height() >= kMinimumHitSize)
            return;
        if (Excepted(m_pWindow, w, "hit"))
            return;
        Fault(w, QStringLiteral("hit area%1 %2 below %3x%3")
                     .arg(what.isEmpty() ? QString() : QStringLiteral(" of ") + what, SizeText(hit))
                     .arg(kMinimumHitSize));
    }

    // Inside a scroll area's viewport a child may lie partly out of view.
    static bool InScrolledArea(const QWidget* w)
    {
        // The walk starts at the parent and asks, for each ancestor p, whether p is the viewport
        // of the scroll area above it. A widget on a QScrollArea's content widget is caught,
        // because that content widget's parent is the viewport.
        for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
            if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget())) {
                if (area->viewport() == p)
                    return true;
            }
        }
        return false;
    }

    // Windows are measured against the fixed screen, and other widgets against their parent's
    // rect, which has the same coordinates as their geometry. A scroll area's own children, such
    // as its viewport and scroll bars, are skipped, as is anything inside a viewport.
    void CheckPlacement(QWidget* w)
    {
        if (w->isWindow()) {
            const QRect screen(0, 0, 1024, 600);
            // The panel shows windows without a frame. Where the platform
            // adds one (offscreen) a window placed by move() has its frame
            // there and one placed by setGeometry() its contents: either fits.
            const bool fits = screen.contains(QRect(w->pos(), w->size())) || screen.contains(w->geometry());
            if (!fits && !Excepted(m_pWindow, w, "placement"))
                Fault(w, QStringLiteral("window at %1,%2 %3 reaches past the 1024x600 screen")
                             .arg(w->x()).arg(w->y()).arg(SizeText(w->size())));
            return;
        }
        QWidget* parent = w->parentWidget();
        if (parent == nullptr || InScrolledArea(w) || qobject_cast<QAbstractScrollArea*>(parent) != nullptr)
            return;
        if (!parent->rect().contains(w->geometry()) && !Excepted(m_pWindow, w, "placement")) {
            // Reports the visible part: a 100x40 widget at 950,10 in a 1000x600 parent gives
            // "(50x40 shows)".
            const QRect cut = w->geometry().intersected(parent->rect());
            Fault(w, QStringLiteral("%1 at %2,%3 is cut by its parent %4 (%5 shows)")
                         .arg(SizeText(w->size())).arg(w->x()).arg(w->y())
                         .arg(SizeText(parent->size()), SizeText(cut.size())));
        }
    }

    // Labels are checked in one of three ways: a picture against the contents rect, plain text as
    // QLabel lays it out, or rich text either unwrapped through sizeHint or wrapped through a
    // QTextDocument laid out at the label's width.
    void CheckLabel(QLabel* label)
    {
        const QPixmap picture = label->pixmap(Qt::ReturnByValue);
        if (!picture.isNull()) {
            const QSize room = label->contentsRect().size();
            // Converts to logical pixels, so a 200x100 pixmap at ratio 2 counts as 100x50.
            const QSize size = picture.size() / picture.devicePixelRatio();
            // A label with scaled contents stretches its picture to fill the label, so it is not
            // checked.
            if (!label->hasScaledContents() && (size.width() > room.width() || size.height() > room.height())
                && !Excepted(m_pWindow, label, "picture"))
                Fault(label, QStringLiteral("picture %1 larger than its label's %2").arg(SizeText(size), SizeText(room)));
            return;
        }
        const QString text = label->text();
        // Whitespace-only texts show nothing and are skipped.
        if (text.trimmed().isEmpty())
            return;
        const bool rich = label->textFormat() == Qt::RichText
                          || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (!rich) {
            CheckPlainLabel(label, text);
            return;
        }
        if (!label->wordWrap()) {
            CaptionFault(label, text, label->sizeHint(), label->size());
            return;
        }
        // A wrapped text takes the label's width; a word wider than that
        // still sticks out.
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        doc.setTextWidth(room.width());
        const int widest = qCeil(doc.size().width());
        const int height = label->heightForWidth(label->width());
        // The widest line of the document exceeds the room only when a word cannot be broken. The
        // frame and margins (label width minus room width) are added back so the result compares
        // with the label's full size. For example, a label 200 wide with a room 180 wide and a 190
        // px word gives a need of 210, which is a fault.
        CaptionFault(label, text, QSize(widest + label->width() - room.width(), height), label->size());
    }

    // A plain text as QLabel lays it out: inside the frame, the margin and
    // the indent, wrapped at the label's width when it wraps. Line breaks at
    // the end of a top-aligned text add nothing that shows.
    void CheckPlainLabel(QLabel* label, QString text)
    {
        const QFontMetrics fm = label->fontMetrics();
        QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        int indent = label->indent();
        // An indent below zero on a framed label is derived from the font. For example, an 'x'
        // advance of 7 with margin 0 gives an indent of 7.
        if (indent < 0 && label->frameWidth() > 0)
            indent = fm.horizontalAdvance(QLatin1Char('x')) - 2 * label->margin();
        const Qt::Alignment align = label->alignment();
        // The indent narrows the room only for left or right alignment and shortens it only for
        // top or bottom alignment. Centred text keeps the full room.
        if (indent > 0 && (align & (Qt::AlignLeft | Qt::AlignRight)))
            room.setWidth(room.width() - indent);
        if (indent > 0 && (align & (Qt::AlignTop | Qt::AlignBottom)))
            room.setHeight(room.height() - indent);
        if (align & Qt::AlignTop) {
            // Trailing spaces are stripped along with CR and LF, so a top-aligned "Ready\n " is
            // measured as a single line "Ready".
            while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char(' ')))
                text.chop(1);
        }
        const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
        // Unwrapped text is measured in a practically unbounded rectangle so that its natural
        // width shows. Wrapped text is bounded at the room's width, so only its height and any
        // unbreakable word can exceed the room.
        const QRect need = fm.boundingRect(QRect(0, 0, label->wordWrap() ? room.width() : 100000, 100000), flags, text);
        CaptionFault(label, text, need.size(), room.size());
    }

    static QSize TextSize(const QWidget* w, const QString& text)
    {
        // Measured with mnemonics shown, so an '&' that marks a shortcut adds no width.
        return w->fontMetrics().size(Qt::TextShowMnemonic, text);
    }

    // Fills a style option as the button's own painting would, so that the style's contents and
    // click rectangles match what is drawn.
    void CheckButton(QAbstractButton* button)
    {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        QSize need = opt.text.isEmpty() ? QSize(0, 0) : TextSize(button, opt.text);
        if (!opt.icon.isNull()) {
            // The icon is drawn at most at its icon size, never larger than its picture.
            const QSize icon = opt.icon.actualSize(opt.iconSize);
            // The 4 px gap is added only when the button has both text and an icon. For example,
            // text 60x16 with an icon 24x24 needs 88x24.
            need.rwidth() += icon.width() + (opt.text.isEmpty() ? 0 : 4);
            need.setHeight(qMax(need.height(), icon.height()));
        }
        QRect room;
        QSize hit = button->size();
        // For check and radio boxes the room is the text part beside the indicator. Their hit area
        // is the click rectangle clipped to the widget, so a wide box counts only its indicator
        // and text.
        if (qobject_cast<QCheckBox*>(button) != nullptr) {
            room = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, button);
            hit = button->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &opt, button)
                      .intersected(button->rect()).size();
        } else if (qobject_cast<QRadioButton*>(button) != nullptr) {
            room = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, button);
            hit = button->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &opt, button)
                      .intersected(button->rect()).size();
        } else if (qobject_cast<QToolButton*>(button) != nullptr) {
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, button);
            // For example, a margin of 6 insets each side by 3, so a 60x40 tool button leaves
            // 54x34 for its caption.
            room = button->rect().adjusted(margin / 2, margin / 2, -margin / 2, -margin / 2);
        } else {
            // These features can change the contents rectangle the style returns, so they are
            // copied from the push button.
            if (auto* push = qobject_cast<QPushButton*>(button)) {
                if (push->isFlat())
                    opt.features |= QStyleOptionButton::Flat;
                if (push->isDefault())
                    opt.features |= QStyleOptionButton::DefaultButton;
                if (push->menu() != nullptr)
                    opt.features |= QStyleOptionButton::HasMenu;
            }
            room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        }
        // Icon-only buttons are reported under the text "(icon)". A button with neither text nor
        // icon skips the caption check but still gets the hit check.
        if (!opt.text.isEmpty() || !opt.icon.isNull())
            CaptionFault(button, opt.text.isEmpty() ? QStringLiteral("(icon)") : opt.text, need, room.size());
        HitFault(button, hit);
    }

    void CheckCombo(QComboBox* combo)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        // Every item is checked against the edit field, not just the current one, because each can
        // be selected and shown there.
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            if (!text.isEmpty())
                CaptionFault(combo, text, TextSize(combo, text), room.size());
        }
        HitFault(combo, combo->size());
        // The rows of its list are pressed too, each as high as the first.
        if (combo->count() > 0) {
            // Only row 0 is measured, and its size hint stands for the height of every row.
            const int row = combo->view()->sizeHintForRow(0);
            if (row < kMinimumHitSize && !Excepted(m_pWindow, combo, "rows"))
                Fault(combo, QStringLiteral("drop-down rows %1 px high, below %2").arg(row).arg(kMinimumHitSize));
        }
    }

    void CheckLineEdit(QLineEdit* edit)
    {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        // The room is the contents rectangle minus the text margins and the 2 px on each side. The
        // need is measured from displayText, so a password's echo characters are measured as they
        // are shown.
        QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
        room = room.marginsRemoved(edit->textMargins());
        // QLineEdit keeps two pixels each side (its horizontal margin).
        room.adjust(2, 0, -2, 0);
        const QString text = edit->displayText();
        if (!text.isEmpty())
            CaptionFault(edit, text, QSize(edit->fontMetrics().horizontalAdvance(text), edit->fontMetrics().height()),
                         room.size());
        // A read-only edit is a target only when it declares a clicked() signal.
        if (!edit->isReadOnly() || IsClickable(edit))
            HitFault(edit, edit->size());
    }

    void CheckGroupBox(QGroupBox* box)
    {
        if (box->title().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = box->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = box->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        opt.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        // The style sizes the title's rectangle to the text; the box cuts it.
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
        // The fault appears when the title reaches past the box: the full label rect is the need,
        // and its part inside the box is the room.
        CaptionFault(box, box->title(), label.size(), label.intersected(box->rect()).size());
    }

    void CheckTabBar(QTabBar* bar)
    {
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            QStyleOptionTab opt;
            opt.initFrom(bar);
            // Row 0 and the Middle position are fixed here rather than taken from each tab, so the
            // text rect is the style's answer for a middle tab.
            opt.rect = bar->tabRect(i);
            opt.text = bar->tabText(i);
            opt.icon = bar->tabIcon(i);
            opt.iconSize = bar->iconSize();
            opt.shape = bar->shape();
            opt.row = 0;
            opt.position = QStyleOptionTab::Middle;
            if (!opt.text.isEmpty()) {
                const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
                CaptionFault(bar, opt.text, TextSize(bar, opt.text), room.size());
            }
            HitFault(bar, opt.rect.size(), QStringLiteral("tab %1").arg(i));
        }
    }

    void CheckItemView(QAbstractItemView* view)
    {
        // The rows an operator taps: the first visible row stands for all.
        if (!view->isEnabled() || view->model() == nullptr || view->model()->rowCount(view->rootIndex()) == 0)
            return;
        const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
        const QRect row = view->visualRect(first);
        if (row.isEmpty())
            return;
        // A table's row is hit over its whole pitch, its grid line included.
        auto* table = qobject_cast<QTableView*>(view);
        const int pitch = table != nullptr ? table->rowHeight(0) : row.height();
        // The width used is the viewport's, not the row's, so only the row height can fall short.
        HitFault(view, QSize(view->viewport()->width(), pitch), QStringLiteral("a row"));
    }

    static bool IsClickable(const QWidget* w)
    {
        // Any widget whose meta-object declares a clicked() signal, including a label or a custom
        // widget, counts as pressable.
        return w->metaObject()->indexOfSignal("clicked()") >= 0;
    }

    // A control an operator presses, shown and enabled.
    static bool IsPressedControl(const QWidget* w)
    {
        // Visibility is tested again here because CheckOverlaps looks at siblings, and Walk has
        // filtered only the parent.
        if (!w->isVisible() || !w->isEnabled() || w->isWindow())
            return false;
        if (qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr
            || qobject_cast<const QAbstractSpinBox*>(w) != nullptr)
            return true;
        if (auto* edit = qobject_cast<const QLineEdit*>(w))
            return !edit->isReadOnly() || IsClickable(w);
        return IsClickable(w);
    }

    // Where a control takes presses, in its parent's coordinates: a check or
    // radio box on its indicator and text only.
    static QRect HitRectOf(QWidget* w)
    {
        QStyleOptionButton opt;
        opt.initFrom(w);
        QStyle::SubElement click = QStyle::SE_CustomBase;
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            opt.text = check->text();
            click = QStyle::SE_CheckBoxClickRect;
        } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            opt.text = radio->text();
            click = QStyle::SE_RadioButtonClickRect;
        }
        if (click == QStyle::SE_CustomBase)
            return w->geometry();
        // The click rect is in widget coordinates. It is clipped to the widget and then shifted by
        // pos() into the parent's coordinates, the same space as geometry() uses for other
        // controls.
        return w->style()->subElementRect(click, &opt, w).intersected(w->rect()).translated(w->pos());
    }

    // Two controls of one parent whose hit areas meet: a press meant for the
    // one may land on the other.
    void CheckOverlaps(QWidget* parent)
    {
        // Only direct children of one parent are compared, so controls in different parents never
        // count as overlapping.
        QList<QWidget*> controls;
        for (QObject* child : parent->children()) {
            auto* cw = qobject_cast<QWidget*>(child);
            if (cw != nullptr && IsPressedControl(cw))
                controls << cw;
        }
        // Each pair is tested once, so n controls give n(n-1)/2 tests. The fault is put on the
        // later child and names the earlier one.
        for (int i = 0; i < controls.size(); ++i) {
            for (int j = i + 1; j < controls.size(); ++j) {
                if (!HitRectOf(controls[i]).intersects(HitRectOf(controls[j])))
                    continue;
                if (Excepted(m_pWindow, controls[j], "overlap") || Excepted(m_pWindow, controls[i], "overlap"))
                    continue;
                const QString other = controls[i]->objectName().isEmpty()
                                          ? QString::fromLatin1(controls[i]->metaObject()->className())
                                          : controls[i]->objectName();
                Fault(controls[j], QStringLiteral("hit area overlaps that of %1").arg(other));
            }
        }
    }

    // Placement is checked for every widget. After that the first matching type wins, so QLabel
    // and QAbstractButton are tested before the broader fallback that any widget with a clicked()
    // signal gets.
    void CheckWidget(QWidget* w)
    {
        CheckPlacement(w);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            CheckLabel(label);
            if (IsClickable(label))
                HitFault(label, label->size());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            CheckButton(button);
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            CheckCombo(combo);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            CheckLineEdit(edit);
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            CheckGroupBox(box);
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            CheckTabBar(bar);
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
            // No hit check is made for a slider that belongs to a scroll area, either directly or
            // through an intermediate container, or for one without a parent.
            if (qobject_cast<QAbstractScrollArea*>(slider->parentWidget()) == nullptr
                && slider->parentWidget() != nullptr
                && qobject_cast<QAbstractScrollArea*>(slider->parentWidget()->parentWidget()) == nullptr)
                HitFault(slider, slider->size());
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            HitFault(spin, spin->size());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            CheckItemView(view);
        } else if (IsClickable(w)) {
            HitFault(w, w->size());
        }
    }

    QWidget* m_pWindow;
    QStringList& m_Faults;
};

}  // namespace

QStringList ScreenFaults(const QList<QWidget*>& windows)
{
    QList<QWidget*> shown = windows;
    // An empty list means all visible top-level widgets except menus. The same rule is used in
    // ScreenTexts.
    if (shown.isEmpty()) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && qobject_cast<QMenu*>(w) == nullptr)
                shown << w;
        }
    }
    QStringList faults;
    for (QWidget* window : shown) {
        Checker checker(window, faults);
        checker.Walk(window);
    }
    return faults;
}

// ---- texts in the screen's language ---------------------------------------------------

namespace {

// Words every language writes alike: units, abbreviations and names.
const char* const kWrittenAlike[] = {
    "mm", "USB", "TOF", "DHCP", "IP", "PDF", "PET", "PP", "OK", "Windows", "Wi-Fi", "eth0", "wlan0",
};

// Texts an operator reads in English on purpose, or that are data rather
// than captions: a window class ("*" any), the object name (a trailing "*"
// matches any end), the language (-1 any), the text ("" any), and why.
struct TextException
{
    const char* window;
    const char* object;
    // Languages are numbered as UntranslatedTexts receives them; the entries here use 2 for
    // Spanish, 3 for German and 4 for French.
    int language;
    const char* text;
    const char* reason;
};

// Read by TextExcepted. An entry with an empty text spares every text of the matched widget in
// that language.
const TextException kTextExceptions[] = {
    // Each language is named in its own words in the language list.
    {"dialog_main_ukt", "cmbLanguage", -1, "", "each language in its own name"},
    // Data, not captions: the serial number, the firmware line's version.
    {"dialog_main_ukt", "strPrinterSn_2", -1, "", "the printer's serial number"},
    // The text tables give these rows the English words on purpose.
    {"dialog_main_ukt", "lblInk_sts", 3, "", "the German row of the text table keeps NO INK and LOW INK"},
    {"dialog_main_ukt", "lbl_PaperStatus", 3, "", "the German row of the text table calls the media Media"},
    // Words that are the same in the language as in English (in any case).
    {"*", "*", 2, "Normal", "the same word in Spanish"},
    {"*", "*", 3, "Normal", "the same word in German"},
    {"*", "*", 2, "Sensor", "the same word in Spanish"},
    {"*", "*", 3, "Sensor", "the same word in German"},
    {"*", "*", 3, "System", "the same word in German"},
    {"*", "*", 3, "Pause", "the same word in German"},
    {"*", "*", 3, "Firmware", "the same word in German"},
    {"*", "*", 4, "Image", "the same word in French"},
    {"*", "*", 4, "Pause", "the same word in French"},
    {"*", "*", 2, "min", "the minute's symbol in Spanish"},
    {"*", "*", 3, "min", "the minute's symbol in German"},
    {"*", "*", 4, "min", "the minute's symbol in French"},
};

bool TextExcepted(const QString& path, int language, const QString& text)
{
    const QString window = path.section(QLatin1Char('/'), 0, 0);
    // The window is the first path section, which is the class PathOf put there. The object is the
    // last section with any "#i" item suffix removed, so "dialog_main_ukt/.../cmbLanguage#2"
    // matches "cmbLanguage".
    const QString object = path.section(QLatin1Char('/'), -1).section(QLatin1Char('#'), 0, 0);
    for (const TextException& e : kTextExceptions) {
        if (qstrcmp(e.window, "*") != 0 && window != QLatin1String(e.window))
            continue;
        const QString pattern = QString::fromLatin1(e.object);
        const bool objectMatches = pattern.endsWith(QLatin1Char('*')) ? object.startsWith(pattern.chopped(1))
                                                                      : object == pattern;
        if (!objectMatches || (e.language >= 0 && e.language != language))
            continue;
        // The whole text is compared, not single words, and case is ignored: "Normal" spares
        // "NORMAL" but not "Normal mode".
        if (*e.text == '\0' || text.compare(QString::fromUtf8(e.text), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The words of `text` in Latin letters that are not written alike in every
// language.
QStringList EnglishWordsOf(const QString& text)
{
    // A word starts with a Latin letter, is at least two characters long, and ends with a letter
    // or digit, so single letters and bare numbers are never reported. For example, "Wi-Fi 5 GHz"
    // yields "Wi-Fi", which is written alike, and "GHz", which is kept.
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9'-]*[A-Za-z0-9]"));
    QStringList words;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const QString w = it.next().captured(0);
        bool alike = false;
        for (const char* a : kWrittenAlike)
            alike = alike || w == QLatin1String(a);
        if (!alike)
            words << w;
    }
    return words;
}

QString PlainTextOf(const QString& text, Qt::TextFormat format)
{
    // Uses the same rich-text decision as CheckLabel, so a label's text is read the way it is
    // displayed.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    return text;
}

void CollectTexts(QWidget* w, QWidget* window, QMap<QString, QString>& out)
{
    if (!w->isVisible())
        return;
    const QString path = PathOf(w, window);
    const auto put = [&](const QString& where, QString text) {
        // Every '&' is removed, both mnemonic markers and literal ones, before the text is stored.
        text.remove(QLatin1Char('&'));
        if (!text.trimmed().isEmpty())
            out.insert(where, text);
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->pixmap(Qt::ReturnByValue).isNull())
            put(path, PlainTextOf(label->text(), label->textFormat()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        put(path, button->text());
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
        put(path, box->title());
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->isTabVisible(i))
                put(path + QStringLiteral("#%1").arg(i), bar->tabText(i));
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i)
            put(path + QStringLiteral("#%1").arg(i), combo->itemText(i));
        // A combo's items are all collected, and its children are not entered, so the line edit of
        // an editable combo adds no second entry.
        return;
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // Password and other hidden echo modes are left out.
        if (edit->echoMode() == QLineEdit::Normal)
            put(path, edit->text());
    }
    // A spin box's inner line edit is not collected.
    if (qobject_cast<QAbstractSpinBox*>(w) != nullptr)
        return;
    for (QObject* child : w->children()) {
        auto* cw = qobject_cast<QWidget*>(child);
        // Keys are paths, so when two unnamed siblings of the same class give the same path, the
        // later insert replaces the earlier text.
        if (cw != nullptr && !cw->isWindow())
            CollectTexts(cw, window, out);
    }
}

}  // namespace

QMap<QString, QString> ScreenTexts(const QList<QWidget*>& windows)
{
    QList<QWidget*> shown = windows;
    if (shown.isEmpty()) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && qobject_cast<QMenu*>(w) == nullptr)
                shown << w;
        }
    }
    QMap<QString, QString> texts;
    for (QWidget* window : shown)
        CollectTexts(window, window, texts);
    return texts;
}

// Reports each shown text that contains Latin words not written alike. For Korean, Chinese and
// Japanese any such word counts; for other languages only a text identical to the English one at
// the same path counts. For example, Spanish showing "Start" where English shows "Start" gives ':
// "Start" in English (Start)', while German "Pause" is spared by its exception.
QStringList UntranslatedTexts(const QMap<QString, QString>& english, const QMap<QString, QString>& shown, int language)
{
    // Korean, Chinese and Japanese: a word in Latin letters is English.
    const bool ownScript = language == 1 || language == 5 || language == 6;
    QStringList faults;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const QStringList words = EnglishWordsOf(it.value());
        if (words.isEmpty())
            continue;
        // A path missing from the English map is never "same", so for Latin-script languages it is
        // not reported.
        const bool same = english.contains(it.key()) && english.value(it.key()) == it.value();
        if (!ownScript && !same)
            continue;
        if (TextExcepted(it.key(), language, it.value()))
            continue;
        faults << QStringLiteral("%1: %2 in English (%3)")
                      .arg(it.key(), Quoted(it.value()), words.join(QLatin1Char(' ')));
    }
    return faults;
}

bool ReportScreenFaults(const QString& shot, const QList<QWidget*>& windows)
{
    const QStringList faults = ScreenFaults(windows);
    for (const QString& f : faults)
        std::fprintf(stderr, "screen check: %s: %s\n", qPrintable(shot), qPrintable(f));
    const QString log = qEnvironmentVariable("SHOT_FAULTS_LOG");
    // Without faults the result is true. With faults but no log named, it is false after printing.
    if (faults.isEmpty() || log.isEmpty())
        return faults.isEmpty();
    QFile out(log);
    if (!out.open(QIODevice::Append))
        return false;
    for (const QString& f : faults)
        out.write((shot + QStringLiteral(": ") + f + QLatin1Char('\n')).toUtf8());
    return true;
}
