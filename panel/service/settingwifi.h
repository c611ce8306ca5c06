// settingwifi.h - the Wi-Fi scan and mode dialog (station network or
// hotspot). So far it shows its title and a Close button; the scan and the
// choice come with the dialog's own work.
#ifndef TAVOLIN_SETTINGWIFI_H
#define TAVOLIN_SETTINGWIFI_H

#include <QDialog>

class SettingWifi : public QDialog
{
    Q_OBJECT

public:
    explicit SettingWifi(QWidget* parent = nullptr);
};

#endif  // TAVOLIN_SETTINGWIFI_H
