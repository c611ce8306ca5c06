// network_settings_shots: draws the network settings screen for the cached
// adaptors "none", "eth0" with static addresses, "wlan0" as a station and
// "wlan0" as a hotspot, then the Wi-Fi connect dialog alone, and saves each whole
// screen as a PNG in OUT_DIR. Needs TAVOLIN_ROOT (the mode file and the
// interfaces file are written there). Run in a network namespace whose
// "wlan0" has a MAC (scripts/screenshot-panel.sh makes one), the hotspot
// shows its name built from it.
//
//   network_settings_shots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstring>

#include "ctavoprinter.h"
#include "dialog_setting_network.h"
#include "tavo_path.h"
#include "wificonnectdialog.h"
#include "screen_check.h"

namespace {

bool Shot(const QString& file)
{
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const bool fits = ReportScreenFaults(QFileInfo(file).fileName());
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file, "PNG");
    std::fprintf(stderr, "network_settings_shots: %s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    return saved && fits;
}

void WriteRootFile(const char* logical, const char* text)
{
    const QString file = tavo::path(QString::fromLatin1(logical));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

void Cache(CTavoPrinter& link, uint8_t iface, uint8_t dhcp, const char* ip, const char* mask, const char* gateway,
           uint8_t mode, uint8_t security, const char* ssid, const char* password)
{
    link.EditMirror([&](CTavoMirror& m) {
        m.m_IFSettings = _Interface_Settings_{};
        m.m_IFSettings.IfaceSelected = iface;
        m.m_IFSettings.Dhcp = dhcp;
        std::strncpy(m.m_IFSettings.IpAddress, ip, 15);
        std::strncpy(m.m_IFSettings.SubnetMask, mask, 15);
        std::strncpy(m.m_IFSettings.Gateway, gateway, 15);
        m.m_WiFiSettings = _Interface_WiFi_Extra_Settings_{};
        m.m_WiFiSettings.Enabled = 1;
        m.m_WiFiSettings.WiFiMode = mode;
        m.m_WiFiSettings.WiFiSecurity = security;
        std::strncpy(m.m_WiFiSettings.WiFiSsid, ssid, 127);
        std::strncpy(m.m_WiFiSettings.WiFiPassword, password, 127);
    });
}

bool ShootScreen(const QString& file)
{
    const Qt::WindowFlags frameless = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
    Dialog_setting_network screen;
    screen.setWindowFlags(frameless);
    screen.move(0, 0);
    screen.show();
    return Shot(file);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || tavo::root().isEmpty()) {
        std::fprintf(stderr, "usage: TAVOLIN_ROOT=DIR network_settings_shots OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    WriteRootFile("/etc/network/vorel_network.conf", "wlan0 0\n");
    WriteRootFile("/etc/network/interfaces", "auto lo\niface lo inet loopback\n\niface wlan0 inet dhcp\n\n"
                                             "iface eth0 inet static\n    address 10.0.0.5\n    netmask 255.0.0.0\n"
                                             "    gateway 10.0.0.1\n");
    CTavoPrinter link;
    g_PtrCtrl = &link;
    bool ok = true;

    Cache(link, 0, 1, "", "", "", 0, 0, "", "");
    ok &= ShootScreen(out.filePath(QStringLiteral("panel-dialog-network-none.png")));
    Cache(link, 2, 0, "10.0.0.5", "255.0.0.0", "10.0.0.1", 1, 1, "HomeNet", "secret1");
    ok &= ShootScreen(out.filePath(QStringLiteral("panel-dialog-network-eth0.png")));
    Cache(link, 1, 1, "192.168.7.20", "255.255.255.0", "192.168.7.1", 1, 1, "HomeNet", "secret1");
    ok &= ShootScreen(out.filePath(QStringLiteral("panel-dialog-network-wlan0-station.png")));
    Cache(link, 1, 1, "192.168.7.20", "255.255.255.0", "192.168.7.1", 0, 0, "", "");
    ok &= ShootScreen(out.filePath(QStringLiteral("panel-dialog-network-wlan0-ap.png")));

    {
        // No screen opens it: shown alone, in the middle of the display.
        const Qt::WindowFlags frameless = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
        WifiConnectDialog connect(QString(), QStringLiteral("Cafe Luna"));
        connect.setWindowFlags(frameless);
        connect.move((1024 - connect.width()) / 2, (600 - connect.height()) / 2);
        connect.findChild<QLineEdit*>(QStringLiteral("linePassword"))->setText(QStringLiteral("moonlight"));
        connect.show();
        ok &= Shot(out.filePath(QStringLiteral("panel-dialog-wifi-connect.png")));
    }
    g_PtrCtrl = nullptr;
    return ok ? 0 : 1;
}
