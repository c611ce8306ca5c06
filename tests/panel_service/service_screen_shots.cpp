// service_screen_shots: draws the live sensor screen with values, the
// mechanism check at its first touch target and at a failure caption, the QA
// editor and the serial dialog, and saves each whole screen as a PNG in
// OUT_DIR. Needs TAVOLIN_ROOT (the QA file is written there). The printer
// link has no print server: the replies the screens wait for are handed to
// its parser directly, and its requests go nowhere.
//
//   service_screen_shots OUT_DIR
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <functional>

#include "ctavoprinter.h"
#include "fake_print_server.h"
#include "lcdtest.h"
#include "printer_info.h"
#include "protocol_devsub.h"
#include "save_sn_dialog.h"
#include "sensor_test.h"
#include "settings_app.h"
#include "setqadialog.h"
#include "tavo_path.h"
#include "screen_check.h"

namespace {

// Polls `ready` with at most 5 ms of event processing per pass and gives up after 20 s, returning
// false rather than aborting, so callers can fold a timeout into their overall result and go on to
// the next screen.
bool Spin(const std::function<bool()>& ready)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > 20000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Grabs the whole primary screen (window 0), not just `w`, so the PNG shows the screen as the
// panel would. The twenty 10 ms passes let layout and painting settle before the fault check and
// the grab. The widget is hidden afterwards so the next shot shows only its own screen. Returns
// true only if the file was saved and the fault check passed.
bool Shot(QWidget& w, const QString& file)
{
    w.show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    const bool fits = ReportScreenFaults(QFileInfo(file).fileName());
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(file, "PNG");
    std::fprintf(stderr, "service_screen_shots: %s %s\n", saved ? "saved" : "could not save", qPrintable(file));
    w.hide();
    return saved && fits;
}

// One sensor snapshot into the link, and the wait for its count.
bool Sensors(const uint16_t (&values)[10])
{
    // Builds a GetSensor reply carrying the ten values and hands it to the link's parser. The
    // reply count taken beforehand lets the wait tell that this reply, not an earlier one, has
    // been counted.
    _DevSub_SensorReply_ reply{};
    reply.SubCmd = DevSub_GetSensor;
    std::memcpy(reply.iValues, values, sizeof values);
    const uint32_t before = g_PtrCtrl->ReplyCount(DevSub_GetSensor);
    g_PtrCtrl->parser_add(CFakePrintServer::RecordFrame(CMD_DEV, reply));
    return Spin([before] { return g_PtrCtrl->ReplyCount(DevSub_GetSensor) != before; });
}

// The screens act on button release, so only the release is sent, directly to the widget with no
// press before it.
void Release(QWidget* w, int x, int y)
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: service_screen_shots OUT_DIR\n");
        return 2;
    }
    // An absolute path keeps the saved file names independent of the working directory.
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    bool ok = true;

    CTavoPrinter link;
    // The screens reach the link through this global, so it must be set before any screen is
    // built.
    g_PtrCtrl = &link;
    link.start();
    // With bm_adc at 1 the sensor screen shows the black mark as a number with its verdict, as in
    // "40000 (Have a Paper)", instead of H/L.
    g_AppConfig.m_FactoryFlash.bm_adc = 1;

    {
        sensor_test screen(nullptr);
        // With the timer stopped, the screen refreshes only through the explicit SensorCheckTimer
        // call below, after the replies are in.
        screen.m_RefreshTimer.stop();
        _GetStatus2Body_ status{};
        status.PrinterState = 1;
        status.PageCount = 1284;
        status.StatusCounters[0] = 1190;
        status.StatusCounters[2] = 61234;
        // The status reply goes in first so the print, cut and feed counters already carry these
        // numbers when the screen draws.
        link.parser_add(CFakePrintServer::StatusReply(status));
        const uint16_t values[10] = {1, 0, 38211, 0, 365, 2765, 0, 0, 9120, 3512};
        // The call comes before `&& ok`, so every step still runs after an earlier failure.
        ok = Sensors(values) && ok;
        screen.SensorCheckTimer();
        ok = Shot(screen, out + QStringLiteral("/panel-dialog-sensor.png")) && ok;
    }
    {
        LcdTest check(nullptr);
        check.m_Timer.stop();
        // Any three releases step through the three colour screens and leave the first target
        // showing.
        for (int i = 0; i < 3; ++i)
            Release(&check, 500, 300);
        ok = Shot(check, out + QStringLiteral("/panel-dialog-lcdtest-target.png")) && ok;
        // Each target is 40 px square, so these points are the centres of the targets at
        // (100,100), (884,100) and (492,460); the third hit ends the display test.
        Release(&check, 120, 120);
        Release(&check, 904, 120);
        Release(&check, 512, 480);
        // Step 8 with the paper still under both sensors.
        check.m_step = 7;
        check.findChild<QPushButton*>(QStringLiteral("pushButton_2"))->setText(QStringLiteral("Next Step"));
        check.findChild<QPushButton*>(QStringLiteral("pushButton_2"))->click();
        const uint16_t paper[10] = {0, 1, 120, 0, 0, 0, 0, 0, 310, 0};
        // The verdict comes only from the second sensor reply after entering a step, so two polls
        // are needed before the failure caption shows.
        for (int i = 0; i < 2; ++i) {
            ok = Sensors(paper) && ok;
            check.SensorCheckTimer();
        }
        ok = Shot(check, out + QStringLiteral("/panel-dialog-lcdtest-failure.png")) && ok;
    }
    {
        qa_block qa{};
        qa.load_pos = 820;
        qa.cut_pos = 1220;
        qa.fire1_pos = 760;
        qa.fire2_pos = 1320;
        qa.speedPRU = 5;
        qa.fhuMoveStep = 530;
        qa.dpi_mode = 1;
        qa.svcWipeCnt = 2;
        qa.qa_checksum = QA_CHECKSUM_VALID;
        qa.sKp = 120;
        qa.sKi = -5;
        qa.StartPos = -100;
        // The editor reads this file when it is built, so the block is written before the dialog
        // is constructed.
        const QString file = tavo::path(QStringLiteral(QA_FILE_PATH));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(reinterpret_cast<const char*>(&qa), sizeof qa);
        f.close();
        setQaDialog editor(nullptr);
        ok = Shot(editor, out + QStringLiteral("/panel-dialog-qa.png")) && ok;
    }
    {
        // The whole serial field is zeroed first so no bytes from an earlier value follow the 16
        // copied ones.
        std::memset(g_AppConfig.m_FactoryFlash.serial, 0, FACTORY_SERIAL_LEN);
        std::memcpy(g_AppConfig.m_FactoryFlash.serial, "sn:TV-2026-0001\n", 16);
        g_AppConfig.m_FactoryFlash.driver_ic = 0;
        save_sn_dialog dialog(nullptr);
        ok = Shot(dialog, out + QStringLiteral("/panel-dialog-serial.png")) && ok;
    }
    // The global is cleared before `link` goes out of scope, so it never points at a destroyed
    // object.
    g_PtrCtrl = nullptr;
    return ok ? 0 : 1;
}
