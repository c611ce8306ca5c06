// ukt_screen_fixture.h - the Ukt main screen against the fake print server.
//
// Each test starts from the edition's settings (VENDOR 2), a fake print
// server on port 9999 and the panel's waits shortened a hundredfold; the
// screen is made by StartScreen(). Tests that use it hold the CTest resource
// lock "port9999".
#ifndef TAVOLIN_UKT_SCREEN_FIXTURE_H
#define TAVOLIN_UKT_SCREEN_FIXTURE_H

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <functional>
#include <memory>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_main_ukt.h"
#include "fake_server_screen.h"
#include "modal_driver.h"
#include "protocol_printer.h"
#include "settings_app.h"

// The 1 s poll runs every 10 ms.
constexpr int UKT_TEST_DIVISOR = 100;

class UktScreen : public CFakeServerScreen<dialog_main_ukt, UKT_TEST_DIVISOR>
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        g_AppConfig.m_iVendor = 2;
        g_AppConfig.Settings_save();
        Prepare();
    }
    void TearDown() override
    {
        CFakeServerScreen::TearDown();
        g_AppConfig = settings_app();
        g_AppConfig.Settings_save();
    }
    void StartScreen() override
    {
        ASSERT_TRUE(m_Server->Listen());
        ASSERT_NO_FATAL_FAILURE(CFakeServerScreen::StartScreen());
    }
    // Started, with the first requests out of the way.
    void StartQuiet()
    {
        ASSERT_NO_FATAL_FAILURE(StartScreen());
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 1)) << "the first poll";
        m_Server->ClearFrames();
    }
    // The frames since the last ClearFrames that `keep` accepts: what the
    // screen sent at once is ahead of the next poll, and the settle lets
    // timers that the action started send theirs.
    QList<CFakeFrame> SentWhere(const std::function<bool(uint32_t)>& keep, int settleMs = 50)
    {
        m_Server->WaitForNext(CMD_GETSTATUS1);
        WaitUntil([] { return false; }, settleMs);
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : m_Server->Frames()) {
            if (keep(f.Command()))
                out << f;
        }
        return out;
    }
    static bool IsPollFrame(uint32_t c)
    {
        return c == CMD_GETSTATUS1 || c == CMD_GET_JOBSTATUS || c == CMD_GET_FWVERSION || c == CMD_DEV;
    }
    // Frames other than the poll's, the firmware retries and the media
    // requests a paper change makes.
    QList<CFakeFrame> Sent(int settleMs = 50)
    {
        return SentWhere([](uint32_t c) { return !IsPollFrame(c) && c != CMD_GET_MEDIAINFO; }, settleMs);
    }
    template <typename T>
    T* Child(const char* name) const
    {
        T* child = m_pScreen->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QString Text(const char* name) const { return Child<QLabel>(name)->text(); }
    QString Style(const char* name) const { return Child<QLabel>(name)->styleSheet(); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
    void PressAt(qreal x, qreal y)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pScreen, &press);
    }
    // The printer state the link's mirror holds, as a status reply sets it.
    void MirrorState(uint8_t state)
    {
        m_Server->Send(CFakePrintServer::StatusReply(state));
        ASSERT_TRUE(WaitUntil([&] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == state; }));
    }
};

#endif  // TAVOLIN_UKT_SCREEN_FIXTURE_H
