// network_dialog_shots: draws the interface test with its USB box over two
// sticks' reports, the Wi-Fi dialog over it with a fake scanner's networks,
// and the status dialog over that, and saves each whole screen as a PNG in
// OUT_DIR. Needs TAVOLIN_ROOT (the USB reports are written there). Run in a
// network namespace with an addressed "wlan0" (scripts/screenshot-panel.sh
// makes one), the status dialog shows its addresses.
//
//   network_dialog_shots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QFileInfo>

#include <cstdio>
#include <functional>

#include "fake_wifi_scanner.h"
#include "interfacetest.h"
#include "settingwifi.h"
#include "tavo_path.h"
#include "wifistatusdialog.h"
#include "screen_check.h"

namespace {

// Polls ready() in 5 ms event slices for up to 20 s, then runs events twenty times with 10 ms
// sleeps so drawing settles, and grabs window 0, the whole screen; true only when the PNG was
// saved and ReportScreenFaults passed.
bool Shot(const QString& file, const std::function<bool()>& ready = [] { return true; })
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > 20000) {
            std::fprintf(stderr, "network_dialog_shots: %s never got ready\n", qPrintable(file));
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const bool fits = ReportScreenFaults(QFileInfo(file).fileName());
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file, "PNG");
    std::fprintf(stderr, "network_dialog_shots: %s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    return saved && fits;
}

void Centre(QWidget& w)
{
    // Centres on the panel's 1024x600 screen: a 600x400 widget goes to (212, 100).
    w.move((1024 - w.width()) / 2, (600 - w.height()) / 2);
}

// Writes one report under the root; name serves both as the file name and as the host number, and
// every report gets the same serial.
void Report(const char* name, const char* vendor, const char* product)
{
    const QString dir = tavo::path(QStringLiteral("/proc/scsi/usb-storage/"));
    QDir().mkpath(dir);
    QFile f(dir + QString::fromLatin1(name));
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("   Host scsi%1: usb-storage\n       Vendor: %2\n      Product: %3\nSerial Number: 0042\n")
                .arg(QString::fromLatin1(name), QString::fromLatin1(vendor), QString::fromLatin1(product))
                .toLatin1());
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Exit code 2 with usage when no OUT_DIR is given or tavo::root() is empty, since the reports
    // must be written under the root.
    if (argc < 2 || tavo::root().isEmpty()) {
        std::fprintf(stderr, "usage: TAVOLIN_ROOT=DIR network_dialog_shots OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const Qt::WindowFlags frameless = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
    // Each shot ANDs into ok, so one failure anywhere gives exit code 1 while the remaining shots
    // are still attempted.
    bool ok = true;

    Report("0", "Acme", "Flash Disk");
    Report("1", "Brio", "Pocket Drive");
    interfaceTest test;
    test.setWindowFlags(frameless);
    test.move(0, 0);
    test.show();
    // The shot waits until the box exists and the first check has written its two lines.
    test.findChild<QPushButton*>(QStringLiteral("btUsb"))->click();
    ok &= Shot(out.filePath(QStringLiteral("panel-dialog-interface-test.png")),
               [&] { return !test.m_pUsbBox.isNull() && !test.m_pUsbBox->text().isEmpty(); });
    test.findChild<QPushButton*>(QStringLiteral("btUsb"))->setFocus();

    CFakeWifiScanner scanner;
    // Six networks, HomeNet twice with different levels, a mix of open and encrypted, and HomeNet
    // marked associated.
    scanner.m_Networks = {{"HomeNet", 80, false},  {"Cafe Luna", 30, true}, {"Office-5G", 45, false},
                          {"Guest", 15, true},     {"HomeNet", 8, false},   {"Printer-Lab", 60, false}};
    scanner.m_strAssociated = "HomeNet";
    SettingWifi wifi(&test);
    wifi.setWindowFlags(frameless);
    Centre(wifi);
    wifi.show();
    // Row 2 is selected so the shot shows a highlighted entry; which network sits there depends on
    // the dialog's own ordering.
    wifi.findChild<QListWidget*>(QStringLiteral("listWifi"))->setCurrentRow(2);
    ok &= Shot(out.filePath(QStringLiteral("panel-dialog-wifi.png")));

    // Built from the Wi-Fi dialog's wifi_ifname, connectedessid and interfaceUp and parented to
    // it, so all three dialogs stack in the last shot.
    wifistatusdialog status(QString::fromLatin1(wifi_ifname), QString::fromLatin1(connectedessid), wifi.interfaceUp,
                            &wifi);
    status.setWindowFlags(frameless);
    Centre(status);
    status.show();
    ok &= Shot(out.filePath(QStringLiteral("panel-dialog-wifi-status.png")));
    return ok ? 0 : 1;
}
