// The Ukt screen's idle listener against the fake print server: the printer
// goes to sleep SleepModeTime minutes after the last release while it is
// ready, a tap on the sleep screen wakes it once, releases anywhere below the
// screen restart the time, and an "OFF" time runs no timer at all.
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_main_ukt.h"
#include "fake_print_server.h"
#include "settings_app.h"
#include "sleepdialog.h"
#include "uktlistener.h"

namespace {

constexpr int DIVISOR = 1000;   // a minute of the panel is 60 ms here
constexpr int MINUTE_MS = 60000;

void Release(QObject* target)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

std::vector<uint32_t> SleepModes(const CFakePrintServer& server)
{
    std::vector<uint32_t> modes;
    for (const CFakeFrame& frame : server.FramesOf(CMD_SET_SLEEPMODE))
        modes.push_back(frame.Frame.Body[0]);
    return modes;
}

class UktIdle : public ::testing::Test
{
protected:
    void Start(uint8_t printerState, uint16_t sleepMinutes)
    {
        CPanelTime::SetDivisor(DIVISOR);
        g_AppConfig = settings_app();
        g_AppConfig.m_iVendor = 2;
        g_AppConfig.m_SleepTime = sleepMinutes;
        g_AppConfig.Settings_save();
        m_iState = printerState;
        m_Server = std::make_unique<CFakePrintServer>();
        ASSERT_TRUE(m_Server->Listen());
        m_Server->SetReply(CMD_GETSTATUS1, [this](const CFakeFrame&) { return CFakePrintServer::StatusReply(m_iState); });
        m_Server->SetReply(CMD_GET_PRINTER_SETTINGS, [sleepMinutes](const CFakeFrame&) {
            _Printer_Settings_ settings{};
            settings.SleepModeTime = sleepMinutes;
            return CFakePrintServer::RecordFrame(CMD_GET_PRINTER_SETTINGS, settings);
        });
        m_pListener = new UktListener();
        g_Uktlistener = m_pListener;
        m_pScreen = new dialog_main_ukt(m_pListener);
        ASSERT_TRUE(m_Server->WaitForClient());
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_PRINTER_SETTINGS, 1));
        // (a sleep screen already tapped may have changed the sleep time)
        ASSERT_TRUE(WaitUntil([&] {
            return (g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime == sleepMinutes ||
                    m_iSleepScreens > 0) &&
                   m_pScreen->PrinterState() == printerState;
        }));
    }
    // Also run between the cases of one test.
    void TearDown() override
    {
        // no sleep screen may come up while the screen goes
        if (m_pListener != nullptr)
            m_pListener->m_IdleTimer.stop();
        m_Tapper.stop();
        m_Tapper.disconnect();
        delete m_pScreen;
        m_pScreen = nullptr;
        delete m_pListener;
        m_pListener = nullptr;
        g_Uktlistener = nullptr;
        m_Server.reset();
        CPanelTime::SetDivisor(1);
        g_AppConfig = settings_app();
        g_AppConfig.Settings_save();
    }
    // Taps every sleep screen that comes up, `taps` times in a row. With
    // `minutesAfterWake`, the printer's sleep time is set to it first, so the
    // idle timer that the wake restarts runs that long.
    void TapSleepScreens(int taps, uint16_t minutesAfterWake = 0)
    {
        QObject::connect(&m_Tapper, &QTimer::timeout, [this, taps, minutesAfterWake] {
            auto* dialog = qobject_cast<SleepDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            ++m_iSleepScreens;
            if (minutesAfterWake != 0)
                g_PtrCtrl->EditMirror([minutesAfterWake](CTavoMirror& mirror) {
                    mirror.m_PrinterSettings.SleepModeTime = minutesAfterWake;
                });
            for (int i = 0; i < taps; ++i)
                Release(dialog);
        });
        m_Tapper.start(2);
    }

    std::unique_ptr<CFakePrintServer> m_Server;
    UktListener* m_pListener = nullptr;
    dialog_main_ukt* m_pScreen = nullptr;
    uint8_t m_iState = 0;
    QTimer m_Tapper;
    int m_iSleepScreens = 0;
};

TEST_F(UktIdle, AReadyPrinterSleepsAMinuteAfterTheLastReleaseAndTwoTapsWakeItOnce)
{
    // The screen starts the timer as it comes up, so the printer may go to
    // sleep before Start() returns: the taps are ready first. A long idle
    // time after waking keeps this test to one sleep, however slowly it runs.
    TapSleepScreens(2, 600);
    ASSERT_NO_FATAL_FAILURE(Start(1, 1));
    if (m_iSleepScreens == 0) {
        EXPECT_EQ(m_pListener->m_IdleTimer.interval(), CPanelTime::Ms(MINUTE_MS)) << "started by the screen";
    }
    Release(m_pScreen);
    ASSERT_TRUE(WaitUntil([&] { return SleepModes(*m_Server).size() >= 2; }));
    WaitUntil([] { return false; }, 20);
    EXPECT_EQ(SleepModes(*m_Server), std::vector<uint32_t>({1, 0})) << "the second tap sends no second wake";
    EXPECT_EQ(m_iSleepScreens, 1);
    EXPECT_EQ(m_pListener->m_bSleeping, 0);
    EXPECT_EQ(m_pListener->m_IdleTimer.interval(), CPanelTime::Ms(600LL * MINUTE_MS));
}

TEST_F(UktIdle, APrinterThatIsNotReadyIsNeverSentToSleep)
{
    for (uint8_t state : {2, 4}) {
        SCOPED_TRACE(int(state));
        ASSERT_NO_FATAL_FAILURE(Start(state, 1));
        TapSleepScreens(1);
        Release(m_pScreen);
        WaitUntil([] { return false; }, 400);   // more than six idle minutes
        EXPECT_TRUE(m_Server->FramesOf(CMD_SET_SLEEPMODE).isEmpty());
        EXPECT_EQ(m_iSleepScreens, 0);
        EXPECT_TRUE(m_pListener->m_IdleTimer.isActive()) << "it keeps looking";
        TearDown();
        m_iSleepScreens = 0;
    }
}

TEST_F(UktIdle, AnOffTimeOrOneTooLongForTheTimerRunsNoTimer)
{
    for (uint16_t minutes : {uint16_t(65400), uint16_t(35792)}) {
        SCOPED_TRACE(minutes);
        ASSERT_NO_FATAL_FAILURE(Start(1, minutes));
        EXPECT_FALSE(m_pListener->m_IdleTimer.isActive());
        Release(m_pScreen);
        EXPECT_FALSE(m_pListener->m_IdleTimer.isActive()) << "nor after a release";
        m_pListener->StartPowerSaveMode();
        EXPECT_FALSE(m_pListener->m_IdleTimer.isActive());
        TearDown();
    }
}

TEST_F(UktIdle, ReleasesOnDialogsOfTheScreenRestartTheTimeOthersDoNot)
{
    ASSERT_NO_FATAL_FAILURE(Start(2, 10));
    auto* service = new QDialog(m_pScreen);   // a service screen of the hidden entry
    auto* field = new QWidget(service);
    QDialog parentless;                        // the access-code dialog, message boxes
    const int marker = 123456;
    const auto restarted = [&] { return m_pListener->m_IdleTimer.interval() == CPanelTime::Ms(10 * MINUTE_MS); };

    m_pListener->m_IdleTimer.start(marker);
    Release(field);
    EXPECT_TRUE(restarted()) << "a release on a dialog parented to the screen";

    m_pListener->m_IdleTimer.start(marker);
    Release(&parentless);
    EXPECT_FALSE(restarted()) << "a dialog without parent";

    m_pListener->m_IdleTimer.start(marker);
    Release(m_pScreen->findChild<QWidget*>("btnFeed"));
    EXPECT_TRUE(restarted()) << "a widget of the form";
}

}  // namespace
