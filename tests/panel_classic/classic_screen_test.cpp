// appUkt's classic main screen against the fake print server: the status
// lines and the one ink gauge for a table of replies, the media request when
// the paper comes back, the one-second poll with its sensor request, the
// firmware line, the ten buttons, the developer button and the background.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstring>
#include <memory>

#include "access_code_driver.h"
#include "cdialog_menu.h"
#include "cdialog_password.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "fake_server_screen.h"
#include "listener.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "printer_test.h"
#include "settings_app.h"
#include "sleepdialog.h"
#include "widget.h"

namespace {

// Passed to the fixture base as its second template argument; the waits below for three to five
// status requests are sized to polls at this rate.
constexpr int DIVISOR = 20;   // one poll every 50 ms
// All three flags must be present on the developer hub; the check masks the hub's flags with this
// set, so extra flags on the hub do not fail it.
constexpr Qt::WindowFlags kServiceFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

// Builds a device reply whose sub-command is the sensor request; `first` fills only the first
// sensor word, and the value-initialised struct leaves every other field zero.
QByteArray SensorReply(uint16_t first)
{
    _DevSub_SensorReply_ sensor{};
    sensor.SubCmd = DevSub_GetSensor;
    sensor.iValues[0] = first;
    return CFakePrintServer::RecordFrame(CMD_DEV, sensor);
}

class ClassicScreen : public CFakeServerScreen<Widget, DIVISOR>
{
protected:
    // The screen is started by each test (StartScreen).
    void SetUp() override
    {
        // Vendor 0 is set before Prepare so the screen the tests start is the classic one for that
        // vendor.
        g_AppConfig.m_iVendor = 0;
        Prepare();
        // An ASSERT in SetUp ends the test before its body runs, so no test starts a screen
        // without a listening server.
        ASSERT_TRUE(m_Server->Listen());
    }
    // Shows one status reply the way the print server sends it.
    void ShowStatus(const _GetStatus2Body_& body)
    {
        // The wait compares raw bytes of the screen's stored body with `body`, so each call needs
        // a body that differs from the one already held; an equal body would pass at once, before
        // the reply is handled.
        const int before = m_Shown;
        m_Server->Send(CFakePrintServer::StatusReply(body));
        ASSERT_TRUE(WaitUntil([&] { return std::memcmp(&m_pScreen->m_StatusBody, &body, sizeof body) == 0; }));
        m_Shown = before + 1;
    }
    // Looks the label up by object name anywhere under the screen.
    QString Text(const char* name) const { return m_pScreen->findChild<QLabel*>(name)->text(); }
    QString Style(const char* name) const { return m_pScreen->findChild<QLabel*>(name)->styleSheet(); }
    QPushButton* Button(const char* name) const { return m_pScreen->findChild<QPushButton*>(name); }

    // Counts the status replies ShowStatus has confirmed.
    int m_Shown = 0;
};

TEST_F(ClassicScreen, StartsOnTheImageTabWithCheckingTextsAndTheDeveloperButtonHidden)
{
    // Before any reply arrives both status lines read "checking...", and the developer button
    // stays hidden at its 100 x 50 corner geometry.
    StartScreen();
    EXPECT_EQ(Text("lbl_PaperStatus"), "PAPER : checking...");
    EXPECT_EQ(Text("lbl_PrinterStatus"), "PRINTER : checking...");
    EXPECT_FALSE(Button("pushButton")->isVisible());
    EXPECT_EQ(Button("pushButton")->geometry(), QRect(0, 0, 100, 50));
    // Index 1 of the seven tabs is the image tab the screen opens on.
    EXPECT_EQ(m_pScreen->findChild<QTabWidget*>("tabWidget")->currentIndex(), 1);
    EXPECT_EQ(m_pScreen->findChild<QTabWidget*>("tabWidget")->count(), 7);
    for (const char* bar : {"lblC", "lblM", "lblY"}) {
        EXPECT_TRUE(m_pScreen->findChild<QLabel*>(bar)->isVisible()) << bar;
        EXPECT_EQ(m_pScreen->findChild<QLabel*>(bar)->size(), QSize(6, 353)) << bar;
    }
    EXPECT_EQ(m_pScreen->size(), QSize(1024, 600));
    EXPECT_EQ(m_pScreen->windowTitle(), "Widget");
    // Starting the screen also sets the global g_me to it.
    EXPECT_EQ(g_me, m_pScreen);
}

TEST_F(ClassicScreen, StatusLinesAndTheInkGaugeForATableOfReplies)
{
    struct Case {
        _GetStatus2Body_ body;
        const char* top;   // where the bars' colour starts
        const char* ink;
        const char* paper;
        const char* printer;
    };
    // The gauge follows the lowest of the three percentages. For example 80, 35 and 57 show 35%
    // with the colour starting at 0.65, which is 1 - 35/100. Values over 100 (150) show 100% with
    // a top of 0.00. 3% is "Near Empty" while 5% is still shown as a number. The row whose second
    // argument is 2 reads Near Empty with a top of 1.00 whatever its percentages are.
    const Case cases[] = {
        {StatusBody(1, 1, 1, 0, 40, 40, 40), "0.60", "<font color:black> 40% </font>", "PAPER : NORMAL", "PRINTER : NORMAL"},
        {StatusBody(1, 1, 1, 0, 3, 3, 3), "0.97", "<font color:red> Near Empty </font>", "PAPER : NORMAL", "PRINTER : NORMAL"},
        {StatusBody(1, 1, 1, 0, 5, 5, 5), "0.95", "<font color:black> 5% </font>", "PAPER : NORMAL", "PRINTER : NORMAL"},
        {StatusBody(1, 2, 1), "1.00", "<font color:red> Near Empty </font>", "PAPER : NORMAL", "PRINTER : NORMAL"},
        {StatusBody(1, 1, 1, 0, 150, 150, 150), "0.00", "<font color:black> 100% </font>", "PAPER : NORMAL", "PRINTER : NORMAL"},
        {StatusBody(2, 1, 2, 0, 80, 35, 57), "0.65", "<font color:black> 35% </font>", "PAPER : NORMAL", "PRINTER : PRINTING"},
        {StatusBody(4, 1, 0, 0x81, 100, 100, 100), "0.00", "<font color:black> 100% </font>", "PAPER : NO PAPER",
         "PRINTER : ERROR(81|COVER|PAPER EMPTY)"},
        {StatusBody(15, 1, 5, 0, 100, 100, 100), "0.00", "<font color:black> 100% </font>", "PAPER : NEAR EMPTY",
         "PRINTER : WAIT PRINTING (OVERHEATING)"},
    };
    StartScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        // The rows are shown in order, and each differs from the one before, so every ShowStatus
        // wait sees the new body.
        ShowStatus(c.body);
        EXPECT_EQ(Text("lbl_PaperStatus"), c.paper);
        EXPECT_EQ(Text("lbl_PrinterStatus"), c.printer);
        EXPECT_EQ(Text("lblInk"), c.ink);
        // The label's text colour is red exactly when the text is "Near Empty", and black
        // otherwise.
        EXPECT_EQ(m_pScreen->findChild<QLabel*>("lblInk")->palette().color(QPalette::WindowText),
                  QColor(QString(c.ink).contains("Near Empty") ? Qt::red : Qt::black));
        const std::pair<const char*, const char*> bars[] = {{"lblC", "cyan"}, {"lblM", "magenta"}, {"lblY", "yellow"}};
        for (const auto& bar : bars) {
            // All three bars get the same top value, so cyan, magenta and yellow show one level:
            // the single gauge. The bars carry only a style, never text.
            EXPECT_EQ(Style(bar.first), InkBarStyle(c.top, bar.second)) << bar.first;
            EXPECT_TRUE(Text(bar.first).isEmpty());
        }
        EXPECT_EQ(m_pScreen->PrinterState(), c.body.PrinterState);
    }
}

TEST_F(ClassicScreen, PaperBackAsksForTheMediaOnce)
{
    StartScreen();
    // The media request sent at start-up is awaited and then dropped by each step's ClearFrames,
    // so only requests caused by a step are counted.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1)) << "the start-up request, before counting";
    struct Step {
        uint8_t paper;
        int asks;
    };
    // Taken in this order, paper values 1 and 2 each bring one media request; 0 and 3 bring none.
    const Step steps[] = {{0, 0}, {1, 1}, {2, 1}, {0, 0}, {3, 0}};
    for (const Step& s : steps) {
        m_Server->ClearFrames();
        ShowStatus(StatusBody(1, 1, s.paper));
        // The status poll's next request follows the media request, if any.
        ASSERT_TRUE(m_Server->WaitForNext(CMD_GETSTATUS1));
        EXPECT_EQ(m_Server->FramesOf(CMD_GET_MEDIAINFO).size(), s.asks) << int(s.paper);
    }
}

TEST_F(ClassicScreen, ThePollAsksForStatusEverySecondAndForTheInterfaceWhileItIsBeingSet)
{
    StartScreen();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1)) << "the start-up requests, the interface's among them";
    m_Server->ClearFrames();
    // Three polls while the interface is not being set must carry no interface request.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 3));
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_IF_SETTINGS).size(), 0);

    _Interface_Settings_ iface{};
    iface.SettingStatus = IFACE_SETTING_BUSY;
    _Interface_WiFi_Extra_Settings_ wifi{};
    // The interface reply is the settings record followed directly by the Wi-Fi extra block.
    const QByteArray extra(reinterpret_cast<const char*>(&wifi), sizeof wifi);
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_IF_SETTINGS, iface) + extra);
    // The wait confirms the mirror holds the busy value before frames are counted again.
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_IFSettings).SettingStatus == 1; }));
    m_Server->ClearFrames();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 3));
    // "At least two" in three polls allows for a poll that was already under way when the frames
    // were cleared.
    EXPECT_GE(m_Server->FramesOf(CMD_GET_IF_SETTINGS).size(), 2);

    iface.SettingStatus = 0;
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_IF_SETTINGS, iface) + extra);
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_IFSettings).SettingStatus == 0; }));
    // A poll under way may still send both; the one after it sees the change.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, m_Server->FramesOf(CMD_GETSTATUS1).size() + 2));
    m_Server->ClearFrames();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 3));
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_IF_SETTINGS).size(), 0);
}

TEST_F(ClassicScreen, TheSensorRequestGoesFirstThenOnlyAfterEachDeviceReply)
{
    StartScreen();
    // Four polls but one device frame: the sensor request is not repeated while its reply is
    // outstanding.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 4));
    ASSERT_EQ(m_Server->FramesOf(CMD_DEV).size(), 1) << "first poll only, no reply yet";
    const CFakeFrame first = m_Server->FramesOf(CMD_DEV).first();
    EXPECT_EQ(first.Word(0), uint32_t(DevSub_GetSensor));
    // Every body word after the sub-command is zero, from word 1 up to PACKET_BODY_SIZE / 4 - 1.
    for (int word = 1; word < PACKET_BODY_SIZE / 4; ++word)
        EXPECT_EQ(first.Word(word), 0u);

    for (int reply = 1; reply <= 3; ++reply) {
        m_Server->ClearFrames();
        // Each sensor reply lets exactly one new sensor request out. After three status polls
        // there must still be only that one.
        m_Server->Send(SensorReply(0));
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 1));
        EXPECT_EQ(m_Server->FramesOf(CMD_DEV).first().Word(0), uint32_t(DevSub_GetSensor));
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 3));
        EXPECT_EQ(m_Server->FramesOf(CMD_DEV).size(), 1) << "one request per reply";
        // A ReplyFlag of 0 shows the poll consumed the reply's flag.
        EXPECT_EQ(g_PtrCtrl->ReplyFlag.load(), 0) << "the poll took the flag";
    }
}

TEST_F(ClassicScreen, AServiceScreensWaitOnItsReplyCountEndsWhileThePollTakesTheFlag)
{
    // Every device request is answered at once: the pen data request with
    // its reply, the sensor request with its own.
    m_Server->SetReply(CMD_DEV, [](const CFakeFrame& request) {
        // Pen-data requests get a pen-data reply; every other device request, the poll's sensor
        // request among them, gets a sensor reply.
        if (request.Word(0) == uint32_t(DevSub_GetID)) {
            _DevSub_PenDataReply_ pen{};
            pen.SubCmd = DevSub_GetID;
            return CFakePrintServer::RecordFrame(CMD_DEV, pen);
        }
        return SensorReply(0);
    });
    StartScreen();
    for (int round = 0; round < 5; ++round) {
        // The count is read before the request so the wait detects this round's reply and not an
        // earlier one. Five rounds repeat it while the poll keeps taking the flag.
        const uint32_t before = g_PtrCtrl->ReplyCount(DevSub_GetID);
        const int32_t request[4] = {DevSub_GetID, 0, 0, 0};
        g_PtrCtrl->DevCmd(request, sizeof request);
        ASSERT_TRUE(WaitUntil([&] { return g_PtrCtrl->ReplyCount(DevSub_GetID) != before; })) << round;
    }
    // The poll kept alternating its sensor request with the replies meanwhile.
    m_Server->ClearFrames();
    // Two device frames after clearing show the sensor requests still go out once the service
    // replies stop.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 2));
}

TEST_F(ClassicScreen, FirmwareLineShowsTheTextAndTheBuildNumberAndEndsTheRetry)
{
    StartScreen();
    // A second firmware request before any reply shows the screen keeps asking.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_FWVERSION, 2)) << "asked again until it arrives";
    _FwVersionInfo_ reply{};
    // The 39 characters plus the terminator fill 40 bytes of FwVersion.
    const char text[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    std::memcpy(reply.FwVersion, text, sizeof text);
    CLogLines log;
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, reply));
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bFwVersionShown == 1; }));
    // The line shows only the first 36 characters; "abcd" is dropped. The number 959985462 matches
    // the bytes "6789" (positions 32 to 35) read as a little-endian 32-bit word.
    EXPECT_EQ(Text("lblUpdateDate_2"), "FW Build Date : ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 (959985462)");
    EXPECT_EQ(log.Count("[APP][INFO]slot_printer_event: Set UI FW Version"), 1);
    // Settings initialisation must have finished before the firmware retry is checked.
    ASSERT_TRUE(WaitUntil([&] { return log.Count("[APP][INFO]timercb_InitSettings: End INIT Settings") == 1; }));
    m_Server->ClearFrames();
    // Five polls without a firmware request show the retry stopped once the version arrived.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 5));
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_FWVERSION).size(), 0);

    _Printer_Settings_ settings{};
    // A printer settings reply that arrives after start-up is still handled, and logged once.
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_PRINTER_SETTINGS, settings));
    ASSERT_TRUE(WaitUntil(
        [&] { return log.Count("[APP][INFO]slot_printer_event: Arrived CMD_GET_PRINTER_SETTINGS") == 1; }));
}

TEST_F(ClassicScreen, EachButtonSendsItsOneRequest)
{
    struct Case {
        const char* button;
        uint32_t command;
        int words;   // body words checked
        int32_t word0;
        int32_t word1;
    };
    // The pause and install-ink buttons toggle, so rows run in this order: pause sends 1 and then
    // 0, and install ink starts at 0.
    const Case cases[] = {
        {"btnHeadCleaning", CMD_HEAD_CLEANING, 0, 0, 0},
        {"btnCheckPrinter", CMD_CHECK_PRINTER, 0, 0, 0},
        {"btnFeed", CMD_FEED_PAPER, 2, 1000, 0},
        {"btnEjectPaper", CMD_EJECT_PAPER, 0, 0, 0},
        {"btnCutPaper", CMD_CUT_PAPER, 0, 0, 0},
        {"btFeed_Cut", CMD_FEED_PAPER, 2, 5000, 1},
        {"btnPaperAlign", CMD_ALIGN_PAPER, 0, 0, 0},
        {"btnStopPrinting", CMD_STOPPRINTING, 0, 0, 0},
        // The two toggles: pause first, install ink first.
        {"btnPause", CMD_PRINT_PAUSE, 1, 1, 0},
        {"btnPause", CMD_PRINT_PAUSE, 1, 0, 0},
        {"btnInstallInk", CMD_CARTRIDGE_CHANGE, 1, 0, 0},
    };
    StartScreen();
    // The start-up requests are past before any click, so they are not counted as a button's
    // request.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
    for (const Case& c : cases) {
        QPushButton* button = Button(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_TRUE(button->text().isEmpty()) << "a picture button";
        m_Server->ClearFrames();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(m_Server->WaitForFrames(c.command, 1)) << c.button;
        // Waiting for the next poll gives any extra request from the click time to arrive before
        // frames are counted.
        ASSERT_TRUE(m_Server->WaitForNext(CMD_GETSTATUS1));
        int others = 0;
        for (const CFakeFrame& frame : m_Server->Frames())
            others += (frame.Command() != CMD_GETSTATUS1 && frame.Command() != CMD_GET_FWVERSION &&
                       frame.Command() != CMD_DEV) ? 1 : 0;
        EXPECT_EQ(others, 1) << c.button << ": one request only";
        const CFakeFrame frame = m_Server->FramesOf(c.command).first();
        // `words` limits the check to the leading body words that row specifies; 0 checks only the
        // command.
        if (c.words > 0) {
            EXPECT_EQ(static_cast<int32_t>(frame.Word(0)), c.word0) << c.button;
        }
        if (c.words > 1) {
            EXPECT_EQ(static_cast<int32_t>(frame.Word(1)), c.word1) << c.button;
        }
    }
}

TEST_F(ClassicScreen, TheSensorReplyChoosesWhatInstallInkSends)
{
    StartScreen();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 1));
    struct Step {
        uint16_t sensor;   // first sensor word of the reply
        int32_t mode;      // CartridgeChange's word afterwards
    };
    // Any non-zero first sensor word (1 or 0x100) makes install ink send 1, and 0 makes it send 0.
    // Alternating the values checks that each reply resets the choice.
    for (const Step& s : {Step{1, 1}, Step{0, 0}, Step{0x100, 1}, Step{0, 0}}) {
        SCOPED_TRACE(s.sensor);
        m_Server->ClearFrames();
        m_Server->Send(SensorReply(s.sensor));
        // The next poll takes the reply and asks again.
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 1));
        // The screen's toggle reads 1 when the next press sends 0, and 0 when it sends 1.
        EXPECT_EQ(m_pScreen->InstallInkToggle(), s.mode == 0 ? 1 : 0);
        Button("btnInstallInk")->click();
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_CARTRIDGE_CHANGE, 1));
        EXPECT_EQ(static_cast<int32_t>(m_Server->FramesOf(CMD_CARTRIDGE_CHANGE).first().Word(0)), s.mode);
    }
}

TEST_F(ClassicScreen, TheDeveloperButtonAppearsAfterTheDeveloperCodeAndOpensTheTestHub)
{
    StartScreen();
    // The global is cleared so the first menu opening starts without the developer code.
    g_devmenu_show = false;
    // The queued handler closes the menu at once, so no code is entered.
    OnModal<CDialog_Menu>([](CDialog_Menu* d) { d->findChild<QPushButton*>("btnClose")->click(); });
    Button("btnMenu")->click();
    EXPECT_FALSE(Button("pushButton")->isVisible()) << "no code given";

    // The developer code entered while the menu is up (the service entry its
    // admin button runs) opens the hub; the button is there once the menu
    // has closed.
    OnModal<CDialog_Menu>([](CDialog_Menu* menu) {
        bool asked = false;
        // The answer and the hub's closer are queued before RunAccessCodeEntry opens them. The hub
        // is closed within 5000 ms so the menu can continue.
        AnswerPassword(QStringLiteral("7391"), &asked);
        OnModalIf([](QWidget* w) { return qobject_cast<printer_test*>(w) != nullptr; },
                  [](QWidget* hub) { hub->close(); }, 5000);
        CMainScreenBase::RunAccessCodeEntry(menu);
        EXPECT_TRUE(asked);
        menu->close();
    });
    Button("btnMenu")->click();
    // Entering the code sets the global g_devmenu_show, which the screen reads to show the button
    // after the menu closes.
    EXPECT_TRUE(g_devmenu_show);
    EXPECT_TRUE(Button("pushButton")->isVisible());
    EXPECT_TRUE(Button("pushButton")->isEnabled());
    EXPECT_EQ(Button("pushButton")->text(), "DEV\nMENU");

    bool seen = false;
    OnModal<printer_test>([&](printer_test* hub) {
        seen = true;
        EXPECT_EQ(hub->windowFlags() & kServiceFlags, kServiceFlags);
        // The hub is a child of the screen, not a top-level window.
        EXPECT_EQ(hub->parentWidget(), m_pScreen);
        hub->close();
    });
    Button("pushButton")->click();
    EXPECT_TRUE(seen);
    // The global is reset so later tests start with the button hidden.
    g_devmenu_show = false;
}

TEST_F(ClassicScreen, TheBackgroundIsTheImagePictureOnTheImageTabOnly)
{
    StartScreen();
    const QImage image(":/resimg/VK-R200_UI_BKG.png");
    const QImage other(":/resimg/VK-R200_UI_BKG_2.png");
    ASSERT_FALSE(image.isNull());
    ASSERT_FALSE(other.isNull());
    const QPoint free(5, 300);   // no child covers it
    // The two pictures must differ at the probe point, or the per-tab check could not tell them
    // apart.
    ASSERT_NE(image.pixel(free), other.pixel(free));
    QTabWidget* tabs = m_pScreen->findChild<QTabWidget*>("tabWidget");
    // Returning to tab 1 after tabs 0 and 2 checks that the image picture comes back and does not
    // stay on the other one.
    for (int tab : {1, 0, 2, 1, 6}) {
        tabs->setCurrentIndex(tab);
        const QImage shown = m_pScreen->grab().toImage();
        EXPECT_EQ(shown.pixel(free), (tab == 1 ? image : other).pixel(free)) << tab;
    }
}

TEST_F(ClassicScreen, TheIdleWatcherSendsTheReadyPrinterToSleepAndItsSleepScreenWakesIt)
{
    // The test builds its own listener and screen instead of using StartScreen, so g_listener is
    // the screen's watcher; both are deleted at the end.
    g_listener = new Listener();
    m_pScreen = new Widget(g_listener);
    m_pScreen->show();
    ASSERT_TRUE(m_Server->WaitForClient());
    _Printer_Settings_ settings{};
    settings.SleepModeTime = 30;
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_PRINTER_SETTINGS, settings));
    // The mirror must hold the sleep time of 30 before the watcher is triggered.
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime == 30; }));

    CLogLines log;
    ShowStatus(StatusBody(2, 1, 1));
    // SleepTimer is called directly, so there is no wait for the idle period. A printing state
    // must not enable sleep.
    g_listener->SleepTimer();
    EXPECT_EQ(log.CountContaining("Sleep Mode Enable"), 0) << "printing: not ready";

    ShowStatus(StatusBody(1, 1, 1));
    m_Server->ClearFrames();
    bool shown = false;
    // The tap on the sleep screen is queued before SleepTimer opens it.
    OnModal<SleepDialog>([&](SleepDialog* sleep) {
        shown = true;
        QTest::mouseClick(sleep, Qt::LeftButton);
    });
    g_listener->SleepTimer();
    EXPECT_TRUE(shown);
    EXPECT_EQ(log.Count("[APP][INFO]SleepTimer: Sleep Mode Enable = 30 "), 1);
    EXPECT_EQ(g_listener->m_bSleeping, 0) << "the tap reached appUkt's one watcher";
    // Two sleep-mode requests go out: the first with body byte 1 on entering sleep, the second
    // with 0 after the tap.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_SLEEPMODE, 2));
    EXPECT_EQ(m_Server->FramesOf(CMD_SET_SLEEPMODE)[0].Frame.Body[0], 1);
    EXPECT_EQ(m_Server->FramesOf(CMD_SET_SLEEPMODE)[1].Frame.Body[0], 0);

    delete m_pScreen;
    m_pScreen = nullptr;
    delete g_listener;
    g_listener = nullptr;
}

}  // namespace
