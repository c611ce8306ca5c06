// panel_demo_server: the fake print server with a fixed, healthy printer, for
// looking at the panel without a printer. It answers the status poll (ready,
// ink 80/35/57 %, paper loaded), the firmware version and the network
// settings (Wi-Fi station), the printer settings and the media (calibrated
// gap labels, 100 mm wide), the job counters (3 of 5 printed, 128 since
// power-on) and the sensor request (service station at home). With an output path it grabs the whole screen of
// its display, saves it as PNG and exits: after the given delay, or, with
// --grab-when FILE, once FILE exists (a script that first clicks its way to a
// screen creates it when it is done). With --no-server it only grabs (the
// panel talks to a real printcored then).
// With --error the printer is in error instead: cover open, no cartridge,
// paper out; --error-bits BITS reports state error with the given error bits
// (e.g. 0x7bf, every named error at once). With --uncalibrated the media
// carry no label length, so that a label calibration fails.
//
// With --lose-link-after MS the server goes away MS milliseconds after start;
// with --take-over-after MS it tells the panel then that another panel took
// the port over, and closes its connection.
//   panel_demo_server [--no-server] [--error | --error-bits BITS] [--uncalibrated] [--grab-when FILE]
//                     [--lose-link-after MS | --take-over-after MS]
//                     [OUT.png [DELAY_MS]]
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "fake_print_server.h"
#include "protocol_devsub.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool serve = !args.removeOne(QStringLiteral("--no-server"));
    const bool error = args.removeOne(QStringLiteral("--error"));
    const bool uncalibrated = args.removeOne(QStringLiteral("--uncalibrated"));
    // Takes "--name VALUE" out of the arguments; empty when it is not there.
    const auto option = [&args](const char* name) {
        const int at = args.indexOf(QString::fromLatin1(name));
        if (at < 0 || at + 1 >= args.size())
            return QString();
        const QString value = args.at(at + 1);
        args.erase(args.begin() + at, args.begin() + at + 2);
        return value;
    };
    const QString errorBits = option("--error-bits");
    const QString grabWhen = option("--grab-when");
    // The print server goes away, or gives the port to another panel, this
    // many milliseconds after start.
    const QString loseAfter = option("--lose-link-after");
    const QString takeOverAfter = option("--take-over-after");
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
    if (!errorBits.isEmpty()) {
        bool ok = false;
        status.PrinterState = 4;
        status.ErrorBits = errorBits.toUInt(&ok, 0);
        if (!ok) {
            std::fprintf(stderr, "panel_demo_server: bad error bits %s\n", qPrintable(errorBits));
            return 2;
        }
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

    // Printer settings and media of a calibrated gap-label roll, for the
    // printer settings dialog.
    _Printer_Settings_ settings{};
    settings.Quality = PS_QUALITY_HIGH;
    settings.CutOption = PS_CUT_EVERY_PAGE;
    settings.MediaType = PS_MEDIA_GAP;
    settings.SleepModeTime = 60;
    server.SetReply(CMD_GET_PRINTER_SETTINGS, CFakePrintServer::RecordFrame(CMD_GET_PRINTER_SETTINGS, settings));
    _MediaInfo_ media{};
    media.PaperWidth = 100;
    media.LabelLength = uncalibrated ? 0 : 3650;
    media.LabelGapLength = uncalibrated ? 0 : 110;
    server.SetReply(CMD_GET_MEDIAINFO, CFakePrintServer::RecordFrame(CMD_GET_MEDIAINFO, media));

    _JobStatus_ jobs{};
    jobs.TotalPrintedCount = 3;
    jobs.TotalJobCount = 5;
    jobs.PowerTotalPageCount = 128;
    server.SetReply(CMD_GET_JOBSTATUS, CFakePrintServer::RecordFrame(CMD_GET_JOBSTATUS, jobs));
    _DevSub_SensorReply_ sensors{};
    sensors.SubCmd = DevSub_GetSensor;
    sensors.iValues[0] = 1;
    const QByteArray sensorReply = CFakePrintServer::RecordFrame(CMD_DEV, sensors);
    server.SetReply(CMD_DEV, [sensorReply](const CFakeFrame& request) {
        return request.Word(0) == DevSub_GetSensor ? sensorReply : QByteArray();
    });

    if (!loseAfter.isEmpty())
        QTimer::singleShot(loseAfter.toInt(), &server, [&server] { server.StopListening(); });
    if (!takeOverAfter.isEmpty()) {
        QTimer::singleShot(takeOverAfter.toInt(), &server, [&server] {
            server.Send(CFakePrintServer::ShortStatusReply(CMD_PANEL_TAKEN_OVER));
            server.DisconnectClient();
        });
    }

    QTimer watch;
    if (!args.isEmpty()) {
        const QString out = args.at(0);
        const int delayMs = args.size() > 1 ? args.at(1).toInt() : 4000;
        const auto grab = [&app, out] {
            QScreen* screen = QGuiApplication::primaryScreen();
            const bool saved = screen != nullptr && screen->grabWindow(0).save(out, "PNG");
            std::fprintf(stderr, "panel_demo_server: %s %s\n", saved ? "saved" : "could not save",
                         qPrintable(out));
            app.exit(saved ? 0 : 1);
        };
        if (grabWhen.isEmpty()) {
            QTimer::singleShot(delayMs, &app, grab);
        } else {
            // The file says the screen is up; a moment more lets its last
            // repaint reach the display.
            QObject::connect(&watch, &QTimer::timeout, &app, [&watch, grabWhen, grab] {
                if (!QFileInfo::exists(grabWhen))
                    return;
                watch.stop();
                QTimer::singleShot(300, grab);
            });
            watch.start(50);
        }
    }
    return app.exec();
}
