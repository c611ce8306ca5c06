#include "touch_area.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVector>

namespace {

const char kTouchAreaProperty[] = "touchArea";
const char kFilterName[] = "touchAreaFilter";

// The control's rectangle grown to kTouchSize about its centre; at an edge
// of its parent it grows away from the edge instead, and it never leaves the
// parent.
QRect TouchAreaOf(const QWidget* control)
{
    const QRect parent = control->parentWidget()->rect();
    QRect area = control->geometry();
    const int dx = qMax(0, kTouchSize - area.width());
    const int dy = qMax(0, kTouchSize - area.height());
    area.adjust(-dx / 2, -dy / 2, dx - dx / 2, dy - dy / 2);
    if (area.left() < parent.left())
        area.moveLeft(qMin(parent.left(), control->geometry().left()));
    if (area.top() < parent.top())
        area.moveTop(qMin(parent.top(), control->geometry().top()));
    if (area.right() > parent.right())
        area.moveRight(qMax(parent.right(), control->geometry().right()));
    if (area.bottom() > parent.bottom())
        area.moveBottom(qMax(parent.bottom(), control->geometry().bottom()));
    return area.intersected(parent);
}

// Watches one parent for presses beside its small controls, and the controls
// for moves that change their touch areas.
class CTouchAreaFilter : public QObject
{
public:
    explicit CTouchAreaFilter(QWidget* parent) : QObject(parent) { setObjectName(QLatin1String(kFilterName)); }

    void Add(QWidget* control)
    {
        if (m_Controls.contains(control))
            return;
        m_Controls << control;
        control->setProperty(kTouchAreaProperty, TouchAreaOf(control));
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent()) {
            if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
                auto* control = static_cast<QWidget*>(watched);
                control->setProperty(kTouchAreaProperty, TouchAreaOf(control));
            }
            return false;
        }
        // A parent laid out after the form was built (a tab page) bounds the
        // areas anew.
        if (event->type() == QEvent::Resize) {
            for (const QPointer<QWidget>& control : m_Controls) {
                if (control != nullptr)
                    control->setProperty(kTouchAreaProperty, TouchAreaOf(control));
            }
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto* press = static_cast<QMouseEvent*>(event);
            QWidget* control = press->button() == Qt::LeftButton ? At(press->pos()) : nullptr;
            if (control == nullptr)
                return false;
            m_bReleaseTaken = true;
            Press(control);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && m_bReleaseTaken) {
            m_bReleaseTaken = false;
            return true;
        }
        return false;
    }

private:
    // The shown, enabled control whose touch area holds `pos`, the nearest
    // when areas meet.
    QWidget* At(const QPoint& pos) const
    {
        QWidget* best = nullptr;
        int bestDistance = 0;
        for (const QPointer<QWidget>& control : m_Controls) {
            if (control == nullptr || !control->isVisible() || !control->isEnabled())
                continue;
            if (!TouchAreaOf(control).contains(pos))
                continue;
            const int distance = (control->geometry().center() - pos).manhattanLength();
            if (best == nullptr || distance < bestDistance) {
                best = control;
                bestDistance = distance;
            }
        }
        return best;
    }

    static void Press(QWidget* control)
    {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->click();
            return;
        }
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            combo->showPopup();
            return;
        }
        // A field: the press and release it would have had at its centre.
        const QPointF centre = QRectF(control->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(control, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(control, &release);
    }

    QVector<QPointer<QWidget>> m_Controls;
    bool m_bReleaseTaken = false;
};

// A combo box's drop-down rows, each at least kTouchSize high.
class CTouchRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        hint.setHeight(qMax(hint.height(), kTouchSize));
        return hint;
    }
};

void TallenDropDownRows(QComboBox* combo)
{
    if (dynamic_cast<CTouchRowDelegate*>(combo->itemDelegate()) == nullptr)
        combo->setItemDelegate(new CTouchRowDelegate(combo));
}

bool IsPressed(const QWidget* w)
{
    if (qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr)
        return true;
    // Fields that a tap opens a pad or keyboard on report it with clicked();
    // the others are pressed when they take typing.
    auto* field = qobject_cast<const QLineEdit*>(w);
    return field != nullptr && (!field->isReadOnly() || w->metaObject()->indexOfSignal("clicked()") >= 0);
}

}  // namespace

void WidenHitArea(QWidget* control)
{
    QWidget* parent = control->parentWidget();
    if (parent == nullptr || control->isWindow())
        return;
    if (auto* combo = qobject_cast<QComboBox*>(control))
        TallenDropDownRows(combo);
    // A check or radio box is hit on its indicator and text only: the rest of
    // its box is handed on to its parent too.
    const bool box = qobject_cast<QCheckBox*>(control) != nullptr || qobject_cast<QRadioButton*>(control) != nullptr;
    if (!box && control->width() >= kTouchSize && control->height() >= kTouchSize)
        return;
    auto* filter = parent->findChild<CTouchAreaFilter*>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly);
    if (filter == nullptr) {
        filter = new CTouchAreaFilter(parent);
        parent->installEventFilter(filter);
    }
    filter->Add(control);
}

void WidenHitAreas(QWidget* form)
{
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isWindow() && IsPressed(w) && qobject_cast<QComboBox*>(w->parentWidget()) == nullptr)
            WidenHitArea(w);
    }
}
