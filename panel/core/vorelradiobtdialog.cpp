#include "vorelradiobtdialog.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "caption_fit.h"
#include "touch_area.h"

namespace {

constexpr int DIALOG_WIDTH = 500;
constexpr int DIALOG_HEIGHT = 210;
// Close stands at the bottom right, beside the lowest rows; the rows keep
// this much room right of them.
constexpr int CLOSE_X = 390;
const QRect kCloseGeometry(CLOSE_X, 140, 90, 50);
constexpr int CLOSE_GAP = 10;
constexpr int CLOSE_RIGHT_ROOM = DIALOG_WIDTH - CLOSE_X + CLOSE_GAP;

}  // namespace

vorelRadiobtDialog::vorelRadiobtDialog(QWidget* parent) : QDialog(parent)
{
    setFixedSize(DIALOG_WIDTH, DIALOG_HEIGHT);
    setStyleSheet(QStringLiteral("QDialog{border:2px solid;border-color:gray;}"));

    // The rows end left of Close, which stands beside the lowest ones.
    auto* layout = new QVBoxLayout(this);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(margins.left(), margins.top(), CLOSE_RIGHT_ROOM, margins.bottom());
    for (int i = 0; i < RADIO_ITEM_COUNT; ++i) {
        m_pRadio[i] = new QRadioButton(QStringLiteral("&Radio Button %1").arg(i + 1), this);
        m_pRadio[i]->setStyleSheet(QStringLiteral(
            "QRadioButton{font: 16pt;} QRadioButton::indicator { width: 16px; height: 16px;};"));
        layout->addWidget(m_pRadio[i]);
        m_pRadio[i]->hide();
        connect(m_pRadio[i], &QRadioButton::clicked, this, &vorelRadiobtDialog::eventChange1);
    }
    m_pRadio[0]->setChecked(true);

    m_pBtnClose = new QPushButton(QStringLiteral("Close"), this);
    m_pBtnClose->setGeometry(kCloseGeometry);
    m_pBtnClose->setStyleSheet(QStringLiteral("QPushButton{font: 16pt;};"));
    connect(m_pBtnClose, &QPushButton::clicked, this, &vorelRadiobtDialog::eventClose);
    // The radio rows are hit across their whole height.
    WidenHitAreas(this);
}

void vorelRadiobtDialog::setButtonItem(QStringList items, int count)
{
    for (QRadioButton* radio : m_pRadio)
        radio->hide();
    // A caller's count larger than its list must not read past the list.
    for (int i = 0; i < count && i < RADIO_ITEM_COUNT && i < items.size(); ++i) {
        m_pRadio[i]->setText(items.at(i));
        m_pRadio[i]->show();
        FitCaption(m_pRadio[i]);
    }
}

void vorelRadiobtDialog::setCheckedItem(int index)
{
    if (index < 0 || index >= RADIO_ITEM_COUNT)
        return;
    m_pRadio[index]->setChecked(true);
    m_iCheckedItem = index;
}

void vorelRadiobtDialog::eventChange1()
{
    for (int i = 0; i < RADIO_ITEM_COUNT; ++i) {
        if (m_pRadio[i]->isChecked()) {
            m_iCheckedItem = i;
            return;
        }
    }
}

void vorelRadiobtDialog::eventClose()
{
    close();
}
