// bootingcheck.h - the check of the firmware modules at start-up,
// opened from the factory test hub.
// So far it shows its title and a Close button; its own work replaces that.
#ifndef TAVOLIN_BOOTINGCHECK_H
#define TAVOLIN_BOOTINGCHECK_H

#include <QDialog>

class BootingCheck : public QDialog
{
    Q_OBJECT

public:
    explicit BootingCheck(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_BOOTINGCHECK_H
