/*
 * Lists the Wi-Fi networks seen on "wlan0" through the wireless-extension calls of the shared
 * scanner, and records the user's choice for the caller. scan_wifi opens a socket, lets
 * check_device note interfaces, then fixes the name to "wlan0", reads the range and hands off to
 * do_scan. do_scan logs every result, reads the associated ESSID, fills the list through
 * listChanged and frees the result chain. The buttons set mode, SSID, security and accepted, and
 * every button but Scan, Status and the hotspot-to-station switch closes the dialog.
 */
#include "settingwifi.h"

#include <QBrush>
#include <QDebug>
#include <QIcon>
#include <QListWidgetItem>
#include <QScrollBar>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "caption_fit.h"
#include "message_box.h"
#include "ui_settingwifi.h"
#include "wifistatusdialog.h"

// Cleared and refilled by every scan; the status dialog is given both buffers later.
char wifi_ifname[128];
char connectedessid[128];

namespace {

// Stored per list item, so Connect can tell an open network from one that needs a key.
constexpr int ENCODE_DISABLED = 0x8000;  // IW_ENCODE_DISABLED: an open network

// Notes every interface that answers as a wireless device in managed mode;
// the scan then works on "wlan0" whatever was found.
int check_device(int skfd, char* ifname, char* args[], int count)
{
    (void)args;
    (void)count;
    iwreq wrq;
    if (iw_get_ext(skfd, ifname, SIOCGIWNAME, &wrq) < 0)
        return 0;
    if (iw_get_ext(skfd, ifname, SIOCGIWMODE, &wrq) < 0)
        return 0;
    // Only managed-mode interfaces are copied, and a later match overwrites an earlier one. The
    // return value is 0 whether or not the interface matched.
    if (wrq.u.mode == IW_MODE_INFRA)
        std::snprintf(wifi_ifname, sizeof wifi_ifname, "%s", ifname);
    return 0;
}

const char* SignalIcon(int percent)
{
    // The thresholds run above 35 for four bars, 23..35 for three, 11..22 for two and 10 or less
    // for one. For example, 30 % gives wifi3.
    if (percent > 35)
        return ":/wifi4.png";
    if (percent > 22)
        return ":/wifi3.png";
    if (percent <= 10)
        return ":/wifi1.png";
    return ":/wifi2.png";
}

}  // namespace

SettingWifi::SettingWifi(QWidget* parent) : QDialog(parent), ui(new Ui::SettingWifi)
{
    // The signal icons live in the panel library's resources.
    Q_INIT_RESOURCE(panel_wifi);
    ui->setupUi(this);
    ui->listWifi->verticalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 30px; }"));
    scan_wifi();
    // "Mobile Hotspot" is wider than its button at the form's font.
    FitCaptions(this);
}

SettingWifi::~SettingWifi()
{
    delete ui;
}

void SettingWifi::setInit(int newMode)
{
    mode = newMode;
    if (mode == 1) {
        ui->btApOnOff->setText(QStringLiteral("Mobile Hotspot"));
        ui->btApOnOff->setStyleSheet(QStringLiteral("background-color:blue;"));
        FitCaption(ui->btApOnOff);
        ui->btConnect->setEnabled(true);
    } else {
        ui->btApOnOff->setText(QStringLiteral("Station Mode"));
        ui->btApOnOff->setStyleSheet(QStringLiteral("background-color:gray;"));
        FitCaption(ui->btApOnOff);
        ui->btConnect->setEnabled(false);
    }
}

void SettingWifi::scan_wifi()
{
    CWifiScanner& scanner = WifiScanner();
    const int skfd = scanner.SocketsOpen();
    // Clearing both buffers first means a failed scan leaves them empty.
    std::memset(wifi_ifname, 0, sizeof wifi_ifname);
    std::memset(connectedessid, 0, sizeof connectedessid);
    scanner.EnumDevices(skfd, check_device, nullptr, 0);
    std::snprintf(wifi_ifname, sizeof wifi_ifname, "%s", "wlan0");
    iwrange range;
    std::memset(&range, 0, sizeof range);
    // The range supplies the wireless-extension version used for the scan and the maximum level
    // used for the percentages.
    if (scanner.GetRangeInfo(skfd, wifi_ifname, &range) < 0) {
        qDebug() << "Error during iw_get_range_info. Aborting";
    } else {
        do_scan(skfd, &range);
    }
    // The socket is closed only when the open succeeded.
    if (skfd >= 0)
        scanner.SocketsClose(skfd);
}

void SettingWifi::do_scan(int skfd, iwrange* range)
{
    CWifiScanner& scanner = WifiScanner();
    wireless_scan_head head;
    std::memset(&head, 0, sizeof head);
    // On failure the list keeps its old entries. ENETDOWN marks the interface as down for the
    // status dialog.
    if (scanner.Scan(skfd, wifi_ifname, range->we_version_compiled, &head) < 0) {
        if (errno == ENETDOWN)
            interfaceUp = 0;
        else
            qDebug() << "Error during iw_scan. Aborting.";
        return;
    }
    interfaceUp = 1;
    char buffer[256];
    for (wireless_scan* result = head.result; result != nullptr; result = result->next) {
        qDebug() << "ESSID: " << result->b.essid;
        if (result->b.has_key) {
            iw_print_key(buffer, sizeof buffer, result->b.key, result->b.key_size, result->b.key_flags);
            qDebug() << "key: " << buffer;
        }
        if (result->has_ap_addr)
            qDebug() << "sawap: " << iw_sawap_ntop(&result->ap_addr, buffer);
        if (result->b.has_freq) {
            iw_print_freq_value(buffer, sizeof buffer, result->b.freq);
            qDebug() << "freq: " << buffer;
        }
        if (result->has_maxbitrate) {
            iw_print_bitrate(buffer, sizeof buffer, result->maxbitrate.value);
            qDebug() << "bitrate: " << buffer;
        }
        if (result->has_stats) {
            iw_print_stats(buffer, sizeof buffer, &result->stats.qual, range, 1);
            qDebug() << buffer;
        }
        qDebug() << "------------------";
    }
    wireless_config config;
    std::memset(&config, 0, sizeof config);
    // When this fails, connectedessid stays empty and no item turns green.
    if (scanner.GetBasicConfig(skfd, wifi_ifname, &config) >= 0) {
        // at most 33 bytes of the ESSID are kept
        config.essid[sizeof config.essid - 1] = '\0';
        std::snprintf(connectedessid, 34, "%s", config.essid);
    }
    // The list is filled before the chain is freed, and each item keeps its own QString copy of
    // the ESSID.
    listChanged(head.result, connectedessid, range);
    for (wireless_scan* result = head.result; result != nullptr;) {
        // The next pointer is read before its node is freed.
        wireless_scan* next = result->next;
        std::free(result);
        result = next;
    }
}

void SettingWifi::listChanged(wireless_scan* result, char* essid, iwrange* range)
{
    // Blocking signals keeps the clear and the adds from firing the list's selection signals.
    ui->listWifi->blockSignals(true);
    ui->listWifi->clear();
    for (; result != nullptr; result = result->next) {
        auto* item = new QListWidgetItem;
        item->setText(QString::fromUtf8(result->b.essid));
        // A driver that reports no maximum level gives 0 %, not a division
        // by zero.
        const int maxLevel = range->max_qual.level;
        // For example, level 40 with a maximum of 100 gives 40 %, which shows four bars.
        const int percent = maxLevel != 0 ? result->stats.qual.level * 100 / maxLevel : 0;
        item->setIcon(QIcon(QString::fromLatin1(SignalIcon(percent))));
        if (essid != nullptr && std::strcmp(essid, result->b.essid) == 0)
            item->setForeground(QBrush(Qt::green));
        // Stores either 0x8000 or 0, so only an open network keeps the flag.
        item->setData(Qt::UserRole, result->b.key_flags & ENCODE_DISABLED);
        item->setSizeHint(QSize(0, 45));
        ui->listWifi->addItem(item);
    }
    ui->listWifi->blockSignals(false);
}

void SettingWifi::on_btScan_clicked()
{
    scan_wifi();
}

void SettingWifi::on_btConnect_clicked()
{
    static const char* const function = "on_btConnect_clicked";
    QListWidgetItem* item = ui->listWifi->currentItem();
    if (ui->listWifi->currentRow() < 0 || item == nullptr) {
        qDebug("[APP][INFO]%s: Can not found APs", function);
        RunStyledMessage(QStringLiteral("<font size = 15> Can not found APs. Select AP...</font>"));
        return;
    }
    // In hotspot mode, closing as accepted with security 1 leaves SSID as it was.
    if (mode == 0) {
        qDebug("[APP][INFO]%s: Current is AP Mode = %d", function, mode);
        accepted = true;
        security = 1;
        close();
        return;
    }
    SSID = item->text();
    const int flags = item->data(Qt::UserRole).toInt();
    qDebug("[APP]%s: Encode Mode = %X", function, flags);
    // Security is 0 only when exactly the open-network flag was stored.
    security = flags == ENCODE_DISABLED ? 0 : 1;
    qDebug("[APP][INFO]%s:  modeAP = %d", function, mode);
    qDebug("[APP][INFO]%s:  SSID = %s", function, SSID.toUtf8().constData());
    qDebug("[APP][INFO]%s:  Security = %d", function, security);
    accepted = true;
    close();
}

void SettingWifi::on_btCancel_clicked()
{
    accepted = false;
    close();
}

void SettingWifi::on_btApOnOff_clicked()
{
    // Switching to station mode only updates the button; the dialog stays open.
    if (mode != 1) {
        mode = 1;
        ui->btApOnOff->setText(QStringLiteral("Mobile Hotspot"));
        ui->btApOnOff->setStyleSheet(QStringLiteral("background-color:blue;"));
        FitCaption(ui->btApOnOff);
        ui->btConnect->setEnabled(true);
        return;
    }
    mode = 0;
    ui->btApOnOff->setText(QStringLiteral("Station Mode"));
    ui->btApOnOff->setStyleSheet(QStringLiteral("background-color:gray;"));
    FitCaption(ui->btApOnOff);
    ui->btConnect->setEnabled(false);
    const QString address = WifiScanner().HardwareAddress(QStringLiteral("wlan0"));
    const QStringList parts = address.split(QLatin1Char(':'));
    if (parts.size() >= 5) {
        // Builds the hotspot name from the fourth and fifth address bytes in lowercase, so
        // "aa:bb:cc:dd:ee:ff" gives the fixed prefix followed by "ddee".
        SSID = QStringLiteral("vorel_printer_") + parts.at(3).toLower() + parts.at(4).toLower();
    } else {
        qDebug("[RIR][ERROR]%s: Failed get MAC Address !!! %s %d", __func__, address.toUtf8().constData(),
               static_cast<int>(parts.size()));
    }
    // The dialog closes as accepted even when no address was read, and SSID then keeps its
    // previous value.
    accepted = true;
    close();
}

void SettingWifi::on_btStatus_clicked()
{
    // The dialog is given the interface name, the associated ESSID and the up flag, all as the
    // last scan left them.
    wifistatusdialog status(QString::fromLocal8Bit(wifi_ifname), QString::fromLocal8Bit(connectedessid),
                            interfaceUp, this);
    status.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    status.setModal(true);
    status.exec();
}
