// wired_network_block.h - the wired-adapter block that the Ukt screen's system
// tab and the older build's classic screen show alike: the adapter choice
// ("none", "eth0"), DHCP, the three addresses and their save to the print
// server. The screens own the forms; this class holds the block's state,
// takes the operator's presses on the block's widgets and does its work on
// them. What differs between the screens (the box that refuses a typed
// address, the field made active again after its pad) is theirs to say.
//
// The addresses shown come from the printer's interface record when it names
// the adapter on show, else from the adapter's stanza in
// "/etc/network/interfaces" and its live addresses (g_ConfigNetwork). A
// printer on Wi-Fi adds "wlan0" to the choice and shows its record there,
// read-only (the network settings set it). An interface value the record
// should not hold (above 2) shows the "none" view. The DNS field is hidden
// and saved nowhere.
#ifndef TAVOLIN_WIRED_NETWORK_BLOCK_H
#define TAVOLIN_WIRED_NETWORK_BLOCK_H

#include <QList>
#include <QNetworkInterface>
#include <QString>

#include <functional>

#include "protocol_records.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRegularExpressionValidator;
class QWidget;

struct WiredNetworkWidgets {
    QWidget* owner = nullptr;           // parent of the validator and the pad
    QComboBox* adaptor = nullptr;       // cmbAdaptor
    QPushButton* dhcp = nullptr;        // btnDhcp
    QLineEdit* ip = nullptr;            // edtIP
    QLineEdit* subnet = nullptr;        // edtSubnet
    QLineEdit* gateway = nullptr;       // edtGateway
    QLineEdit* dns = nullptr;           // edtDns
    QLabel* dnsLabel = nullptr;         // lblDns
    QPushButton* save = nullptr;        // btnSave_2
};

// What the operator's entries do on one screen.
struct WiredNetworkEntry {
    // The screen's box for a typed address, IP, subnet mask or gateway, that
    // is no IPv4 address (the field keeps its earlier text).
    std::function<void(QLineEdit* field)> refuse;
    // Whether a field's window is made active again once its pad closes.
    bool reactivateField = false;
};

class CWiredNetworkBlock
{
public:
    // How a field's text goes into the record's 16 bytes: the classic screen
    // writes its UTF-8, the Ukt screen its Latin-1 (both cut to the field).
    enum FieldEncoding { FIELDS_LATIN1, FIELDS_UTF8 };

    explicit CWiredNetworkBlock(FieldEncoding encoding) : m_Encoding(encoding) {}
    // The form's widgets, once the form is set up: the adapter choice, DHCP,
    // the save button and a tap on each field (the numeric pad) act on the
    // block from then on.
    void Bind(const WiredNetworkWidgets& widgets, const WiredNetworkEntry& entry);

    // At each activation of the tab: adapter "none", the validator on the
    // four fields, the choice refilled, the link's records copied, then what
    // the recorded adapter shows.
    void Refresh();
    // cmbAdaptor shows the record's interface `iSel`: 2 "eth0", 1 "wlan0"
    // ("eth0" when the choice has no "wlan0"), any other value "none".
    void select_item(int iSel);
    // The system's interfaces named "eth0" into m_EthInterfaces.
    void update_network_adaptor_info();
    // DHCP and the addresses of the adapter on show.
    void update_network_adaptor_info_detail();
    // The four address fields, enabled or disabled together.
    void ctrls_enabled(bool enable);

    // The operator's changes: the adapter chosen, DHCP toggled, an address
    // typed on the pad (`check`: it must be an IPv4 address; the DNS field's
    // entry is not checked).
    void AdaptorChanged(const QString& text);
    void DhcpToggled(bool checked);
    void EditAddress(QLineEdit* field, bool check);
    // The printer settings sent again, then (unless "none" or "wlan0" is on
    // show) the interface record from the fields; the screen waits, blocked,
    // while the print server applies it, then asks for the records it now
    // holds.
    void Save();

    QString m_strAdaptorName;                           // "none" or an interface name
    _Interface_Settings_ m_IFSettings{};                // the link's records, copied at activation
    _Interface_WiFi_Extra_Settings_ m_WiFiSettings{};
    QList<QNetworkInterface> m_EthInterfaces;
    bool m_bEthFound = false;
    // The IPv4 validator of the four fields, made at the first activation.
    QRegularExpressionValidator* m_pIpValidator = nullptr;

private:
    QList<QLineEdit*> Fields() const;

    const FieldEncoding m_Encoding;
    WiredNetworkWidgets m_W;
    WiredNetworkEntry m_Entry;
};

#endif  // TAVOLIN_WIRED_NETWORK_BLOCK_H
