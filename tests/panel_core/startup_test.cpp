// Start-up of appTavolin: the main screen chosen by the edition, the font
// cache rebuild, and the whole program started twice.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_main_ukt.h"
#include "dialog_qal_vote.h"
#include "fake_print_server.h"
#include "test_segment.h"
#include "listener.h"
#include "panel_startup.h"
#include "process_runner.h"
#include "running_program.h"
#include "settings_app.h"
#include "uktlistener.h"
#include "widget.h"

namespace {

// One row of the edition table: the vendor passed to CreateMainScreen, the meta-object class name
// the returned screen must report, and which of the two listener globals must be set afterwards.
struct EditionCase {
    int vendor;
    const char* screenClass;
    bool standardListener;
    bool uktListener;
};

// Undoes what CreateMainScreen leaves behind so the next row starts clean. The listeners are
// globals, not children of the screen, so they are deleted and nulled here; otherwise the next
// row's listener checks would see the previous row's objects.
void ForgetMainScreen(QWidget* screen)
{
    delete screen;
    delete g_listener;
    g_listener = nullptr;
    delete g_Uktlistener;
    g_Uktlistener = nullptr;
}

TEST(PanelStartup, EachEditionGetsItsMainScreenAndListener)
{
    // Vendor 2 must give dialog_main_ukt with only the ukt listener, and 5 must give
    // Dialog_qal_vote with neither listener; every other listed value, including 3 and -1, gives
    // Widget with the standard listener.
    const std::vector<EditionCase> cases = {
        {0, "Widget", true, false},
        {1, "Widget", true, false},
        {2, "dialog_main_ukt", false, true},
        {4, "Widget", true, false},
        {5, "Dialog_qal_vote", false, false},
        {6, "Widget", true, false},
        {3, "Widget", true, false},
        {-1, "Widget", true, false},
    };
    for (const EditionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "vendor " << c.vendor);
        // The vendor is set in g_AppConfig as well as passed, so code that reads the config while
        // the screen is built sees the same edition.
        g_AppConfig.m_iVendor = c.vendor;
        QWidget* screen = CreateMainScreen(c.vendor);
        ASSERT_NE(screen, nullptr);
        EXPECT_STREQ(screen->metaObject()->className(), c.screenClass);
        EXPECT_EQ(g_listener != nullptr, c.standardListener);
        EXPECT_EQ(g_Uktlistener != nullptr, c.uktListener);
        ASSERT_NE(g_PtrCtrl, nullptr);
        EXPECT_EQ(g_PtrCtrl->parent(), screen) << "the screen created the printer link";
        EXPECT_TRUE(g_PtrCtrl->isRunning());
        // Exactly one of the three screen globals is expected to be set, the one matching the
        // screen's class.
        EXPECT_EQ(g_me != nullptr, QString(c.screenClass) == "Widget");
        EXPECT_EQ(g_ukt_me != nullptr, QString(c.screenClass) == "dialog_main_ukt");
        EXPECT_EQ(g_qal_me != nullptr, QString(c.screenClass) == "Dialog_qal_vote");
        ForgetMainScreen(screen);
        // Deleting the screen also ends the printer link, since the link is its child, and
        // g_PtrCtrl must read null afterwards.
        EXPECT_EQ(g_PtrCtrl, nullptr);
    }
    g_AppConfig.m_iVendor = 0;
}

TEST(PanelStartup, TheUktScreenStartsItsListenerWithThePowerSavingMinutes)
{
    // The expected interval goes through CPanelTime::Ms, so it follows this divisor: five minutes
    // is 5 × 60000 = 300000 ms before scaling.
    CPanelTime::SetDivisor(1000);
    g_AppConfig.m_iVendor = 2;
    struct Case {
        int sleepTime;
        bool running;
        int interval;
    };
    // A sleep time of 5 must start the idle timer with a five-minute interval; 65400 must leave it
    // stopped, so no interval is checked for it.
    for (const Case& c : {Case{5, true, CPanelTime::Ms(5 * 60000)}, Case{65400, false, 0}}) {
        SCOPED_TRACE(c.sleepTime);
        // The screen reloads the settings files when it opens its first tab.
        g_AppConfig.m_SleepTime = c.sleepTime;
        // Saving matters here: a value set only in g_AppConfig would be replaced when the screen
        // reloads the files.
        g_AppConfig.Settings_save();
        QWidget* screen = CreateMainScreen(2);
        EXPECT_EQ(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime, c.sleepTime);
        EXPECT_EQ(g_Uktlistener->m_IdleTimer.isActive(), c.running);
        if (c.running) {
            EXPECT_EQ(g_Uktlistener->m_IdleTimer.interval(), c.interval);
        }
        ForgetMainScreen(screen);
    }
    // The stored settings go back to defaults so this sleep time does not reach other tests.
    g_AppConfig = settings_app();
    g_AppConfig.Settings_save();
    CPanelTime::SetDivisor(1);
}

TEST(PanelStartup, TheFontCacheIsRebuiltOnlyWhenAskedAndOnlyOnce)
{
    struct Case {
        int fontReload;
        bool rebuilt;
    };
    const QStringList fcCache = {"sudo", "fc-cache", "-f", "-v"};
    // Only a stored value of 1 asks for a rebuild; 0 and 2 must record no command at all.
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(c.fontReload);
        g_AppConfig.Settings_load();
        g_AppConfig.m_iFontReload = c.fontReload;
        // The record of commands grows across the whole test process, so only the commands after
        // this point are compared.
        const int before = tavo::recordedCommands().size();
        ReloadFontCacheIfAsked();
        const QList<QStringList> commands = tavo::recordedCommands().mid(before);
        if (c.rebuilt) {
            EXPECT_EQ(commands, QList<QStringList>({fcCache}));
        } else {
            EXPECT_TRUE(commands.isEmpty());
        }
        if (c.rebuilt) {
            // Reading the files again proves the 0 was stored, so a later start does not rebuild a
            // second time.
            g_AppConfig.Settings_load();
            EXPECT_EQ(g_AppConfig.m_iFontReload, 0) << "the stored value is 0 after a rebuild";
        }
    }
}

// ---- the program itself ------------------------------------------------------

int CountLines(const QStringList& lines, const QString& line)
{
    // Counts whole lines equal to line, not lines that merely contain it.
    return lines.count(line);
}

TEST(PanelProgram, ASecondInstanceIsReportedAndStillBuildsItsMainScreen)
{
    // Both programs get this directory as their root, so they share its settings files.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // the first program finds its key free of other programs' segments
    const CTestSegment segment(root.path(), QString::fromLatin1(kPanelInstanceKey), PANEL_INSTANCE_SIZE);
    ASSERT_TRUE(segment.prepare());
    const QString finished = QStringLiteral("[APP][INFO]Widget:  Finished Init");
    const QString warning = QStringLiteral("[APP][WARN]main: Failed to create QSharedMemory....");
    const QString dashes(82, '-');

    {
        CRunningProgram first(QStringLiteral(APPTAVOLIN_PATH), root.path());
        ASSERT_TRUE(first.WaitForLine(finished)) << first.Output().join('\n').toStdString();
        const QStringList out = first.Output();
        // The first three lines are the start banner: 82 dashes, the start title padded with 57
        // dashes, then 82 dashes again.
        EXPECT_EQ(out.mid(0, 3), QStringList({"[APP][INFO]main: " + dashes,
                                              "[APP][INFO]main: TAVOLIN APPLICATION START" + QString(57, '-'),
                                              "[APP][INFO]main: " + dashes}));
        EXPECT_EQ(CountLines(out, warning), 0);
        // A fresh root asks for the font cache: it is rebuilt before the screen.
        const int reload = out.indexOf("[APP][INFO]main: <TTF> Reload TTF FONTs");
        const int vendor = out.indexOf("[APP][INFO]main: Application Vendor = 0");
        EXPECT_GE(reload, 0);
        // The vendor line comes after the reload line, so the rebuild happened before the main
        // screen was chosen.
        EXPECT_GT(vendor, reload);

        CRunningProgram second(QStringLiteral(APPTAVOLIN_PATH), root.path());
        ASSERT_TRUE(second.WaitForLine(finished)) << second.Output().join('\n').toStdString();
        // The second program logs the shared-memory warning exactly once and still reaches the
        // finished line.
        EXPECT_EQ(CountLines(second.Output(), warning), 1);
        // The first program stored 0 after its rebuild, so the second reads 0 and does not
        // rebuild.
        EXPECT_EQ(CountLines(second.Output(), "[APP][INFO]main: <TTF> iFontReloadEnabled = 0"), 1);
        EXPECT_TRUE(first.Running());
        EXPECT_TRUE(second.Running());
    }

    // The killed programs left their segment behind: remove it.
    EXPECT_TRUE(segment.release());
}

}  // namespace
