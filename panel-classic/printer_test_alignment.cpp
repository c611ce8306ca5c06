// The hub's alignment button in appUkt: the older alignment dialog, without
// a parent, run modally and destroyed.
#include "printer_test.h"

#include "dialog_headalignment.h"

void printer_test::on_btn_Alignment_clicked()
{
    dialog_headalignment alignment(nullptr);
    alignment.exec();
}
