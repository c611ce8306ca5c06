// appUkt's SAVE of the network settings screen, on the classic main screen
// against the fake print server: "none" sends nothing and keeps the screen
// open; another adaptor sends both records as appTavolin does.
#include <gtest/gtest.h>

#include <QPushButton>

#include <cstring>

#include "classic_screen_fixture.h"
#include "ctavoprinter.h"
#include "dialog_setting_network.h"
#include "log_lines.h"

namespace {

class ClassicNetworkSave : public ClassicTabs
{
protected:
    void Cache(uint8_t iface)
    {
        g_PtrCtrl->EditMirror([&](CTavoMirror& m) {
            m.m_IFSettings = _Interface_Settings_{};
            m.m_IFSettings.IfaceSelected = iface;
            std::strcpy(m.m_IFSettings.IpAddress, "10.0.0.5");
            std::strcpy(m.m_IFSettings.SubnetMask, "255.0.0.0");
            std::strcpy(m.m_IFSettings.Gateway, "10.0.0.1");
            m.m_IFSettings.SettingStatus = 2;
            m.m_WiFiSettings = _Interface_WiFi_Extra_Settings_{};
            m.m_WiFiSettings.WiFiOption = 7;
        });
    }
};

TEST_F(ClassicNetworkSave, NoneSendsNothingAndStaysOpen)
{
    Cache(0);
    Dialog_setting_network screen;
    screen.show();
    m_Server->ClearFrames();
    CLogLines log;
    screen.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(log.Count(QStringLiteral("[APP][INFO]on_btnSave_clicked:  Adaptor selected none")), 1);
    // Frames arrive in order: once a later poll is in, a save would be too.
    ASSERT_TRUE(m_Server->WaitForNext(CMD_GETSTATUS1));
    EXPECT_TRUE(m_Server->FramesOf(CMD_SET_IF_SETTINGS).isEmpty());
    EXPECT_TRUE(m_Server->FramesOf(CMD_GET_IF_SETTINGS).isEmpty());
}

TEST_F(ClassicNetworkSave, Eth0IsSentAsTheScreenHoldsIt)
{
    Cache(2);
    Dialog_setting_network screen;
    screen.show();
    m_Server->ClearFrames();
    screen.findChild<QPushButton*>(QStringLiteral("btnSave"))->click();
    EXPECT_FALSE(screen.isVisible());
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_IF_SETTINGS, 1));
    const QList<CFakeFrame> sent = m_Server->FramesOf(CMD_SET_IF_SETTINGS);
    ASSERT_EQ(sent.size(), 1);
    _Interface_Settings_ iface{};
    std::memcpy(&iface, sent.first().Frame.Body, sizeof iface);
    EXPECT_EQ(iface.IfaceSelected, IFACE_ETHERNET);
    EXPECT_EQ(iface.Dhcp, 0);
    EXPECT_STREQ(iface.IpAddress, "10.0.0.5");
    EXPECT_EQ(iface.SettingStatus, 2);
    ASSERT_EQ(sent.first().Trailing.size(), WIFI_EXTRA_SETTINGS_SIZE);
    EXPECT_EQ(sent.first().Trailing.at(3), 7);
}

}  // namespace
