// The Wi-Fi dialog over a fake scanner (list, icons, colours, Ok, Cancel,
// hotspot, the status dialog it opens), the real libiw scanner on an
// interface without wireless extensions, and the resolver file of the status
// dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>

#include <unistd.h>

#include "fake_wifi_scanner.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "net_namespace.h"
#include "settingwifi.h"
#include "tavo_path.h"
#include "wifistatusdialog.h"

namespace {

QListWidget* List(SettingWifi& d)
{
    return d.findChild<QListWidget*>(QStringLiteral("listWifi"));
}

// A missing button is reported by name as a non-fatal failure, and the pointer is still returned.
QPushButton* Button(QWidget& d, const char* name)
{
    auto* b = d.findChild<QPushButton*>(QString::fromLatin1(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
}

// QIcon has no equality operator, so icons are compared by rendering each one to a 40x40 image and
// comparing the pixels.
QImage IconImage(const QIcon& icon)
{
    return icon.pixmap(40, 40).toImage();
}

class WifiDialog : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString(); }
    // While a CFakeWifiScanner exists, dialogs scan through it. The RealScanner test depends on
    // this: once its fake goes out of scope, the real scanner is used.
    CFakeWifiScanner m_Scanner;
};

// The expected bands are 0–10% for wifi1, 11–22% for wifi2, 23–35% for wifi3 and 36% and up for
// wifi4. For example, 22% is pushed as level 44 of 200, which gives wifi2.
TEST_F(WifiDialog, TheScanListsEveryResultWithItsSignalIconInScanOrder)
{
    struct Case {
        int percent;
        const char* icon;
    };
    const Case cases[] = {{10, ":/wifi1.png"}, {11, ":/wifi2.png"}, {22, ":/wifi2.png"}, {23, ":/wifi3.png"},
                          {35, ":/wifi3.png"}, {36, ":/wifi4.png"}, {0, ":/wifi1.png"},  {100, ":/wifi4.png"}};
    // The range's maximum is 200, so each level is twice its percentage.
    m_Scanner.m_iMaxLevel = 200;
    // The items must appear in the order they are pushed here, one per result, each 45 pixels
    // tall.
    for (const Case& c : cases)
        m_Scanner.m_Networks.push_back({"net" + std::to_string(c.percent), c.percent * 2, true});
    SettingWifi dialog;
    // Building the dialog runs a scan on "wlan0", and the global wifi_ifname holds that name
    // afterwards.
    EXPECT_EQ(m_Scanner.m_strIfname, "wlan0");
    EXPECT_STREQ(wifi_ifname, "wlan0");
    ASSERT_EQ(List(dialog)->count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < List(dialog)->count(); ++i) {
        QListWidgetItem* item = List(dialog)->item(i);
        EXPECT_EQ(item->text(), QStringLiteral("net%1").arg(cases[i].percent));
        EXPECT_EQ(IconImage(item->icon()), IconImage(QIcon(QString::fromLatin1(cases[i].icon))))
            << cases[i].percent << "% wants " << cases[i].icon;
        EXPECT_EQ(item->sizeHint().height(), 45);
    }
    // The four icons differ from each other.
    for (int a = 1; a <= 4; ++a)
        for (int b = a + 1; b <= 4; ++b)
            EXPECT_NE(IconImage(QIcon(QStringLiteral(":/wifi%1.png").arg(a))),
                      IconImage(QIcon(QStringLiteral(":/wifi%1.png").arg(b))));
}

// With a maximum of 0, even a level of 90 gets the lowest icon.
TEST_F(WifiDialog, ARangeWithoutAMaximumLevelGivesTheLowestIcon)
{
    m_Scanner.m_iMaxLevel = 0;
    m_Scanner.m_Networks = {{"Cafe", 90, true}};
    SettingWifi dialog;
    ASSERT_EQ(List(dialog)->count(), 1);
    EXPECT_EQ(IconImage(List(dialog)->item(0)->icon()), IconImage(QIcon(QStringLiteral(":/wifi1.png"))));
}

// Every entry whose name equals the associated ESSID turns green, duplicates included, and the
// global connectedessid holds that name.
TEST_F(WifiDialog, TheAssociatedNetworkIsGreenAndEqualNamesStayTwoEntries)
{
    m_Scanner.m_Networks = {{"HomeNet", 50, false}, {"Cafe", 50, true}, {"HomeNet", 20, false}, {"", 40, false}};
    m_Scanner.m_strAssociated = "HomeNet";
    SettingWifi dialog;
    QListWidget* list = List(dialog);
    ASSERT_EQ(list->count(), 4);
    const QColor green(Qt::green);
    EXPECT_EQ(list->item(0)->foreground().color(), green);
    EXPECT_NE(list->item(1)->foreground().color(), green);
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("HomeNet"));
    EXPECT_EQ(list->item(2)->foreground().color(), green);
    EXPECT_EQ(list->item(3)->text(), QString());
    EXPECT_NE(list->item(3)->foreground().color(), green);
    EXPECT_STREQ(connectedessid, "HomeNet");

    // Unassociated, the entry without a name is the one that matches.
    m_Scanner.m_strAssociated.clear();
    Button(dialog, "btScan")->click();
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(3)->foreground().color(), green);
    EXPECT_NE(list->item(0)->foreground().color(), green);
}

// A 32-character associated ESSID is kept whole in connectedessid and still matches its list
// entry.
TEST_F(WifiDialog, AnAssociatedEssidIsKeptToThirtyThreeBytes)
{
    m_Scanner.m_strAssociated = std::string(32, 'a');
    m_Scanner.m_Networks = {{std::string(32, 'a'), 50, true}};
    SettingWifi dialog;
    EXPECT_EQ(std::string(connectedessid), std::string(32, 'a'));
    EXPECT_EQ(List(dialog)->item(0)->foreground().color(), QColor(Qt::green));
}

// As the cases show, a scan result whose third field is true gives security 0 and one whose field
// is false gives 1. In hotspot mode the answer has an empty SSID and security 1, whichever row is
// current.
TEST_F(WifiDialog, OkReturnsTheChosenNetworkWithItsSecurity)
{
    m_Scanner.m_Networks = {{"OpenCafe", 50, true}, {"HomeNet", 50, false}};
    struct Case {
        int row;
        int mode;
        const char* ssid;
        int security;
    };
    const Case cases[] = {{0, 1, "OpenCafe", 0}, {1, 1, "HomeNet", 1}, {0, 0, "", 1}};
    for (const Case& c : cases) {
        SettingWifi dialog;
        dialog.setInit(c.mode);
        dialog.show();
        List(dialog)->setCurrentRow(c.row);
        // In hotspot mode Ok is disabled; a call to its slot still answers.
        if (c.mode == 1)
            Button(dialog, "btConnect")->click();
        else
            QMetaObject::invokeMethod(&dialog, "on_btConnect_clicked");
        EXPECT_TRUE(dialog.accepted) << c.ssid;
        EXPECT_EQ(dialog.mode, c.mode);
        EXPECT_EQ(dialog.SSID, QString::fromLatin1(c.ssid));
        EXPECT_EQ(dialog.security, c.security) << c.ssid;
        EXPECT_FALSE(dialog.isVisible());
    }
}

// With no current row, Ok shows a message box that has no parent widget. The dialog stays open and
// is not accepted.
TEST_F(WifiDialog, OkWithoutARowSaysSoAndStaysOpen)
{
    m_Scanner.m_Networks = {{"HomeNet", 50, false}};
    SettingWifi dialog;
    dialog.show();
    QString text;
    QWidget* parent = &dialog;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        text = box->informativeText();
        parent = box->parentWidget();
        box->accept();
    });
    Button(dialog, "btConnect")->click();
    EXPECT_EQ(text, QStringLiteral("<font size = 15> Can not found APs. Select AP...</font>"));
    EXPECT_EQ(parent, nullptr);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.accepted);
}

// setInit(0) switches the button to "Station Mode" on a gray background and disables Connect;
// setInit(1) sets a blue background and enables Connect again.
TEST_F(WifiDialog, TheModeStartsAtStationAndSetInitShowsEachMode)
{
    SettingWifi dialog;
    EXPECT_EQ(dialog.mode, 1);
    EXPECT_EQ(dialog.security, 0);
    EXPECT_FALSE(dialog.accepted);
    EXPECT_EQ(Button(dialog, "btApOnOff")->text(), QStringLiteral("Mobile Hotspot"));
    EXPECT_TRUE(Button(dialog, "btConnect")->isEnabled());
    dialog.setInit(0);
    EXPECT_EQ(Button(dialog, "btApOnOff")->text(), QStringLiteral("Station Mode"));
    EXPECT_EQ(Button(dialog, "btApOnOff")->styleSheet(), QStringLiteral("background-color:gray;"));
    EXPECT_FALSE(Button(dialog, "btConnect")->isEnabled());
    dialog.setInit(1);
    EXPECT_EQ(Button(dialog, "btApOnOff")->styleSheet(), QStringLiteral("background-color:blue;"));
    EXPECT_TRUE(Button(dialog, "btConnect")->isEnabled());
    EXPECT_EQ(dialog.size(), QSize(600, 600));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Wifi Setting"));
}

// From station mode the hotspot button accepts and closes the dialog with mode 0, security 0 and
// an SSID built from the fake scanner's MAC address.
TEST_F(WifiDialog, TheHotspotButtonNamesTheHotspotAfterTheMacAndCloses)
{
    SettingWifi dialog;
    dialog.show();
    Button(dialog, "btApOnOff")->click();
    EXPECT_EQ(dialog.SSID, QStringLiteral("vorel_printer_aabb"));
    EXPECT_EQ(dialog.mode, 0);
    EXPECT_TRUE(dialog.accepted);
    EXPECT_EQ(dialog.security, 0);
    EXPECT_FALSE(dialog.isVisible());

    // From hotspot mode the button goes back to station and stays open.
    SettingWifi back;
    back.setInit(0);
    back.show();
    Button(back, "btApOnOff")->click();
    EXPECT_EQ(back.mode, 1);
    EXPECT_FALSE(back.accepted);
    EXPECT_TRUE(back.isVisible());
    EXPECT_TRUE(Button(back, "btConnect")->isEnabled());

    // An address that does not split keeps the previous name.
    m_Scanner.m_strMac.clear();
    CLogLines log;
    SettingWifi noMac;
    noMac.SSID = QStringLiteral("before");
    noMac.show();
    Button(noMac, "btApOnOff")->click();
    EXPECT_EQ(noMac.SSID, QStringLiteral("before"));
    EXPECT_TRUE(noMac.accepted);
    EXPECT_EQ(log.CountContaining(QStringLiteral("Failed get MAC Address !!!")), 1);
}

TEST_F(WifiDialog, CancelLeavesNothingAccepted)
{
    m_Scanner.m_Networks = {{"HomeNet", 50, false}};
    SettingWifi dialog;
    dialog.show();
    List(dialog)->setCurrentRow(0);
    Button(dialog, "btCancel")->click();
    EXPECT_FALSE(dialog.accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(WifiDialog, AFailedScanKeepsTheListAndADownNetworkShowsInTheStatusDialog)
{
    m_Scanner.m_Networks = {{"HomeNet", 50, false}};
    m_Scanner.m_strAssociated = "HomeNet";
    SettingWifi dialog;
    dialog.show();
    ASSERT_EQ(List(dialog)->count(), 1);
    ASSERT_EQ(dialog.interfaceUp, 1);

    // ENETDOWN and EIO give the same result. The list keeps its entry, connectedessid is cleared,
    // interfaceUp drops to 0, and the status dialog, a child of this dialog, shows "down" with an
    // empty ESSID.
    struct Case {
        int err;
        int up;
        const char* status;
    };
    const Case cases[] = {{ENETDOWN, 0, "interface : wlan0 status : down"},
                          {EIO, 0, "interface : wlan0 status : down"}};
    for (const Case& c : cases) {
        m_Scanner.m_iScanErrno = c.err;
        Button(dialog, "btScan")->click();
        EXPECT_EQ(List(dialog)->count(), 1);
        EXPECT_STREQ(connectedessid, "");
        EXPECT_EQ(dialog.interfaceUp, c.up);
        QString shown;
        QString essid;
        QWidget* parent = nullptr;
        OnModal<wifistatusdialog>([&](wifistatusdialog* status) {
            shown = status->findChild<QLabel*>(QStringLiteral("ifnamelabel"))->text();
            essid = status->findChild<QLabel*>(QStringLiteral("essidlabel"))->text();
            parent = status->parentWidget();
            Button(*status, "btClose")->click();
        });
        Button(dialog, "btStatus")->click();
        EXPECT_EQ(shown, QString::fromLatin1(c.status)) << c.err;
        EXPECT_EQ(essid, QStringLiteral("essid : "));
        EXPECT_EQ(parent, &dialog);
    }
    // A scan that works again brings the interface back up.
    m_Scanner.m_iScanErrno = 0;
    Button(dialog, "btScan")->click();
    EXPECT_EQ(dialog.interfaceUp, 1);
    QString shown;
    OnModal<wifistatusdialog>([&](wifistatusdialog* status) {
        shown = status->findChild<QLabel*>(QStringLiteral("ifnamelabel"))->text();
        status->close();
    });
    Button(dialog, "btStatus")->click();
    EXPECT_EQ(shown, QStringLiteral("interface : wlan0 status : on"));
}

// The range failure is logged once, and the list keeps the entry from the scan at construction.
// m_iScans is 1 after two attempts, so the failing attempt never adds to that count.
TEST_F(WifiDialog, NoRangeInformationEndsTheScanAndKeepsTheList)
{
    m_Scanner.m_Networks = {{"HomeNet", 50, false}};
    SettingWifi dialog;
    ASSERT_EQ(List(dialog)->count(), 1);
    m_Scanner.m_bRangeFails = true;
    m_Scanner.m_Networks.clear();
    CLogLines log;
    Button(dialog, "btScan")->click();
    EXPECT_EQ(List(dialog)->count(), 1);
    EXPECT_EQ(m_Scanner.m_iScans, 1);
    EXPECT_EQ(log.Count(QStringLiteral("Error during iw_get_range_info. Aborting")), 1);
}

// The system's scanner on "wlan0" of a namespace where it is a veth end,
// without wireless extensions: the range request fails and the list stays.
class RealScanner : public NetNamespace
{
};

TEST_F(RealScanner, AnInterfaceWithoutWirelessExtensionsAbortsTheScan)
{
    // The inner fake fills the list with "HomeNet". After it is destroyed, the next scan goes to
    // the system's scanner, whose range request fails, so the earlier entry stays.
    SettingWifi dialog;
    {
        CFakeWifiScanner fake;
        fake.m_Networks = {{"HomeNet", 50, false}};
        Button(dialog, "btScan")->click();
        ASSERT_EQ(List(dialog)->count(), 1);
    }
    CLogLines log;
    Button(dialog, "btScan")->click();
    EXPECT_EQ(List(dialog)->count(), 1);
    EXPECT_EQ(List(dialog)->item(0)->text(), QStringLiteral("HomeNet"));
    EXPECT_EQ(log.Count(QStringLiteral("Error during iw_get_range_info. Aborting")), 1);
    EXPECT_STREQ(wifi_ifname, "wlan0");
}

// ---- the resolver file (on the loopback interface, which has addresses) ----------

QString StatusStderr(const QByteArray& resolver)
{
    // A null QByteArray leaves the resolver file absent. An empty but non-null array would create
    // an empty file instead.
    const QString file = tavo::path(QStringLiteral("/etc/resolv.conf"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    if (!resolver.isNull()) {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(resolver);
    }
    QTemporaryFile capture;
    capture.open();
    // Standard error is flushed before file descriptor 2 is pointed at the temporary file and
    // again before it is restored. This way only the output of building a status dialog for "lo"
    // is captured.
    fflush(stderr);
    const int saved = dup(2);
    dup2(capture.handle(), 2);
    { wifistatusdialog dialog(QStringLiteral("lo"), QString(), 1); }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    capture.seek(0);
    // Only lines that start with "dns" are kept, joined by '|', and each keeps its trailing
    // carriage return.
    const QString all = QString::fromLocal8Bit(capture.readAll());
    QStringList dns;
    for (const QString& line : all.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("dns")))
            dns << line;
    return dns.join(QLatin1Char('|'));
}

// dns1 and dns2 come from the second word of the first two lines, whatever those lines are: a
// leading comment line gives "Generated", and a third nameserver is ignored. A line with no second
// word, or no file at all, gives "0,0,0,0" for both.
TEST(WifiStatusResolver, TheFirstTwoLinesGiveTheNameServersOnStandardError)
{
    EXPECT_EQ(StatusStderr("nameserver 192.0.2.53\nnameserver 192.0.2.54\nnameserver 192.0.2.55\n"),
              QStringLiteral("dns1 = 192.0.2.53\r|dns2 = 192.0.2.54\r"));
    EXPECT_EQ(StatusStderr("# Generated by the network\nnameserver 192.0.2.53\n"),
              QStringLiteral("dns1 = Generated\r|dns2 = 192.0.2.53\r"));
    EXPECT_EQ(StatusStderr("nameserver\n"), QStringLiteral("dns1 = 0,0,0,0\r|dns2 = 0,0,0,0\r"));
    EXPECT_EQ(StatusStderr(QByteArray()), QStringLiteral("dns1 = 0,0,0,0\r|dns2 = 0,0,0,0\r"));
}

}  // namespace
