// The firmware upgrade dialog: its scripted run by mode, the version it
// saves, the USB upgrade from the main screen's menu, and the download path
// against a loopback HTTP server on port 8000.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <vector>

#include "cdialog_menu.h"
#include "cpaneltime.h"
#include "dialog_fwupgrade.h"
#include "log_lines.h"
#include "loopback_http_server.h"
#include "panel_screen_fixture.h"
#include "process_runner.h"
#include "settings_app.h"
#include "tavo_path.h"

namespace {

// Maps the logical path into the test root with tavo::path and creates any missing parent
// directories first. The file is opened with truncation, so older content never survives. If the
// open fails, the ASSERT records the logical name and returns from this void helper before
// anything is written. The owner's execute bit is added only for scripts the dialog must run.
void WriteFile(const QString& logical, const QByteArray& bytes, bool executable = false)
{
    const QString file = tavo::path(logical);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(logical);
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// Goes through the same root mapping as WriteFile. A directory is removed with everything under
// it, because some tests put a directory where a file is expected, such as /tmp/update.tar.gz/x or
// /tmp/update.zip/busy.
void Remove(const QString& logical)
{
    const QString file = tavo::path(logical);
    if (QFileInfo(file).isDir())
        QDir(file).removeRecursively();
    else
        QFile::remove(file);
}

// Each entry is one recorded command: the program first, then its arguments.
QList<QStringList> Commands()
{
    return tavo::recordedCommands();
}

// value(0) gives an empty string for an empty record instead of failing, so the result always has
// one entry per recorded command.
QStringList Programs()
{
    QStringList out;
    for (const QStringList& c : Commands())
        out << c.value(0);
    return out;
}

// A reboot is recognised only by a recorded program named exactly "reboot".
bool Rebooted()
{
    return Programs().contains(QStringLiteral("reboot"));
}

QString SavedVersion()
{
    QSettings ini(tavo::path(QStringLiteral("/home/root/fw.ini")), QSettings::IniFormat);
    return ini.value(QStringLiteral("FWINFO/VERSION"), QStringLiteral("<none>")).toString();
}

// A 30-character version line: 16 characters, the date, a blank, the version.
const QByteArray kVersionLine = "TAVOLIN-FW-BUILD2020-05-12 1.3";

// Every message box the dialog shows, closed as it comes, and whether the
// upgrading screen ("FW Upgrading....", "Do Not turn off printer.") was still
// up beside one.
struct CBoxes {
    // The text of each box, in the order the boxes opened; titles holds their window titles at the
    // same indexes.
    QStringList texts;
    QStringList titles;
    bool upgradingShownWithBox = false;
    // Owned by the struct, so polling starts when a CBoxes is built and stops when it goes out of
    // scope. That is why each test builds it just before running the dialog.
    QTimer timer;
    CBoxes()
    {
        // A 5 ms poll catches a box soon after it opens. The timer fires only while an event loop
        // runs, such as the dialog's exec() or the box's own loop.
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Only a QMessageBox that is the active modal widget counts; other modals pass
            // untouched.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            texts << box->text();
            titles << box->windowTitle();
            // Records whether the upgrade dialog was still visible while the box was up, which the
            // failure cases require to be false.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (qobject_cast<Dialog_fwupgrade*>(w) != nullptr && w->isVisible())
                    upgradingShownWithBox = true;
            }
            // Closing the box ends its modal loop, so the dialog's own code continues as it would
            // after the operator pressed a button.
            box->close();
        });
        timer.start();
    }
};

class FwUpgrade : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    // A fresh start inside one test: no commands, settings or downloads.
    void Reset()
    {
        // A divisor of 1000 shortens the dialog's waits that go through CPanelTime, so a scripted
        // run ends quickly.
        CPanelTime::SetDivisor(1000);
        QDir().mkpath(tavo::path(QStringLiteral("/tmp")));
        QDir().mkpath(tavo::path(QStringLiteral("/home/root")));
        // The global settings go back to the store's defaults, so a version saved by an earlier
        // case does not leak into the next one.
        g_AppConfig = settings_app();
        // Removes the command log, the stored and left-behind version files, both archive paths
        // and the downloaded information file.
        for (const char* f : {"/var/log/tavolin-commands.log", "/home/root/fw.ini", "/home/root/vorel_fw_info.txt",
                              "/tmp/update.tar.gz", "/tmp/update.zip", "/tmp/fwinfo.txt"})
            Remove(QString::fromLatin1(f));
        UnexpectedModals().clear();
    }
    void TearDown() override
    {
        // The divisor and settings are global, so they are restored for the tests that run later.
        CPanelTime::SetDivisor(1);
        g_AppConfig = settings_app();
    }

    // Runs the dialog as its opener does. A run that reboots never closes
    // the dialog; once "reboot" is recorded and the wait after it is over
    // the test closes it. Returns whether the dialog closed by itself.
    static bool Exec(Dialog_fwupgrade& dialog)
    {
        // Set only by the timer below, so the return value tells a run the test stopped apart from
        // one the dialog ended itself.
        bool closedByTest = false;
        QTimer poll;
        poll.setInterval(5);
        // exec() blocks in its own event loop, which is what lets this 5 ms timer fire during the
        // run. The dialog is closed only once "reboot" is recorded and it is still visible.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (Rebooted() && dialog.isVisible()) {
                closedByTest = true;
                dialog.close();
            }
        });
        poll.start();
        dialog.exec();
        return !closedByTest;
    }
};

// Each case starts from Reset and a stored version of 1.0, runs the dialog in one mode, and checks
// the recorded programs, any box, the stored version and the log.
TEST_F(FwUpgrade, ScriptedRunsByMode)
{
    // The stick's update script path, which the success cases expect as the first recorded
    // program.
    const QString script = QStringLiteral("/run/media/sda1/update/usb_fs_copy_cmd.sh");
    // The stick's script leaves the new version line, which is read after it.
    const QByteArray installs = "#!/bin/sh\necho '" + kVersionLine +
                                "' > \"$TAVOLIN_ROOT/home/root/vorel_fw_info.txt\"\n";
    // Scripts that fail: they install nothing, or install without a version.
    const QByteArray fails = "#!/bin/sh\necho 'copying...'\necho 'no tvfw file on the stick'\nexit 3\n";
    // Exits 0 without writing the version file, so the failure here comes from the missing version
    // and not from the exit code.
    const QByteArray noVersion = "#!/bin/sh\nexit 0\n";
    // Every failure box starts with this text; cases with a reason append it after a <br>.
    const QString failed = QStringLiteral("<font size = 15> FW Upgrade failed! </font>");
    struct Case {
        const char* name;
        int mode;
        QByteArray script;     // empty: no script given
        bool archiveIsDir;     // the mode-3 check cannot open the archive
        QStringList programs;  // recorded, in order
        const char* saved;     // nullptr: nothing saved
        QString box;           // the failure box; empty: none, the printer reboots
    };
    const QString reboot = QStringLiteral("reboot");
    // Success cases record the script and then "reboot" and save the date and version cut from
    // kVersionLine. The log-only mode, an unknown mode (7) and an archive that cannot open all
    // fail without running anything.
    const std::vector<Case> cases = {
        {"stick script, no archive", FWUPGRADE_MODE_STICK_SCRIPT, installs, false, {script, reboot}, "2020-05-12 1.3",
         QString()},
        {"run", FWUPGRADE_MODE_RUN, installs, false, {script, reboot}, "2020-05-12 1.3", QString()},
        // A failed update says why and goes back; the stored version and the
        // printer stay as they were.
        {"empty path", FWUPGRADE_MODE_RUN, QByteArray(), false, {}, nullptr,
         failed + "<br>No update script was given."},
        {"script fails", FWUPGRADE_MODE_STICK_SCRIPT, fails, false, {script}, nullptr,
         failed + "<br>The update script failed (exit code 3). no tvfw file on the stick"},
        {"no version left", FWUPGRADE_MODE_RUN, noVersion, false, {script}, nullptr,
         failed + "<br>The update script left no firmware version."},
        {"log only", FWUPGRADE_MODE_LOG_ONLY, installs, false, {}, nullptr, failed},
        {"unknown mode", 7, installs, false, {}, nullptr, failed},
        {"archive cannot open", FWUPGRADE_MODE_STICK_SCRIPT, installs, true, {}, nullptr, failed},
    };
    for (const Case& c : cases) {
        // Reset in each pass keeps one case's commands, files and settings from reaching the next.
        Reset();
        // The version of the firmware that runs now stays stored on a failure.
        WriteFile(QStringLiteral("/home/root/fw.ini"), "[FWINFO]\nVERSION=2019-01-01 1.0\n");
        // With no script bytes no file is written, and m_strScriptFile is left unset below, which
        // gives the "empty path" case.
        if (!c.script.isEmpty())
            WriteFile(script, c.script, true);
        // A directory at the archive's path keeps the mode-3 check from opening it as a file.
        if (c.archiveIsDir)
            QDir().mkpath(tavo::path(QStringLiteral("/tmp/update.tar.gz/x")));
        CLogLines log;
        // Built before the dialog so its timer is already polling when exec() starts.
        CBoxes boxes;
        Dialog_fwupgrade dialog(nullptr);
        if (!c.script.isEmpty())
            dialog.m_strScriptFile = script;
        dialog.m_iMode = c.mode;
        // A case with a failure box must end by itself; a success case reboots and is closed by
        // Exec.
        EXPECT_EQ(Exec(dialog), !c.box.isEmpty()) << c.name;
        EXPECT_EQ(Programs(), c.programs) << c.name;
        // On failure the stored version stays "2019-01-01 1.0" and nothing reboots, and the
        // success checks below are skipped.
        if (!c.box.isEmpty()) {
            EXPECT_EQ(boxes.texts, QStringList{c.box}) << c.name;
            EXPECT_FALSE(boxes.upgradingShownWithBox) << c.name;
            EXPECT_EQ(SavedVersion(), "2019-01-01 1.0") << c.name;
            EXPECT_FALSE(Rebooted()) << c.name;
            continue;
        }
        EXPECT_TRUE(boxes.texts.isEmpty()) << c.name;
        const QString saved = QString::fromLatin1(c.saved);
        EXPECT_EQ(SavedVersion(), saved) << c.name;
        EXPECT_EQ(g_AppConfig.m_strFWVersion, saved) << c.name;
        // The start line names the script path, so the expected log line is built from the
        // dialog's own field.
        EXPECT_EQ(log.Count("Start FW Upgrade : " + dialog.m_strScriptFile), 1) << c.name;
        EXPECT_EQ(log.Count("[APP] FW Update and save information. " + saved), 1) << c.name;
        // In stick-script mode a successful run leaves an empty regular file at the archive path.
        if (c.mode == FWUPGRADE_MODE_STICK_SCRIPT) {
            const QFileInfo archive(tavo::path(QStringLiteral("/tmp/update.tar.gz")));
            EXPECT_TRUE(archive.isFile()) << c.name;
            EXPECT_EQ(archive.size(), 0) << c.name;
        }
    }
}

TEST(FwUpgradeVersion, CutOfTheVersionLine)
{
    // The version is the text after the first 16 characters of the 30-character line. Here that is
    // characters 16 to 29, "2020-05-12 1.3".
    EXPECT_EQ(Dialog_fwupgrade::VersionOf(QString::fromLatin1(kVersionLine)), "2020-05-12 1.3");
    // A line that is too short yields a single space, not an empty string.
    EXPECT_EQ(Dialog_fwupgrade::VersionOf(QStringLiteral("Unknown")), " ");
    // Text after the 30th character is dropped, so the result is unchanged.
    EXPECT_EQ(Dialog_fwupgrade::VersionOf(QString::fromLatin1(kVersionLine + " trailing")), "2020-05-12 1.3");
}

// ---- the download path ----

class FwDownload : public FwUpgrade
{
protected:
    // Reset replaces FwUpgrade::SetUp. If the loopback server cannot take port 8000, the test
    // stops here.
    void SetUp() override
    {
        Reset();
        ASSERT_TRUE(m_Http.Listen(8000));
    }

    // Asks for the information file and runs the dialog until it closes.
    void Run()
    {
        Dialog_fwupgrade dialog(nullptr);
        dialog.RequestFwInfo(QStringLiteral("127.0.0.1"));
        EXPECT_TRUE(Exec(dialog)) << "the download path closes the dialog itself";
    }

    // Builds an information file and leaves out each empty key. For example, Info("2021-01-02",
    // "1.4", "") gives "[FWINFO]\nDATE=2021-01-02\nVER=1.4\n", with no FILE line.
    static QByteArray Info(const QByteArray& date, const QByteArray& ver, const QByteArray& file)
    {
        QByteArray out = "[FWINFO]\n";
        if (!date.isEmpty())
            out += "DATE=" + date + "\n";
        if (!ver.isEmpty())
            out += "VER=" + ver + "\n";
        if (!file.isEmpty())
            out += "FILE=" + file + "\n";
        return out;
    }

    CLoopbackHttpServer m_Http;
};

TEST_F(FwDownload, PackageIsSavedAndInstalledThenTheDialogCloses)
{
    QByteArray package;
    // A package of 300000 bytes following a varying pattern, so the byte-for-byte comparison below
    // checks the whole transfer.
    for (quint32 i = 0; i < 300000; ++i)
        package += static_cast<char>((i * 7919u) >> 3);
    m_Http.Serve("/FW/fwinfo.txt", Info("2021-01-02", "1.4", "pkg-1.4.zip"));
    m_Http.Serve("/FW/pkg-1.4.zip", package);
    CLogLines log;
    CBoxes boxes;
    Run();
    // Exactly two requests: the information file first, then the package it names.
    EXPECT_EQ(m_Http.Requests(), (QList<QByteArray>{"/FW/fwinfo.txt", "/FW/pkg-1.4.zip"}));
    QFile saved(tavo::path(QStringLiteral("/tmp/update.zip")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll() == package);
    // After the download, the Wi-Fi update script runs and the printer reboots, in that order.
    EXPECT_EQ(Programs(), (QStringList{"/home/root/wifiupdate.sh", "reboot"}));
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(log.Count(" Server FW Current Date : 2021-01-02"), 1);
    EXPECT_EQ(log.Count(" Server FW Location : http://127.0.0.1:8000/FW/pkg-1.4.zip"), 1);
    EXPECT_EQ(log.Count("FINISHED FW DOWNLOAD"), 1);
}

TEST_F(FwDownload, FailuresShowTheirMessageCloseAndInstallNothing)
{
    struct Case {
        const char* name;
        QByteArray info;          // empty: the information request fails
        QByteArray packagePath;   // the package request expected, or empty
        const char* message;
        const char* title;
    };
    // A missing DATE or VER stops the dialog after the information request. A missing FILE makes
    // the dialog request /FW/error, which the server answers with a 404. The HTTP failures carry
    // the title "HTTP".
    const Case cases[] = {
        {"information error", QByteArray(), QByteArray(), "Failed to download fw information!", nullptr},
        {"no DATE", Info("", "1.4", "p.zip"), QByteArray(), "Failed to download fw information! Error fwinfo.txt",
         nullptr},
        {"no VER", Info("2021-01-02", "", "p.zip"), QByteArray(),
         "Failed to download fw information! Error fwinfo.txt", nullptr},
        {"no FILE fetches error, 404", Info("2021-01-02", "1.4", ""), "/FW/error", "Download failed: ", "HTTP"},
        {"package 404", Info("2021-01-02", "1.4", "gone.zip"), "/FW/gone.zip", "Download failed: ", "HTTP"},
    };
    for (const Case& c : cases) {
        Reset();
        // The 500 answer is used only for the case with no information text, so the information
        // request itself fails.
        CLoopbackHttpServer::Answer broken;
        broken.Status = 500;
        broken.Reason = "Internal Server Error";
        if (c.info.isEmpty())
            m_Http.SetAnswer("/FW/fwinfo.txt", broken);
        else
            m_Http.Serve("/FW/fwinfo.txt", c.info);
        // Requests build up on the one server across cases, so only the ones this case adds are
        // compared.
        const int before = m_Http.Requests().size();
        CBoxes boxes;
        Run();
        QList<QByteArray> expected{"/FW/fwinfo.txt"};
        if (!c.packagePath.isEmpty())
            expected << c.packagePath;
        EXPECT_EQ(m_Http.Requests().mid(before), expected) << c.name;
        ASSERT_EQ(boxes.texts.size(), 1) << c.name;
        EXPECT_FALSE(boxes.upgradingShownWithBox) << c.name;
        // Only the start of the text is fixed; the HTTP failures append the reason after "Download
        // failed: ".
        EXPECT_TRUE(boxes.texts[0].startsWith(QString::fromLatin1(c.message))) << c.name << " "
                                                                              << qPrintable(boxes.texts[0]);
        // The title is checked only for the cases that give one.
        if (c.title != nullptr) {
            EXPECT_EQ(boxes.titles[0], QString::fromLatin1(c.title)) << c.name;
        }
        EXPECT_TRUE(Commands().isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(tavo::path(QStringLiteral("/tmp/update.zip")))) << c.name;
        // Leaves no information file behind after the last case as well.
        Remove(QStringLiteral("/tmp/fwinfo.txt"));
    }
}

TEST_F(FwDownload, RedirectIsNotFollowedAndUnwritablePackageStartsNoRequest)
{
    m_Http.Serve("/FW/fwinfo.txt", Info("2021-01-02", "1.4", "moved.zip"));
    CLoopbackHttpServer::Answer moved;
    moved.Status = 302;
    moved.Reason = "Found";
    // The redirect points at a path the server really serves, so a fetch there would succeed. The
    // request list shows it is never made.
    moved.Headers << qMakePair(QByteArray("Location"), QByteArray("http://127.0.0.1:8000/FW/elsewhere.zip"));
    m_Http.SetAnswer("/FW/moved.zip", moved);
    m_Http.Serve("/FW/elsewhere.zip", "PK-not-to-be-fetched");
    {
        CLogLines log;
        CBoxes boxes;
        Run();
        EXPECT_EQ(m_Http.Requests(), (QList<QByteArray>{"/FW/fwinfo.txt", "/FW/moved.zip"}));
        EXPECT_EQ(log.Count("Failed to download fw"), 1);
        EXPECT_EQ(boxes.texts, QStringList{"<font size = 15> FW Upgrade failed! </font>"});
        EXPECT_FALSE(boxes.upgradingShownWithBox);
        EXPECT_TRUE(Commands().isEmpty());
    }

    // A package file that cannot be written: no request, the message, closed.
    Reset();
    m_Http.Serve("/FW/fwinfo.txt", Info("2021-01-02", "1.4", "p.zip"));
    // A non-empty directory at /tmp/update.zip keeps the package file from being opened for
    // writing. The dialog notices this before sending the package request.
    QDir().mkpath(tavo::path(QStringLiteral("/tmp/update.zip/busy")));
    CLogLines log;
    CBoxes boxes;
    // Requests from the first part are still on the server, so only the new ones are compared.
    const int before = m_Http.Requests().size();
    Run();
    EXPECT_EQ(m_Http.Requests().mid(before), QList<QByteArray>{"/FW/fwinfo.txt"});
    EXPECT_EQ(log.Count("Unable to save the file /tmp/update.zip"), 1);
    EXPECT_EQ(boxes.texts, QStringList{"<font size = 15> FW Upgrade failed! </font>"});
    EXPECT_FALSE(boxes.upgradingShownWithBox);
    EXPECT_TRUE(Commands().isEmpty());
    // Removed recursively, so the blocking directory does not reach the tests that follow.
    Remove(QStringLiteral("/tmp/update.zip"));
}

TEST_F(FwDownload, SecondInformationIsAppendedAndItsValuesWin)
{
    m_Http.Serve("/FW/fwinfo.txt", Info("2021-01-02", "1.4", "first.zip"));
    m_Http.Serve("/FW/first.zip", "one");
    m_Http.Serve("/FW/second.zip", "two");
    {
        CBoxes boxes;
        Run();
    }
    // Removes the command log after the first run, whose package the second run replaces.
    Remove(QStringLiteral("/var/log/tavolin-commands.log"));
    // Serving the same path again replaces the information file for the second run.
    m_Http.Serve("/FW/fwinfo.txt", Info("2022-03-04", "1.5", "second.zip"));
    CLogLines log;
    CBoxes boxes;
    Run();
    EXPECT_EQ(m_Http.Requests(), (QList<QByteArray>{"/FW/fwinfo.txt", "/FW/first.zip", "/FW/fwinfo.txt",
                                                    "/FW/second.zip"}));
    QFile info(tavo::path(QStringLiteral("/tmp/fwinfo.txt")));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    // The local information file now holds the first text followed by the second, so each download
    // appends to it instead of replacing it.
    EXPECT_EQ(info.readAll(), Info("2021-01-02", "1.4", "first.zip") + Info("2022-03-04", "1.5", "second.zip"));
    // The values read come from the appended, second section.
    EXPECT_EQ(log.Count(" Server FW Current Ver : 1.5"), 1);
    QFile saved(tavo::path(QStringLiteral("/tmp/update.zip")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The package file, unlike the information file, is overwritten: it holds only the second
    // package.
    EXPECT_EQ(saved.readAll(), "two");
}

// ---- from the main screen ----

class FwUpgradeOnScreen : public PanelScreen
{
};

TEST_F(FwUpgradeOnScreen, MenuUpgradeWithAStickRunsItsScriptInModeThree)
{
    // The command log, the archive and the mount table are removed, so only this test's stick is
    // seen.
    for (const char* f : {"/var/log/tavolin-commands.log", "/tmp/update.tar.gz", "/etc/mtab"})
        Remove(QString::fromLatin1(f));
    QDir(tavo::path(QStringLiteral("/run/media"))).removeRecursively();
    // The mount table lists a stick at /run/media/sdb1. The menu's upgrade then takes its script
    // from that mount point, as the checks on m_strScriptFile show.
    WriteFile("/etc/mtab", "/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n");
    WriteFile("/run/media/sdb1/update/usb_fs_copy_cmd.sh",
              "#!/bin/sh\necho '" + kVersionLine + "' > \"$TAVOLIN_ROOT/home/root/vorel_fw_info.txt\"\n", true);
    const QString script = QStringLiteral("/run/media/sdb1/update/usb_fs_copy_cmd.sh");

    bool seen = false;
    // The handlers are set up before the menu button is pressed. Inside the menu handler, the
    // upgrade handler is registered before btnFWUpgrade is clicked, because that click opens the
    // upgrade dialog modally.
    OnModal<CDialog_Menu>([&](CDialog_Menu* menu) {
        OnModal<Dialog_fwupgrade>([&](Dialog_fwupgrade* upgrade) {
            seen = true;
            EXPECT_EQ(upgrade->m_strScriptFile, script);
            EXPECT_EQ(upgrade->m_iMode, FWUPGRADE_MODE_STICK_SCRIPT);
            // The run reboots and never closes the screen by itself.
            EXPECT_TRUE(WaitUntil([] { return Rebooted(); }, 10000));
            // The dialog is still open after the reboot is recorded, so the test closes it itself.
            EXPECT_TRUE(upgrade->isVisible());
            upgrade->close();
        });
        ButtonOf(menu, "btnFWUpgrade")->click();
        // Runs after the upgrade dialog's handler has closed it, and ends the menu.
        ButtonOf(menu, "btnClose")->click();
    });
    // The press on the main screen's menu button starts the whole chain of modals registered
    // above.
    QTest::mouseClick(ButtonOf(m_pScreen, "btnMenu"), Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_EQ(Programs(), (QStringList{script, "reboot"}));
    // As in the scripted run, mode three leaves a regular file at the archive path.
    EXPECT_TRUE(QFileInfo(tavo::path(QStringLiteral("/tmp/update.tar.gz"))).isFile());
    QDir(tavo::path(QStringLiteral("/run/media"))).removeRecursively();
    Remove(QStringLiteral("/etc/mtab"));
}

}  // namespace
