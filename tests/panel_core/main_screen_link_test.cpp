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

TEST_F(MainScreenLink, AConnectionClosedByTheServerIsNotReopened)
{
    StartScreen();
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bConnected == 1; }));
    CLogLines log;
    m_Server->DisconnectClient();
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bConnected == 0; }));
    EXPECT_EQ(log.Count("[APP][INFO]slot_connectionClosedByServer: DISCONNECTED FROM PRINTER SERVER"), 1);

    m_Server->ClearFrames();
    ASSERT_TRUE(WaitUntil([&] { return log.Count("[APP][ERROR]SendDataToPrinter:  Client is not open") >= 3; }))
        << "the status poll goes on and its frames are dropped";
    EXPECT_TRUE(m_Server->Frames().isEmpty());
    EXPECT_FALSE(m_Server->HasClient());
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
