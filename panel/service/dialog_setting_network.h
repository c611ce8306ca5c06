// dialog_setting_network.h - the full-screen "Network Settings" dialog
// (adaptor, addresses, Wi-Fi name and password). So far it shows its title
// and a Close button; the settings come with the dialog's own work.
#ifndef TAVOLIN_DIALOG_SETTING_NETWORK_H
#define TAVOLIN_DIALOG_SETTING_NETWORK_H

#include <QDialog>

class Dialog_setting_network : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_setting_network(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_DIALOG_SETTING_NETWORK_H
