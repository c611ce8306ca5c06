// save_sn_dialog.h - the entry of the serial number into the factory
// record, opened from the factory test hub.
// So far it shows its title and a Close button; its own work replaces that.
#ifndef TAVOLIN_SAVE_SN_DIALOG_H
#define TAVOLIN_SAVE_SN_DIALOG_H

#include <QDialog>

class save_sn_dialog : public QDialog
{
    Q_OBJECT

public:
    explicit save_sn_dialog(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_SAVE_SN_DIALOG_H
