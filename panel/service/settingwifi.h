// settingwifi.h - the Wi-Fi dialog: scans "wlan0", lists the networks with
// a signal icon (the associated one in green) and lets the user pick one to
// join as a station, or switch the printer to a mobile hotspot. It changes
// no setting itself: the caller reads accepted and, when it is set, mode,
// SSID and security after exec().
#ifndef TAVOLIN_SETTINGWIFI_H
#define TAVOLIN_SETTINGWIFI_H

#include <QDialog>
#include <QString>

#include "wifiscanner.h"

namespace Ui {
class SettingWifi;
}

// The interface the dialog works on and the ESSID it is associated with,
// found by the last scan (empty after a failed one); the status dialog gets
// both.
extern char wifi_ifname[128];
extern char connectedessid[128];

class SettingWifi : public QDialog
{
    Q_OBJECT

public:
    explicit SettingWifi(QWidget* parent = nullptr);
    ~SettingWifi() override;

    void setInit(int mode);

    void scan_wifi();
    void do_scan(int skfd, iwrange* range);
    void listChanged(wireless_scan* result, char* essid, iwrange* range);

    // 1 station, 0 hotspot. Station until setInit says otherwise: the form's
    // captions show station mode, and two callers never call setInit.
    int mode = 1;
    QString SSID;
    // 0 unless Ok chose a network (the hotspot button leaves it).
    int security = 0;
    bool accepted = false;
    // 0 after a scan that failed because the network is down.
    int interfaceUp = 1;

private slots:
    void on_btScan_clicked();
    void on_btConnect_clicked();
    void on_btCancel_clicked();
    void on_btApOnOff_clicked();
    void on_btStatus_clicked();

private:
    Ui::SettingWifi* ui;
};

#endif  // TAVOLIN_SETTINGWIFI_H
