// panel_screen_fixture.h - the running standard main screen against the fake
// print server, for tests of the screens it opens: the printer link exists,
// its frames reach the fake server, the time seam is shortened.
#ifndef TAVOLIN_PANEL_SCREEN_FIXTURE_H
#define TAVOLIN_PANEL_SCREEN_FIXTURE_H

#include <gtest/gtest.h>

#include <QList>
#include <QPushButton>

#include "ctavoprinter.h"
#include "fake_server_screen.h"
#include "widget.h"

class PanelScreen : public CDefaultSettingsScreen<Widget, 100>
{
protected:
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
};

#endif  // TAVOLIN_PANEL_SCREEN_FIXTURE_H
