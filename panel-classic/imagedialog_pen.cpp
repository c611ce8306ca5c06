// The older image print screen has no pen line: its status tick asks the
// printer for nothing and shows no pen values.
#include "imagedialog.h"

void ImageDialog::ShowPenValues()
{
}
