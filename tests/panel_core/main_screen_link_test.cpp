// The main screens' link to the fake print server: first requests,
// firmware-version retry, status poll into the status copy, and a connection
// the server closes; what the shared base gives a main screen on its own, and
// the write callbacks of the three main screens.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "cmainscreenbase.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_main_ukt.h"
#include "dialog_qal_vote.h"
#include "fake_print_server.h"
#include "log_lines.h"
#include "settings_app.h"
#include "widget.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int DIVISOR = 100;

std::vector<uint32_t> Commands(const CFakePrintServer& server)
{
    std::vector<uint32_t> commands;
    for (const CFakeFrame& frame : server.Frames())
        commands.push_back(frame.Command());
    return commands;
}

// The start-up requests other than the status poll: version, interface
// settings, printer settings and media, in that order. The version retry
// may already follow them when the loop ran late; nothing else may.
void ExpectFirstRequests(const CFakePrintServer& server)
{
    std::vector<uint32_t> asked;
    for (uint32_t command : Commands(server)) {
        if (command != CMD_GETSTATUS1)
            asked.push_back(command);
    }
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(asked.begin(), asked.begin() + 4), std::vector<uint32_t>({42, 13, 14, 16}));
    for (size_t i = 4; i < asked.size(); ++i)
        EXPECT_EQ(asked[i], uint32_t(CMD_GET_FWVERSION)) << "request " << i;
}

// The take-back button of the strip over the screens, once there is one.
QPushButton* TakeBackButton()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* button = window->findChild<QPushButton*>(QStringLiteral("btnTakeBack")))
            return button;
    }
    return nullptr;
}

class MainScreenLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPanelTime::SetDivisor(DIVISOR);
        g_AppConfig.m_iVendor = 0;
        m_Server = std::make_unique<CFakePrintServer>();
        ASSERT_TRUE(m_Server->Listen());
    }
    void TearDown() override
    {
        delete m_pScreen;
        m_Server.reset();
        CPanelTime::SetDivisor(1);
    }
    void StartScreen()
    {
        m_pScreen = new Widget(nullptr);
        ASSERT_TRUE(m_Server->WaitForClient());
    }

    std::unique_ptr<CFakePrintServer> m_Server;
    Widget* m_pScreen = nullptr;
};

TEST_F(MainScreenLink, AskFirstForVersionInterfaceSettingsAndMediaThenRetryTheVersionUntilItComes)
{
    StartScreen();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
    ExpectFirstRequests(*m_Server);

    // Unanswered, the version request comes again every 2 s (20 ms here).
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_FWVERSION, 3));

    _FwVersionInfo_ version{};
    SetFieldText(version.FwVersion, "TV-1.0.3");
    m_Server->SetReply(CMD_GET_FWVERSION, CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, version));
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bFwVersionShown == 1; }));
    WaitUntil([] { return false; }, 60);
    const int asked = m_Server->FramesOf(CMD_GET_FWVERSION).size();
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_FWVERSION).size(), asked) << "no more retries once it came";
    EXPECT_EQ(g_PtrCtrl->FwVersionText(), QByteArray("TV-1.0.3"));
}

TEST_F(MainScreenLink, StatusPollFillsTheStatusCopyAndPaperBackAsksForMediaOnce)
{
    uint8_t paper = 0;
    m_Server->SetReply(CMD_GETSTATUS1,
                       [&](const CFakeFrame&) { return CFakePrintServer::StatusReply(1, 1, paper); });
    StartScreen();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 3));
    // The replies are parsed on the link thread, apart from the polls.
    EXPECT_TRUE(WaitUntil([&] { return m_pScreen->PrinterState() == 1; }));
    const int mediaRequests = m_Server->FramesOf(CMD_GET_MEDIAINFO).size();

    paper = 1;
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_StatusBody.PaperState == 1; }));
    const int polls = m_Server->FramesOf(CMD_GETSTATUS1).size();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, polls + 3));
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_MEDIAINFO).size(), mediaRequests + 1);

    paper = 5;
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_StatusBody.PaperState == 5; }));
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_MEDIAINFO).size(), mediaRequests + 1) << "near empty is no paper back";
}

// A connection the print server closes, and a print server that goes away
// and comes back: the printer line and the strip over every screen say so,
// the last printer state is no longer shown as current, "Client is not open"
// is logged once, and the screen connects again and asks for its settings
// anew.
TEST_F(MainScreenLink, ALostConnectionShowsOnEveryScreenAndIsMadeAgain)
{
    m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(1));
    StartScreen();
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->PrinterState() == 1; }));
    EXPECT_EQ(m_pScreen->LinkState(), LINK_UP);
    EXPECT_TRUE(m_pScreen->LinkNoticeText().isEmpty());
    const QString lost = LinkStateText(LINK_LOST);
    ASSERT_FALSE(lost.isEmpty());

    // The print server takes no connection until the case brings it back:
    // what the screen shows meanwhile is checked before it can connect again,
    // however late the checks run.
    struct Case {
        const char* name;
        std::function<void()> drop;     // the server side of the loss
        std::function<void()> back;     // the server side of the return
    };
    const Case cases[] = {
        {"closed", [&] { m_Server->StopListening(); }, [&] { ASSERT_TRUE(m_Server->Listen()); }},
        {"restarted",
         [&] { m_Server.reset(); },
         [&] {
             m_Server = std::make_unique<CFakePrintServer>();
             ASSERT_TRUE(m_Server->Listen());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogLines log;
        c.drop();
        ASSERT_TRUE(WaitUntil([&] { return m_pScreen->LinkState() == LINK_LOST; }));
        EXPECT_EQ(m_pScreen->m_bConnected, 0);
        EXPECT_EQ(m_pScreen->LinkNoticeText(), lost);
        EXPECT_EQ(m_pScreen->findChild<QLabel*>("lbl_PrinterStatus")->text(), lost);
        EXPECT_EQ(m_pScreen->PrinterState(), 0) << "the last state is not the printer's any more";
        EXPECT_EQ(g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState, 0);
        // Frames the screen sends meanwhile are dropped with one line.
        ASSERT_TRUE(WaitUntil([&] { return log.Count("[APP][ERROR]SendDataToPrinter:  Client is not open") >= 1; }));
        m_pScreen->timer_update_printer_status();
        m_pScreen->timer_update_printer_status();
        EXPECT_EQ(log.Count("[APP][ERROR]SendDataToPrinter:  Client is not open"), 1);

        // The status is answered once the first requests are seen: a reply
        // before them would bring its own media request among them.
        if (m_Server != nullptr) {
            m_Server->ClearFrames();
            m_Server->ClearReply(CMD_GETSTATUS1);
        }
        c.back();
        ASSERT_TRUE(m_Server->WaitForClient());
        ASSERT_TRUE(WaitUntil([&] { return m_pScreen->LinkState() == LINK_UP; }));
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
        ExpectFirstRequests(*m_Server);
        EXPECT_TRUE(m_pScreen->LinkNoticeText().isEmpty());
        m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(1));
        ASSERT_TRUE(WaitUntil([&] { return m_pScreen->PrinterState() == 1; }));
        EXPECT_EQ(m_pScreen->findChild<QLabel*>("lbl_PrinterStatus")->text(), "PRINTER : NORMAL");
    }
}

// A listener on the print server's port whose queue of connections is full:
// a further connection is neither taken nor refused, it stays being made.
class CFullListener
{
public:
    bool Open()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(PRINT_SERVER_PORT);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int on = 1;
        m_iListen = socket(AF_INET, SOCK_STREAM, 0);
        m_iFiller = socket(AF_INET, SOCK_STREAM, 0);
        return m_iListen >= 0 && m_iFiller >= 0 &&
               setsockopt(m_iListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
               bind(m_iListen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               listen(m_iListen, 0) == 0 &&
               connect(m_iFiller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~CFullListener()
    {
        for (int fd : {m_iFiller, m_iListen}) {
            if (fd >= 0)
                close(fd);
        }
    }

private:
    int m_iListen = -1;
    int m_iFiller = -1;
};

// A connection that ends while it is still being made (a write to it fails
// before the peer answers) reports no disconnected(), and its error may come
// before the socket is unconnected: the link is lost all the same, said so,
// and made again.
TEST_F(MainScreenLink, AConnectionThatEndsWhileBeingMadeIsLostAndMadeAgain)
{
    m_Server.reset();
    CFullListener listener;
    ASSERT_TRUE(listener.Open());
    m_pScreen = new Widget(nullptr);
    ASSERT_EQ(m_pScreen->m_Socket.state(), QAbstractSocket::ConnectingState);
    EXPECT_EQ(m_pScreen->LinkState(), LINK_CONNECTING);
    m_pScreen->m_Socket.abort();
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->LinkState() == LINK_LOST; }));
    EXPECT_EQ(m_pScreen->LinkNoticeText(), LinkStateText(LINK_LOST));
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_Socket.state() == QAbstractSocket::ConnectingState; }))
        << "tried again";
}

// The print server gave the port to another panel: it sends the notice and
// closes the connection. The panel says so and does not take the port back
// by itself; its strip's button does.
TEST_F(MainScreenLink, APanelTakenOverSaysSoAndStaysOffThePort)
{
    m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(1));
    StartScreen();
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->PrinterState() == 1; }));
    CLogLines log;
    // The notice and the close come together, as the print server sends them.
    m_Server->Send(CFakePrintServer::ShortStatusReply(CMD_PANEL_TAKEN_OVER));
    m_Server->DisconnectClient();
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->LinkState() == LINK_TAKEN_OVER; }));
    const QString taken = LinkStateText(LINK_TAKEN_OVER);
    ASSERT_FALSE(taken.isEmpty());
    EXPECT_NE(taken, LinkStateText(LINK_LOST));
    EXPECT_EQ(m_pScreen->LinkNoticeText(), taken);
    EXPECT_EQ(m_pScreen->findChild<QLabel*>("lbl_PrinterStatus")->text(), taken);
    EXPECT_EQ(m_pScreen->PrinterState(), 0);

    // Past several reconnection periods (timers of one thread fire in the
    // order they fall due) no attempt has been made.
    bool waited = false;
    QTimer::singleShot(CPanelTime::Ms(4 * RECONNECT_MS), [&] { waited = true; });
    ASSERT_TRUE(WaitUntil([&] { return waited; }));
    EXPECT_EQ(log.Count("[APP][INFO]Reconnect: connecting to the print server again"), 0);
    EXPECT_EQ(m_pScreen->LinkState(), LINK_TAKEN_OVER);
    EXPECT_EQ(m_pScreen->m_Socket.state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(m_Server->HasClient());
    EXPECT_LE(log.Count("[APP][ERROR]SendDataToPrinter:  Client is not open"), 1);

    // The way back is the operator's: the strip holds a button, a finger
    // high, that takes the printer back. The panel connects again, asks as
    // a newly started one does, and shows the printer again.
    QPushButton* back = TakeBackButton();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    EXPECT_EQ(back->text(), TakeBackText());
    EXPECT_GE(back->height(), 40);
    m_Server->ClearFrames();
    m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(1));
    back->click();
    ASSERT_TRUE(m_Server->WaitForClient());
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->LinkState() == LINK_UP; }));
    EXPECT_EQ(log.Count("[APP][INFO]TakePrinterBack: the operator takes the printer back from the other panel"), 1);
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
    ExpectFirstRequests(*m_Server);
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->PrinterState() == 1; }));
    EXPECT_TRUE(m_pScreen->LinkNoticeText().isEmpty());
    EXPECT_FALSE(back->isVisible());

    // Taken over again, it offers the way back again.
    m_Server->Send(CFakePrintServer::ShortStatusReply(CMD_PANEL_TAKEN_OVER));
    m_Server->DisconnectClient();
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->LinkState() == LINK_TAKEN_OVER; }));
    EXPECT_TRUE(TakeBackButton() != nullptr && TakeBackButton()->isVisible());
}

// A link that is only lost reconnects by itself and offers no button.
TEST_F(MainScreenLink, ALostLinkOffersNoTakeBack)
{
    StartScreen();
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->LinkState() == LINK_UP; }));
    m_Server->DisconnectClient();
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->LinkState() == LINK_LOST; }));
    EXPECT_EQ(m_pScreen->LinkNoticeText(), LinkStateText(LINK_LOST));
    QPushButton* back = TakeBackButton();
    EXPECT_TRUE(back == nullptr || !back->isVisible());
}

// A page cut short (the cover opened under it) is cut off as waste and
// printed again: the status reply's count of the job's waste pages rises,
// and the strip says so while the printer prints again, and only then. A
// cover opened after a page's last pass spoils nothing and says nothing.
TEST_F(MainScreenLink, APageCutOffAsWasteIsSaidWhileItIsPrintedAgain)
{
    constexpr uint8_t READY = 1, PRINTING = 2, ERROR = 4, CLEANING = 12;
    constexpr uint32_t COVER = 0x1, PAPER_JAM = 0x10;
    struct Step {
        uint8_t state;
        uint32_t bits;
        uint32_t waste;
        bool said;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // One after the other, each case going on from where the last left off.
    const Case cases[] = {
        {"a page cut off as waste, cleaning after it",
         {{PRINTING, 0, 0, false}, {ERROR, COVER, 1, false}, {READY, 0, 1, false}, {CLEANING, 0, 1, false},
          {PRINTING, 0, 1, true}, {READY, 0, 1, false}, {PRINTING, 0, 1, false}}},
        {"a second page cut off in the same job", {{ERROR, COVER, 2, false}, {PRINTING, 0, 2, true}, {READY, 0, 2, false}}},
        {"the next job, its count back at 0", {{PRINTING, 0, 0, false}}},
        {"the cover opened after a page's last pass",
         {{ERROR, COVER, 0, false}, {READY, 0, 0, false}, {PRINTING, 0, 0, false}}},
        {"the cover opened and closed between two looks", {{PRINTING, 0, 1, true}, {READY, 0, 1, false}}},
        {"cover opened while ready", {{READY, 0, 0, false}, {ERROR, COVER, 0, false}, {READY, 0, 0, false}, {PRINTING, 0, 0, false}}},
        {"another error while printing",
         {{PRINTING, 0, 0, false}, {ERROR, PAPER_JAM, 0, false}, {READY, 0, 0, false}, {PRINTING, 0, 0, false}}},
    };
    StartScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            const Step& step = c.steps[i];
            _GetStatus2Body_ body{};
            body.PrinterState = step.state;
            body.InkState = 1;
            body.PaperState = 1;
            body.ErrorBits = step.bits;
            body.WastePages = step.waste;
            m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(body));
            ASSERT_TRUE(WaitUntil([&] {
                const _GetStatus2Body_ seen = m_pScreen->m_StatusBody;
                return seen.PrinterState == step.state && seen.WastePages == step.waste;
            }));
            EXPECT_EQ(m_pScreen->LinkNoticeText(), step.said ? WasteReprintText() : QString());
        }
    }
    ASSERT_FALSE(WasteReprintText().isEmpty());
    EXPECT_NE(WasteReprintText(), LinkStateText(LINK_LOST));
}

// Every main screen of appTavolin shows the lost link in its own printer line.
TEST_F(MainScreenLink, EveryMainScreenShowsTheLostLinkInItsPrinterLine)
{
    struct Case {
        const char* screen;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"Widget", [] { return new Widget(nullptr); }},
        {"dialog_main_ukt", [] { return new dialog_main_ukt(nullptr); }},
        {"Dialog_qal_vote", [] { return new Dialog_qal_vote(nullptr); }},
    };
    m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        std::unique_ptr<QWidget> screen(c.make());
        auto* base = dynamic_cast<CMainScreenBase*>(screen.get());
        ASSERT_TRUE(m_Server->WaitForClient());
        ASSERT_TRUE(WaitUntil([&] { return base->LinkState() == LINK_UP; }));
        auto* line = screen->findChild<QLabel*>("lbl_PrinterStatus");
        ASSERT_NE(line, nullptr);
        m_Server->DisconnectClient();
        ASSERT_TRUE(WaitUntil([&] { return base->LinkState() == LINK_LOST; }));
        EXPECT_EQ(line->text(), LinkStateText(LINK_LOST));
        EXPECT_EQ(base->LinkNoticeText(), LinkStateText(LINK_LOST));
        ASSERT_TRUE(m_Server->WaitForClient()) << "connected again";
        ASSERT_TRUE(WaitUntil([&] { return base->LinkState() == LINK_UP; }));
        EXPECT_TRUE(base->LinkNoticeText().isEmpty());
        screen.reset();
        ASSERT_TRUE(WaitUntil([&] { return !m_Server->HasClient(); }));
    }
}

// ---- the shared base -----------------------------------------------------------

// A main screen made of nothing but the base, as the Ukt and ballot screens
// are built on it: link, connection, poll, first requests, status copy.
class CBareMainScreen : public QWidget, public CMainScreenBase
{
public:
    CBareMainScreen()
    {
        CTavoPrinter* link = CreatePrinterLink(this, &CMainScreenBase::SendToMainScreen);
        QObject::connect(link, &CTavoPrinter::sig_CallEvent, this, [this](int event) {
            if (event == CMD_GETSTATUS1)
                TakeStatusReply(g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply));
            else if (event == CMD_GET_FWVERSION)
                m_bFwVersionShown = 1;
        });
        ConnectPrintServer(this);
        StartStatusPoll();
    }

protected:
    void OnPrintServerConnected() override { RequestFirstSettings(); }
};

TEST_F(MainScreenLink, TheBaseAloneAsksFirstRetriesTheVersionPollsAndKeepsTheStatusCopy)
{
    uint8_t paper = 0;
    m_Server->SetReply(CMD_GETSTATUS1,
                       [&](const CFakeFrame&) { return CFakePrintServer::StatusReply(1, 1, paper); });
    CLogLines log;
    std::unique_ptr<CBareMainScreen> screen(new CBareMainScreen);
    EXPECT_EQ(CMainScreenBase::MainScreen(), screen.get());
    ASSERT_TRUE(m_Server->WaitForClient());
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
    ExpectFirstRequests(*m_Server);
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_FWVERSION, 3)) << "retried while unanswered";
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 3)) << "polled";
    EXPECT_TRUE(WaitUntil([&] { return screen->PrinterState() == 1; })) << "the status copy";

    _FwVersionInfo_ version{};
    SetFieldText(version.FwVersion, "TV-1.0.4");
    m_Server->SetReply(CMD_GET_FWVERSION, CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, version));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("[APP][INFO]timercb_InitSettings: End INIT Settings") == 1; }));
    const int asked = m_Server->FramesOf(CMD_GET_FWVERSION).size();
    const int media = m_Server->FramesOf(CMD_GET_MEDIAINFO).size();

    paper = 1;
    ASSERT_TRUE(WaitUntil([&] { return screen->m_StatusBody.PaperState == 1; }));
    const int polls = m_Server->FramesOf(CMD_GETSTATUS1).size();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, polls + 3));
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_MEDIAINFO).size(), media + 1) << "paper back asks for the media once";
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_FWVERSION).size(), asked) << "no retry once shown";

    screen.reset();
    EXPECT_EQ(CMainScreenBase::MainScreen(), nullptr);
    CMainScreenBase::SendToMainScreen("x", 1);   // no screen: dropped, no crash
}

// Each main screen installs its own write callback; all of them end in the
// one trampoline and reach the screen that created the link.
TEST_F(MainScreenLink, EveryMainScreensWriteCallbackReachesItsSocket)
{
    struct Case {
        const char* screen;
        std::function<QWidget*()> make;
        PrinterWriteCB callback;
        bool polls;
    };
    const Case cases[] = {
        {"Widget", [] { return new Widget(nullptr); }, SendDataToPrinterCB, true},
        {"dialog_main_ukt", [] { return new dialog_main_ukt(nullptr); }, SendDataToPrinterCB_UKT, false},
        {"Dialog_qal_vote", [] { return new Dialog_qal_vote(nullptr); }, SendDataToPrinterCBQal, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> screen(c.make());
        ASSERT_TRUE(m_Server->WaitForClient()) << c.screen;
        auto* base = dynamic_cast<CMainScreenBase*>(screen.get());
        ASSERT_TRUE(WaitUntil([&] { return base->m_bConnected == 1; })) << c.screen;
        EXPECT_EQ(CMainScreenBase::MainScreen(), base);
        m_Server->ClearFrames();
        const _PacketT frame = MakePacket(CMD_CUT_PAPER);
        c.callback(reinterpret_cast<const char*>(&frame), PACKET_SIZE);
        EXPECT_TRUE(m_Server->WaitForFrames(CMD_CUT_PAPER, 1)) << c.screen;
        if (c.polls) {
            EXPECT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 2)) << c.screen << " polls the status";
        }
        screen.reset();
        ASSERT_TRUE(WaitUntil([&] { return !m_Server->HasClient(); })) << c.screen;
    }
}

}  // namespace
