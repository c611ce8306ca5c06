#include "vorelradiobtdialog.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "caption_fit.h"
#include "touch_area.h"

vorelRadiobtDialog::vorelRadiobtDialog(QWidget* parent) : QDialog(parent)
{
    setFixedSize(500, 210);
    setStyleSheet(QStringLiteral("QDialog{border:2px solid;border-color:gray;}"));

    auto* layout = new QVBoxLayout(this);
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
    m_pBtnClose->setGeometry(390, 140, 90, 50);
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
