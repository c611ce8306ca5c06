// fake_server_screen.h - a main screen made as its program makes it, against
// the fake print server on port 9999: the printer link exists and is
// connected, the start-up requests are out (the media request is the last)
// and cleared before a test counts frames, and the time seam is shortened by
// `Divisor`. `Screen` is the main screen class of the build the test links:
// appTavolin's standard screen or appUkt's classic one (both `Widget`).
//
// A fixture sets the settings it starts from before it calls SetUp. Tests
// that use it hold the CTest resource lock "port9999".
#ifndef TAVOLIN_FAKE_SERVER_SCREEN_H
#define TAVOLIN_FAKE_SERVER_SCREEN_H

#include <gtest/gtest.h>

#include <memory>

#include "cpaneltime.h"
#include "fake_print_server.h"
#include "modal_driver.h"
#include "protocol_commands.h"

template <class Screen, int Divisor>
class CFakeServerScreen : public ::testing::Test
{
protected:
    static constexpr int DIVISOR = Divisor;

    void SetUp() override
    {
        CPanelTime::SetDivisor(DIVISOR);
        UnexpectedModals().clear();
        m_Server = std::make_unique<CFakePrintServer>();
        ASSERT_TRUE(m_Server->Listen());
        m_pScreen = new Screen(nullptr);
        m_pScreen->show();
        ASSERT_TRUE(m_Server->WaitForClient());
        ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bConnected == 1; }));
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
        m_Server->ClearFrames();
    }
    void TearDown() override
    {
        delete m_pScreen;
        m_pScreen = nullptr;
        m_Server.reset();
        CPanelTime::SetDivisor(1);
        EXPECT_TRUE(UnexpectedModals().isEmpty()) << UnexpectedModals().join(",").toStdString();
    }

    std::unique_ptr<CFakePrintServer> m_Server;
    Screen* m_pScreen = nullptr;
};

#endif  // TAVOLIN_FAKE_SERVER_SCREEN_H
