// appUkt's system menu against the fake print server: the buttons of each
// edition, the ballot edition's stop and service entry, the developer button
// after the menu, the Korean translation, the dialogs it opens and the USB
// upgrade; the test hub's alignment button.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMessageBox>
#include <QTranslator>

#include "access_code_driver.h"
#include "cdialog_menu.h"
#include "cdialog_password.h"
#include "classic_fixture.h"
#include "dialog_fwupgrade.h"
#include "dialog_headalignment.h"
#include "dialog_printposition.h"
#include "dialog_setting_network.h"
#include "dialog_special_speed.h"
#include "printer_test.h"
#include "process_runner.h"
#include "protocol_devsub.h"
#include "sensor_test.h"
#include "setqadialog.h"
#include "setting_printer.h"
#include "tavo_path.h"

namespace {

// Flags a service screen opened from the admin code must carry. The test masks a screen's window
// flags with these and requires all three bits, so extra flags do not fail it.
constexpr Qt::WindowFlags kServiceFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

// Gathers the captions of buttons that would show with the menu. isVisibleTo works on a menu that
// was never shown. The list is sorted so the comparison does not depend on child order.
QStringList VisibleCaptions(QWidget* menu)
{
    QStringList out;
    for (QPushButton* b : menu->findChildren<QPushButton*>())
        if (b->isVisibleTo(menu))
            out << b->text();
    // Sorting goes by code unit, which is why "Special" comes before the Hangul captions in the
    // ballot list.
    out.sort();
    return out;
}

// Finds a push button by object name. Callers dereference the result at once, so the name must
// exist in the form.
QPushButton* ButtonOf(QWidget* w, const char* name)
{
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Takes m_Server and m_pScreen from ClassicDialogs, with nothing added.
class ClassicMenu : public ClassicDialogs
{
};

// No vendor is set here, unlike the ballot tests that set m_iVendor to 5. Six captions show, and
// the size, group title and font size come from the form.
TEST_F(ClassicMenu, EditionZeroShowsSixButtonsWithTheFormsCaptions)
{
    CDialog_Menu menu(nullptr);
    EXPECT_EQ(menu.size(), QSize(412, 365));
    EXPECT_EQ(VisibleCaptions(&menu), QStringList({"Alignment", "Close", "Network", "Printer", "Printing Position",
                                                   "Upgrade(USB)"}));
    EXPECT_EQ(menu.findChild<QGroupBox*>("groupBox")->title(), "Settings");
    EXPECT_EQ(ButtonOf(&menu, "btnHeadAlign")->font().pointSize(), 15);
}

TEST_F(ClassicMenu, KoreanLanguageInEditionZeroTakesTheTranslatedCaptions)
{
    QTranslator translator;
    // APPUKT_DIR is pasted to the literal, so it must expand to a string literal. If kr.qm is
    // missing, the load fails and the test stops.
    ASSERT_TRUE(translator.load(QStringLiteral(APPUKT_DIR "/kr.qm")));
    // Installed before the menu is built, so the captions it takes at construction come from
    // kr.qm.
    QCoreApplication::installTranslator(&translator);
    {
        CDialog_Menu menu(nullptr);
        EXPECT_EQ(VisibleCaptions(&menu), QStringList({"네트워크", "닫기", "인쇄위치조정", "펌웨어 업데이트",
                                                       "프린터", "헤드 정렬"}));
    }
    // Removing the translator keeps later tests in English.
    QCoreApplication::removeTranslator(&translator);
}

TEST_F(ClassicMenu, TheBallotEditionHasItsKoreanSetAndStopPrinting)
{
    // Vendor 5 gives the ballot edition's set of buttons. It must be set before the menu is
    // constructed.
    g_AppConfig.m_iVendor = 5;
    CDialog_Menu menu(nullptr);
    EXPECT_EQ(VisibleCaptions(&menu), QStringList({"Special", "관리자 설정", "닫기", "로그 저장", "설정", "인쇄 중지",
                                                   "인쇄위치조정", "재시작", "펌웨어 업데이트", "헤드 정렬"}));
    EXPECT_FALSE(ButtonOf(&menu, "btnSystemTimeSettings")->isEnabled());
    EXPECT_FALSE(ButtonOf(&menu, "btnTimeSettings")->isVisibleTo(&menu));
    EXPECT_EQ(ButtonOf(&menu, "btnTimeSettings")->text(), "시간 설정");
    EXPECT_FALSE(ButtonOf(&menu, "btnNetworkSetting")->isVisibleTo(&menu));

    m_Server->ClearFrames();
    // ClearFrames first, so only a stop frame caused by this click is counted.
    ButtonOf(&menu, "btnFWUpgrade_2")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_STOPPRINTING, 1));
}

TEST_F(ClassicMenu, AdminOpensTheCodeDialogAndEachCodeItsScreenOnTheMenu)
{
    g_AppConfig.m_iVendor = 5;
    struct Case {
        const char* code;
        std::function<bool(QWidget*)> isScreen;
    };
    // Three admin codes, each paired with a predicate that recognises the screen it opens.
    const Case cases[] = {
        {"58204", [](QWidget* w) { return qobject_cast<sensor_test*>(w) != nullptr; }},
        {"0416", [](QWidget* w) { return qobject_cast<setQaDialog*>(w) != nullptr; }},
        {"7391", [](QWidget* w) { return qobject_cast<printer_test*>(w) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Reset for each case, so a grant left by the previous code cannot carry over.
        g_devmenu_show = false;
        CDialog_Menu menu(nullptr);
        menu.show();
        bool asked = false;
        QWidget* parent = nullptr;
        Qt::WindowFlags flags;
        // Arms the answer to the code prompt. asked records whether the prompt came up at all.
        AnswerPassword(QString::fromLatin1(c.code), &asked);
        // Armed before the click, since the screen runs modally inside it. Closing it lets click()
        // return. The last argument lengthens the wait.
        OnModalIf(c.isScreen, [&](QWidget* screen) {
            parent = screen->parentWidget();
            flags = screen->windowFlags();
            screen->close();
        }, 5000);
        ButtonOf(&menu, "btnEnableDevMenu")->click();
        EXPECT_TRUE(asked);
        EXPECT_EQ(parent, &menu);
        EXPECT_EQ(flags & kServiceFlags, kServiceFlags);
    }
    // A wrong code opens nothing and clears an earlier grant.
    CDialog_Menu menu(nullptr);
    bool asked = false;
    AnswerPassword(QStringLiteral("1"), &asked);
    ButtonOf(&menu, "btnEnableDevMenu")->click();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(g_devmenu_show);
}

TEST_F(ClassicMenu, TheDeveloperCodeShowsTheDeveloperButtonOnceTheMenuHasClosed)
{
    g_AppConfig.m_iVendor = 5;
    g_devmenu_show = false;
    // The developer button is on the main screen, not the menu, under the object name
    // "pushButton".
    QPushButton* dev = ButtonOf(m_pScreen, "pushButton");
    bool hiddenWhileMenuUp = false;
    // The menu opens modally from btnMenu, and this handler runs while it is up.
    OnModal<CDialog_Menu>([&](CDialog_Menu* menu) {
        bool asked = false;
        AnswerPassword(QStringLiteral("7391"), &asked);
        OnModalIf([](QWidget* w) { return qobject_cast<printer_test*>(w) != nullptr; },
                  [](QWidget* hub) { hub->close(); }, 5000);
        ButtonOf(menu, "btnEnableDevMenu")->click();
        // Sampled before the menu closes: the 7391 grant must not show the button yet.
        hiddenWhileMenuUp = !dev->isVisible();
        menu->close();
    });
    // Returns only after the handler has closed the menu, and only then must the button be
    // visible.
    ButtonOf(m_pScreen, "btnMenu")->click();
    EXPECT_TRUE(hiddenWhileMenuUp);
    EXPECT_TRUE(dev->isVisible());
    EXPECT_EQ(dev->text(), "DEV\nMENU");
    // Cleared so the following tests start without the grant.
    g_devmenu_show = false;
}

TEST_F(ClassicMenu, EachSettingsButtonRunsItsDialogWithoutParent)
{
    struct Case {
        const char* button;
        std::function<bool(QWidget*)> isDialog;
    };
    const Case cases[] = {
        {"btnHeadAlign", [](QWidget* w) { return qobject_cast<dialog_headalignment*>(w) != nullptr; }},
        {"btnPrintingPosition", [](QWidget* w) { return qobject_cast<dialog_printposition*>(w) != nullptr; }},
        {"btnSystemTimeSettings", [](QWidget* w) { return qobject_cast<setting_printer*>(w) != nullptr; }},
        {"btnNetworkSetting", [](QWidget* w) { return qobject_cast<Dialog_setting_network*>(w) != nullptr; }},
        {"btnSpecial", [](QWidget* w) { return qobject_cast<Dialog_Special_speed*>(w) != nullptr; }},
    };
    // One menu serves every case. Each dialog is closed in its handler, so the next click starts
    // from the menu again.
    CDialog_Menu menu(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        bool seen = false;
        OnModalIf(c.isDialog, [&](QWidget* dialog) {
            seen = true;
            EXPECT_EQ(dialog->parentWidget(), nullptr);
            dialog->close();
        });
        ButtonOf(&menu, c.button)->click();
        EXPECT_TRUE(seen);
    }
    // The alignment dialog of the menu changes nothing by opening.
    for (const CFakeFrame& f : SentOf(CMD_DEV))
        EXPECT_NE(f.Word(0), uint32_t(DevSub_SetPrintPos));
}

TEST_F(ClassicMenu, UpgradeFromAStickHandsThePathToTheUpgradeDialogToRun)
{
    // Writes bytes at the place tavo::path gives for a device path, creating the folders first. An
    // ASSERT inside this void lambda only leaves the lambda, not the test.
    const auto write = [](const char* logical, const QByteArray& bytes) {
        const QString file = tavo::path(QString::fromLatin1(logical));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // Removes any stick left by an earlier run.
    QDir(tavo::path(QStringLiteral("/run/media"))).removeRecursively();
    // The mtab entry mounts a vfat stick at /run/media/sdb1. The upgrade dialog must receive that
    // stick's update script as m_strScriptFile.
    write("/etc/mtab", "/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n");
    write("/run/media/sdb1/update/usb_fs_copy_cmd.sh", "#!/bin/sh\n");
    // What the script leaves: the version of the firmware it installed.
    write("/home/root/vorel_fw_info.txt", "TAVOLIN-FW-BUILD2020-05-12 1.3\n");
    // The run ends in the reboot and a two-minute wait: made short here.
    CPanelTime::SetDivisor(2000);

    CDialog_Menu menu(nullptr);
    bool seen = false;
    OnModal<Dialog_fwupgrade>([&](Dialog_fwupgrade* upgrade) {
        seen = true;
        // While the upgrade runs, the menu's upgrade button must be disabled.
        EXPECT_FALSE(ButtonOf(&menu, "btnFWUpgrade")->isEnabled());
        EXPECT_EQ(upgrade->m_strScriptFile, "/run/media/sdb1/update/usb_fs_copy_cmd.sh");
        EXPECT_EQ(upgrade->m_iMode, FWUPGRADE_MODE_RUN);
        // Each recorded command is a QStringList whose first element is the program. The wait
        // succeeds once a "reboot" has been run.
        EXPECT_TRUE(WaitUntil(
            [] {
                for (const QStringList& c : tavo::recordedCommands())
                    if (c.value(0) == "reboot")
                        return true;
                return false;
            },
            10000));
        upgrade->close();
    });
    ButtonOf(&menu, "btnFWUpgrade")->click();
    EXPECT_TRUE(seen);
    // Once the dialog has closed, the button is enabled again.
    EXPECT_TRUE(ButtonOf(&menu, "btnFWUpgrade")->isEnabled());

    // Without the stick: the message, then the button again.
    QFile::remove(tavo::path(QStringLiteral("/etc/mtab")));
    // With mtab gone no stick is found. The menu shows a message instead of the dialog and then
    // re-enables the button.
    QString shown;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->informativeText();
        box->accept();
    });
    ButtonOf(&menu, "btnFWUpgrade")->click();
    EXPECT_EQ(shown, "<font size = 15> No Such File or Memory Stick </font>");
    EXPECT_TRUE(ButtonOf(&menu, "btnFWUpgrade")->isEnabled());
    // Removes the fake stick so later tests do not find it.
    QDir(tavo::path(QStringLiteral("/run/media"))).removeRecursively();
}

TEST_F(ClassicMenu, TheTestHubOpensTheOlderAlignmentDialogWithoutParent)
{
    // The hub has a parent, yet the dialog it opens must have none and must be modal.
    printer_test hub(m_pScreen);
    bool seen = false;
    OnModal<dialog_headalignment>([&](dialog_headalignment* dialog) {
        seen = true;
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        EXPECT_TRUE(dialog->isModal());
        dialog->close();
    });
    ButtonOf(&hub, "btn_Alignment")->click();
    EXPECT_TRUE(seen);
}

}  // namespace
