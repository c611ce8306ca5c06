// From the running main screen through the factory test hub: the interface
// test, its Wi-Fi dialog and that dialog's status window each become the
// active modal in turn and return to the one below.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>

#include "fake_wifi_scanner.h"
#include "hub_fixture.h"
#include "interfacetest.h"
#include "settingwifi.h"
#include "wifistatusdialog.h"

namespace {

TEST_F(Hub, InterfaceTestThenWifiThenStatusEachBecomeTheActiveModal)
{
    CFakeWifiScanner scanner;
    scanner.m_Networks = {{"HomeNet", 60, false}};
    scanner.m_strAssociated = "HomeNet";
    ASSERT_EQ(B("btInterface")->text(), QStringLiteral("인터페이스 검사"));
    QStringList seen;
    OnModal<interfaceTest>([&](interfaceTest* test) {
        seen << QStringLiteral("interfaceTest");
        EXPECT_EQ(test->parentWidget(), m_pHub);
        OnModal<SettingWifi>([&](SettingWifi* wifi) {
            seen << QStringLiteral("SettingWifi");
            EXPECT_EQ(wifi->parentWidget(), test);
            EXPECT_EQ(wifi->findChild<QListWidget*>(QStringLiteral("listWifi"))->count(), 1);
            OnModal<wifistatusdialog>([&](wifistatusdialog* status) {
                seen << QStringLiteral("wifistatusdialog");
                EXPECT_EQ(status->parentWidget(), wifi);
                EXPECT_EQ(status->findChild<QLabel*>(QStringLiteral("essidlabel"))->text(),
                          QStringLiteral("essid : HomeNet"));
                status->findChild<QPushButton*>(QStringLiteral("btClose"))->click();
                // back on the Wi-Fi dialog, then on the interface test
                QTimer::singleShot(0, wifi, [wifi] {
                    EXPECT_EQ(QApplication::activeModalWidget(), wifi);
                    wifi->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
                });
            });
            wifi->findChild<QPushButton*>(QStringLiteral("btStatus"))->click();
        });
        test->findChild<QPushButton*>(QStringLiteral("btWifi"))->click();
        EXPECT_EQ(QApplication::activeModalWidget(), test);
        test->findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
    });
    B("btInterface")->click();
    EXPECT_EQ(seen, QStringList({"interfaceTest", "SettingWifi", "wifistatusdialog"}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
