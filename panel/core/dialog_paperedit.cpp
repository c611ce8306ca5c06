/*
 * Sets up the paper list dialog. The constructor builds the form, sizes the list's three columns,
 * empties the list, then widens touch areas and fits captions. The destructor frees the form.
 */
#include "dialog_paperedit.h"
#include "caption_fit.h"
#include "touch_area.h"
#include "ui_dialog_paperedit.h"

dialog_paperedit::dialog_paperedit(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::dialog_paperedit)
{
    ui->setupUi(this);
    // Widths are in pixels: 300 for the first column and 150 for each of the other two, 600 in
    // all.
    ui->twPaperList->setColumnWidth(0, 300);
    ui->twPaperList->setColumnWidth(1, 150);
    ui->twPaperList->setColumnWidth(2, 150);
    ui->twPaperList->setRowCount(0);
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

dialog_paperedit::~dialog_paperedit()
{
    delete ui;
}

void dialog_paperedit::on_btnRegister_clicked() {}

void dialog_paperedit::on_btnModify_clicked() {}

void dialog_paperedit::on_Delete_clicked() {}

void dialog_paperedit::on_RadioUnit_clicked()
{
    if (ui->radioUnitMM->isChecked())
        qDebug("[RIR][INFO]%s:  MM radio Checked", __FUNCTION__);
    if (ui->radioUnitINCH->isChecked())
        qDebug("[RIR][INFO]%s:  INCH radio Checked", __FUNCTION__);
}
