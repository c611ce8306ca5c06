// classic_fixture.h - appUkt's classic main screen connected to the fake
// print server, for the tests of the dialogs its menu opens.
#ifndef TAVOLIN_CLASSIC_FIXTURE_H
#define TAVOLIN_CLASSIC_FIXTURE_H

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <vector>

#include "ctavoprinter.h"
#include "fake_server_screen.h"
#include "keyboard.h"
#include "modal_driver.h"
#include "vorellineedit.h"
#include "widget.h"

// The older build's default settings, saved, before the screen starts.
class ClassicDialogs : public CDefaultSettingsScreen<Widget, 20, true>
{
protected:
    // The printer state the status polls report, once the mirror holds it.
    bool SetPrinterState(uint8_t state)
    {
        m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(state));
        return WaitUntil([&] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == state; });
    }

    // Taps `field` of `dialog` and types `text` on the keyboard, then Enter.
    static void Type(QWidget* dialog, const char* field, const QString& text)
    {
        bool seen = false;
        OnModal<Keyboard>([&](Keyboard* keyboard) {
            seen = true;
            EXPECT_EQ(keyboard->parentWidget(), dialog);
            EXPECT_EQ(keyboard->geometry(), QRect(72, 150, 880, 402));
            keyboard->KeyboardSetText(text);
            keyboard->findChild<QPushButton*>(QStringLiteral("enterButton"))->click();
        });
        QTest::mouseClick(dialog->findChild<vorelLineEdit*>(QString::fromLatin1(field)), Qt::LeftButton);
        EXPECT_TRUE(seen) << field;
    }

    // Frames of one command sent since the last ClearFrames, once the next
    // status poll is in (frames arrive in order: what was sent before it is
    // in too).
    QList<CFakeFrame> SentOf(uint32_t command)
    {
        EXPECT_TRUE(m_Server->WaitForNext(CMD_GETSTATUS1));
        return m_Server->FramesOf(command);
    }
    static std::vector<int32_t> Words(const CFakeFrame& frame, int count)
    {
        std::vector<int32_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back(static_cast<int32_t>(frame.Word(i)));
        return out;
    }
};

#endif  // TAVOLIN_CLASSIC_FIXTURE_H
