// The standard main screen's link to the fake print server: first requests,
// firmware-version retry, status poll into the status copy, and a connection
// the server closes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cpaneltime.h"
#include "ctavoprinter.h"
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
    std::vector<uint32_t> first;
    for (uint32_t command : Commands(*m_Server)) {
        if (command != CMD_GETSTATUS1)
            first.push_back(command);
    }
    EXPECT_EQ(first, std::vector<uint32_t>({42, 13, 14, 16}));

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
    EXPECT_EQ(m_pScreen->PrinterState(), 1);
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

}  // namespace
