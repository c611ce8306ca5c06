// Shows TavolinApp's About dialog as it runs, fading in: nothing in the
// program opens it, so the screenshot script starts it here.
#include "dialog_information.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Dialog_information about;
    return about.exec() == QDialog::Accepted ? 0 : 1;
}
