// interfacetest.h - the check of the printer's interfaces (network,
// USB), opened from the factory test hub.
// So far it shows its title and a Close button; its own work replaces that.
#ifndef TAVOLIN_INTERFACETEST_H
#define TAVOLIN_INTERFACETEST_H

#include <QDialog>

class interfaceTest : public QDialog
{
    Q_OBJECT

public:
    explicit interfaceTest(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_INTERFACETEST_H
