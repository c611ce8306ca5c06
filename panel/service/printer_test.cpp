#include "printer_test.h"

printer_test::printer_test(QWidget* parent) : QDialog(parent) {}
