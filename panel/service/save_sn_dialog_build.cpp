// The serial dialog as appTavolin has it: the whole form, a record built from
// the program's copy of both flags, and a reload request after the save
// button. The older panel build replaces this file.
#include "save_sn_dialog.h"

void save_sn_dialog::AdaptFormToBuild() {}

bool save_sn_dialog::KeepStoredBytes(ctrl_mtd& /*flash*/, QByteArray& /*record*/)
{
    return true;
}

bool save_sn_dialog::SaveButtonReloads()
{
    return true;
}
