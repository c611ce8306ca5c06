// Tab 5's USB stick functions and the hidden service entry of the classic
// main screen: the stick searches over a mount table under the test root,
// the firmware upgrade with a stand-in script, the log save and its reply,
// and the corner presses that open the access-code dialog.
#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

#include "access_code_driver.h"
#include "cdialog_password.h"
#include "classic_screen_fixture.h"
#include "dialog_fwupgrade.h"
#include "log_lines.h"
#include "process_runner.h"
#include "timesetdialog.h"

namespace {

// These are the hint bits the service screens and the clock dialog must carry. Checks mask with
// them, so other flags may also be set.
constexpr Qt::WindowFlags kServiceFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
const char kStickA[] = "/dev/sda1 /run/media/sda1 vfat rw 0 0\n";
const char kStickB[] = "/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n";

// Keeps only the first word of each recorded command, so comparisons ignore arguments.
QStringList Programs()
{
    QStringList out;
    for (const QStringList& c : tavo::recordedCommands())
        out << c.value(0);
    return out;
}

class ClassicUsb : public ClassicTabs
{
protected:
    // Sticks and the command log are removed before each test, and sticks again after it. Each
    // test therefore starts with no mount entries.
    void SetUp() override
    {
        ClassicTabs::SetUp();
        RemoveSticks();
        QFile::remove(tavo::path(QStringLiteral("/var/log/tavolin-commands.log")));
    }
    void TearDown() override
    {
        RemoveSticks();
        ClassicTabs::TearDown();
    }
    // Presses go straight to the main screen in its own coordinates, which is where the corner
    // counter reads them.
    void PressAt(int x, int y) { QTest::mousePress(m_pScreen, Qt::LeftButton, {}, QPoint(x, y)); }
};

// Each case writes a mount table and files under the root, then runs both searches. The "<unset>"
// value shows whether a search wrote to its output string.
TEST_F(ClassicUsb, TheStickSearchesReadTheMountTableToItsFirstShortLine)
{
    struct Case {
        const char* what;
        QByteArray mtab;            // empty: no table
        QStringList files;          // created under the root
        int script;                 // Find_UpgradeScripFile == 1
        const char* scriptPath;
        int stick;                  // Get_UsbPath == 1
        const char* stickPath;
    };
    // With no table, both searches fail. A one-field first line ends the reading, so the stick on
    // line two is never seen. The script search passes sda1 to reach sdb1, while Get_UsbPath takes
    // the first listed stick. In the fourth case, only sdb1's mount folder exists, and it is the
    // one returned. An upper-case script name is not found.
    const Case cases[] = {
        {"no table", "", {}, false, "", false, ""},
        {"a one-field first line", QByteArray("rootfs\n") + kStickA, {"/run/media/sda1/update/usb_fs_copy_cmd.sh"},
         false, "", false, ""},
        {"the first stick with the script", QByteArray(kStickA) + kStickB,
         {"/run/media/sda1/readme.txt", "/run/media/sdb1/update/usb_fs_copy_cmd.sh"}, true,
         "/run/media/sdb1/update/usb_fs_copy_cmd.sh", true, "/run/media/sda1"},
        {"the first stick that exists", QByteArray("/dev/root / ext4 rw 0 0\n") + kStickA + kStickB,
         {"/run/media/sdb1/update/other.sh"}, false, "", true, "/run/media/sdb1"},
        {"upper-case name", kStickA, {"/run/media/sda1/update/USB_FS_COPY_CMD.SH"}, false, "", true,
         "/run/media/sda1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveSticks();
        if (!c.mtab.isEmpty())
            WriteFile(QStringLiteral("/etc/mtab"), c.mtab);
        for (const QString& f : c.files)
            WriteFile(f, "#!/bin/sh\n");
        QString script = QStringLiteral("<unset>");
        // Only a return of 1 counts as found, and the path is compared only in the found cases.
        EXPECT_EQ(m_pScreen->Find_UpgradeScripFile(script) == 1, c.script != 0);
        if (c.script) {
            EXPECT_EQ(script, c.scriptPath);
        }
        QString stick = QStringLiteral("<unset>");
        const int found = m_pScreen->Get_UsbPath(stick);
        EXPECT_EQ(found, c.stick ? 1 : -1);
        // When no stick is found, Get_UsbPath returns -1 and leaves the string as it was.
        EXPECT_EQ(stick, c.stick ? QString::fromLatin1(c.stickPath) : QStringLiteral("<unset>"));
    }
}

TEST_F(ClassicUsb, UpgradeWithoutAScriptSaysSoAndTheButtonComesBack)
{
    WriteFile(QStringLiteral("/etc/mtab"), kStickA);
    bool seen = false;
    // The handler runs while the box is open, before click() returns. That is why the disabled
    // button can be seen there and the enabled one afterwards.
    OnModal<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(box->informativeText(), "<font size = 15> No Such File or Memory Stick </font>");
        EXPECT_EQ(box->styleSheet(),
                  "QLabel{min-width: 600px;height: 250px;} QPushButton{width: 100px;height: 70px;}");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_FALSE(m_pScreen->findChild<QPushButton*>("btnFWUpgrade")->isEnabled());
        box->button(QMessageBox::Ok)->click();
    });
    Button("btnFWUpgrade")->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(Button("btnFWUpgrade")->isEnabled());
    EXPECT_TRUE(Programs().isEmpty());
}

TEST_F(ClassicUsb, UpgradeRunsTheSticksScriptInModeOneAndReboots)
{
    // The script sits on the second stick, so the search must pass over sda1 as in the table test.
    const QString script = QStringLiteral("/run/media/sdb1/update/usb_fs_copy_cmd.sh");
    WriteFile(QStringLiteral("/etc/mtab"), QByteArray(kStickA) + kStickB);
    WriteFile(script, "#!/bin/sh\n");
    // What the script leaves: the version of the firmware it installed.
    WriteFile(QStringLiteral("/home/root/vorel_fw_info.txt"), "TAVOLIN-FW-BUILD2020-05-12 1.3\n");
    CPanelTime::SetDivisor(1000);
    bool seen = false;
    // The handler waits up to 10 s for reboot to be recorded before it closes the dialog. The same
    // bound is passed to OnModal.
    OnModal<Dialog_fwupgrade>([&](Dialog_fwupgrade* upgrade) {
        seen = true;
        EXPECT_EQ(upgrade->parentWidget(), nullptr);
        EXPECT_EQ(upgrade->m_strScriptFile, script);
        EXPECT_EQ(upgrade->m_iMode, FWUPGRADE_MODE_RUN);
        // The run reboots and leaves the screen up.
        EXPECT_TRUE(WaitUntil([] { return Programs().contains(QStringLiteral("reboot")); }, 10000));
        upgrade->close();
    }, 10000);
    Button("btnFWUpgrade")->click();
    EXPECT_TRUE(seen);
    // Exactly two programs run, the script first and then reboot, and nothing else.
    EXPECT_EQ(Programs(), (QStringList{script, "reboot"}));
    EXPECT_TRUE(Button("btnFWUpgrade")->isEnabled());
}

TEST_F(ClassicUsb, SaveLogsAsksThePrintServerOnceAndIsEnabledWhenTheAttemptEnds)
{
    g_AppConfig.m_iLogoEnabled = 0;
    g_AppConfig.Settings_save();
    QString said;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        said = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    Button("btnSaveLog")->click();
    EXPECT_EQ(said, "USB Storage can not fount.");
    EXPECT_TRUE(Button("btnSaveLog")->isEnabled()) << "the attempt ended with its message";
    Settle();
    // The lambda counts GetSensor frames. Subtracting them from all CMD_DEV frames must leave
    // zero, so with no stick only sensor queries go out.
    EXPECT_EQ(m_Server->FramesOf(CMD_DEV).size() - [&] {
        int sensor = 0;
        for (const CFakeFrame& f : m_Server->FramesOf(CMD_DEV))
            sensor += f.Word(0) == uint32_t(DevSub_GetSensor) ? 1 : 0;
        return sensor;
    }(), 0);

    // A stick now: the button is pressed again and stays disabled until the
    // print server has answered.
    WriteFile(QStringLiteral("/etc/mtab"), kStickA);
    QDir().mkpath(tavo::path(QStringLiteral("/run/media/sda1")));
    // Clearing the frames makes the later count cover only this click.
    m_Server->ClearFrames();
    Button("btnSaveLog")->click();
    EXPECT_FALSE(Button("btnSaveLog")->isEnabled());
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 1));
    Settle();
    int saves = 0;
    for (const CFakeFrame& f : m_Server->FramesOf(CMD_DEV)) {
        if (f.Word(0) != uint32_t(DevSub_SaveLog))
            continue;
        ++saves;
        // Word 0 holds the sub-command, and every later 32-bit word of the body must be zero.
        for (int word = 1; word < PACKET_BODY_SIZE / 4; ++word)
            EXPECT_EQ(f.Word(word), 0u) << word;
    }
    EXPECT_EQ(saves, 1);
    // After the click, memory holds m_iLogoEnabled 1 while the file keeps the 0 saved at the
    // start.
    EXPECT_EQ(g_AppConfig.m_iLogoEnabled, 1);
    QSettings ini(tavo::path(g_AppConfig.m_strSettingsFile), QSettings::NativeFormat);
    EXPECT_EQ(ini.value("PRINTERSETTINGS/LOGOENABLED").toInt(), 0) << "in memory only";

    // The print server's answer: the link shows it.
    struct Reply {
        int32_t result;
        const char* text;
    };
    // Result 0 gives the finished text. Result 3 appears as the error code in the failure text.
    for (const Reply& r : {Reply{0, "Finished to copy log into USB Storage. remove usb storage!"},
                           Reply{3, "Failed to Save log into USB Storage. Error Code 3!"}}) {
        QString shown;
        OnModal<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // The reply holds the sub-command and the result. RecordFrame wraps it as a CMD_DEV frame
        // sent to the panel.
        _DevSub_SaveLogReply_ reply{DevSub_SaveLog, r.result};
        m_Server->Send(CFakePrintServer::RecordFrame(CMD_DEV, reply));
        // The reply opens the message asynchronously, so the test waits for `shown` and then for
        // the button to return.
        ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
        EXPECT_EQ(shown, r.text);
        EXPECT_TRUE(WaitUntil([&] { return Button("btnSaveLog")->isEnabled(); }));
    }
}

TEST_F(ClassicUsb, TenCornerPressesOpenTheCodeDialogAndTheGrantedScreen)
{
    // Only presses at x <= 99 and y <= 49 count.
    g_iCornerPresses = 0;
    // (99, 49) is the inclusive edge of the corner. One step right or one step down falls outside
    // and leaves the count at 1.
    PressAt(99, 49);
    EXPECT_EQ(g_iCornerPresses, 1);
    PressAt(100, 49);
    PressAt(99, 50);
    EXPECT_EQ(g_iCornerPresses, 1);

    struct Case {
        const char* code;
        const char* screen;   // class that must open, or nullptr
    };
    // Each of the three codes opens its own service screen class, while 1234 opens nothing.
    const Case cases[] = {{"58204", "sensor_test"}, {"0416", "setQaDialog"}, {"7391", "printer_test"},
                          {"1234", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Nine in the corner; presses elsewhere neither count nor reset.
        while (g_iCornerPresses < 9)
            PressAt(10, 10);
        // These presses at (500, 300) and (100, 10) fall outside the corner and must leave the
        // count at nine rather than reset it.
        PressAt(500, 300);
        PressAt(100, 10);
        EXPECT_EQ(g_iCornerPresses, 9);

        bool opened = false;
        QString shown;
        // The answer is arranged before the tenth press, because that press runs the code dialog.
        AnswerPassword(QString::fromLatin1(c.code), &opened);
        if (c.screen != nullptr) {
            OnServiceScreen(&shown, [&](QWidget* screen) {
                EXPECT_EQ(screen->windowFlags() & kServiceFlags, kServiceFlags);
                EXPECT_EQ(screen->parentWidget(), m_pScreen);
                screen->close();
            });
        }
        CLogLines log;
        // (99, 0) is still in the corner. This tenth press opens the dialog, resets the count to 0
        // and logs its coordinates once.
        PressAt(99, 0);
        EXPECT_TRUE(opened);
        EXPECT_EQ(g_iCornerPresses, 0);
        EXPECT_EQ(log.Count("[RIR]mousePressEvent:  99 0"), 1);
        if (c.screen != nullptr)
            EXPECT_EQ(shown, QString::fromLatin1(c.screen));
        else
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

}  // namespace

namespace {

// The clock dialog must open with the main screen as its parent and carry the service hint bits.
TEST_F(ClassicUsb, SetDateTimeRunsTheClockDialogOnTheScreen)
{
    bool seen = false;
    OnModal<timesetdialog>([&](timesetdialog* clock) {
        seen = true;
        EXPECT_EQ(clock->parentWidget(), m_pScreen);
        EXPECT_EQ(clock->windowFlags() & kServiceFlags, kServiceFlags);
        clock->close();
    });
    Button("btnTimeSettings")->click();
    EXPECT_TRUE(seen);
}

}  // namespace
