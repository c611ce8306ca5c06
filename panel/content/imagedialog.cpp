#include "imagedialog.h"

ImageDialog::ImageDialog(QWidget* parent) : QDialog(parent) {}
