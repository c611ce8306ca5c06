#include "lcdtest.h"

#include "cplaceholderscreen.h"

LcdTest::LcdTest(QWidget* parent) : QDialog(parent)
{
    SetUpPlaceholderScreen(*this, QStringLiteral("LCD Test"));
}
