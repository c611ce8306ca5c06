// The menu of appTavolin has only the five buttons of its form; the older
// build replaces this file to add its own.
#include "dialog_qal_menu.h"

void dialog_qal_menu::SetUpExtraButtons() {}
