// panel_dialog_viewer: shows one dialog of the panel core on its own, for
// screenshots of what no click on a main screen reaches yet: the system menu
// of the ballot edition (its main screen has no MENU button yet) and the
// system time dialog (hidden or disabled in every edition). The settings come
// from the root's files, as appTavolin loads them; no printer link exists.
//
//   panel_dialog_viewer menu|time
#include <QApplication>

#include <cstdio>
#include <cstring>

#include "cdialog_menu.h"
#include "settings_app.h"
#include "timesetdialog.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(panel_core);
    g_AppConfig.Settings_load();
    if (argc == 2 && std::strcmp(argv[1], "menu") == 0) {
        CDialog_Menu menu(nullptr);
        return menu.exec();
    }
    if (argc == 2 && std::strcmp(argv[1], "time") == 0) {
        timesetdialog time(nullptr);
        time.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
        return time.exec();
    }
    std::fprintf(stderr, "usage: panel_dialog_viewer menu|time\n");
    return 2;
}
