// appUkt's ballot window and ballot menu, built with the program though no
// screen of it opens them, against the fake print server: the settings icon
// button and the menu button both shut while printing, the firmware line with
// the build number of the older link, and the menu's ink replacement toggle.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <memory>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_qal_menu.h"
#include "dialog_qal_vote.h"
#include "fake_server_screen.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "settings_app.h"

namespace {

constexpr int DIVISOR = 100;

// The ballot window itself is the fixture's screen. The configuration is reset to the older key
// profile with vendor 5 before the base SetUp, so the window is built under those settings.
class ClassicBallot : public CFakeServerScreen<Dialog_qal_vote, DIVISOR>
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        g_AppConfig.SetKeyProfile(SETTINGS_PROFILE_OLDER);
        g_AppConfig.m_iVendor = 5;
        CFakeServerScreen::SetUp();
    }
    void TearDown() override
    {
        // The menu is a child of the screen. If the base teardown deleted the screen first, Qt
        // would delete the menu with it and the unique_ptr would delete it a second time.
        m_pMenu.reset();
        CFakeServerScreen::TearDown();
        // The defaults are restored so that vendor 5 and the older profile do not carry over into
        // later tests.
        g_AppConfig = settings_app();
    }
    void Reply(uint8_t printerState)
    {
        // A status reply with ink and paper states of 1 and the given printer state.
        _GetStatus2Body_ body{};
        body.PrinterState = printerState;
        body.InkState = 1;
        body.PaperState = 1;
        m_Server->Send(CFakePrintServer::StatusReply(body));
        // Waits until the screen holds this exact body, byte for byte, so the button checks that
        // follow see the screen's reaction to this reply.
        ASSERT_TRUE(WaitUntil([&] { return std::memcmp(&m_pScreen->m_StatusBody, &body, sizeof body) == 0; }));
    }
    QPushButton* Button(QWidget* w, const char* name)
    {
        auto* b = w->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // Frames since the last ClearFrames without the polls and firmware
    // retries; the next poll marks the end of what an action sent.
    QList<CFakeFrame> Sent()
    {
        // Frames arrive in order, so once this poll is in, everything the action sent is in too.
        m_Server->WaitForNext(CMD_GETSTATUS1);
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : m_Server->Frames())
            if (f.Command() != CMD_GETSTATUS1 && f.Command() != CMD_GET_FWVERSION)
                out << f;
        return out;
    }

    std::unique_ptr<dialog_qal_menu> m_pMenu;
};

TEST_F(ClassicBallot, TheMenuButtonsSitTopRightWithTheSettingsIcon)
{
    QPushButton* settings = Button(m_pScreen, "btnFWUpdate");
    EXPECT_EQ(settings->geometry(), QRect(919, 10, 91, 80));
    EXPECT_TRUE(settings->text().isEmpty());
    EXPECT_EQ(settings->iconSize(), QSize(70, 70));
    ASSERT_FALSE(settings->icon().isNull());
    EXPECT_EQ(settings->icon().pixmap(70, 70).toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(QStringLiteral(":/img/settings_icon.png")).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(Button(m_pScreen, "btnMenu")->geometry(), QRect(670, 10, 231, 81));
}

TEST_F(ClassicBallot, PrintingShutsBothButtonsAndTheNextOtherStateOpensThem)
{
    // Printing (2) alternates with the other states, so each of 1, 4 and 0 is shown to reopen both
    // buttons, and each 2 is shown to shut them again.
    for (uint8_t state : {2, 1, 2, 4, 2, 0}) {
        ASSERT_NO_FATAL_FAILURE(Reply(state));
        const bool open = state != 2;
        EXPECT_EQ(Button(m_pScreen, "btnMenu")->isEnabled(), open) << int(state);
        EXPECT_EQ(Button(m_pScreen, "btnFWUpdate")->isEnabled(), open) << int(state);
    }
}

TEST_F(ClassicBallot, TheFirmwareLineCarriesTheBuildNumber)
{
    struct Case {
        const char* text;
        uint32_t number;
        const char* line;
    };
    // The second text contains %2, which must come through unchanged. The line therefore cannot be
    // built by substituting into the firmware text. The number is shown in brackets after it.
    const Case cases[] = {{"2020-07-22", 0, "FW Build Date : 2020-07-22 (0)"},
                          {"V1.2 %2", 412, "FW Build Date : V1.2 %2 (412)"}};
    auto* label = m_pScreen->findChild<QLabel*>(QStringLiteral("lblUpdateDate"));
    for (const Case& c : cases) {
        _FwVersionInfo_ reply{};
        // The text starts at the beginning of the zeroed FwVersion field, and the build number
        // sits at byte 32 of it.
        std::memcpy(reply.FwVersion, c.text, std::strlen(c.text));
        std::memcpy(reply.FwVersion + 32, &c.number, sizeof c.number);
        CLogLines log;
        // Cleared so that the wait below sees this reply being handled, not the previous one.
        m_pScreen->m_bFwVersionShown = 0;
        m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, reply));
        ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bFwVersionShown == 1; }));
        EXPECT_EQ(label->text(), QString::fromUtf8(c.line));
        EXPECT_EQ(log.Count(QStringLiteral("[APP][INFO]slot_printer_event: Set UI FW Version")), 1);
    }
}

TEST_F(ClassicBallot, TheMenuHasSixButtonsWithTheInkReplacementOnTop)
{
    m_pMenu = std::make_unique<dialog_qal_menu>(m_pScreen);
    EXPECT_EQ(m_pMenu->size(), QSize(310, 520));
    struct Case {
        const char* name;
        const char* caption;
        int y;
    };
    const Case cases[] = {{"btnInkReplacement", "잉크 교체", 10},     {"btnPaperRemove", "용지 제거", 90},
                          {"btnHeadClean", "헤드 청소", 170},         {"btnPaperCutandAlignment", "용지 이송 커팅/정렬", 250},
                          {"btnPrinterCheck", "발급기 검사", 330},    {"btnClose", "닫기", 430}};
    for (const Case& c : cases) {
        QPushButton* b = Button(m_pMenu.get(), c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(b->geometry(), QRect(20, c.y, 271, 71)) << c.name;
    }
}

TEST_F(ClassicBallot, TheInkButtonUncapsThenCapsAndANewMenuStartsAtReplacement)
{
    m_pMenu = std::make_unique<dialog_qal_menu>(m_pScreen);
    QPushButton* ink = Button(m_pMenu.get(), "btnInkReplacement");
    struct Step {
        uint32_t mode;
        const char* caption;
    };
    // Clicks alternate: the first sends mode 0 and changes the caption, the next sends 1 and
    // restores it, and the third sends 0 again.
    for (const Step& s : {Step{0, "잉크 설치"}, Step{1, "잉크 교체"}, Step{0, "잉크 설치"}}) {
        m_Server->ClearFrames();
        QTest::mouseClick(ink, Qt::LeftButton);
        EXPECT_EQ(ink->text(), QString::fromUtf8(s.caption));
        const QList<CFakeFrame> sent = Sent();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.at(0).Command(), uint32_t(CMD_CARTRIDGE_CHANGE));
        EXPECT_EQ(sent.at(0).Word(0), s.mode);
    }

    // Closed mid-replacement: the next menu starts afresh.
    m_pMenu = std::make_unique<dialog_qal_menu>(m_pScreen);
    ink = Button(m_pMenu.get(), "btnInkReplacement");
    EXPECT_EQ(ink->text(), QString::fromUtf8("잉크 교체"));
    m_Server->ClearFrames();
    QTest::mouseClick(ink, Qt::LeftButton);
    const QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    // A new menu sends mode 0 again on its first click, even though the last menu was left after a
    // 0.
    EXPECT_EQ(sent.at(0).Word(0), 0u);
}

}  // namespace
