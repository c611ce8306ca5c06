// panel_demo_server: the fake print server with a fixed, healthy printer, for
// looking at the panel without a printer. It answers the status poll (ready,
// ink 80/35/57 %, paper loaded), the firmware version and the network
// settings (Wi-Fi station). With an output path it grabs the whole screen of
// its display after the given delay, saves it as PNG and exits; with
// --no-server it only grabs (the panel talks to a real printcored then).
// With --error the printer is in error instead: cover open, no cartridge,
// paper out.
//
//   panel_demo_server [--no-server] [--error] [OUT.png [DELAY_MS]]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "fake_print_server.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool serve = !args.removeOne(QStringLiteral("--no-server"));
    const bool error = args.removeOne(QStringLiteral("--error"));
    CFakePrintServer server;
    if (serve && !server.Listen()) {
        std::fprintf(stderr, "panel_demo_server: port 9999 is taken\n");
        return 2;
    }

    _GetStatus2Body_ status{};
    status.PrinterState = 1;
    status.InkState = 1;
    status.PaperState = 1;
    status.InkPercent[0] = 80;
    status.InkPercent[1] = 35;
    status.InkPercent[2] = 57;
    if (error) {
        status.PrinterState = 4;
        status.InkState = 0;
        status.PaperState = 0;
        status.ErrorBits = 0x181;   // cover, paper empty, no cartridge
    }
    server.SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(status));

    _FwVersionInfo_ version{};
    std::strncpy(version.FwVersion, "TV-1.0.3 2024-05-14", sizeof version.FwVersion - 1);
    server.SetReply(CMD_GET_FWVERSION, CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, version));

    _Interface_Settings_ iface{};
    iface.IfaceSelected = IFACE_WIFI;
    iface.Dhcp = 1;
    std::strncpy(iface.IpAddress, "192.168.0.57", sizeof iface.IpAddress - 1);
    _Interface_WiFi_Extra_Settings_ wifi{};
    wifi.Enabled = 1;
    wifi.WiFiMode = WIFI_MODE_STATION;
    std::strncpy(wifi.WiFiSsid, "tavolin-lab", sizeof wifi.WiFiSsid - 1);
    server.SetReply(CMD_GET_IF_SETTINGS,
                    CFakePrintServer::RecordFrame(CMD_GET_IF_SETTINGS, iface) +
                        QByteArray(reinterpret_cast<const char*>(&wifi), sizeof wifi));

    if (!args.isEmpty()) {
        const QString out = args.at(0);
        const int delayMs = args.size() > 1 ? args.at(1).toInt() : 4000;
        QTimer::singleShot(delayMs, &app, [&app, out] {
            QScreen* screen = QGuiApplication::primaryScreen();
            const bool saved = screen != nullptr && screen->grabWindow(0).save(out, "PNG");
            std::fprintf(stderr, "panel_demo_server: %s %s\n", saved ? "saved" : "could not save",
                         qPrintable(out));
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
