#include "printer_test.h"

#include "cplaceholderscreen.h"

printer_test::printer_test(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Factory Test"));
}
