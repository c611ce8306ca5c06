// The image print screen's "QA" button: the factory test hub.
#include "imagedialog.h"
#include "printer_test.h"

void ImageDialog::on_btnQAVal_clicked()
{
    printer_test hub(this);
    hub.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    hub.setModal(true);
    hub.exec();
}
