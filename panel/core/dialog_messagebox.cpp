/*
 * Shows the given text in lblDesc, keeps a copy in m_strText for callers to read, and closes when
 * btnOK is clicked.
 */
#include "dialog_messagebox.h"
#include "ui_dialog_messagebox.h"

Dialog_MessageBox::Dialog_MessageBox(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_MessageBox)
{
    ui->setupUi(this);
}

Dialog_MessageBox::~Dialog_MessageBox()
{
    delete ui;
}

void Dialog_MessageBox::setMessageBoxText(const QString& text)
{
    ui->lblDesc->setText(text);
    m_strText = text;
}

void Dialog_MessageBox::on_btnOK_clicked()
{
    close();
}
