// appUkt's start-up: the banner, the translator by language, the classic
// screen for every edition, the font cache rebuild after the flag is saved,
// and two programs side by side.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include "classic_startup.h"
#include "ctavoprinter.h"
#include "fake_print_server.h"
#include "test_segment.h"
#include "listener.h"
#include "log_lines.h"
#include "process_runner.h"
#include "running_program.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "widget.h"

namespace {

// Deletes the screen first, then the global listener, and sets the pointer back to null. The next
// CreateClassicListener call in a loop then starts from null, so the ASSERT_NE check proves a new
// listener was made.
void ForgetScreen(QWidget* screen)
{
    delete screen;
    delete g_listener;
    g_listener = nullptr;
}

// Runs the listener-then-screen start-up once for each vendor value. Each edition must build the
// same Widget class, register it as g_me and parent g_PtrCtrl to it.
TEST(ClassicStartup, EveryEditionGetsTheClassicScreenOnTheIdleWatcher)
{
    // The global vendor is reset to 0 after the loop, so later tests in the same process see the
    // default edition.
    for (int vendor : {0, 2, 5, 1}) {
        SCOPED_TRACE(vendor);
        g_AppConfig.m_iVendor = vendor;
        CreateClassicListener();
        ASSERT_NE(g_listener, nullptr);
        EXPECT_FALSE(g_listener->isVisible());
        // The interval is read straight after the listener is created, before any screen exists.
        // The streamed text only labels a failure.
        EXPECT_EQ(g_listener->m_IdleTimer.interval(), 65400000) << "no link yet: never";
        QWidget* screen = CreateClassicScreen();
        EXPECT_STREQ(screen->metaObject()->className(), "Widget");
        EXPECT_EQ(screen, static_cast<QWidget*>(g_me));
        // Masking off Qt::WindowType_Mask leaves only the hint bits. The check therefore needs
        // CustomizeWindowHint and no other hint, whatever the window type is.
        EXPECT_EQ(screen->windowFlags() & ~Qt::WindowType_Mask, Qt::CustomizeWindowHint);
        ASSERT_NE(g_PtrCtrl, nullptr);
        EXPECT_EQ(g_PtrCtrl->parent(), screen);
        ForgetScreen(screen);
    }
    g_AppConfig.m_iVendor = 0;
}

TEST(ClassicStartup, TheTranslatorLoadsByLanguageFromTheWorkingFolder)
{
    struct Case {
        int language;
        const char* file;
        const char* menu;   // btnMenu's caption
        bool inAppFolder;   // false: a folder without translations
    };
    // Languages 0 and 7 both map to en_us.qm. The last case keeps language 1 but runs in a folder
    // with no files: the name is still kr.qm, the translator stays empty, and the button keeps its
    // source text MENU.
    const Case cases[] = {
        {1, "kr.qm", "메뉴", true},
        {0, "en_us.qm", "MENU", true},
        {7, "en_us.qm", "MENU", true},
        {1, "kr.qm", "MENU", false},
    };
    const QString before = QDir::currentPath();
    QTemporaryDir empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << (c.inAppFolder ? "" : " without files"));
        EXPECT_EQ(TranslationFileName(c.language), QString::fromLatin1(c.file));
        // The result depends on the working folder, so the folder is switched for each case and
        // restored from `before` after the loop.
        QDir::setCurrent(c.inAppFolder ? QStringLiteral(APPUKT_DIR) : empty.path());
        g_AppConfig.m_iLanguage = c.language;
        QTranslator translator;
        InstallClassicTranslator(translator);
        // isEmpty is true when nothing was loaded. A non-empty translator must therefore match
        // exactly the cases run in the application folder.
        EXPECT_EQ(!translator.isEmpty(), c.inAppFolder);
        CreateClassicListener();
        QWidget* screen = CreateClassicScreen();
        EXPECT_EQ(screen->findChild<QPushButton*>("btnMenu")->text(), QString::fromUtf8(c.menu));
        ForgetScreen(screen);
        // Removing the translator before it leaves scope keeps the previous language from
        // translating the next case's button.
        QCoreApplication::removeTranslator(&translator);
    }
    QDir::setCurrent(before);
    g_AppConfig.m_iLanguage = 0;
}

// Each flag is saved through the older profile and loaded again. Only flag 1 may print the reload
// line and run the rebuild, and the settings file must already hold 0 when the rebuild starts.
TEST(ClassicStartup, TheFontFlagIsSavedAsZeroBeforeTheCacheIsRebuilt)
{
    // A stand-in for sudo under the root notes the flag as the file holds it
    // when the rebuild starts.
    const QString sudo = tavo::path(QStringLiteral("/usr/bin/sudo"));
    // tavo::path places the absolute path under the test root, so the folder is created there
    // before the script is written.
    QDir().mkpath(QFileInfo(sudo).path());
    {
        QFile script(sudo);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script logs the FONTRELOAD line as the file holds it at that instant, then its own
        // arguments. The log thus shows whether the 0 was saved before the call.
        script.write("#!/bin/sh\n"
                     "grep FONTRELOAD \"$TAVOLIN_ROOT/home/root/vorelsettings.ini\" >> \"$TAVOLIN_ROOT/sudo.log\"\n"
                     "echo \"$@\" >> \"$TAVOLIN_ROOT/sudo.log\"\n");
    }
    // The owner execute bit lets the program run the script. The script is removed at the end of
    // the test.
    QFile::setPermissions(sudo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString log = tavo::path(QStringLiteral("/sudo.log"));

    struct Case {
        int flag;
        bool rebuilt;
    };
    // Only flag 1 asks for a rebuild. Flags 0 and 2 both leave the log uncreated and print no
    // reload line.
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(c.flag);
        // The log is removed for each case, so a leftover from the flag-1 case cannot make a later
        // case look rebuilt.
        QFile::remove(log);
        g_AppConfig.SetKeyProfile(SETTINGS_PROFILE_OLDER);
        g_AppConfig.m_iFontReload = c.flag;
        g_AppConfig.Settings_save();
        LoadClassicSettings();
        // The line counter is built just before the call, so it sees only what
        // ReloadClassicFontsIfAsked logs.
        CLogLines lines;
        ReloadClassicFontsIfAsked();
        EXPECT_EQ(lines.Count("[APP][INFO]main: FONT Reloading..."), c.rebuilt ? 1 : 0);
        QFile written(log);
        if (c.rebuilt) {
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            // The grep output comes first and the echoed arguments second. The program must call
            // sudo with "fc-cache -f -v" only after FONTRELOAD=0 is in the file.
            EXPECT_EQ(QString::fromUtf8(written.readAll()), "FONTRELOAD=0\nfc-cache -f -v\n");
            EXPECT_EQ(g_AppConfig.m_iFontReload, 0);
        } else {
            EXPECT_FALSE(written.exists());
        }
    }
    QFile::remove(sudo);
    // A fresh settings_app resets the profile, the flag and every other field touched here for the
    // tests that follow.
    g_AppConfig = settings_app();
}

// ---- the program itself ------------------------------------------------------

TEST(ClassicProgram, BannerThenStartUpAndASecondInstanceRunsUnreported)
{
    // Both programs share this root, so their settings file and font flag start fresh and are
    // shared between the two runs.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // the first program finds its key free of other programs' segments
    const CTestSegment segment(root.path(), QString::fromLatin1(kClassicInstanceKey), CLASSIC_INSTANCE_SIZE);
    // The segment must be prepared before either program starts. Its release after the block
    // undoes what the programs left behind.
    ASSERT_TRUE(segment.prepare());
    const QString finished = QStringLiteral("[APP][INFO]Widget:  Finished Init");
    // 82 dashes frame the banner. The middle line has the same width: 22 characters of text plus
    // 60 dashes.
    const QString dashes(82, '-');
    {
        // Both programs live inside this block, so they are gone before the segment is released.
        CRunningProgram first(QStringLiteral(APPUKT_PATH), root.path(), QStringLiteral(APPUKT_DIR));
        ASSERT_TRUE(first.WaitForLine(finished)) << first.Output().join('\n').toStdString();
        const QStringList out = first.Output();
        const QString banner = "Main Application Start" + QString(60, '-');
        EXPECT_EQ(banner.size(), 82);
        // mid(0, 3) takes the first three output lines, so nothing may be printed before the
        // banner.
        EXPECT_EQ(out.mid(0, 3), QStringList({dashes, banner, dashes}));
        // A fresh root asks for the font cache: it is rebuilt before the screen.
        const int start = out.indexOf("[RIR][INFO]main: Start Main Dialog");
        const int reload = out.indexOf("[APP][INFO]main: FONT Reloading...");
        const int screen = out.indexOf("[APP][INFO]Widget: Application initialization..........");
        EXPECT_GE(start, 0);
        // indexOf returns -1 for a missing line. With start >= 0, the strict order reload > start
        // and screen > reload proves both later lines were found, and found in that order.
        EXPECT_GT(reload, start);
        EXPECT_GT(screen, reload);
        // every connection the start-up makes by name finds its signal
        EXPECT_FALSE(out.join('\n').contains("No matching signal")) << out.join('\n').toStdString();

        // The second program uses the same root and key while the first still runs. It must still
        // reach Finished Init, print no QSharedMemory message, and skip the rebuild.
        CRunningProgram second(QStringLiteral(APPUKT_PATH), root.path(), QStringLiteral(APPUKT_DIR));
        ASSERT_TRUE(second.WaitForLine(finished)) << second.Output().join('\n').toStdString();
        EXPECT_EQ(second.Output().filter("QSharedMemory").size(), 0);
        EXPECT_EQ(second.Output().indexOf("[APP][INFO]main: FONT Reloading..."), -1) << "the flag was saved as 0";
        // Both programs still running after the second start shows that neither instance made the
        // other exit.
        EXPECT_TRUE(first.Running());
        EXPECT_TRUE(second.Running());
    }
    // The killed programs left their segment behind: remove it.
    EXPECT_TRUE(segment.release());
}

}  // namespace
