// The Wi-Fi connect dialog: the mode file decides the log line and whether
// Connect stays enabled, the network script's command line and the network
// restart go through the process runner, and the choice is stored without
// setting back keys written meanwhile.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "cpaneltime.h"
#include "keyboard.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "process_runner.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "wificonnectdialog.h"

namespace {

// Resolves the logical path under the test root with tavo::path, creates any missing parent
// folders and replaces the file's contents. A failed open ends only this helper, because a fatal
// gtest assertion returns from the function it is in, so the calling test goes on with whatever
// file was there before.
void WriteRootFile(const QString& logical, const QByteArray& bytes)
{
    const QString file = tavo::path(logical);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(logical);
    f.write(bytes);
}

const QString kModeFile = QStringLiteral("/etc/network/vorel_network.conf");

class WifiConnect : public ::testing::Test
{
protected:
    // Each test starts with an empty command log, so tavo::recordedCommands() sees only that
    // test's commands. It also starts with no stored settings file and a default settings_app in
    // g_AppConfig. The divisor set here is put back to 1 in TearDown.
    void SetUp() override
    {
        CPanelTime::SetDivisor(100);
        UnexpectedModals().clear();
        QFile::remove(tavo::root() + QLatin1String(tavo::kCommandLog));
        QFile::remove(tavo::path(QStringLiteral("/home/root/vorelsettings.ini")));
        g_AppConfig = settings_app();
    }
    // Restores the divisor and the global settings, then fails the test if UnexpectedModals()
    // collected any entry, listing them joined by commas.
    void TearDown() override
    {
        CPanelTime::SetDivisor(1);
        g_AppConfig = settings_app();
        EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
    }
    // Finds a child by object name; findChild gives nullptr when no child has that name, and
    // callers dereference the result directly.
    static QLineEdit* Password(WifiConnectDialog& d)
    {
        return d.findChild<QLineEdit*>(QStringLiteral("linePassword"));
    }
    static QPushButton* Button(WifiConnectDialog& d, const char* name)
    {
        return d.findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

// hotspot true expects the first log line and a Connect button that stays enabled; false expects
// the "DHCP2" line and a disabled button. A missing file, an empty line and "x 1 extra" count as
// hotspot; "wlan0 0", "wlan0 2", a double space before the 1 and a bare "wlan0" do not.
TEST_F(WifiConnect, TheModeFileDecidesTheLogLineAndWhetherConnectStaysEnabled)
{
    struct Case {
        const char* file;   // nullptr: no mode file
        bool hotspot;
    };
    const Case cases[] = {
        {"wlan0 1\n", true},  {"\n", true},         {nullptr, true},          {"wlan0 0\n", false},
        {"wlan0 2\n", false}, {"wlan0  1\n", false}, {"wlan0\n", false},      {"x 1 extra\n", true},
    };
    // Every case writes or removes the mode file before it builds a new dialog and a new
    // CLogLines, so each result depends only on that case's file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file == nullptr ? "no file" : c.file);
        if (c.file == nullptr)
            QFile::remove(tavo::path(kModeFile));
        else
            WriteRootFile(kModeFile, c.file);
        CLogLines log;
        WifiConnectDialog dialog(QStringLiteral("first"), QStringLiteral("HomeNet"));
        dialog.show();
        Password(dialog)->setText(QStringLiteral("secret1"));
        Button(dialog, "btConnect")->click();
        // The second text is the first plus a trailing "2", so exactly one of these two counts is
        // 1 for each case.
        EXPECT_EQ(log.Count(QStringLiteral("[APP][INFO]on_btConnect_clicked: CHANGE STATION DHCP")), c.hotspot ? 1 : 0);
        EXPECT_EQ(log.Count(QStringLiteral("[APP][INFO]on_btConnect_clicked: CHANGE STATION DHCP2")), c.hotspot ? 0 : 1);
        EXPECT_EQ(Button(dialog, "btConnect")->isEnabled(), c.hotspot);
        EXPECT_FALSE(dialog.isVisible());
    }
}

// g_AppConfig is saved with adaptor 2 and DHCP 0, and a second settings_app then saves a label
// length that g_AppConfig never loaded. The dialog must store its four Wi-Fi keys and still leave
// 1234 in the file.
TEST_F(WifiConnect, ConnectRunsTheScriptThenRestartsTheNetworkAndStoresTheChoice)
{
    WriteRootFile(kModeFile, "wlan0 0\n");
    g_AppConfig.Settings_load();
    g_AppConfig.m_iNetworkAdaptor = 2;
    g_AppConfig.m_iNetDhcp = 0;
    g_AppConfig.Settings_save();
    // The print server stores a label length after the panel has loaded.
    settings_app server;
    server.Settings_load();
    server.m_iLabelLen = 1234;
    server.Settings_save();

    WifiConnectDialog dialog(QStringLiteral("first"), QStringLiteral("Home Net"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("WifiName"))->text(), QStringLiteral("Home Net"));
    dialog.show();
    Password(dialog)->setText(QStringLiteral("pass word"));
    Button(dialog, "btConnect")->click();

    // Exactly two commands, in this order: the set script, then the run script with "start". The
    // name and the password each contain a space, yet each arrives as a single argument.
    const QList<QStringList> calls = tavo::recordedCommands();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0), (QStringList{"/usr/bin/vorel_net_set.sh", "wlan0", "sta", "dhcp", "Home Net", "pass word"}));
    EXPECT_EQ(calls.at(1), (QStringList{"/usr/bin/vorel_net_run.sh", "start"}));

    settings_app stored;
    stored.Settings_load();
    EXPECT_EQ(stored.m_iNetworkAdaptor, 1);
    EXPECT_EQ(stored.m_iNetDhcp, 1);
    EXPECT_EQ(stored.m_strWifiSsid, QStringLiteral("Home Net"));
    EXPECT_EQ(stored.m_strWifiPasswd, QStringLiteral("pass word"));
    EXPECT_EQ(stored.m_iLabelLen, 1234) << "a key written meanwhile is kept";
    EXPECT_EQ(g_AppConfig.m_strWifiSsid, QStringLiteral("Home Net"));
    EXPECT_FALSE(dialog.isVisible());
}

// Each of name and password is one argument of the script, whatever it holds.
TEST_F(WifiConnect, TheScriptTakesNameAndPasswordAsOneArgumentEach)
{
    // The cases hold "%1" and "%2" markers, single and double quotes, leading and trailing spaces
    // and empty strings. Each of them must reach the script unchanged, as one argument.
    const struct {
        const char* name;
        const char* password;
    } cases[] = {{"Cafe %2", "%1"}, {"Joe's \"Net\"", "a 'b' \"c\" d"}, {" lead", "tail "}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for every case, so calls.at(0) is the first command of this case
        // only.
        QFile::remove(tavo::path(QString::fromLatin1(tavo::kCommandLog)));
        WifiConnectDialog dialog(QString(), QString::fromUtf8(c.name));
        dialog.show();
        Password(dialog)->setText(QString::fromUtf8(c.password));
        Button(dialog, "btConnect")->click();
        const QList<QStringList> calls = tavo::recordedCommands();
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls.at(0), (QStringList{"/usr/bin/vorel_net_set.sh", "wlan0", "sta", "dhcp",
                                            QString::fromUtf8(c.name), QString::fromUtf8(c.password)}));
    }
}

// Pressing Return in the password field runs the same two commands and stores the SSID, just as a
// click on Connect does.
TEST_F(WifiConnect, EnterInThePasswordFieldConnects)
{
    WriteRootFile(kModeFile, "wlan0 1\n");
    WifiConnectDialog dialog(QString(), QStringLiteral("Cafe"));
    dialog.show();
    Password(dialog)->setText(QStringLiteral("abc"));
    QTest::keyClick(Password(dialog), Qt::Key_Return);
    const QList<QStringList> calls = tavo::recordedCommands();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0), (QStringList{"/usr/bin/vorel_net_set.sh", "wlan0", "sta", "dhcp", "Cafe", "abc"}));
    EXPECT_FALSE(dialog.isVisible());
    settings_app stored;
    stored.Settings_load();
    EXPECT_EQ(stored.m_strWifiSsid, QStringLiteral("Cafe"));
}

// After Cancel no command is recorded, and the settings file that SetUp removed is still absent.
TEST_F(WifiConnect, CancelClosesWithoutAChange)
{
    WifiConnectDialog dialog(QString(), QStringLiteral("Cafe"));
    dialog.show();
    Button(dialog, "btCancel")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(tavo::recordedCommands().isEmpty());
    EXPECT_FALSE(QFile::exists(tavo::path(QStringLiteral("/home/root/vorelsettings.ini"))));
}

TEST_F(WifiConnect, FormEchoModeAndKeyboard)
{
    WifiConnectDialog dialog(QString(), QStringLiteral("Cafe"));
    EXPECT_EQ(dialog.size(), QSize(440, 220));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
    EXPECT_TRUE(dialog.isModal());
    // Neither button is an auto-default button.
    EXPECT_FALSE(Button(dialog, "btConnect")->autoDefault());
    EXPECT_FALSE(Button(dialog, "btCancel")->autoDefault());
    QCheckBox* show = dialog.findChild<QCheckBox*>(QStringLiteral("checkBox"));
    EXPECT_EQ(show->text(), QStringLiteral("Show password"));
    EXPECT_FALSE(show->isChecked());
    EXPECT_EQ(Password(dialog)->echoMode(), QLineEdit::Password);
    show->setChecked(true);
    EXPECT_EQ(Password(dialog)->echoMode(), QLineEdit::Normal);
    show->setChecked(false);
    EXPECT_EQ(Password(dialog)->echoMode(), QLineEdit::Password);

    dialog.show();
    Password(dialog)->setText(QStringLiteral("old"));
    bool seen = false;
    // The handler runs on the next Keyboard dialog, which opens when the mouse clicks the password
    // field. The keyboard is a child of this dialog, targets the password field and starts with an
    // empty buffer although the field holds "old". Its Enter button writes "new one" back into the
    // field.
    OnModal<Keyboard>([&](Keyboard* k) {
        seen = true;
        EXPECT_EQ(k->parentWidget(), &dialog);
        EXPECT_EQ(k->m_pTargetEdit, Password(dialog));
        EXPECT_EQ(k->geometry(), QRect(72, 150, 880, 402));
        EXPECT_TRUE(k->m_strBuffer.isEmpty());
        k->KeyboardSetText(QStringLiteral("new one"));
        k->findChild<QPushButton*>(QStringLiteral("enterButton"))->click();
    });
    QTest::mouseClick(Password(dialog), Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_EQ(Password(dialog)->text(), QStringLiteral("new one"));
    // The keyboard's Enter only fills the field; no connect command is run.
    EXPECT_TRUE(tavo::recordedCommands().isEmpty()) << "the keyboard's Enter does not connect";
}

}  // namespace
