#include "numkeydialog.h"

#include <QDebug>
#include <QLineEdit>
#include <QPushButton>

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
    if (target != nullptr)
        ui->lineEdit->setText(target->text());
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
    m_strBuffer += key->text();
    ShowBuffer();
}

void numkeyDialog::on_clear_clicked()
{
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
    m_strBuffer.chop(1);
    ShowBuffer();
}
