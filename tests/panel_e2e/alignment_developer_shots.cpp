// alignment_developer_shots: pictures of the alignment dialog (English, the
// ballot edition, the ballot edition in factory mode), the booting check and
// both developer tabs, the motor tab with the plot of a simulated carriage
// move, all against printcored over mechsim, saved as 1024x600 PNGs
// "panel-dialog-<name>.png" in $SHOT_OUT_DIR. Run by
// scripts/screenshot-panel.sh --dialogs; not a CTest test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>

#include <qwt_plot_curve.h>

#include <cstdio>

#include "align_pattern.h"
#include "bootingcheck.h"
#include "ctavoprinter.h"
#include "developer_menu.h"
#include "dialog_headalignment.h"
#include "fake_print_server.h"
#include "panel_e2e_fixture.h"
#include "protocol_devsub.h"
#include "screen_check.h"
#include "settings_app.h"
#include "tavo_path.h"

namespace {

constexpr int MECHSIM_SPEED = 8;

// Each shot pumps the event loop so the last replies are drawn, checks the screen, then saves a
// grab of the widget alone.
class ServiceShots : public CPanelEndToEnd
{
protected:
    void Shot(QWidget& w, const char* name)
    {
        // A few turns of the event loop: the last replies are drawn.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        const QString file = QString::fromLocal8Bit(qgetenv("SHOT_OUT_DIR")) +
                             QStringLiteral("/panel-dialog-%1.png").arg(QString::fromLatin1(name));
        // The widget passed in is checked by ReportScreenFaults; a fault fails the test but the
        // picture is still saved.
        EXPECT_TRUE(ReportScreenFaults(QString::fromLatin1(name), {&w})) << name;
        const bool saved = w.grab().save(file, "PNG");
        std::fprintf(stderr, "alignment_developer_shots: %s %s\n", saved ? "saved" : "could not save", qPrintable(file));
        EXPECT_TRUE(saved) << name;
    }
    static bool Ask(QWidget& screen, const char* button, int subCmd)
    {
        // A changed reply count means the reply to this click has come in.
        const uint32_t before = g_PtrCtrl->ReplyCount(subCmd);
        screen.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        return WaitUntil([&] { return g_PtrCtrl->ReplyCount(subCmd) != before; }, WAIT_MS);
    }
};

TEST_F(ServiceShots, AlignmentBootingCheckAndDeveloperMenu)
{
    ASSERT_FALSE(qgetenv("SHOT_OUT_DIR").isEmpty()) << "SHOT_OUT_DIR names the folder of the pictures";
    ASSERT_TRUE(WriteAlignPatterns(tavo::path(QStringLiteral("/home/root"))));
    ASSERT_TRUE(StartPanel(0, MECHSIM_SPEED, [](qa_block&) {})) << Logs();
    ASSERT_TRUE(WaitPrinterReady());

    const struct {
        const char* name;
        int vendor;
        bool factory;
    } alignments[] = {{"align", 0, false}, {"align-ed5", 5, false}, {"align-ed5-factory", 5, true}};
    for (const auto& a : alignments) {
        // The vendor is set before the dialog is built so it opens as that edition, and it is
        // reset to 0 after the loop.
        g_AppConfig.m_iVendor = a.vendor;
        dialog_headalignment dialog(nullptr);
        if (a.factory)
            dialog.SetbUseFactorySave(true);
        dialog.ReplyWaitTimerInit(WAIT_MS);
        dialog.show();
        // No requests are left pending once RequestFlags is zero, so the fields hold the print
        // server's replies before the shot.
        ASSERT_TRUE(WaitUntil([&] { return g_PtrCtrl->RequestFlags.load() == 0; }, WAIT_MS));
        Shot(dialog, a.name);
        dialog.close();
    }
    g_AppConfig.m_iVendor = 0;

    {
        // What the target shows: the three modules loaded, printcored
        // running, its kernel's build stamp.
        QDir().mkpath(tavo::path(QStringLiteral("/proc")));
        // The booting check reads these files under the tavo root: the module list and a ps script
        // that shows printcored running.
        QFile modules(tavo::path(QStringLiteral("/proc/modules")));
        ASSERT_TRUE(modules.open(QIODevice::WriteOnly));
        modules.write("printer_dev 20480 0 - Live 0xbf010000\nhp_inkjet 32768 1 - Live 0xbf030000\n"
                      "mechdrive 65536 0 - Live 0xbf020000\n");
        modules.close();
        QDir().mkpath(tavo::path(QStringLiteral("/bin")));
        QFile ps(tavo::path(QStringLiteral("/bin/ps")));
        ASSERT_TRUE(ps.open(QIODevice::WriteOnly));
        ps.write("#!/bin/sh\necho '  PID TTY          TIME CMD'\necho '  412 ?        00:03:10 printcored'\n");
        ps.close();
        // Without the execute bit the fake ps could not be run.
        ps.setPermissions(ps.permissions() | QFileDevice::ExeOwner);
        // The kernel stamp is replaced by one fixed string so the picture stays the same on every
        // run; the lambda fills v and returns true.
        BootingCheck::s_Uname = [](QString* v) {
            *v = QStringLiteral("#1 SMP PREEMPT Tue Mar 3 10:00:00 KST 2020");
            return true;
        };
        BootingCheck check(nullptr);
        check.show();
        Shot(check, "booting");
    }

    developer_menu menu(nullptr);
    menu.show();
    ASSERT_TRUE(WaitUntil([&] { return !menu.findChild<QLineEdit*>(QStringLiteral("Speed"))->text().isEmpty(); },
                          WAIT_MS));
    auto* tabs = menu.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    // Tab 0 shows the cartridge; the ID is read first so its fields are filled in the shot.
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(Ask(menu, "readIdBit", DevSub_GetID));
    Shot(menu, "developer-cartridge");
    tabs->setCurrentIndex(1);
    Shot(menu, "developer-motor");

    menu.findChild<QPushButton*>(QStringLiteral("startMotor"))->click();
    uint32_t n = 0;
    // Asks for the count until it is above zero and unchanged between two asks, i.e. the move is
    // over.
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!Ask(menu, "getDebugCnt", DevSub_GetDebugCnt))
                return false;
            const uint32_t now = g_PtrCtrl->Mirror(&CTavoMirror::m_DebugCnt).Counts.count[1];
            const bool settled = now > 0 && now == n;
            n = now;
            return settled;
        },
        4 * WAIT_MS));
    ASSERT_TRUE(Ask(menu, "getDebug", DevSub_GetDebugInfo));
    // The plot gets drawn only after the curve holds samples.
    ASSERT_TRUE(WaitUntil([&] { return menu.m_pCurve[1]->dataSize() > 0; }, WAIT_MS));
    // Its result is not checked; the reply only fills the motor fields shown in the picture.
    Ask(menu, "checkBusy", DevSub_GetMotorParam);
    Shot(menu, "developer-plot");
}

}  // namespace
