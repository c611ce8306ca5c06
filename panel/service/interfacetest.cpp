#include "interfacetest.h"

#include "cplaceholderscreen.h"

interfaceTest::interfaceTest(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("Interface Test"));
}
