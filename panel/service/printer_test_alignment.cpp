// The hub's alignment button: a file of its own, since the older panel build
// opens its own alignment dialog, which has no factory mode.
#include "printer_test.h"

#include "dialog_headalignment.h"

void printer_test::on_btn_Alignment_clicked()
{
    // Without a parent and without the service flags: the alignment dialog
    // is a screen of its own, here in the mode where its saves also become
    // the factory defaults.
    dialog_headalignment alignment(nullptr);
    alignment.SetbUseFactorySave(true);
    alignment.exec();
}
