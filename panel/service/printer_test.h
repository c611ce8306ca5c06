// printer_test.h - the factory test hub (edition selection, endurance tests),
// opened by the main screen's developer button and by the hidden corner after
// the developer code. So far it shows its title and a Close button; its form
// and tests come with the hub's own work.
#ifndef TAVOLIN_PRINTER_TEST_H
#define TAVOLIN_PRINTER_TEST_H

#include <QDialog>

class printer_test : public QDialog
{
    Q_OBJECT

public:
    explicit printer_test(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_PRINTER_TEST_H
