#include "numkeydialog.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "ui_numkeydialog.h"

numkeyDialog::numkeyDialog(QWidget* parent) : QDialog(parent), ui(new Ui::numkeydialog)
{
    ui->setupUi(this);
    QPushButton* const keys[] = {ui->Button0, ui->Button1, ui->Button2, ui->Button3, ui->Button4,
                                 ui->Button5, ui->Button6, ui->Button7, ui->Button8, ui->Button9,
                                 ui->ButtonDot, ui->Button_m, ui->Button_p};
    for (QPushButton* key : keys)
        connect(key, &QPushButton::clicked, this, &numkeyDialog::keyboardHandler);

    m_strBuffer = QStringLiteral("0");
    m_pTargetEdit = nullptr;
    ui->lineEdit->setFocus();
}

numkeyDialog::~numkeyDialog()
{
    delete ui;
}

void numkeyDialog::setLineEdit(QLineEdit* target)
{
    m_pTargetEdit = target;
    // The display's textChanged takes the text into the buffer; an empty
    // field changes nothing and the buffer stays "0".
    if (target != nullptr) {
        ui->lineEdit->setText(target->text());
        PlaceBeside(target);
    }
    m_bFresh = true;
    // Typed on a keyboard, too, the first key replaces the old value.
    ui->lineEdit->selectAll();
}

namespace {

// The caption that names `field`: its buddy label, else the nearest label
// on its left in the same row, else the nearest one just above it (global
// coordinates; an empty rectangle when there is none).
QRect CaptionOf(const QWidget* field)
{
    const QRect at(field->mapToGlobal(QPoint(0, 0)), field->size());
    QRect best;
    int bestDistance = 0;
    QRect above;
    int aboveDistance = 0;
    for (const QLabel* label : field->window()->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(field->window()) || label->text().trimmed().isEmpty())
            continue;
        const QRect r(label->mapToGlobal(QPoint(0, 0)), label->size());
        if (label->buddy() == field)
            return r;
        const bool sameRow = r.top() < at.bottom() && r.bottom() > at.top();
        if (sameRow && r.right() <= at.left() + 2) {
            const int distance = at.left() - r.right();
            if (best.isNull() || distance < bestDistance) {
                best = r;
                bestDistance = distance;
            }
        } else if (r.bottom() <= at.top() + 2 && r.left() < at.right() && r.right() > at.left()) {
            const int distance = at.top() - r.bottom();
            if (above.isNull() || distance < aboveDistance) {
                above = r;
                aboveDistance = distance;
            }
        }
    }
    return best.isNull() ? above : best;
}

}  // namespace

void numkeyDialog::PlaceBeside(QLineEdit* target)
{
    // The screen the field is on; a window larger than it (a display that
    // does not stand for the panel's) bounds the room instead.
    const QWidget* window = target->window();
    QScreen* screen = window->windowHandle() != nullptr ? window->windowHandle()->screen()
                                                        : QGuiApplication::primaryScreen();
    QRect room = window->frameGeometry();
    if (screen != nullptr)
        room = room.united(screen->geometry());
    const QRect field(target->mapToGlobal(QPoint(0, 0)), target->size());
    const QRect keep = field.united(CaptionOf(target));
    const QSize pad = frameGeometry().size().expandedTo(size());
    // Below, above, right of, left of what it must not cover; the first
    // place that fits the screen, else the one that covers least of it.
    const QPoint centre = keep.center();
    const QPoint candidates[] = {
        {centre.x() - pad.width() / 2, keep.bottom() + 1},
        {centre.x() - pad.width() / 2, keep.top() - pad.height()},
        {keep.right() + 1, centre.y() - pad.height() / 2},
        {keep.left() - pad.width(), centre.y() - pad.height() / 2},
    };
    QRect chosen;
    int least = -1;
    for (QPoint p : candidates) {
        p.setX(qBound(room.left(), p.x(), room.right() + 1 - pad.width()));
        p.setY(qBound(room.top(), p.y(), room.bottom() + 1 - pad.height()));
        const QRect r(p, pad);
        const QRect over = r.intersected(keep);
        const int covered = over.isEmpty() ? 0 : over.width() * over.height();
        if (least < 0 || covered < least) {
            chosen = r;
            least = covered;
        }
        if (covered == 0)
            break;
    }
    move(chosen.topLeft());
}

void numkeyDialog::KeyboardSetText(QString text)
{
    m_strBuffer = text;
    ShowBuffer();
}

void numkeyDialog::ShowBuffer()
{
    ui->lineEdit->setText(m_strBuffer);
}

void numkeyDialog::keyboardHandler()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (key == nullptr)
        return;
    if (m_bFresh)
        m_strBuffer.clear();
    m_bFresh = false;
    m_strBuffer += key->text();
    ShowBuffer();
}

void numkeyDialog::on_clear_clicked()
{
    // The "0" it shows is no digit typed: the next key replaces it too.
    m_bFresh = true;
    m_strBuffer = QStringLiteral("0");
    ShowBuffer();
}

void numkeyDialog::on_enterButton_clicked()
{
    qDebug() << "enter" << m_strBuffer;
    if (m_pTargetEdit != nullptr) {
        if (m_strBuffer.isEmpty() || m_strBuffer == QLatin1String("0")) {
            qDebug() << "set default 0";
            m_pTargetEdit->setText(QStringLiteral("01"));
        }
        if (!m_strBuffer.isEmpty() && !m_strBuffer.at(0).isDigit())
            m_pTargetEdit->setText(QStringLiteral("1"));
        m_pTargetEdit->setText(m_strBuffer);
    }
    m_strBuffer = QStringLiteral("0");
    ShowBuffer();
    close();
}

void numkeyDialog::on_cancel_clicked()
{
    close();
}

void numkeyDialog::on_lineEdit_textChanged(const QString& text)
{
    // An edit in the display itself (not the pad showing its buffer).
    if (text != m_strBuffer)
        m_bFresh = false;
    m_strBuffer = text;
    ui->lineEdit->setText(m_strBuffer);
}

void numkeyDialog::on_lineEdit_returnPressed()
{
    if (m_pTargetEdit != nullptr)
        m_pTargetEdit->setText(m_strBuffer);
    m_strBuffer.clear();
    ShowBuffer();
    close();
}

void numkeyDialog::on_backButton_clicked()
{
    m_bFresh = false;
    m_strBuffer.chop(1);
    ShowBuffer();
}
