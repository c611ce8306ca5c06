// Idle sleep of the standard main screen against the fake print server: the
// screen polls the status, the listener sends sleep mode 1 when the printer
// has been idle and ready for SleepModeTime, and a tap on the sleep screen
// sends sleep mode 0.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "fake_print_server.h"
#include "listener.h"
#include "log_lines.h"
#include "settings_app.h"
#include "sleepdialog.h"
#include "uktlistener.h"
#include "widget.h"

namespace {

// With this divisor CPanelTime::Ms scales every panel interval down a hundredfold, so a
// SleepModeTime of 2 s arms a 20 ms idle timer.
constexpr int DIVISOR = 100;   // one second of the panel is 10 ms here

// The release is delivered synchronously with no buttons still held. In these tests a release, not
// a press, is what restarts the listener's idle timer.
void Release(QObject* target)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void Press(QObject* target)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// The first word of each recorded CMD_SET_SLEEPMODE frame, in the order the server received them,
// so one sleep and one wake read as {1, 0}.
std::vector<uint32_t> SleepModes(const CFakePrintServer& server)
{
    std::vector<uint32_t> modes;
    for (const CFakeFrame& frame : server.FramesOf(CMD_SET_SLEEPMODE))
        modes.push_back(frame.Word(0));
    return modes;
}

class IdleSleep : public ::testing::Test
{
protected:
    // The printer state the fake server reports and its SleepModeTime.
    void Start(uint8_t printerState, uint16_t sleepTime)
    {
        CPanelTime::SetDivisor(DIVISOR);
        g_AppConfig.m_iVendor = 0;
        m_iState = printerState;
        m_Server = std::make_unique<CFakePrintServer>();
        ASSERT_TRUE(m_Server->Listen());
        // The lambda reads m_iState on every poll, so later replies follow any change to the
        // member.
        m_Server->SetReply(CMD_GETSTATUS1, [this](const CFakeFrame&) { return CFakePrintServer::StatusReply(m_iState); });
        m_Server->SetReply(CMD_GET_PRINTER_SETTINGS, [sleepTime](const CFakeFrame&) {
            _Printer_Settings_ settings{};
            settings.SleepModeTime = sleepTime;
            return CFakePrintServer::RecordFrame(CMD_GET_PRINTER_SETTINGS, settings);
        });

        g_listener = new Listener();
        m_pListener = g_listener;
        m_pScreen = new Widget(g_listener);
        ASSERT_TRUE(m_Server->WaitForClient());
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_PRINTER_SETTINGS, 1));
        ASSERT_TRUE(WaitUntil([&] {
            return g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime == sleepTime &&
                   m_pScreen->PrinterState() == printerState;
        }));
    }

    // Should a sleep screen come up where none is expected, tap it, so that the
    // test fails instead of waiting on it.
    void TapAnySleepScreen()
    {
        // Each call adds another connection, so this is meant to be called once per test.
        QObject::connect(&m_SafetyTapper, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<SleepDialog*>(QApplication::activeModalWidget())) {
                ++m_iSleepScreens;
                Release(dialog);
            }
        });
        m_SafetyTapper.start(5);
    }

    // The screen, which was built on the listener, is deleted before the listener. The divisor
    // goes back to 1 so that later tests run on real time.
    void TearDown() override
    {
        m_SafetyTapper.stop();
        delete m_pScreen;
        delete m_pListener;
        g_listener = nullptr;
        m_Server.reset();
        CPanelTime::SetDivisor(1);
    }

    std::unique_ptr<CFakePrintServer> m_Server;
    Listener* m_pListener = nullptr;
    Widget* m_pScreen = nullptr;
    uint8_t m_iState = 0;
    QTimer m_SafetyTapper;
    int m_iSleepScreens = 0;
};

TEST_F(IdleSleep, SleepsWhenIdleAndReadyAndWakesOnATap)
{
    ASSERT_NO_FATAL_FAILURE(Start(1, 2));
    // No release has happened yet, so the listener still holds the 65400 s interval it starts
    // with.
    EXPECT_EQ(m_pListener->m_IdleTimer.interval(), CPanelTime::Ms(65400000)) << "before any release";

    // While the sleep screen is up, tap it once the status poll has gone on
    // under it for a few requests.
    QPointer<SleepDialog> sleepScreen;
    int statusRequestsAtSleep = -1;
    int statusRequestsWhileAsleep = 0;
    bool aliveAfterTap = false;
    QTimer tapper;
    QObject::connect(&tapper, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<SleepDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || SleepModes(*m_Server).size() != 1)
            return;
        const int requests = m_Server->FramesOf(CMD_GETSTATUS1).size();
        if (statusRequestsAtSleep < 0)
            statusRequestsAtSleep = requests;
        if (requests < statusRequestsAtSleep + 3)
            return;
        statusRequestsWhileAsleep = requests - statusRequestsAtSleep;
        tapper.stop();
        sleepScreen = dialog;
        // A long idle time after waking keeps this test to one sleep.
        g_PtrCtrl->EditMirror([](CTavoMirror& mirror) { mirror.m_PrinterSettings.SleepModeTime = 600; });
        Release(dialog);
        // The QPointer is still set only if the release handler did not delete the dialog
        // synchronously.
        aliveAfterTap = !sleepScreen.isNull();
    });
    tapper.start(2);

    // The release restarts the idle timer with the mirrored SleepModeTime of 2, giving Ms(2000),
    // or 20 ms here.
    Release(m_pScreen);
    EXPECT_EQ(m_pListener->m_IdleTimer.interval(), CPanelTime::Ms(2000));
    ASSERT_TRUE(WaitUntil([&] { return SleepModes(*m_Server).size() >= 2; }, 5000));

    EXPECT_EQ(SleepModes(*m_Server), std::vector<uint32_t>({1, 0}));
    EXPECT_GE(statusRequestsWhileAsleep, 3) << "the status poll goes on under the sleep screen";
    EXPECT_EQ(m_pListener->m_bSleeping, 0);
    EXPECT_EQ(m_pListener->m_pSleepDialog, nullptr);
    EXPECT_TRUE(m_pListener->m_IdleTimer.isActive());
    EXPECT_EQ(m_pListener->m_IdleTimer.interval(), CPanelTime::Ms(600000));
    EXPECT_TRUE(aliveAfterTap) << "the sleep screen is not deleted inside its own handler";
    EXPECT_TRUE(WaitUntil([&] { return sleepScreen.isNull(); }, 1000)) << "the sleep screen is deleted after waking";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Awake, a wakeup() does nothing.
    m_pListener->wakeup();
    // The predicate is never true, so this only runs the event loop for 50 ms. Any sleep-mode
    // frame the wakeup might send would arrive during that time.
    WaitUntil([] { return false; }, 50);
    EXPECT_EQ(SleepModes(*m_Server).size(), 2u);
}

struct NoSleepCase {
    uint8_t state;
    uint16_t sleepTime;
};

// The fixture's Start and TearDown are reused, with each parameter supplying the state and sleep
// time.
class IdleNoSleep : public IdleSleep, public ::testing::WithParamInterface<NoSleepCase>
{
};

TEST_P(IdleNoSleep, NoSleepModeIsSentAndTheTimerKeepsLooking)
{
    ASSERT_NO_FATAL_FAILURE(Start(GetParam().state, GetParam().sleepTime));
    TapAnySleepScreen();
    Release(m_pScreen);
    if (GetParam().sleepTime == PS_SLEEP_NEVER)
        m_pListener->SleepTimer();   // 65400 s would not run out in a test
    WaitUntil([] { return false; }, 300);   // about fifteen idle intervals of 20 ms

    EXPECT_TRUE(m_Server->FramesOf(CMD_SET_SLEEPMODE).isEmpty());
    EXPECT_EQ(m_iSleepScreens, 0);
    EXPECT_EQ(m_pListener->m_bSleeping, 0);
    EXPECT_TRUE(m_pListener->m_IdleTimer.isActive());
    // After all the expiries the timer is still armed on the SleepModeTime interval. Each run-out
    // found the printer unfit to sleep and re-armed it.
    EXPECT_EQ(m_pListener->m_IdleTimer.interval(), CPanelTime::Ms(GetParam().sleepTime * 1000LL));
}

// State 1 with a 2 s time is the one pairing that sleeps in the first test. These cases vary one
// of the two from it.
INSTANTIATE_TEST_SUITE_P(NotReadyOrNever, IdleNoSleep,
                         ::testing::Values(NoSleepCase{2, 2},        // printing
                                           NoSleepCase{4, 2},        // error
                                           NoSleepCase{7, 2},        // cover open
                                           NoSleepCase{0, 2},        // not ready
                                           NoSleepCase{1, PS_SLEEP_NEVER}));

TEST_F(IdleSleep, ReleasesAnywhereBelowTheScreenRestartTheTimerPressesDoNot)
{
    // A printing state keeps the printer from sleeping. The 600 s time gives restarted() a known
    // interval to compare against.
    ASSERT_NO_FATAL_FAILURE(Start(2, 600));
    QDialog* dialog = new QDialog(m_pScreen);
    QWidget* field = new QWidget(dialog);
    QWidget outsider;

    // Any interval other than Ms(600000) would serve. Restarting the timer replaces this one, and
    // the interval is how restarted() tells the two apart.
    const int marker = 123456;
    auto restarted = [&] { return m_pListener->m_IdleTimer.interval() == CPanelTime::Ms(600000); };

    m_pListener->m_IdleTimer.start(marker);
    Press(field);
    EXPECT_FALSE(restarted()) << "a press alone";
    Release(field);
    EXPECT_TRUE(restarted()) << "a release on a dialog opened with the screen as parent";

    m_pListener->m_IdleTimer.start(marker);
    QKeyEvent key(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(field, &key);
    EXPECT_TRUE(restarted()) << "a key release";

    m_pListener->m_IdleTimer.start(marker);
    Release(&outsider);
    EXPECT_FALSE(restarted()) << "a widget outside the screen's tree";

    // Once taken out of the tree the field has no parent to delete it, so the test deletes it at
    // the end. The dialog, still a child of the screen, goes with the screen in TearDown.
    field->setParent(nullptr);
    m_pListener->m_IdleTimer.start(marker);
    Release(field);
    EXPECT_FALSE(restarted()) << "a child taken out of the tree";
    delete field;
}

TEST_F(IdleSleep, ASleepTimeOfZeroNeverArmsAZeroTimer)
{
    // What the mirror holds before the first printer-settings reply.
    ASSERT_NO_FATAL_FAILURE(Start(1, 0));
    TapAnySleepScreen();
    const int before = m_pListener->m_IdleTimer.interval();
    Release(m_pScreen);
    // A release with a sleep time of 0 leaves the previous, positive interval in place instead of
    // arming a 0 ms timer.
    EXPECT_EQ(m_pListener->m_IdleTimer.interval(), before);
    EXPECT_GT(m_pListener->m_IdleTimer.interval(), 0);
    WaitUntil([] { return false; }, 100);
    EXPECT_TRUE(m_Server->FramesOf(CMD_SET_SLEEPMODE).isEmpty());
    EXPECT_EQ(m_iSleepScreens, 0);
}

TEST(SleepScreen, CoversThePanelModallyAndATapWakesTheListenerOfItsEdition)
{
    // No fixture or screen has made a printer link here, so each wakeup fails and can only log.
    ASSERT_EQ(g_PtrCtrl, nullptr);
    Listener standard;
    UktListener ukt;
    g_listener = &standard;
    g_Uktlistener = &ukt;
    CLogLines log;

    // With vendor 2 the tap wakes the Ukt listener; every other vendor wakes the standard one.
    // Both flags are set to 1 on each pass, so the woken one is the one whose flag drops to 0.
    for (int vendor : {0, 2, 5}) {
        SCOPED_TRACE(testing::Message() << "vendor " << vendor);
        g_AppConfig.m_iVendor = vendor;
        standard.m_bSleeping = 1;
        ukt.m_bSleeping = 1;
        QPointer<SleepDialog> dialog = new SleepDialog(nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("SleepDialog"));
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog->size(), QSize(1024, 600));
        EXPECT_FALSE(dialog->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));
        dialog->show();

        Release(dialog);
        EXPECT_FALSE(dialog->isVisible()) << "a tap closes the sleep screen";
        EXPECT_EQ(ukt.m_bSleeping, vendor == 2 ? 0 : 1);
        EXPECT_EQ(standard.m_bSleeping, vendor == 2 ? 1 : 0);
        // WA_DeleteOnClose is off, so the closed dialog stays alive until this delete.
        delete dialog;
    }
    // Without a printer link the woken listener only logs.
    EXPECT_EQ(log.Count("[APP][ERROR]wakeup: Failed to Set SleepMode g_PtrCtrl is NULL"), 3);

    g_listener = nullptr;
    g_Uktlistener = nullptr;
    g_AppConfig.m_iVendor = 0;
}

TEST(IdleListenerAlone, WithoutScreenOrLinkItOnlyLogs)
{
    ASSERT_EQ(g_me, nullptr);
    ASSERT_EQ(g_PtrCtrl, nullptr);
    CLogLines log;
    Listener listener;
    // The listener arms its idle timer in its constructor, before any release.
    EXPECT_TRUE(listener.m_IdleTimer.isActive());
    EXPECT_EQ(listener.m_IdleTimer.interval(), CPanelTime::Ms(65400000));

    // With no g_me the expiry logs and does not set m_bSleeping.
    listener.SleepTimer();
    EXPECT_EQ(log.Count("[APP][ERROR]SleepTimer: Instance is NULL 0, 0"), 1);
    EXPECT_EQ(listener.m_bSleeping, 0);

    listener.m_bSleeping = 1;
    listener.m_IdleTimer.stop();
    // The wakeup clears m_bSleeping even without a link. It leaves the stopped timer stopped.
    listener.wakeup();
    EXPECT_EQ(log.Count("[APP][ERROR]wakeup: Failed to Set SleepMode g_PtrCtrl is NULL"), 1);
    EXPECT_EQ(listener.m_bSleeping, 0);
    EXPECT_FALSE(listener.m_IdleTimer.isActive());
}

}  // namespace
