// The system menu: buttons and captions by edition, the upgrade script search
// on USB sticks, log save, stop printing and reboot, and the dialogs MENU
// leads to on the running main screen.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QMessageBox>
#include <QSettings>
#include <QTest>

#include <vector>

#include "cdialog_menu.h"
#include "dialog_fwupgrade.h"
#include "dialog_headalignment.h"
#include "dialog_printposition.h"
#include "dialog_special_speed.h"
#include "fake_wifi_scanner.h"
#include "log_lines.h"
#include "panel_screen_fixture.h"
#include "process_runner.h"
#include "setting_printer.h"
#include "tavo_path.h"

namespace {

// Maps the logical path into the test root with tavo::path, creates the parent folders, and
// truncates any earlier content. A failed open ends only this helper, because ASSERT_TRUE in a
// void function returns from it, and the calling test goes on.
void WriteFile(const QString& logical, const QByteArray& bytes)
{
    const QString file = tavo::path(logical);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(logical);
    f.write(bytes);
}

// A fresh mount table and sticks for each case.
void ResetSticks()
{
    // Removing the whole media tree and the mount table means each case sees only the sticks and
    // mount lines it writes itself. Without this, a script left by an earlier case could still be
    // found.
    QDir(tavo::path(QStringLiteral("/run/media"))).removeRecursively();
    QFile::remove(tavo::path(QStringLiteral("/etc/mtab")));
}

// One expected button: the object name to look it up by, its caption, and whether it is shown. The
// enabled flag is checked only for shown buttons.
struct Visible {
    const char* name;
    const char* caption;
    bool shown;
    bool enabled;
};

// Each case sets the edition and language before the menu is constructed and shown, so the
// captions and states checked are those the menu picks for that pair. Edition 5 keeps its Korean
// captions even with language 0, while edition 0 follows the language.
TEST(SystemMenu, ButtonsAndCaptionsByEdition)
{
    struct Case {
        int edition;
        int language;
        // How often the "Show HP Menu" line is expected while the menu is built and shown: once
        // for edition 0, never for edition 5.
        int hpMenuLogs;
        std::vector<Visible> buttons;
        const char* settingsTitle;
        const char* maintenanceTitle;
    };
    const Case cases[] = {
        {0, 0, 1,
         {{"btnClose", "Close", true, true},
          {"btnHeadAlign", "Alignment", true, true},
          {"btnPrintingPosition", "Printing Position", true, true},
          {"btnSystemTimeSettings", "Printer", true, true},
          {"btnTimeSettings", "System Time", false, true},
          {"btnSpecial", "Special", true, true},
          {"btnSystemTimeSettings_3", "Wi-Fi", false, true},
          {"btnNetworkSetting", "Network", false, true},
          {"btnFWUpgrade_2", "Eject Paper", false, true},
          {"btnFWUpgrade", "Upgrade(USB)", true, true},
          {"btnEnableDevMenu", "Stop Printing", false, true},
          {"btnSaveLog", "Save Log(USB)", false, true},
          {"btnReboot", "Reboot", false, true},
          {"btnPowerOff", "Power Off", false, true}},
         "Settings", "Maintenance"},
        // Korean chosen: the same buttons, in Korean.
        {0, 1, 1,
         {{"btnClose", "닫기", true, true},
          {"btnHeadAlign", "헤드 정렬", true, true},
          {"btnPrintingPosition", "인쇄위치조정", true, true},
          {"btnSystemTimeSettings", "프린터", true, true},
          {"btnTimeSettings", "시간 설정", false, true},
          {"btnSpecial", "특수 설정", true, true},
          {"btnSystemTimeSettings_3", "Wi-Fi", false, true},
          {"btnFWUpgrade", "펌웨어 업데이트", true, true},
          {"btnEnableDevMenu", "인쇄 중지", false, true},
          {"btnReboot", "재시작", false, true}},
         "설정", "유지보수"},
        // The ballot edition is Korean whatever the language.
        {5, 0, 0,
         {{"btnClose", "닫기", true, true},
          {"btnHeadAlign", "헤드 정렬", true, true},
          {"btnPrintingPosition", "인쇄위치조정", true, true},
          {"btnSystemTimeSettings", "설정", true, false},
          {"btnTimeSettings", "시간 설정", true, false},
          {"btnSpecial", "Special", false, true},
          {"btnSystemTimeSettings_3", "Wi-Fi", false, true},
          {"btnNetworkSetting", "Network", false, true},
          {"btnFWUpgrade_2", "Eject Paper", false, true},
          {"btnFWUpgrade", "펌웨어 업데이트", true, true},
          {"btnEnableDevMenu", "인쇄 중지", true, true},
          {"btnSaveLog", "로그저장", true, false},
          {"btnReboot", "재시작", true, true},
          {"btnPowerOff", "관리자 설정", true, false}},
         "Settings", "Maintenance"},
    };
    // A fresh menu per case, so nothing set up for one edition carries over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "edition " << c.edition << " language " << c.language);
        g_AppConfig.m_iVendor = c.edition;
        g_AppConfig.m_iLanguage = c.language;
        // Created before the menu so that it also counts the lines logged during construction and
        // show().
        CLogLines log;
        CDialog_Menu menu(nullptr);
        // The menu must be shown for isVisible() to report the layout's choice, because every
        // child of an unshown widget reports false.
        menu.show();
        EXPECT_EQ(menu.windowTitle(), "Dialog");
        EXPECT_EQ(log.Count("[APP][INFO]CDialog_Menu: Show HP Menu!"), c.hpMenuLogs) << c.edition;
        for (const Visible& v : c.buttons) {
            auto* button = menu.findChild<QPushButton*>(v.name);
            ASSERT_NE(button, nullptr) << v.name;
            EXPECT_EQ(button->text(), QString::fromUtf8(v.caption)) << v.name;
            EXPECT_EQ(button->isVisible(), v.shown) << c.edition << " " << v.name;
            // Enabled state, font size and placement are checked only for shown buttons; hidden
            // ones are checked for their caption alone.
            if (v.shown) {
                EXPECT_EQ(button->isEnabled(), v.enabled) << c.edition << " " << v.name;
                EXPECT_EQ(button->font().pointSize(), 15) << v.name;
                // A button's geometry is relative to its parent, so it is shifted by the parent's
                // offset inside the menu first. For example, a button at (10, 10) in a group box
                // at (20, 40) is tested as lying at (30, 50).
                EXPECT_TRUE(menu.rect().contains(button->geometry().translated(button->parentWidget()->mapTo(&menu, QPoint()))))
                    << v.name << " lies inside the menu";
            }
        }
        // The two group boxes' titles follow the edition and language in the same way as the
        // buttons.
        EXPECT_EQ(menu.findChild<QGroupBox*>("groupBox")->title(), QString::fromUtf8(c.settingsTitle));
        EXPECT_EQ(menu.findChild<QGroupBox*>("groupBox_2")->title(), QString::fromUtf8(c.maintenanceTitle));
    }
    // Restores edition 0 and language 0, so that later tests do not run under the last case's
    // edition 5.
    g_AppConfig.m_iVendor = 0;
    g_AppConfig.m_iLanguage = 0;
}

// FindUpgradeScripFile returns 1 and writes the path only for a mount under /run/media holding
// update/usb_fs_copy_cmd.sh, in either letter case. Every other case returns -1 and leaves the
// out-parameter alone. A one-field line ahead of a valid mount line makes the whole search fail.
TEST(SystemMenu, FindsTheUpgradeScriptOnAStick)
{
    struct Case {
        const char* name;
        QByteArray mtab;                 // empty: no mount table
        std::vector<const char*> files;  // logical paths of files on the sticks
        int result;
        const char* path;
    };
    const Case cases[] = {
        {"second stick, capital letters",
         "/dev/root / ext4 rw 0 0\n/dev/sda1 /run/media/sda1 vfat rw 0 0\n/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n",
         {"/run/media/sda1/update/other.sh", "/run/media/sdb1/update/USB_FS_COPY_CMD.SH"}, 1,
         "/run/media/sdb1/update/USB_FS_COPY_CMD.SH"},
        {"lower case", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n", {"/run/media/sda1/update/usb_fs_copy_cmd.sh"}, 1,
         "/run/media/sda1/update/usb_fs_copy_cmd.sh"},
        {"one-field line first", "rootfs\n/dev/sda1 /run/media/sda1 vfat rw 0 0\n",
         {"/run/media/sda1/update/usb_fs_copy_cmd.sh"}, -1, ""},
        {"mounted elsewhere", "/dev/sda1 /mnt/usb vfat rw 0 0\n", {"/mnt/usb/update/usb_fs_copy_cmd.sh"}, -1, ""},
        {"not in the update folder", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n",
         {"/run/media/sda1/usb_fs_copy_cmd.sh"}, -1, ""},
        {"no mount table", "", {}, -1, ""},
    };
    for (const Case& c : cases) {
        ResetSticks();
        // The "no mount table" case writes no file at all, so it covers a missing table rather
        // than an empty one.
        if (!c.mtab.isEmpty())
            WriteFile("/etc/mtab", c.mtab);
        for (const char* file : c.files)
            WriteFile(QString::fromLatin1(file), "#!/bin/sh\n");
        CLogLines log;
        // Preset so that a failed search shows whether the function wrote to the out-parameter.
        QString path = QStringLiteral("unchanged");
        EXPECT_EQ(CDialog_Menu::FindUpgradeScripFile(path), c.result) << c.name;
        EXPECT_EQ(path, c.result == 1 ? QString::fromLatin1(c.path) : QStringLiteral("unchanged")) << c.name;
        if (c.result == 1) {
            // section('/', -1) keeps the last path segment, e.g. "USB_FS_COPY_CMD.SH", which is
            // the name the log line carries.
            const QString name = QString::fromLatin1(c.path).section('/', -1);
            EXPECT_EQ(log.Count("[RIR][INFO]FindUpgradeScripFile:  FileName : " + name), 1) << c.name;
        }
    }
    ResetSticks();
}

// The same menu and button are used for three sticks in turn: the script is found, the search
// fails, or the stick is present without the script in its update folder. After each run the
// button must be enabled again.
TEST(SystemMenu, UpgradeOpensTheUpgradeScreenWithTheScriptOrSaysNoStick)
{
    g_AppConfig.m_iVendor = 0;
    ResetSticks();
    WriteFile("/etc/mtab", "/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n");
    WriteFile("/run/media/sdb1/update/USB_FS_COPY_CMD.SH", "#!/bin/sh\n");

    // The menu is never shown here; the click still reaches the slot through the button's signal.
    CDialog_Menu menu(nullptr);
    QPushButton* upgrade = menu.findChild<QPushButton*>("btnFWUpgrade");
    bool seen = false;
    // The handler runs while the upgrade dialog is open, inside the click below, so it can see the
    // button's state during the upgrade.
    OnModal<Dialog_fwupgrade>([&](Dialog_fwupgrade* d) {
        seen = true;
        EXPECT_EQ(d->m_strScriptFile, "/run/media/sdb1/update/USB_FS_COPY_CMD.SH");
        EXPECT_EQ(d->m_iMode, 3);
        EXPECT_EQ(d->parentWidget(), nullptr);
        EXPECT_FALSE(upgrade->isEnabled()) << "disabled while the upgrade runs";
        d->close();
    });
    // This returns only after the handler has closed the dialog.
    upgrade->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(upgrade->isEnabled());

    ResetSticks();
    // The one-field first line makes the search fail, as in the previous test, even though a
    // correctly placed script exists.
    WriteFile("/etc/mtab", "rootfs\n/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n");
    WriteFile("/run/media/sdb1/update/usb_fs_copy_cmd.sh", "#!/bin/sh\n");
    seen = false;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->informativeText(), "<font size = 15> No Such File or Memory Stick </font>");
        EXPECT_EQ(box->styleSheet(),
                  "QLabel{min-width: 600px;height: 250px;} QPushButton{width: 100px;height: 70px;}");
        // The box has a single OK button, and clicking it ends the modal loop so that click()
        // returns.
        EXPECT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    upgrade->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(upgrade->isEnabled());

    // A stick is in, without the script where it belongs: the box says so
    // rather than that there is no stick.
    ResetSticks();
    // A valid mount line, but the script lies at the stick's top level instead of in update/.
    WriteFile("/etc/mtab", "/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n");
    WriteFile("/run/media/sdb1/usb_fs_copy_cmd.sh", "#!/bin/sh\n");
    seen = false;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        seen = true;
        EXPECT_EQ(box->informativeText(), "<font size = 15> No update/usb_fs_copy_cmd.sh on the Memory Stick </font>");
        box->button(QMessageBox::Ok)->click();
    });
    upgrade->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(upgrade->isEnabled());
    ResetSticks();
}

// The buttons no edition shows (or shows disabled) still open their screens
// as the menu's table says: with the menu as parent and frameless, or alone.
TEST(SystemMenu, HiddenButtonsOpenTheirScreensAsTheMenuWants)
{
    // The slot is named as a string and called through the meta-object system, because these
    // buttons are hidden or disabled and cannot be clicked.
    struct Case {
        const char* slot;
        const char* screen;
        bool menuParent;   // else no parent
    };
    const Case cases[] = {
        {"on_btnTimeSettings_clicked", "timesetdialog", true},
        {"on_btnSystemTimeSettings_3_clicked", "SettingWifi", true},
        {"on_btnNetworkSetting_clicked", "Dialog_setting_network", false},
    };
    // Only these bits are compared, so other window flags the screen sets do not matter.
    const Qt::WindowFlags frameless = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
    // The Wi-Fi dialog scans at once: never a wireless device of this machine.
    CFakeWifiScanner scanner;
    g_AppConfig.m_iVendor = 0;
    // One menu serves all cases, so each screen that wants a parent must get this same menu.
    CDialog_Menu menu(nullptr);
    for (const Case& c : cases) {
        QString opened;
        // The handler fires only for a widget inheriting the expected class, so another dialog
        // opening would not be taken for it.
        OnModalIf([&](QWidget* w) { return w->inherits(c.screen); },
                  [&](QWidget* w) {
                      opened = QString::fromLatin1(w->metaObject()->className());
                      // Screens opened without a parent are checked only for that; the frameless
                      // and modal checks apply to the parented ones.
                      EXPECT_EQ(w->parentWidget(), c.menuParent ? &menu : nullptr) << c.screen;
                      if (c.menuParent) {
                          EXPECT_EQ(w->windowFlags() & frameless, frameless) << c.screen;
                          EXPECT_TRUE(w->isModal()) << c.screen;
                      }
                      w->close();
                  });
        // invokeMethod returns false when no slot has that name, and ASSERT then stops the test.
        ASSERT_TRUE(QMetaObject::invokeMethod(&menu, c.slot)) << c.slot;
        // opened stays empty when the matching screen never opened.
        EXPECT_EQ(opened, QString::fromLatin1(c.screen)) << c.slot;
    }
}

// ---- on the running main screen -----------------------------------------------

class SystemMenuOnScreen : public PanelScreen
{
};

// Edition 5 shows Save Log but disables it, and the sticks are reset, so there is no mount table
// at all.
TEST_F(SystemMenuOnScreen, SaveLogWithoutAStickSaysSoAndSendsNothing)
{
    ResetSticks();
    g_AppConfig.m_iVendor = 5;
    CDialog_Menu menu(nullptr);
    QPushButton* save = menu.findChild<QPushButton*>("btnSaveLog");
    QString text;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        box->close();
    });
    // The slot is called directly because the button is disabled in this edition, and click() on a
    // disabled button does nothing.
    QMetaObject::invokeMethod(&menu, "on_btnSaveLog_clicked");
    EXPECT_EQ(text, "USB Storage can not fount.");
    EXPECT_FALSE(save->isEnabled()) << "until the menu closes";
    // No frame reaches the print server and the logo flag stays 0 when no stick is found.
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(g_AppConfig.m_iLogoEnabled, 0);
}

// A mount line and a real mount-point folder make a stick. The slot then sends one CMD_DEV frame,
// with 26 in word 0 and zeros in words 1 to 4, and writes LOGOENABLED=1 to the settings file.
TEST_F(SystemMenuOnScreen, SaveLogWithAStickAsksThePrintServerAndStoresTheLogFlag)
{
    ResetSticks();
    WriteFile("/etc/mtab", "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
    QDir().mkpath(tavo::path("/run/media/sda1"));
    CDialog_Menu menu(nullptr);
    QMetaObject::invokeMethod(&menu, "on_btnSaveLog_clicked");
    // Sent() holds only frames received since the fixture last cleared them, so exactly one means
    // nothing else went out.
    const QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_DEV));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sent[0].Word(i), i == 0 ? 26u : 0u) << i;
    EXPECT_EQ(sent[0].Word(4), 0u) << "the path is not sent";
    // Stored, so that the next reload of the settings keeps it.
    QSettings stored(tavo::path("/home/root/vorelsettings.ini"), QSettings::NativeFormat);
    // The INI file is read on its own, apart from g_AppConfig, to prove the value reached the
    // file.
    EXPECT_EQ(stored.value("PRINTERSETTINGS/LOGOENABLED").toInt(), 1);
    // Reloading from that file must yield 1, so the stored value survives a reload of the
    // settings.
    g_AppConfig.Settings_load();
    EXPECT_EQ(g_AppConfig.m_iLogoEnabled, 1);
    ResetSticks();
}

// Each step clears the server's frames first, so each check sees only that step's commands. Power
// Off sends nothing in this edition. Reboot waits at least the reboot delay and runs exactly one
// "reboot" command.
TEST_F(SystemMenuOnScreen, StopPrintingEjectPowerOffAndReboot)
{
    g_AppConfig.m_iVendor = 5;
    CDialog_Menu menu(nullptr);
    // Created after the menu, so it counts only the lines logged by the button presses.
    CLogLines log;
    menu.findChild<QPushButton*>("btnEnableDevMenu")->click();
    EXPECT_EQ(SentCommands(), QList<uint32_t>{CMD_STOPPRINTING});
    EXPECT_EQ(log.Count("[APP][INFO]on_btnEnableDevMenu_clicked: CMD: STOP PRINTING-------------------------> "),
              1);
    m_Server->ClearFrames();
    QMetaObject::invokeMethod(&menu, "on_btnFWUpgrade_2_clicked");   // hidden in both editions
    EXPECT_EQ(SentCommands(), QList<uint32_t>{CMD_EJECT_PAPER});
    m_Server->ClearFrames();
    QMetaObject::invokeMethod(&menu, "on_btnPowerOff_clicked");
    EXPECT_TRUE(Sent().isEmpty());

    m_Server->ClearFrames();
    // recordedCommands() accumulates, so its size is taken now and mid(before) below keeps only
    // the commands run by the reboot click.
    const int before = tavo::recordedCommands().size();
    QElapsedTimer clock;
    clock.start();
    menu.findChild<QPushButton*>("btnReboot")->click();
    // Measured around a blocking click, so the elapsed time covers the slot's wait.
    EXPECT_GE(clock.elapsed(), CPanelTime::Ms(REBOOT_WAIT_MS)) << "waits for the system to go down";
    const QList<QStringList> commands = tavo::recordedCommands().mid(before);
    EXPECT_EQ(commands, QList<QStringList>{QStringList{"reboot"}});
    EXPECT_TRUE(Sent().isEmpty());
}

// The buttons and classes arrays pair up by index. Each pass clicks the main screen's MENU button,
// opens one dialog from the modal menu, closes it, and then closes the menu.
TEST_F(SystemMenuOnScreen, MenuButtonsOfTheMainScreenOpenTheirDialogs)
{
    const char* buttons[] = {"btnSystemTimeSettings", "btnPrintingPosition", "btnSpecial", "btnHeadAlign"};
    const char* classes[] = {"setting_printer", "dialog_printposition", "Dialog_Special_speed",
                             "dialog_headalignment"};
    for (int i = 0; i < 4; ++i) {
        QString opened;
        bool parentless = false;
        bool menuClosed = false;
        // i is copied into the handlers. The outer handler runs once the menu opens and registers
        // the inner one before the menu button is clicked.
        OnModal<CDialog_Menu>([&, i](CDialog_Menu* menu) {
            OnModalIf([&, i](QWidget* w) { return w->inherits(classes[i]); },
                      [&](QWidget* dialog) {
                          opened = QString::fromLatin1(dialog->metaObject()->className());
                          parentless = dialog->parentWidget() == nullptr;
                          // The head alignment dialog opened from the menu must have its
                          // factory-save flag at 0.
                          if (auto* align = qobject_cast<dialog_headalignment*>(dialog)) {
                              EXPECT_EQ(align->m_bUseFactorySave, 0);
                          }
                          dialog->close();
                      });
            ButtonOf(menu, buttons[i])->click();
            ButtonOf(menu, "btnClose")->click();
            menuClosed = true;
        });
        // A real mouse press and release on MENU. It returns once the menu's modal loop ends
        // through btnClose.
        QTest::mouseClick(ButtonOf(m_pScreen, "btnMenu"), Qt::LeftButton);
        EXPECT_EQ(opened, QString::fromLatin1(classes[i])) << buttons[i];
        // Each dialog opens with no parent, not as a child of the menu.
        EXPECT_TRUE(parentless) << buttons[i];
        EXPECT_TRUE(menuClosed);
    }
}

}  // namespace
