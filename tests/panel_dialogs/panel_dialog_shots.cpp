// panel_dialog_shots: draws the panel core's small dialogs that no screen
// opens (page chooser, loading, message box, printing, paper edit) on the
// display and saves each whole screen as a PNG in OUT_DIR. Needs
// TAVOLIN_ROOT: the loading dialog runs its network job against a stand-in
// script there, never the machine's own.
//
//   panel_dialog_shots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QFileInfo>

#include <cstdio>
#include <functional>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_loading.h"
#include "dialog_messagebox.h"
#include "dialog_paperedit.h"
#include "dialog_printing.h"
#include "fake_print_server.h"
#include "multipage_tiff.h"
#include "page_select_dialog.h"
#include "tavo_path.h"
#include "screen_check.h"

namespace {

void Centre(QWidget& w)
{
    w.move((1024 - w.width()) / 2, (600 - w.height()) / 2);
}

// Shows `w`, runs the event loop until `ready` holds, grabs the screen.
bool Shot(QWidget& w, const QString& file, const std::function<bool()>& ready = [] { return true; })
{
    w.show();
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > 20000) {
            std::fprintf(stderr, "panel_dialog_shots: %s never got ready\n", qPrintable(file));
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Let the last change paint.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const bool fits = ReportScreenFaults(QFileInfo(file).fileName());
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file, "PNG");
    std::fprintf(stderr, "panel_dialog_shots: %s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    w.hide();
    return saved && fits;
}

QString LabelText(QWidget& w, const char* name)
{
    return w.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || tavo::root().isEmpty()) {
        std::fprintf(stderr, "usage: TAVOLIN_ROOT=DIR panel_dialog_shots OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = true;

    // A plain backdrop where the main screen would be.
    QWidget backdrop;
    backdrop.setStyleSheet(QStringLiteral("background-color: rgb(70, 78, 90);"));
    backdrop.setGeometry(0, 0, 1024, 600);
    backdrop.show();

    {
        const QString tif = tavo::path(QStringLiteral("/tmp/pages.tif"));
        QDir().mkpath(QFileInfo(tif).absolutePath());
        WriteMultiPageTiff(tif, {{QSize(300, 420), QColor(220, 60, 50)},
                                 {QSize(420, 300), QColor(40, 140, 210)},
                                 {QSize(300, 300), QColor(90, 170, 70)}});
        QImageReader reader(tif);
        page_select_dialog d;
        d.setImageReader(&reader);
        d.setPageNum(3, 1);
        ok &= Shot(d, out.filePath("panel-dialog-page-chooser.png"));
    }
    {
        Dialog_MessageBox d;
        d.setMessageBoxText(QStringLiteral("Label calibration finished.\nPress CLOSE to go on."));
        Centre(d);
        ok &= Shot(d, out.filePath("panel-dialog-message.png"));
    }
    {
        dialog_paperedit d;
        Centre(d);
        ok &= Shot(d, out.filePath("panel-dialog-paperedit.png"));
    }

    CPanelTime::SetDivisor(4);
    {
        // The network script stand-in runs until the shot is taken.
        const QString script = tavo::path(QStringLiteral("/usr/bin/vorel_net_run.sh"));
        const QString go = tavo::path(QStringLiteral("/tmp/net-go"));
        QDir().mkpath(QFileInfo(script).absolutePath());
        QFile f(script);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write("#!/bin/sh\nwhile [ ! -e \"$TAVOLIN_ROOT/tmp/net-go\" ]; do sleep 0.05; done\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        dialog_loading d;
        d.setJobID(LOADINGJOB_NETWORK_SETTING_CHANGED);
        Centre(d);
        ok &= Shot(d, out.filePath("panel-dialog-loading.png"),
                   [&] { return LabelText(d, "lblloading") == QStringLiteral("Configuring...3"); });
        QFile(go).open(QIODevice::WriteOnly);
    }
    {
        CTavoPrinter link;
        link.start();
        g_PtrCtrl = &link;
        link.parser_add(CFakePrintServer::StatusReply(2));
        Dialog_Printing d;
        d.move(0, 0);
        ok &= Shot(d, out.filePath("panel-dialog-printing.png"),
                   [&] { return LabelText(d, "lbl_sts") == QStringLiteral("Printing... (5 s)"); });
        link.parser_add(CFakePrintServer::StatusReply(1));
        d.close();
        g_PtrCtrl = nullptr;
    }
    return ok ? 0 : 1;
}
