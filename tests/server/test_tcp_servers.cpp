// The two TCP servers over loopback with their real parsers: the newest
// panel connection takes the replies on 9999, one host at a time on 9100,
// and a page that arrives in segments.
#include "if_local_network_server.h"
#include "if_network_server.h"
#include "job_parser.h"
#include "job_parser_globals.h"
#include "print_job_worker.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "tavo_test_support.h"
#include "tcp_test_support.h"

#include <QTcpServer>

#include <memory>

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

// A status request's reply: the short status frame.
void expectStatusReply(const QByteArray &bytes, int index = 0)
{
    ASSERT_GE(bytes.size(), (index + 1) * PACKET_SIZE);
    const _VorelPacketT reply = frameAt(bytes, index);
    EXPECT_TRUE(ServerSide::IsValidPacket(&reply));
    EXPECT_EQ(reply.Command, uint32_t(CMD_GETSTATUS));
    EXPECT_EQ(reply.Length, PACKET_LENGTH_STATUS);
}

class TcpServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        delete g_SharedPrinterInfo;
        g_SharedPrinterInfo = new CSharedPrinterInfo();
    }

    int logCount(const QString &text) const { return m_Log.lines().filter(text).size(); }

    CTempRoot m_Root;
    CLogCapture m_Log;
};

class LocalServerTest : public TcpServerTest
{
protected:
    void SetUp() override
    {
        TcpServerTest::SetUp();
        m_pTcp = new QTcpServer();
        m_pServer.reset(new CIFLocalNetworkServer(m_pTcp));
        ASSERT_TRUE(m_pServer->StartLocalServer(LOCAL_SERVER_PORT, &m_Parser));
    }
    void TearDown() override
    {
        m_pServer.reset();
        delete m_pTcp;
    }

    // Connects a panel and waits until the server has taken it.
    std::unique_ptr<CLoopbackClient> connectPanel()
    {
        const int before = logCount(QStringLiteral("Client connected to Server0"));
        std::unique_ptr<CLoopbackClient> c(new CLoopbackClient(LOCAL_SERVER_PORT));
        EXPECT_TRUE(c->waitConnected());
        EXPECT_TRUE(waitUntil(
            [&] { return logCount(QStringLiteral("Client connected to Server0")) > before; }));
        return c;
    }

    CJobParser m_Parser{JOB_CHANNEL_LOCAL};
    QTcpServer *m_pTcp = nullptr;
    std::unique_ptr<CIFLocalNetworkServer> m_pServer;
};

TEST_F(LocalServerTest, TheNewestConnectionIsTheOneServed)
{
    auto first = connectPanel();
    first->send(frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(first->waitReceived(PACKET_SIZE));
    expectStatusReply(first->received());

    auto second = connectPanel();
    // The first connection is no longer read: its request goes unanswered.
    first->send(frameBytes(CMD_GETSTATUS));
    spin(200);
    EXPECT_EQ(first->received().size(), PACKET_SIZE);
    EXPECT_TRUE(second->received().isEmpty());

    second->send(frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(second->waitReceived(PACKET_SIZE));
    expectStatusReply(second->received());
    spin(100);
    EXPECT_EQ(first->received().size(), PACKET_SIZE);
    EXPECT_EQ(second->received().size(), PACKET_SIZE);
}

TEST_F(LocalServerTest, AnOlderConnectionClosingLeavesTheCurrentPanelConnected)
{
    auto first = connectPanel();
    auto second = connectPanel();

    first->close();
    ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Client connection closed")) == 1; }));
    spin(100);
    EXPECT_FALSE(second->closed());

    second->send(frameBytes(CMD_GETSTATUS) + frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(second->waitReceived(2 * PACKET_SIZE));
    expectStatusReply(second->received(), 0);
    expectStatusReply(second->received(), 1);

    // The current panel leaving closes its socket; replies then fail.
    second->close();
    ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Client connection closed")) == 2; }));
    m_Log.clear();
    CIFLocalNetworkServer::network_write(frameBytes(CMD_GETSTATUS).constData(), PACKET_SIZE);
    EXPECT_EQ(logCount(QStringLiteral("[RIR][ERROR]network_write: network write failed -1d")), 1);
}

TEST_F(LocalServerTest, PanelsThatCameAndWentAreNotKept)
{
    for (int i = 1; i <= 3; ++i) {
        auto gone = connectPanel();
        gone->close();
        ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Client connection closed")) == i; }));
    }
    auto panel = connectPanel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_pTcp->findChildren<QTcpSocket *>().size(), 1);

    panel->send(frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(panel->waitReceived(PACKET_SIZE));
    expectStatusReply(panel->received());
}

class NetworkServerTest : public TcpServerTest
{
protected:
    void SetUp() override
    {
        TcpServerTest::SetUp();
        m_pTcp = new QTcpServer();
        m_pServer.reset(new CIFNetworkServer(m_pTcp));
        ASSERT_TRUE(m_pServer->StartServer(NETWORK_SERVER_PORT, &m_Parser));
        m_pSavedWorker = g_PrintJobMgr;
        g_PrintJobMgr = &m_Worker;
    }
    void TearDown() override
    {
        g_PrintJobMgr = m_pSavedWorker;
        m_pServer.reset();
        delete m_pTcp;
        g_iJobCurrentCnt = 0;
    }

    std::unique_ptr<CLoopbackClient> connectHost()
    {
        const int before = logCount(QStringLiteral(" sorck "));
        std::unique_ptr<CLoopbackClient> c(new CLoopbackClient(NETWORK_SERVER_PORT));
        // A refused host may be closed before it is seen connected.
        EXPECT_TRUE(waitUntil([&] { return logCount(QStringLiteral(" sorck ")) > before; }));
        return c;
    }

    // The server forgets its host only when it sees it go.
    void closeHost(CLoopbackClient &host)
    {
        const int before = logCount(QStringLiteral("Client connection closed"));
        host.close();
        EXPECT_TRUE(waitUntil(
            [&] { return logCount(QStringLiteral("Client connection closed")) > before; }));
    }

    CJobParser m_Parser{JOB_CHANNEL_NETWORK};
    QTcpServer *m_pTcp = nullptr;
    std::unique_ptr<CIFNetworkServer> m_pServer;
    CPrintJobWorker m_Worker;           // queue only; never started
    CPrintJobWorker *m_pSavedWorker = nullptr;
};

TEST_F(NetworkServerTest, OneHostIsServedAndFurtherOnesAreClosed)
{
    auto first = connectHost();
    auto second = connectHost();
    ASSERT_TRUE(second->waitClosed());

    // Both sockets are in the log: the newcomer and the current host.
    const QStringList sockets = m_Log.lines().filter(QStringLiteral(" sorck "));
    ASSERT_EQ(sockets.size(), 2);
    EXPECT_TRUE(sockets[0].endsWith(QStringLiteral(", current 0")));
    EXPECT_FALSE(sockets[1].endsWith(QStringLiteral(", current 0")));
    EXPECT_EQ(logCount(QStringLiteral("Client connected to Server0")), 1);

    first->send(frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(first->waitReceived(PACKET_SIZE));
    expectStatusReply(first->received());
    EXPECT_FALSE(first->closed());

    // After the host leaves, the next one is taken.
    first->close();
    ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Client connection closed")) == 1; }));
    auto third = connectHost();
    third->send(frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(third->waitReceived(PACKET_SIZE));
    expectStatusReply(third->received());
    EXPECT_FALSE(third->closed());
    EXPECT_TRUE(m_Log.lines().filter(QStringLiteral(" sorck ")).last().endsWith(QStringLiteral(", current 0")));
    closeHost(*third);
}

TEST_F(NetworkServerTest, APageInSegmentsIsParsedAsItArrives)
{
    const uint32_t width = 100, height = 20;
    _ImagePrintHeader_ header;
    std::memset(&header, 0, sizeof(header));
    header.HeaderSize = IMAGE_HEADER_SIZE;
    header.Width = width;
    header.Height = height;
    header.Size = uint32_t(ImageRowBytes(width)) * height;   // 6000
    header.CopyCount = 1;
    header.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    _VorelPacketT request = MakePacket(CMD_PRINT_IMAGE);
    SetPacketRecord(&request, header);
    const QByteArray pixels(int(header.Size), '\x80');
    QByteArray stream = QByteArray(reinterpret_cast<const char *>(&request), PACKET_SIZE) + pixels
                        + frameBytes(CMD_GETSTATUS);

    auto host = connectHost();
    // Segments that split the header frame, the pixels and the status request.
    // Each one is taken in before the next goes out: the pixels received so
    // far show in the parser's log.
    host->send(stream.left(70));
    int sent = 70;
    for (int segment : {1000, 1000, 1000, 1000, 1000}) {
        host->send(stream.mid(sent, segment));
        sent += segment;
        const QString received = QStringLiteral(", Readed %1").arg(sent - PACKET_SIZE);
        ASSERT_TRUE(waitUntil([&] {
            for (const QString &line : m_Log.lines())
                if (line.endsWith(received))
                    return true;
            return false;
        })) << qPrintable(received);
    }
    EXPECT_TRUE(host->received().isEmpty()) << frameAt(host->received(), 0).Command;
    host->send(stream.mid(sent));

    ASSERT_TRUE(host->waitReceived(PACKET_SIZE));
    expectStatusReply(host->received());
    EXPECT_EQ(logCount(QStringLiteral("finished to received image data 100 20")), 1);
    // Without a driver there is no print area to claim a buffer in: the page
    // job is built and deleted by the channel, never queued.
    EXPECT_EQ(logCount(QStringLiteral("has no print buffer: job deleted, not queued")), 1);
    EXPECT_EQ(m_Worker.GetJobCnt(), 0);
    spin(100);
    EXPECT_EQ(host->received().size(), PACKET_SIZE);
    closeHost(*host);
}

TEST(TcpServerPorts, APortInUseIsLoggedAndTheServerStaysDown)
{
    CLogCapture log;
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, LOCAL_SERVER_PORT));
    CJobParser parser(JOB_CHANNEL_LOCAL);

    QTcpServer local;
    CIFLocalNetworkServer localServer(&local);
    EXPECT_FALSE(localServer.StartLocalServer(LOCAL_SERVER_PORT, &parser));
    EXPECT_TRUE(log.contains(QStringLiteral("[RIR][ERROR]StartLocalServer: Local Server Port 9999 could not start!\n")));

    QTcpServer network;
    CIFNetworkServer networkServer(&network);
    EXPECT_FALSE(networkServer.StartServer(LOCAL_SERVER_PORT, &parser));
    EXPECT_TRUE(log.contains(QStringLiteral("[RIR][ERROR]StartServer: Local Server Port 9999 could not start!\n")));
}

}  // namespace
