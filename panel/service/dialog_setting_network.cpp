/*
 * Builds the network settings screen from the printer link's cached interface and Wi-Fi records,
 * then keeps the adaptor list, the DHCP button, the address fields and the Wi-Fi controls in step
 * as the user changes them. Choosing an adaptor runs update_network_adaptor_info_detail, which
 * fills the addresses from the record, from the adaptor's stanza and g_ConfigNetwork, or from
 * nothing, and may change the Wi-Fi members. wifictrls_enabled then reads those members to pick
 * the station or hotspot layout. The working state lives in the m_iWifi* and m_strWifi* members
 * and the two record copies; SAVE checks them, writes them back into the fixed record fields and
 * sends them before closing.
 */
#include "dialog_setting_network.h"
#include "ui_dialog_setting_network.h"

#include <QFile>
#include <QNetworkInterface>
#include <QRegExp>
#include <QRegExpValidator>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstring>

#include "caption_fit.h"
#include "cconfignetwork.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "keyboard.h"
#include "message_box.h"
#include "numkeydialog.h"
#include "settings_app.h"
#include "settingwifi.h"
#include "tavo_path.h"
#include "touch_area.h"
#include "ukt_adaptor_stanza.h"

namespace {

// These names are both the adaptor list's entries and the QNetworkInterface names. m_strAdaptor is
// compared with them sometimes by equality and sometimes with contains.
const char kWifiAdaptor[] = "wlan0";
const char kEthernetAdaptor[] = "eth0";
const char kNoAdaptor[] = "none";
const char kZeroAddress[] = "0.0.0.0";
const char kHotspotPrefix[] = "vorel_printer_";

// Both waits go through CPanelTime::Ms before QThread::msleep, so the time slept is whatever that
// returns for these values.
constexpr int SAVE_REREAD_WAIT_MS = 2000;   // request 12, then request 13
constexpr int SAVE_CLOSE_WAIT_MS = 1000;    // request 13, then the screen closes

// A record text field as text: up to its first NUL, never past its end.
QString FieldText(const char* field, size_t size)
{
    // strnlen stops at `size`, so a field with no NUL converts all `size` bytes and reads nothing
    // beyond them. A field whose first byte is NUL gives an empty string.
    return QString::fromUtf8(field, static_cast<int>(strnlen(field, size)));
}

// Writes `bytes` into a record field of `size` bytes, NUL-terminated, cut at
// `limit` bytes. `utf8` cuts before a character that would be split.
void PutField(char* field, size_t size, QByteArray bytes, int limit, bool utf8)
{
    // Callers keep `limit` below `size`, so after the copy at least one zeroed byte stays as the
    // terminator. Example: with limit 15 and a two-byte character at bytes 14 and 15, byte 15 is a
    // continuation byte, end backs up to 14, and 14 bytes are kept.
    if (bytes.size() > limit) {
        int end = limit;
        // Continuation bytes are 10xxxxxx: back up to the start of the
        // character that the cut would split.
        while (utf8 && end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    // Zeroing the whole field first means no bytes of an earlier, longer value survive behind the
    // NUL.
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

Dialog_setting_network::Dialog_setting_network(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_setting_network)
{
    ui->setupUi(this);
    // Set before the list is filled, so anything that reads the adaptor before the first entry
    // becomes current sees "none".
    m_strAdaptor = QString::fromLatin1(kNoAdaptor);
    // The Wi-Fi password is masked; "Show" shows it while it is down.
    connect(ui->btnShowPassword, &QPushButton::toggled, this, [this](bool shown) {
        ui->edtWifiPassword->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    // The DNS field stays hidden. It still gets the validator, a keyboard and the zero address for
    // "none", but no value from a record or a stanza.
    ui->lblDns->hide();
    ui->edtDns->hide();

    QRegExp pattern(AddressPattern(), Qt::CaseSensitive);
    m_pAddressValidator = new QRegExpValidator(pattern, this);
    // The casts give the initializer list one element type for the four fields. One validator is
    // shared by all of them, with the dialog as its parent.
    for (QLineEdit* field : {static_cast<QLineEdit*>(ui->edtIP), static_cast<QLineEdit*>(ui->edtSubnet),
                             static_cast<QLineEdit*>(ui->edtGateway), static_cast<QLineEdit*>(ui->edtDns)})
        field->setValidator(m_pAddressValidator);

    // Each field opens its entry pad when clicked. The three address slots check the entered
    // address; the DNS slot does not.
    connect(ui->edtIP, &vorelLineEdit::clicked, this, &Dialog_setting_network::run_keyboard_lineEdit1);
    connect(ui->edtSubnet, &vorelLineEdit::clicked, this, &Dialog_setting_network::run_keyboard_lineEdit2);
    connect(ui->edtGateway, &vorelLineEdit::clicked, this, &Dialog_setting_network::run_keyboard_lineEdit3);
    connect(ui->edtDns, &vorelLineEdit::clicked, this, &Dialog_setting_network::run_keyboard_lineEdit4);
    connect(ui->edtWifiSSID, &vorelLineEdit::clicked, this, &Dialog_setting_network::run_keyboard_Wifissid);
    connect(ui->edtWifiPassword, &vorelLineEdit::clicked, this, &Dialog_setting_network::run_keyboard_WifiPassword);

    // The first entry becomes current as it is added, which shows "none".
    ui->cmbAdaptor->clear();
    // The entry order is the interface code: 0 for none, 1 for "wlan0", 2 for "eth0". select_item
    // and SaveSettings use the same numbers with IfaceSelected.
    ui->cmbAdaptor->addItem(QString::fromLatin1(kNoAdaptor));
    ui->cmbAdaptor->addItem(QString::fromLatin1(kWifiAdaptor));
    ui->cmbAdaptor->addItem(QString::fromLatin1(kEthernetAdaptor));

    // Without a printer link the two records keep their zero initialisation. Interface 0 ("none")
    // is then shown, and the Wi-Fi members start at 0 with an empty SSID and password.
    if (g_PtrCtrl != nullptr) {
        m_IfSettings = g_PtrCtrl->Mirror(&CTavoMirror::m_IFSettings);
        m_WifiSettings = g_PtrCtrl->Mirror(&CTavoMirror::m_WiFiSettings);
    }
    m_iWifiEnabled = m_WifiSettings.Enabled;
    m_iWifiMode = m_WifiSettings.WiFiMode;
    m_iWifiSecurity = m_WifiSettings.WiFiSecurity;
    m_strWifiSsid = FieldText(m_WifiSettings.WiFiSsid, sizeof m_WifiSettings.WiFiSsid);
    m_strWifiPassword = FieldText(m_WifiSettings.WiFiPassword, sizeof m_WifiSettings.WiFiPassword);

    // When the record's code is already the current index, setCurrentIndex emits no change. The
    // detail and the Wi-Fi layout are therefore refreshed explicitly below in either case.
    select_item(m_IfSettings.IfaceSelected);
    // Runs first so that a "wlan0" in AP mode has m_iWifiMode forced to 0 before the detail and
    // the Wi-Fi layout read it.
    update_network_adaptor_info();
    update_network_adaptor_info_detail();
    wifictrls_enabled();
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

Dialog_setting_network::~Dialog_setting_network()
{
    // Only ui is deleted here; the validator has the dialog as parent and goes with it.
    delete ui;
}

QString Dialog_setting_network::AddressPattern()
{
    // Matches one octet from 0 to 255: one to three digits up to 199, then 200 to 249, or 250 to
    // 255. The anchors require the whole text to be four such octets.
    const QString range = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    return QStringLiteral("^") + range + QStringLiteral(".") + range + QStringLiteral(".") + range +
           QStringLiteral(".") + range + QStringLiteral("$");
}

bool Dialog_setting_network::HotspotSsid(QString* ssid, QString* address, int* parts)
{
    *address = QNetworkInterface::interfaceFromName(QString::fromLatin1(kWifiAdaptor)).hardwareAddress();
    const QStringList octets = address->split(QLatin1Char(':'));
    *parts = octets.size();
    if (octets.size() < 5)
        return false;
    *ssid = QString::fromLatin1(kHotspotPrefix) + octets.at(3).toLower() + octets.at(4).toLower();
    return true;
}

void Dialog_setting_network::select_item(int iSel)
{
    qDebug("[APP][INFO]%s: iSel = %d", __func__, iSel);
    // A code the list has no entry for would leave the list without a
    // current entry; the screen stays on "none" instead.
    if (iSel < 0 || iSel >= ui->cmbAdaptor->count()) {
        qDebug("[APP][ERROR]%s: Unknown Interface Adapter %d, none is shown", __func__, iSel);
        return;
    }
    ui->cmbAdaptor->setCurrentIndex(iSel);
}

void Dialog_setting_network::on_cmbAdaptor_currentIndexChanged(int index)
{
    // Connected by name through setupUi. It also runs from the constructor while the list is
    // filled, before the records are copied.
    m_strAdaptor = ui->cmbAdaptor->itemText(index);
    qDebug("[APP][INFO]%s:  %s ", __func__, m_strAdaptor.toUtf8().constData());
    // The detail runs before the Wi-Fi layout because it can change m_iWifiEnabled,
    // m_iWifiSecurity and the SSID, which wifictrls_enabled then reads.
    update_network_adaptor_info_detail();
    wifictrls_enabled();
}

void Dialog_setting_network::on_btnDhcp_toggled(bool checked)
{
    qDebug("[APP][INFO]%s: toogle button clicked %d", __func__, checked ? 1 : 0);
    // A checked DHCP button locks the four address fields; unchecking it opens them.
    ctrls_enabled(!checked);
}

void Dialog_setting_network::ctrls_enabled(bool enabled)
{
    ui->edtIP->setEnabled(enabled);
    ui->edtSubnet->setEnabled(enabled);
    ui->edtGateway->setEnabled(enabled);
    ui->edtDns->setEnabled(enabled);
}

void Dialog_setting_network::update_network_adaptor_info()
{
    // Only "wlan0" is looked at. When it exists and GetWiFiAPMode() is true, the screen treats
    // Wi-Fi as hotspot mode.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        if (iface.name() == QLatin1String(kWifiAdaptor) && GetWiFiAPMode()) {
            qDebug("[APP][ERROR]%s: WiFi is AP Mode", __func__);
            m_iWifiMode = 0;
        }
    }
}

bool Dialog_setting_network::FindStanza(QString* line) const
{
    QFile file(tavo::path(QStringLiteral("/etc/network/interfaces")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The log names the caller rather than this method. On failure the caller treats the
        // adaptor as having no stanza.
        qDebug("[APP][ERROR]%s: Failed to open file!", "update_network_adaptor_info_detail");
        return false;
    }
    QTextStream in(&file);
    // NextAdaptorStanzaLine reads the stream while `file` is still open; both close when this
    // returns.
    return NextAdaptorStanzaLine(in, m_strAdaptor, line);
}

void Dialog_setting_network::ShowStaticView(bool dhcp)
{
    // setChecked emits toggled only when the state changes. The explicit ctrls_enabled covers the
    // case where it does not.
    ui->btnDhcp->setChecked(dhcp);
    ui->btnDhcp->setEnabled(true);
    ctrls_enabled(!dhcp);
}

void Dialog_setting_network::update_network_adaptor_info_detail()
{
    const int index = ui->cmbAdaptor->currentIndex();
    // For "none", DHCP is shown locked and every address field is set to the zero address.
    if (m_strAdaptor == QLatin1String(kNoAdaptor)) {
        ui->btnDhcp->setEnabled(false);
        ctrls_enabled(false);
        for (QLineEdit* field : {static_cast<QLineEdit*>(ui->edtIP), static_cast<QLineEdit*>(ui->edtSubnet),
                                 static_cast<QLineEdit*>(ui->edtGateway), static_cast<QLineEdit*>(ui->edtDns)})
            field->setText(QString::fromLatin1(kZeroAddress));
        return;
    }
    qDebug("[APP][INFO]%s:  Interface Adapter %d, UI Index = %d", __func__, m_IfSettings.IfaceSelected, index);

    // The adaptor named in the record shows the record's addresses; DNS is not filled from it.
    if (m_IfSettings.IfaceSelected == index) {
        ShowStaticView(m_IfSettings.Dhcp == 1);
        ui->edtIP->setText(FieldText(m_IfSettings.IpAddress, sizeof m_IfSettings.IpAddress));
        ui->edtSubnet->setText(FieldText(m_IfSettings.SubnetMask, sizeof m_IfSettings.SubnetMask));
        ui->edtGateway->setText(FieldText(m_IfSettings.Gateway, sizeof m_IfSettings.Gateway));
        return;
    }

    const QByteArray name = m_strAdaptor.toUtf8();
    // g_ConfigNetwork is pointed at this adaptor before its live addresses are loaded below.
    g_ConfigNetwork.set_ifname(name.constData());
    QString line;
    if (FindStanza(&line)) {
        qDebug("[APP][INFO]%s:  Start Parsing %s", __func__, name.constData());
        // "static" is tested first, so a line holding both words shows a static view. A line with
        // neither word locks DHCP on.
        const bool isStatic = line.contains(QLatin1String("static"));
        if (isStatic || line.contains(QLatin1String("dhcp"))) {
            ShowStaticView(!isStatic);
            // What a failed step leaves in the reader is shown as it is.
            g_ConfigNetwork.load_network_config();
            ui->edtIP->setText(QString::fromLocal8Bit(g_ConfigNetwork.ip));
            ui->edtSubnet->setText(QString::fromLocal8Bit(g_ConfigNetwork.subnet));
            ui->edtGateway->setText(QString::fromLocal8Bit(g_ConfigNetwork.gateway));
        } else {
            qDebug("[APP][ERROR]%s: Unknown Settings : %s ", __func__, line.toUtf8().constData());
            ui->btnDhcp->setChecked(true);
            ui->btnDhcp->setEnabled(false);
            ctrls_enabled(false);
        }
        return;
    }

    qDebug("[APP][ERROR]%s: - Can not find Adaptor Information %s ", __func__, name.constData());
    // With no stanza, "eth0" opens DHCP and the fields for entry, while any other adaptor locks
    // them. m_iWifiEnabled records which case was hit, and SAVE sends it.
    if (m_strAdaptor == QLatin1String(kEthernetAdaptor)) {
        ui->btnDhcp->setEnabled(true);
        ctrls_enabled(true);
        m_iWifiEnabled = 0;
    } else {
        ui->btnDhcp->setEnabled(false);
        ctrls_enabled(false);
        m_iWifiEnabled = 1;
    }
    // Only "wlan0" goes on. A station with an SSID of three or more characters is marked secured;
    // anything else becomes an open hotspot named after the hardware address.
    if (!m_strAdaptor.contains(QLatin1String(kWifiAdaptor)))
        return;
    if (m_iWifiMode == 1 && m_strWifiSsid.size() > 2) {
        m_iWifiSecurity = 1;
        return;
    }
    m_iWifiSecurity = 0;
    qDebug("[RIR][INFO]%s: m_iWifiMode is AP Mode (0)", __func__);
    QString ssid, address;
    int parts = 0;
    if (HotspotSsid(&ssid, &address, &parts)) {
        m_strWifiSsid = ssid;
        ui->edtWifiSSID->setText(ssid);
        qDebug("[RIR][INFO]%s:  SSID : %s", __func__, ssid.toUtf8().constData());
    } else {
        qDebug("[RIR][ERROR]%s: Failed get MAC Address !!! %s %d", __func__, address.toUtf8().constData(), parts);
    }
}

void Dialog_setting_network::wifictrls_enabled()
{
    // All three Wi-Fi controls start disabled, so any adaptor but "wlan0" leaves them off.
    ui->btnWiFiConfig->setEnabled(false);
    ui->edtWifiSSID->setEnabled(false);
    ui->edtWifiPassword->setEnabled(false);
    // Security above 1 is not a known value and is clamped to open.
    if (m_iWifiSecurity > 1) {
        qDebug("[APP][ERROR]%s: WiFi Security = %d", __func__, m_iWifiSecurity);
        m_iWifiSecurity = 0;
    }
    qDebug("[APP][INFO]%s:  Adaptor = %s", __func__, m_strAdaptor.toUtf8().constData());
    qDebug("[APP][INFO]%s:  WiFi Mode = %d,   WiFi Security = %d", __func__, m_iWifiMode, m_iWifiSecurity);
    if (m_strAdaptor != QLatin1String(kWifiAdaptor))
        return;
    ui->btnWiFiConfig->setEnabled(true);
    ui->edtWifiSSID->setEnabled(true);

    // Example: an empty SSID builds the hotspot name and shows the hotspot layout. If the name
    // cannot be built, the SSID is emptied and the hotspot layout is still shown.
    if (m_strWifiSsid.size() < 2) {
        qDebug("[APP][INFO]%s: SSID Read and AP Mode Changed", __func__);
        QString ssid, address;
        int parts = 0;
        if (HotspotSsid(&ssid, &address, &parts)) {
            m_strWifiSsid = ssid;
            qDebug("[APP][INFO]%s: ! SSID : %s", __func__, ssid.toUtf8().constData());
            ui->edtWifiSSID->setText(ssid);
        } else {
            qDebug("[APP][ERROR]%s: ! Failed get MAC Address !!! %s %d", __func__, address.toUtf8().constData(),
                   parts);
            m_strWifiSsid.clear();
        }
        ShowHotspotLayout();
    } else if (m_iWifiMode != 0 && m_iWifiSecurity != 0) {
        ShowStationLayout();
    } else {
        ShowHotspotLayout();
    }
}

void Dialog_setting_network::ShowStationLayout()
{
    ui->lblApMode->setText(QStringLiteral("Wifi Mode : Station"));
    // In station mode DHCP starts checked but can be switched off. The explicit ctrls_enabled
    // covers an already checked button, which emits no toggle.
    ui->edtWifiPassword->setEnabled(true);
    ui->btnDhcp->setEnabled(true);
    ui->btnDhcp->setChecked(true);
    ctrls_enabled(false);
    ui->edtWifiSSID->setText(m_strWifiSsid);
    ui->edtWifiPassword->setText(m_strWifiPassword);
}

void Dialog_setting_network::ShowHotspotLayout()
{
    // An open station is not offered: without security the printer runs
    // its own hotspot.
    m_iWifiMode = 0;
    m_iWifiSecurity = 0;
    m_strWifiPassword.clear();
    ui->lblApMode->setText(QStringLiteral("Wifi Mode : AP"));
    ui->edtWifiPassword->setEnabled(false);
    ui->btnDhcp->setChecked(true);
    // DHCP is forced on and locked in hotspot mode.
    ui->btnDhcp->setEnabled(false);
    ctrls_enabled(false);
    ui->edtWifiSSID->setText(m_strWifiSsid);
    ui->edtWifiPassword->setText(m_strWifiPassword);
}

void Dialog_setting_network::on_btnWiFiConfig_clicked()
{
    // Guards against a click while another adaptor is chosen; wifictrls_enabled enables the button
    // only for "wlan0".
    if (m_strAdaptor != QLatin1String(kWifiAdaptor)) {
        qDebug("[RIR][ERROR]%s: Error call WiFiConfig!!!", __func__);
        return;
    }
    SettingWifi dialog(this);
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    dialog.setModal(true);
    // exec blocks until SettingWifi closes. Its `accepted` member, not the exec result, decides
    // whether anything is taken.
    dialog.setInit(m_iWifiMode);
    dialog.exec();
    if (!dialog.accepted)
        return;
    // SSID, mode and security come back; the password is not taken from the dialog.
    // wifictrls_enabled then chooses the layout again, and an open station turns into a hotspot
    // there.
    ui->edtWifiSSID->setText(dialog.SSID);
    m_strWifiSsid = dialog.SSID;
    m_iWifiMode = dialog.mode;
    m_iWifiSecurity = dialog.security;
    ui->btnDhcp->setChecked(true);
    wifictrls_enabled();
    qDebug("[RIR][INFO]%s: dialog mode = %d", __func__, m_iWifiMode);
}

void Dialog_setting_network::ShowInvalid(const char* text)
{
    RunPlainMessage(QString::fromLatin1(text));
}

void Dialog_setting_network::RunAddressEntry(QLineEdit* field, bool check)
{
    // The text from before the pad is kept so that a rejected address is put back whole.
    const QString before = field->text();
    numkeyDialog pad(this);
    pad.setLineEdit(field);
    pad.exec();
    // DNS entry passes check as false, so any text the pad leaves is kept.
    if (check && !IsAvailableIP(field->text().toUtf8().constData())) {
        ShowInvalid("Value is Invalied!");
        field->setText(before);
    }
    field->activateWindow();
}

void Dialog_setting_network::run_keyboard_lineEdit1() { RunAddressEntry(ui->edtIP, true); }
void Dialog_setting_network::run_keyboard_lineEdit2() { RunAddressEntry(ui->edtSubnet, true); }
void Dialog_setting_network::run_keyboard_lineEdit3() { RunAddressEntry(ui->edtGateway, true); }
void Dialog_setting_network::run_keyboard_lineEdit4() { RunAddressEntry(ui->edtDns, false); }

void Dialog_setting_network::RunTextEntry(QLineEdit* field)
{
    Keyboard keyboard(this);
    keyboard.setLineEdit(field);
    // The on-screen keyboard gets a fixed position and size. activateWindow afterwards gives the
    // field's window the focus back.
    keyboard.setGeometry(72, 150, 880, 402);
    keyboard.exec();
    field->activateWindow();
}

void Dialog_setting_network::run_keyboard_Wifissid() { RunTextEntry(ui->edtWifiSSID); }
void Dialog_setting_network::run_keyboard_WifiPassword() { RunTextEntry(ui->edtWifiPassword); }

void Dialog_setting_network::on_pushButton_clicked()
{
    // Closes without sending anything.
    close();
}

void Dialog_setting_network::SaveSettings()
{
    // This uses contains, not equality, so any adaptor text holding "none" is treated as no
    // adaptor.
    const bool none = m_strAdaptor.contains(QLatin1String(kNoAdaptor));
    if (m_strAdaptor.contains(QLatin1String(kWifiAdaptor))) {
        // The SSID the screen holds decides, not the field's text.
        if (m_strWifiSsid.size() < 2) {
            qDebug("[APP][INFO]%s:  Wifi SSID is too short NEED to Settings!", "on_btnSave_clicked");
            ShowInvalid("SSID is Invalied!");
            return;
        }
        // The password is taken from its field before the check. A secured network needs at least
        // two characters.
        m_strWifiPassword = ui->edtWifiPassword->text();
        if (m_iWifiSecurity != 0 && m_strWifiPassword.size() < 2) {
            qDebug("[RIR][INFO]%s:  Wifi Password is too short NEED to Settings! %d ", "on_btnSave_clicked",
                   m_iWifiSecurity);
            ShowInvalid("PASSWORD is Invalied!");
            return;
        }
    }
    const int index = ui->cmbAdaptor->currentIndex();
    qDebug("[APP][INFO]%s: SAVE NETWORK Settings = %d -> %d ", "on_btnSave_clicked", m_IfSettings.IfaceSelected,
           index);

    // The list index is the interface code; for example, index 2 sends "eth0".
    m_IfSettings.IfaceSelected = static_cast<uint8_t>(index);
    QString ip = ui->edtIP->text();
    QString mask = ui->edtSubnet->text();
    QString gateway = ui->edtGateway->text();
    // For "none", the empty strings make PutField leave the address, SSID and password fields
    // zeroed, with DHCP on and Wi-Fi off.
    if (none) {
        ip.clear();
        mask.clear();
        gateway.clear();
        m_IfSettings.Dhcp = 1;
        m_WifiSettings.Enabled = 0;
        m_WifiSettings.WiFiMode = 0;
        m_WifiSettings.WiFiSecurity = 0;
        m_strWifiSsid.clear();
        m_strWifiPassword.clear();
    } else {
        m_IfSettings.Dhcp = ui->btnDhcp->isChecked() ? 1 : 0;
        m_WifiSettings.Enabled = static_cast<uint8_t>(m_iWifiEnabled);
        m_WifiSettings.WiFiMode = static_cast<uint8_t>(m_iWifiMode);
        m_WifiSettings.WiFiSecurity = static_cast<uint8_t>(m_iWifiSecurity);
        // From here on, the SSID and password that are sent are the fields' texts.
        m_strWifiSsid = ui->edtWifiSSID->text();
        m_strWifiPassword = ui->edtWifiPassword->text();
        qDebug("[APP][INFO]%s:  wifi info... ", "on_btnSave_clicked");
        qDebug("[APP][INFO]%s:  wifi enabled = %d, Mode %d ", "on_btnSave_clicked", m_iWifiEnabled, m_iWifiMode);
        qDebug("[APP][INFO]%s:  wifi mode = %d ", "on_btnSave_clicked", m_iWifiMode);
        qDebug("[APP][INFO]%s:  wifi security = %d ", "on_btnSave_clicked", m_iWifiSecurity);
        qDebug("[APP][INFO]%s:  wifi ssid %s ", "on_btnSave_clicked", m_strWifiSsid.toUtf8().constData());
        qDebug("[APP][INFO]%s:  wifi password %s ", "on_btnSave_clicked", m_strWifiPassword.toUtf8().constData());
    }

    // The record fields are fixed: an address keeps 15 characters, a name
    // or password 127 bytes of whole UTF-8 characters, each with its NUL.
    const int addressLimit = static_cast<int>(sizeof m_IfSettings.IpAddress) - 1;
    PutField(m_IfSettings.IpAddress, sizeof m_IfSettings.IpAddress, ip.toUtf8(), addressLimit, true);
    PutField(m_IfSettings.SubnetMask, sizeof m_IfSettings.SubnetMask, mask.toUtf8(), addressLimit, true);
    PutField(m_IfSettings.Gateway, sizeof m_IfSettings.Gateway, gateway.toUtf8(), addressLimit, true);
    const int textLimit = static_cast<int>(sizeof m_WifiSettings.WiFiSsid) - 1;
    PutField(m_WifiSettings.WiFiSsid, sizeof m_WifiSettings.WiFiSsid, m_strWifiSsid.toUtf8(), textLimit, true);
    PutField(m_WifiSettings.WiFiPassword, sizeof m_WifiSettings.WiFiPassword, m_strWifiPassword.toUtf8(), textLimit,
             true);

    // Without a printer link nothing is sent, but both waits and the close still happen.
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->SetIFSettings(&m_IfSettings, &m_WifiSettings);
    // Both waits hold the GUI thread: the screen takes no touch meanwhile.
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(SAVE_REREAD_WAIT_MS)));
    // The records are requested again after the first wait; the second wait separates that request
    // from the close.
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->GetIFSettings();
    QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(SAVE_CLOSE_WAIT_MS)));
    close();
}
