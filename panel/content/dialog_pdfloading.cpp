/*
 * Builds the empty PDF-loading dialog from its form and frees the form when destroyed.
 */
#include "dialog_pdfloading.h"

#include "ui_dialog_pdfloading.h"

Dialog_pdfloading::Dialog_pdfloading(QWidget* parent) : QDialog(parent), ui(new Ui::Dialog_pdfloading)
{
    ui->setupUi(this);
}

Dialog_pdfloading::~Dialog_pdfloading()
{
    delete ui;
}
