// Helper of scripts/screenshot-panel.sh --classic for appUkt's factory test
// hub, serial dialog, ballot window and ballot menu, under the TAVOLIN_ROOT
// the script gives:
//   classic_service_shots OUT_DIR
//       writes panel-classic-hub.png, panel-classic-serial.png,
//       panel-classic-ballot.png (a status of a printer out of paper, in
//       Korean) and panel-classic-ballot-menu.png (the menu over the window)
// The screens are built as appUkt builds them; no print server is needed
// (the ballot window's connection attempts fail quietly).
#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>
#include <cstring>

#include "dialog_qal_menu.h"
#include "dialog_qal_vote.h"
#include "printer_test.h"
#include "save_sn_dialog.h"
#include "screen_check.h"
#include "settings_app.h"

namespace {

const Qt::WindowFlags kFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

bool Save(QWidget& w, const QDir& dir, const char* name)
{
    const QString file = dir.filePath(QString::fromLatin1(name));
    const bool fits = ReportScreenFaults(QString::fromLatin1(name), {&w});
    if (!w.grab().save(file) || !fits)
        return false;
    std::printf("classic_service_shots: %s\n", qPrintable(file));
    return true;
}

void Settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

int Shoot(const QDir& dir)
{
    g_AppConfig.SetKeyProfile(SETTINGS_PROFILE_OLDER);
    g_AppConfig.m_iVendor = 5;
    std::strncpy(g_AppConfig.m_FactoryFlash.serial, "sn:TV2612-0007\n", sizeof g_AppConfig.m_FactoryFlash.serial);
    g_AppConfig.m_FactoryFlash.bm_adc = 1;

    printer_test hub;
    hub.setWindowFlags(kFlags);
    hub.move(0, 0);
    hub.show();
    Settle();
    if (!Save(hub, dir, "panel-classic-hub.png"))
        return 1;
    hub.hide();

    save_sn_dialog serial;
    serial.setWindowFlags(kFlags);
    serial.move(0, 0);
    serial.show();
    Settle();
    if (!Save(serial, dir, "panel-classic-serial.png"))
        return 1;
    serial.hide();

    Dialog_qal_vote ballot;
    ballot.setWindowFlags(kFlags);
    ballot.move(0, 0);
    ballot.show();
    _GetStatus2Body_ body{};
    body.PrinterState = 5;   // no paper
    body.InkState = 1;
    body.PaperState = 0;
    body.InkPercent[0] = 80;
    body.InkPercent[1] = 45;
    body.InkPercent[2] = 10;
    ballot.update_printer_status(&body);
    Settle();
    if (!Save(ballot, dir, "panel-classic-ballot.png"))
        return 1;

    dialog_qal_menu menu(&ballot);
    menu.setWindowFlags(kFlags);
    menu.move(357, 40);
    menu.show();
    Settle();
    if (!ReportScreenFaults(QStringLiteral("panel-classic-ballot-menu.png"), {&ballot, &menu}))
        return 1;
    // The menu over the window, as the operator sees it.
    QImage screen = ballot.grab().toImage();
    QPainter painter(&screen);
    painter.drawPixmap(menu.pos() - ballot.pos(), menu.grab());
    painter.end();
    const QString file = dir.filePath(QStringLiteral("panel-classic-ballot-menu.png"));
    if (!screen.save(file))
        return 1;
    std::printf("classic_service_shots: %s\n", qPrintable(file));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: classic_service_shots OUT_DIR\n");
        return 2;
    }
    return Shoot(QDir(QString::fromLocal8Bit(argv[1])));
}
