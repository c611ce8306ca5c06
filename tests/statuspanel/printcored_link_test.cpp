// TavolinApp's printer link against printcored itself, under a root and a
// TMPDIR of the test's own. printcored does not speak the status panel frame:
// the link connects and sends its information request, and nothing comes
// back; the server serves a panel that connects after it, and leaves the
// link's connection open beside the panel: the link is no panel and takes
// nothing over, nor is it taken over.
//
// printcored listens on the fixed ports, so this program holds their locks.
#include "ctrl_printer.h"
#include "link_peer.h"
#include "printcored_process.h"
#include "protocol_commands.h"
#include "protocol_frame.h"
#include "tavo_test_support.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

const auto* const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

class LinkAndPrintcored : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Printcored.start()); }
    void TearDown() override { m_Printcored.stop(); }

    CPrintcoredProcess m_Printcored;
    QProcess& m_Server = m_Printcored.m_Server;
    QByteArray& m_ServerLog = m_Printcored.m_Log;
};

TEST_F(LinkAndPrintcored, TheLinkConnectsAndSendsItsRequestButPrintcoredAnswersOnlyItsOwnFrames)
{
    // both servers listen once the spitting interval is logged
    ASSERT_TRUE(waitEvents([&] { return m_ServerLog.contains("spit_time:"); }, 20000)) << m_ServerLog.constData();

    CLogCapture log;
    CCtrlPrinter link;
    ASSERT_TRUE(waitEvents([&] { return link.bConnectedServer() == 1; }));
    ASSERT_TRUE(waitEvents([&] { return log.contains(QStringLiteral("send get printer info()")); }));

    // A panel connects after it and asks for the status in the panel frame.
    QTcpSocket panel;
    panel.connectToHost(QStringLiteral("127.0.0.1"), 9999);
    ASSERT_TRUE(waitEvents([&] { return panel.state() == QAbstractSocket::ConnectedState; }));
    const _PacketT request = MakePacket(CMD_GETSTATUS1);
    panel.write(reinterpret_cast<const char*>(&request), PACKET_SIZE);
    ASSERT_TRUE(waitEvents([&] { return panel.bytesAvailable() >= PACKET_SIZE; }, 10000)) << m_ServerLog.constData();
    _PacketT reply;
    ASSERT_EQ(panel.read(reinterpret_cast<char*>(&reply), PACKET_SIZE), PACKET_SIZE);
    EXPECT_EQ(reply.Magic1, PACKET_MAGIC1);
    EXPECT_EQ(reply.Magic2, PACKET_MAGIC2);
    EXPECT_EQ(PacketCommandCode(reply), CMD_GETSTATUS1);

    // The server never answered the link's ten bytes, and serves the panel
    // beside it: once the panel's second request is answered too, the link
    // is still connected, with its start values.
    panel.write(reinterpret_cast<const char*>(&request), PACKET_SIZE);
    ASSERT_TRUE(waitEvents([&] { return panel.bytesAvailable() >= PACKET_SIZE; }, 10000)) << m_ServerLog.constData();
    EXPECT_EQ(link.bConnectedServer(), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("netIn:")));
    EXPECT_EQ(link.receiveStage(), 0);
    EXPECT_EQ(link.get_printer_status(), 0);
    EXPECT_EQ(link.get_media_width(), 0);
    EXPECT_EQ(m_Server.state(), QProcess::Running);
}

}  // namespace
