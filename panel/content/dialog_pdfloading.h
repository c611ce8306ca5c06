// dialog_pdfloading.h - an empty dialog of the PDF page loader's set; no
// screen opens it.
#ifndef TAVOLIN_DIALOG_PDFLOADING_H
#define TAVOLIN_DIALOG_PDFLOADING_H

#include <QDialog>

namespace Ui {
class Dialog_pdfloading;
}

class Dialog_pdfloading : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_pdfloading(QWidget* parent = nullptr);
    ~Dialog_pdfloading() override;

private:
    Ui::Dialog_pdfloading* ui;
};

#endif  // TAVOLIN_DIALOG_PDFLOADING_H
