// panel_screen_fixture.h - the running standard main screen against the fake
// print server, for tests of the screens it opens: the printer link exists,
// its frames reach the fake server, the time seam is shortened.
#ifndef TAVOLIN_PANEL_SCREEN_FIXTURE_H
#define TAVOLIN_PANEL_SCREEN_FIXTURE_H

#include <gtest/gtest.h>

#include <QList>
#include <QPushButton>

#include <memory>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "fake_print_server.h"
#include "modal_driver.h"
#include "settings_app.h"
#include "widget.h"

class PanelScreen : public ::testing::Test
{
protected:
    static constexpr int DIVISOR = 100;

    void SetUp() override
    {
        CPanelTime::SetDivisor(DIVISOR);
        g_AppConfig = settings_app();
        UnexpectedModals().clear();
        m_Server = std::make_unique<CFakePrintServer>();
        ASSERT_TRUE(m_Server->Listen());
        m_pScreen = new Widget(nullptr);
        m_pScreen->show();
        ASSERT_TRUE(m_Server->WaitForClient());
        ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bConnected == 1; }));
        // The start-up requests are out before a test counts frames.
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
        m_Server->ClearFrames();
    }
    void TearDown() override
    {
        delete m_pScreen;
        m_Server.reset();
        CPanelTime::SetDivisor(1);
        g_AppConfig = settings_app();
        EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
    }

    // The frames sent since the last ClearFrames, without the main screen's
    // own status polls and firmware-version retries.
    QList<CFakeFrame> Sent(int settleMs = 50)
    {
        // what the screen sent at once is ahead of the next poll; the settle
        // lets timers that the action started send theirs
        m_Server->WaitForNext(CMD_GETSTATUS1);
        WaitUntil([] { return false; }, settleMs);
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : m_Server->Frames()) {
            if (f.Command() != CMD_GETSTATUS1 && f.Command() != CMD_GET_FWVERSION)
                out << f;
        }
        return out;
    }
    QList<uint32_t> SentCommands(int settleMs = 50)
    {
        QList<uint32_t> out;
        for (const CFakeFrame& f : Sent(settleMs))
            out << f.Command();
        return out;
    }
    static QPushButton* ButtonOf(QWidget* screen, const char* name)
    {
        auto* button = screen->findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }

    std::unique_ptr<CFakePrintServer> m_Server;
    Widget* m_pScreen = nullptr;
};

#endif  // TAVOLIN_PANEL_SCREEN_FIXTURE_H
