// dialog_setting_network.h - the full-screen "Network Settings" dialog: the
// adaptor (none, "wlan0", "eth0"), DHCP or static addresses and, for "wlan0",
// hotspot or station mode with its SSID and password. SAVE sends both
// interface records to the print server (requests 12 and 13).
//
// The screen starts from the printer link's cached records. The adaptor named
// there shows the record; any other adaptor shows its stanza of
// "/etc/network/interfaces" and its live addresses (g_ConfigNetwork). Nothing
// here writes the link's cache, the settings store or a file.
//
// Limitations: addresses are entered on the numeric pad and only checked for
// their shape (IsAvailableIP); the field validator is never applied, because
// the pad replaces the whole text. The save blocks the GUI thread for 2 s and
// 1 s (CPanelTime) around the re-read of the records.
#ifndef TAVOLIN_DIALOG_SETTING_NETWORK_H
#define TAVOLIN_DIALOG_SETTING_NETWORK_H

#include <QDialog>
#include <QString>

#include "protocol.h"

class QLineEdit;
class QRegExpValidator;

namespace Ui {
class Dialog_setting_network;
}

class Dialog_setting_network : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_setting_network(QWidget* parent = nullptr);
    ~Dialog_setting_network() override;

    // The address pattern of the four address fields. Its separators are
    // bare ".", which match any character: the fields are only ever filled
    // with setText, so the pattern never decides anything.
    static QString AddressPattern();
    // The hotspot name built from the hardware address of "wlan0"
    // ("vorel_printer_" and its fourth and fifth octet in lower case). False
    // when the address does not split into five parts; `address` and `parts`
    // then tell what was found.
    static bool HotspotSsid(QString* ssid, QString* address, int* parts);

    void select_item(int iSel);
    void ctrls_enabled(bool enabled);
    void update_network_adaptor_info();
    void update_network_adaptor_info_detail();
    void wifictrls_enabled();

    QString m_strAdaptor;
    int m_iWifiEnabled = 0;
    int m_iWifiMode = 0;        // 0 hotspot, 1 station
    int m_iWifiSecurity = 0;    // 0 open, 1 secured
    QString m_strWifiSsid;
    QString m_strWifiPassword;
    _Interface_Settings_ m_IfSettings{};
    _Interface_WiFi_Extra_Settings_ m_WifiSettings{};

private slots:
    void on_pushButton_clicked();
    void on_cmbAdaptor_currentIndexChanged(int index);
    void on_btnDhcp_toggled(bool checked);
    void on_btnWiFiConfig_clicked();
    void on_btnSave_clicked();
    void run_keyboard_lineEdit1();
    void run_keyboard_lineEdit2();
    void run_keyboard_lineEdit3();
    void run_keyboard_lineEdit4();
    void run_keyboard_Wifissid();
    void run_keyboard_WifiPassword();

private:
    // Save steps shared by both builds' SAVE: the Wi-Fi checks, the records
    // and the two requests, then the screen closes. Returns without sending
    // when a check fails.
    void SaveSettings();
    // Whether `m_strAdaptor`'s stanza line of "/etc/network/interfaces" was
    // found; the line is returned through `line`.
    bool FindStanza(QString* line) const;
    void ShowStaticView(bool dhcp);
    void ShowStationLayout();
    void ShowHotspotLayout();
    void RunAddressEntry(QLineEdit* field, bool check);
    void RunTextEntry(QLineEdit* field);
    // A message box without parent, its only text `text`, one OK button.
    static void ShowInvalid(const char* text);

    Ui::Dialog_setting_network* ui;
    QRegExpValidator* m_pAddressValidator = nullptr;
};

#endif  // TAVOLIN_DIALOG_SETTING_NETWORK_H
