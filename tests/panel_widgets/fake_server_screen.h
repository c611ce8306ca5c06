// fake_server_screen.h - a main screen made as its program makes it, against
// the fake print server on port 9999, with the panel's waits shortened by
// `Divisor`: the printer link exists and is connected to the fake server.
// `Screen` is the main screen class: appTavolin's standard screen or appUkt's
// classic one (both `Widget` in their builds), or an edition's own.
//
// A fixture sets the settings it starts from before it calls SetUp (or
// Prepare); CDefaultSettingsScreen starts from the store's defaults. Tests
// that use it hold the CTest resource lock "port9999".
#ifndef TAVOLIN_FAKE_SERVER_SCREEN_H
#define TAVOLIN_FAKE_SERVER_SCREEN_H

#include <gtest/gtest.h>

#include <memory>

#include "cpaneltime.h"
#include "fake_print_server.h"
#include "modal_driver.h"
#include "protocol_commands.h"
#include "settings_app.h"

template <class Screen, int Divisor>
class CFakeServerScreen : public ::testing::Test
{
protected:
    static constexpr int DIVISOR = Divisor;

    // The time seam shortened, no unexpected box seen yet, the fake server
    // listening, and the screen started with its first requests cleared.
    void SetUp() override
    {
        Prepare();
        ASSERT_TRUE(m_Server->Listen());
        ASSERT_NO_FATAL_FAILURE(StartQuiet());
    }
    // The same without the server listening or the screen: a fixture that
    // starts them itself calls this in its SetUp in place of the above.
    void Prepare()
    {
        CPanelTime::SetDivisor(DIVISOR);
        UnexpectedModals().clear();
        m_Server = std::make_unique<CFakePrintServer>();
    }
    // Makes and shows the screen; returns once it is connected to the
    // listening server.
    virtual void StartScreen()
    {
        m_pScreen = new Screen(nullptr);
        m_pScreen->show();
        ASSERT_TRUE(m_Server->WaitForClient());
        ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bConnected == 1; }));
    }
    // Started, with the start-up requests out (the media request is the
    // last) and cleared before a test counts frames.
    void StartQuiet()
    {
        ASSERT_NO_FATAL_FAILURE(StartScreen());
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

// The screen started on the settings store's defaults, which are in the store
// again when the test ends. With `Older`, the defaults are the older build's
// key profile, saved before the screen starts (appUkt's screens read them
// from the files).
template <class Screen, int Divisor, bool Older = false>
class CDefaultSettingsScreen : public CFakeServerScreen<Screen, Divisor>
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        if (Older) {
            g_AppConfig.SetKeyProfile(SETTINGS_PROFILE_OLDER);
            g_AppConfig.Settings_save();
        }
        CFakeServerScreen<Screen, Divisor>::SetUp();
    }
    void TearDown() override
    {
        CFakeServerScreen<Screen, Divisor>::TearDown();
        g_AppConfig = settings_app();
    }
};

#endif  // TAVOLIN_FAKE_SERVER_SCREEN_H
