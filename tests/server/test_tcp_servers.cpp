// The two TCP servers over loopback with their real parsers: the newest
// panel to speak takes 9999 over (a connection that does not speak the
// panels' frames takes nothing), one host at a time on 9100, hosts that
// stall, and a page that arrives in segments.
#include "host_port_thread.h"
#include "if_local_network_server.h"
#include "if_network_server.h"
#include "job_parser.h"
#include "job_parser_globals.h"
#include "print_job_worker.h"
#include "settings_app.h"
#include "shared_printer_info.h"
#include "tavo_test_support.h"
#include "tcp_pacing.h"
#include "tcp_test_support.h"

#include <QTcpServer>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

// Frame index of bytes is a short status frame of command.
void expectShortStatus(const QByteArray &bytes, int index, uint32_t command)
{
    ASSERT_GE(bytes.size(), (index + 1) * PACKET_SIZE);
    const _VorelPacketT reply = frameAt(bytes, index);
    EXPECT_TRUE(ServerSide::IsValidPacket(&reply));
    EXPECT_EQ(reply.Command, command);
    EXPECT_EQ(reply.Length, PACKET_LENGTH_STATUS);
}

// A status request's reply: the short status frame.
void expectStatusReply(const QByteArray &bytes, int index = 0)
{
    expectShortStatus(bytes, index, CMD_GETSTATUS);
}

// The last frame a panel gets when another takes the port over.
void expectTakenOver(const QByteArray &bytes, int index = 0)
{
    expectShortStatus(bytes, index, CMD_PANEL_TAKEN_OVER);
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

    // Connects and waits until the server has seen the connection.
    std::unique_ptr<CLoopbackClient> connectOnly()
    {
        const int before = logCount(QStringLiteral("Client connected to Server0"));
        std::unique_ptr<CLoopbackClient> c(new CLoopbackClient(LOCAL_SERVER_PORT));
        EXPECT_TRUE(c->waitConnected());
        EXPECT_TRUE(waitUntil(
            [&] { return logCount(QStringLiteral("Client connected to Server0")) > before; }));
        return c;
    }

    // A panel as one starts: it connects and asks for the status, which
    // makes it the one served; the reply is taken and forgotten.
    std::unique_ptr<CLoopbackClient> connectPanel()
    {
        std::unique_ptr<CLoopbackClient> c = connectOnly();
        c->send(frameBytes(CMD_GETSTATUS));
        EXPECT_TRUE(c->waitReceived(PACKET_SIZE));
        if (c->received().size() >= PACKET_SIZE)
            expectStatusReply(c->received());
        c->forgetReceived();
        return c;
    }

    CJobParser m_Parser{JOB_CHANNEL_LOCAL};
    QTcpServer *m_pTcp = nullptr;
    std::unique_ptr<CIFLocalNetworkServer> m_pServer;
};

// A new panel takes over with its first frame, not with its connection:
// until it speaks, the panel before it is served. Then the earlier panel
// gets the notice that it was taken over, and is closed; kept open, every
// panel that ever connected would hold a descriptor.
TEST_F(LocalServerTest, TheNewestPanelToSpeakTakesOverAndTheEarlierOneIsToldAndClosed)
{
    auto first = connectPanel();
    auto second = connectOnly();
    first->send(frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(first->waitReceived(PACKET_SIZE)) << "a mere connection took the panel's place";
    expectStatusReply(first->received());
    EXPECT_TRUE(second->received().isEmpty());

    second->send(frameBytes(CMD_GETSTATUS) + frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(second->waitReceived(2 * PACKET_SIZE));
    expectStatusReply(second->received(), 0);
    expectStatusReply(second->received(), 1);
    ASSERT_TRUE(first->waitClosed());
    ASSERT_EQ(first->received().size(), 2 * PACKET_SIZE);
    expectTakenOver(first->received(), 1);
    EXPECT_EQ(logCount(QStringLiteral("[RIR][INFO]LS_newConnection: the earlier panel connection is closed: "
                                      "a new panel took over")),
              1);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_pTcp->findChildren<QTcpSocket *>().size() == 1;
    }));
    EXPECT_FALSE(second->closed());

    // The current panel leaving closes its socket; replies then fail.
    second->close();
    ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Client connection closed")) == 1; }));
    m_Log.clear();
    CIFLocalNetworkServer::network_write(frameBytes(CMD_GETSTATUS).constData(), PACKET_SIZE);
    EXPECT_EQ(logCount(QStringLiteral("[RIR][ERROR]network_write: network write failed -1d")), 1);
}

// What does not speak the panels' frames takes nothing over: a plain
// connection, one that trickles a frame it never completes, and 128 bytes
// of another framing (TavolinApp's 0x55AA frames, started beside the
// panel). The panel is answered throughout and keeps its connection; the
// others get nothing, and the foreign one stays open, its bytes dropped.
TEST_F(LocalServerTest, AConnectionThatDoesNotSpeakAPanelFrameTakesNothingOver)
{
    QByteArray foreign("\x55\xAA\x00\x00\x00\x06\x01\x00\x00\xFF", 10);
    foreign += QByteArray(PACKET_SIZE - foreign.size(), '\x07');
    const struct {
        const char *what;
        QByteArray sent;
        QByteArray trickle;     // a byte at a time, between the panel's requests
    } cases[] = {
        {"a plain connection", QByteArray(), QByteArray()},
        {"a frame that never completes", frameBytes(CMD_GETSTATUS).left(100), frameBytes(CMD_GETSTATUS).mid(100, 27)},
        {"another framing", foreign, foreign},
    };
    auto panel = connectPanel();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto other = connectOnly();
        other->send(c.sent);
        for (int i = 0; i < 5; ++i) {
            if (i < c.trickle.size())
                other->send(c.trickle.mid(i, 1));
            panel->send(frameBytes(CMD_GETSTATUS));
            ASSERT_TRUE(panel->waitReceived(PACKET_SIZE)) << "request " << i;
            expectStatusReply(panel->received());
            panel->forgetReceived();
        }
        other->send(c.trickle.mid(5));
        panel->send(frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(panel->waitReceived(PACKET_SIZE));
        panel->forgetReceived();
        EXPECT_FALSE(panel->closed());
        EXPECT_TRUE(other->received().isEmpty());
        EXPECT_FALSE(other->closed());
    }
    EXPECT_EQ(logCount(QStringLiteral("a new panel took over")), 0);
    EXPECT_EQ(logCount(QStringLiteral("[RIR][ERROR]LS_ReadMessage: a connection's first bytes are no frame: they "
                                      "are dropped unanswered; it is served from its first whole frame")),
              1);
}

// A connection whose first frame is bad (a command above 256, a length out
// of range) is not answered for it: the frame is dropped with what was sent
// with it, as the parser drops a bad frame. Its next whole frame is served
// and takes the port over, as a first frame would.
TEST_F(LocalServerTest, AConnectionWhoseFirstFrameIsBadIsServedFromItsNextFrame)
{
    const auto badFrame = [](uint32_t command, uint32_t length) {
        const _VorelPacketT frame = MakePacket(command, length);
        return QByteArray(reinterpret_cast<const char *>(&frame), sizeof(frame));
    };
    const struct {
        const char *what;
        QByteArray bad;
    } cases[] = {
        {"command 257", badFrame(257, PACKET_LENGTH_FULL)},
        {"length 15", badFrame(CMD_GETSTATUS, 15)},
        {"length 129", badFrame(CMD_GETSTATUS, 129)},
    };
    auto panel = connectPanel();
    int dropped = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto next = connectOnly();
        // One write: the bad frame and a good one behind it.
        next->send(c.bad + frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("first bytes are no frame")) > dropped; }));
        ++dropped;
        panel->send(frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(panel->waitReceived(PACKET_SIZE));
        expectStatusReply(panel->received());
        panel->forgetReceived();
        EXPECT_TRUE(next->received().isEmpty());

        next->send(frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(next->waitReceived(PACKET_SIZE)) << "the connection is not served";
        expectStatusReply(next->received());
        ASSERT_TRUE(panel->waitClosed());
        expectTakenOver(panel->received());
        next->forgetReceived();
        panel = std::move(next);
    }
    EXPECT_EQ(logCount(QStringLiteral("[RIR][ERROR]LS_ReadMessage: a connection's first bytes are no frame: they "
                                      "are dropped unanswered; it is served from its first whole frame")),
              3);
}

// Connections that never speak are kept up to a limit: one more closes the
// one that has waited longest, never the panel.
TEST_F(LocalServerTest, WaitingConnectionsAreKeptUpToALimit)
{
    auto panel = connectPanel();
    std::vector<std::unique_ptr<CLoopbackClient>> waiting;
    for (int i = 0; i < PANEL_WAITING_LIMIT; ++i)
        waiting.push_back(connectOnly());
    auto oneMore = connectOnly();
    ASSERT_TRUE(waiting.front()->waitClosed());
    for (size_t i = 1; i < waiting.size(); ++i)
        EXPECT_FALSE(waiting[i]->closed()) << i;
    EXPECT_FALSE(oneMore->closed());
    panel->send(frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(panel->waitReceived(PACKET_SIZE));
    expectStatusReply(panel->received());
    EXPECT_FALSE(panel->closed());
}

TEST_F(LocalServerTest, PanelsThatCameAndWentAreNotKept)
{
    for (int i = 1; i <= 3; ++i) {
        auto gone = connectPanel();
        gone->close();
        ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Client connection closed")) == i; }));
    }
    auto panel = connectPanel();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_pTcp->findChildren<QTcpSocket *>().size() == 1;
    }));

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

// A host that sends its last request, takes the reply and closes, and the
// next host connecting at once (as a page sender does for each page): the
// newcomer is taken, not refused for a host that has already gone.
TEST_F(NetworkServerTest, AHostThatJustLeftDoesNotKeepTheNextOut)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto first = connectHost();
        first->send(frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(first->waitReceived(PACKET_SIZE));
        // Gone, and the next one knocking, before the server has looked.
        first->close();
        CLoopbackClient next(NETWORK_SERVER_PORT);
        ASSERT_TRUE(waitUntil([&] { return next.closed() || next.state() == QAbstractSocket::ConnectedState; }));
        next.send(frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(next.waitReceived(PACKET_SIZE)) << "the next host was refused";
        EXPECT_FALSE(next.closed());
        closeHost(next);
    }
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

// The receive state belongs to the client: whatever a client leaves behind
// when it goes (half a frame, a page, a refused transfer being dropped) goes
// with it, on either port, and the next client's first request is answered.
class ClientGoneTest : public TcpServerTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        TcpServerTest::SetUp();
        m_pParser.reset(new CJobParser(GetParam()));
        m_pTcp = new QTcpServer();
        if (GetParam() == JOB_CHANNEL_LOCAL) {
            m_pLocal.reset(new CIFLocalNetworkServer(m_pTcp));
            ASSERT_TRUE(m_pLocal->StartLocalServer(LOCAL_SERVER_PORT, m_pParser.get()));
        } else {
            m_pNetwork.reset(new CIFNetworkServer(m_pTcp));
            ASSERT_TRUE(m_pNetwork->StartServer(NETWORK_SERVER_PORT, m_pParser.get()));
        }
        m_pSavedWorker = g_PrintJobMgr;
        g_PrintJobMgr = &m_Worker;
    }
    void TearDown() override
    {
        g_PrintJobMgr = m_pSavedWorker;
        m_pLocal.reset();
        m_pNetwork.reset();
        delete m_pTcp;
        g_iJobCurrentCnt = 0;
    }

    quint16 port() const
    {
        return GetParam() == JOB_CHANNEL_LOCAL ? LOCAL_SERVER_PORT : NETWORK_SERVER_PORT;
    }

    // Connects a client and waits until the server has taken it: a host
    // once it is connected, a panel once it has spoken (its first status
    // request is answered, and the reply forgotten).
    std::unique_ptr<CLoopbackClient> connectClient()
    {
        const int before = logCount(QStringLiteral("Client connected to Server0"));
        std::unique_ptr<CLoopbackClient> c(new CLoopbackClient(port()));
        EXPECT_TRUE(c->waitConnected());
        EXPECT_TRUE(waitUntil(
            [&] { return logCount(QStringLiteral("Client connected to Server0")) > before; }));
        if (GetParam() == JOB_CHANNEL_LOCAL) {
            c->send(frameBytes(CMD_GETSTATUS));
            EXPECT_TRUE(c->waitReceived(PACKET_SIZE));
            c->forgetReceived();
        }
        return c;
    }

    // Closes a client and waits until the server has seen it go.
    void closeClient(CLoopbackClient &client)
    {
        const int before = logCount(QStringLiteral("Client connection closed"));
        client.close();
        EXPECT_TRUE(waitUntil(
            [&] { return logCount(QStringLiteral("Client connection closed")) > before; }));
    }

    // A new client's status request gets the short status reply, and only that.
    void expectNextClientAnswered()
    {
        auto next = connectClient();
        next->send(frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(next->waitReceived(PACKET_SIZE));
        expectStatusReply(next->received());
        spin(50);
        EXPECT_EQ(next->received().size(), PACKET_SIZE);
        closeClient(*next);
    }

    std::unique_ptr<CJobParser> m_pParser;
    QTcpServer *m_pTcp = nullptr;
    std::unique_ptr<CIFLocalNetworkServer> m_pLocal;
    std::unique_ptr<CIFNetworkServer> m_pNetwork;
    CPrintJobWorker m_Worker;           // queue only; never started
    CPrintJobWorker *m_pSavedWorker = nullptr;
};

QByteArray downloadHeader(quint32 width, quint32 height, quint32 size, quint32 slot)
{
    _VorelPacketT request = MakePacket(CMD_DOWNLOAD_IMAGE);
    const _DownloadImage_ d = {width, height, size, slot};
    SetPacketRecord(&request, d);
    return QByteArray(reinterpret_cast<const char *>(&request), PACKET_SIZE);
}

QByteArray pageRequest(quint32 width, quint32 height)
{
    _ImagePrintHeader_ header;
    std::memset(&header, 0, sizeof(header));
    header.HeaderSize = IMAGE_HEADER_SIZE;
    header.Width = width;
    header.Height = height;
    header.Size = uint32_t(ImageRowBytes(width)) * height;
    header.CopyCount = 1;
    header.BytePerPixel = IMAGE_BYTES_PER_PIXEL;
    _VorelPacketT request = MakePacket(CMD_PRINT_IMAGE);
    SetPacketRecord(&request, header);
    return QByteArray(reinterpret_cast<const char *>(&request), PACKET_SIZE);
}

TEST_P(ClientGoneTest, AClientDyingMidFrameLeavesNothingForTheNext)
{
    auto dying = connectClient();
    // Half of a request for the long status (command 9).
    dying->send(frameBytes(CMD_GETSTATUS1).left(64));
    ASSERT_TRUE(waitUntil([&] { return m_pParser->m_prebuf.size() == 64; }));
    closeClient(*dying);
    EXPECT_EQ(logCount(QStringLiteral("[RIR][INFO]DropConnection: client gone: 64 unparsed bytes dropped")), 1);
    EXPECT_TRUE(m_pParser->m_prebuf.isEmpty());

    expectNextClientAnswered();
    EXPECT_EQ(logCount(QStringLiteral("client gone")), 1);
}

TEST_P(ClientGoneTest, NoTransferAClientLeftSilencesThePort)
{
    const struct {
        const char *what;
        QByteArray sent;
        const char *taken;  // the log that shows the server has read what was sent
        bool gone;          // something was left behind when the client went
    } cases[] = {
        // refused (slot 8), with 4 GB announced: nothing is waited for
        {"refused download of 4 GB", downloadHeader(5, 3, 0xFFFFFFF0u, 8), "Invalid download slot 8", false},
        // 1 x 1 pixels announcing 2 GB
        {"oversized download", downloadHeader(1, 1, 0x7FFFFFF0u, 0), "Invalid download slot 0", false},
        // refused, its 1000 bytes are being dropped when the client goes
        {"refused download half sent", downloadHeader(5, 3, 1000, 8) + QByteArray(100, '\x11'),
         "Invalid download slot 8", true},
        {"download half sent", downloadHeader(100, 10, 4000, 1) + QByteArray(2000, '\x22'),
         "ReadLength = 2000", true},
        {"page half sent", pageRequest(100, 10) + QByteArray(2000, '\x33'), "Readed 2000", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_Log.clear();
        auto dying = connectClient();
        dying->send(c.sent);
        ASSERT_TRUE(waitUntil([&] { return m_Log.contains(QString::fromLatin1(c.taken)); }));
        if (!c.gone) {
            // The same client is still answered at once.
            dying->send(frameBytes(CMD_GETSTATUS));
            ASSERT_TRUE(dying->waitReceived(PACKET_SIZE));
            expectStatusReply(dying->received());
        }
        closeClient(*dying);
        EXPECT_EQ(logCount(QStringLiteral("client gone")), c.gone ? 1 : 0);
        EXPECT_EQ(m_pParser->m_iStage, JOB_STAGE_FRAMES);
        EXPECT_EQ(m_pParser->m_pData, nullptr);

        expectNextClientAnswered();
        EXPECT_EQ(m_Worker.GetJobCnt(), 0);
        for (const _DownSlot_ &slot : m_pParser->m_DownSlots)
            EXPECT_EQ(slot.used, 0);
    }
}

// A client that resets its connection while its replies are being written
// makes those writes fail inside the parse; the next client is still
// served from a clean start.
TEST_P(ClientGoneTest, AClientResettingDuringItsRepliesDoesNotDisturbTheNext)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QTcpSocket rude;
        rude.connectToHost(QHostAddress::LocalHost, port());
        ASSERT_TRUE(waitUntil([&] { return rude.state() == QAbstractSocket::ConnectedState; }));
        QByteArray requests;
        for (int i = 0; i < 400; ++i)
            requests += frameBytes(CMD_GETSTATUS);
        rude.write(requests + frameBytes(CMD_GETSTATUS).left(64));
        rude.flush();
        // Closing with a zero linger time sends a reset.
        const linger reset = {1, 0};
        ASSERT_EQ(::setsockopt(int(rude.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset)), 0);
        rude.abort();
        ASSERT_TRUE(waitUntil([&] {
            return logCount(QStringLiteral("Client connection closed")) > 0 && m_pParser->m_prebuf.isEmpty();
        }));
        m_Log.clear();
        expectNextClientAnswered();
    }
}

INSTANTIATE_TEST_SUITE_P(BothPorts, ClientGoneTest,
                         ::testing::Values(JOB_CHANNEL_LOCAL, JOB_CHANNEL_NETWORK),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(info.param == JOB_CHANNEL_LOCAL ? "Local9999"
                                                                                : "Network9100");
                         });

// A host on 127.0.0.1:9100 through the plain socket calls: it can leave
// in every way a host can, and needs no event loop of the test's.
class CPlainHost
{
public:
    CPlainHost()
    {
        m_iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(NETWORK_SERVER_PORT);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = m_iFd >= 0 && ::connect(m_iFd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0;
    }
    ~CPlainHost()
    {
        if (m_iFd >= 0)
            ::close(m_iFd);
    }

    bool connected() const { return m_bConnected; }
    bool send(const QByteArray &bytes)
    {
        return ::send(m_iFd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Waits until bytes have come, or the server has closed the link.
    bool waitReceived(int bytes)
    {
        QByteArray buffer(4096, 0);
        const bool got = pollUntil([&] {
            pollfd p = {m_iFd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                return false;
            const ssize_t n = ::recv(m_iFd, buffer.data(), size_t(buffer.size()), MSG_DONTWAIT);
            if (n > 0)
                m_Received += QByteArray(buffer.constData(), int(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                m_bClosed = true;
            return m_bClosed || m_Received.size() >= bytes;
        }, 5000);
        return got && m_Received.size() >= bytes;
    }
    const QByteArray &received() const { return m_Received; }
    bool closed() const { return m_bClosed; }

    // Goes with a reset: closed with a zero linger time.
    void reset()
    {
        const linger now = {1, 0};
        ::setsockopt(m_iFd, SOL_SOCKET, SO_LINGER, &now, sizeof(now));
        ::close(m_iFd);
        m_iFd = -1;
    }
    // Goes with a FIN, whatever the server has not read yet.
    void leave()
    {
        ::close(m_iFd);
        m_iFd = -1;
    }

private:
    int m_iFd = -1;
    bool m_bConnected = false;
    bool m_bClosed = false;
    QByteArray m_Received;
};

// The port as the print server runs it, in a thread of its own: a host
// that goes (with a reset, or with a FIN behind requests the server has not
// read yet) and the next host connecting at once. The server may not have
// looked at the first host since it went: it must not take it for one that
// is still there, or the next host is closed. Whatever the first host sent
// before it went is still carried out (its page is received).
TEST_F(NetworkServerTest, TheNextHostIsServedHoweverThePreviousOneLeft)
{
    m_pServer.reset();
    delete m_pTcp;
    m_pTcp = nullptr;
    CHostPortThread port(NETWORK_SERVER_PORT, &m_Parser);

    QByteArray statusRequests;
    for (int i = 0; i < 8; ++i)
        statusRequests += frameBytes(CMD_GETSTATUS);
    const QByteArray page = pageRequest(100, 10) + QByteArray(ImageRowBytes(100) * 10, '\x55');
    const struct {
        const char *what;
        QByteArray unread;      // sent as the host goes, not yet read by the server
        bool reset;
    } cases[] = {
        {"reset", QByteArray(), true},
        {"reset behind requests", statusRequests, true},
        {"FIN behind requests", statusRequests, false},
        {"FIN behind a page", page, false},
    };
    const int kRounds = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_Log.clear();
        int served = 0;
        for (int round = 0; round < kRounds; ++round) {
            CPlainHost first;
            ASSERT_TRUE(first.connected());
            // Answered: the server has taken it as its host.
            ASSERT_TRUE(first.send(frameBytes(CMD_GETSTATUS)));
            ASSERT_TRUE(first.waitReceived(PACKET_SIZE)) << round;
            ASSERT_TRUE(first.send(c.unread));
            if (c.reset)
                first.reset();
            else
                first.leave();

            CPlainHost next;
            ASSERT_TRUE(next.connected());
            // A refused host may be closed before its request is sent.
            next.send(frameBytes(CMD_GETSTATUS));
            if (next.waitReceived(PACKET_SIZE) && !next.closed())
                ++served;
        }
        EXPECT_EQ(served, kRounds);
        if (c.unread == page) {
            EXPECT_TRUE(waitUntil([&] {
                return m_Log.lines().filter(QStringLiteral("finished to received image data 100 10")).size()
                       == kRounds;
            })) << m_Log.lines().filter(QStringLiteral("finished to received image data 100 10")).size();
        }
    }
}

// A panel that takes the place of another starts on a frame boundary too.
TEST_F(LocalServerTest, ANewPanelDoesNotInheritThePreviousPanelsHalfFrame)
{
    auto first = connectPanel();
    first->send(frameBytes(CMD_GETSTATUS1).left(64));
    ASSERT_TRUE(waitUntil([&] { return m_Parser.m_prebuf.size() == 64; }));

    auto second = connectOnly();
    second->send(frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(second->waitReceived(PACKET_SIZE));
    expectStatusReply(second->received());
    EXPECT_EQ(logCount(QStringLiteral("[RIR][INFO]DropConnection: client gone: 64 unparsed bytes dropped")), 1);
    // the first panel got nothing but the notice
    ASSERT_TRUE(first->waitClosed());
    EXPECT_EQ(first->received().size(), PACKET_SIZE);
    expectTakenOver(first->received());
}

// A host that sends nothing for the idle time is closed with a line, and
// the host refused meanwhile gets in on its next try. Bytes that never make
// a whole frame count as nothing, and so do a page that stops coming and
// one that comes a byte at a time: such a host is closed while it trickles.
//
// The short limit holds only while the idle host is the one being timed:
// the refused host and the next one connect under the long limit, so a
// stalled test thread cannot let the idle host run out before the second
// connection is refused, nor close the next host before it sends. Setting
// the limit restarts a running idle timer.
TEST_F(NetworkServerTest, AHostThatSendsNothingIsClosedAndTheNextIsTaken)
{
    const struct {
        const char *what;
        QByteArray first;   // what the host sends at once
        QByteArray trickle; // then one byte at a time, until it is closed
    } cases[] = {
        {"silent", QByteArray(), QByteArray()},
        {"a frame a byte at a time", QByteArray(), frameBytes(CMD_GETSTATUS1).left(PACKET_SIZE - 1)},
        {"a page that stops", pageRequest(100, 10) + QByteArray(500, '\x44'), QByteArray()},
        {"a page a byte at a time", pageRequest(100, 10), QByteArray(2999, '\x44')},
        {"answered, then silent", frameBytes(CMD_GETSTATUS), QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_Log.clear();
        m_pServer->SetIdleLimitMs(0);
        auto idle = connectHost();
        auto refused = connectHost();
        ASSERT_TRUE(refused->waitClosed());
        m_pServer->SetIdleLimitMs(200);
        idle->send(c.first);
        int dripped = 0;
        for (; dripped < c.trickle.size() && !idle->closed(); ++dripped) {
            idle->send(c.trickle.mid(dripped, 1));
            spin(20);
        }
        ASSERT_TRUE(idle->waitClosed(10000));
        EXPECT_LT(dripped, qMax(1, int(c.trickle.size()))) << "closed only once the trickle ended";
        EXPECT_EQ(logCount(QStringLiteral("[RIR][INFO]HostIdle: host 127.0.0.1 sent nothing for ")), 1);
        EXPECT_EQ(m_Parser.m_iStage, JOB_STAGE_FRAMES);
        EXPECT_EQ(m_Parser.m_pData, nullptr);

        m_pServer->SetIdleLimitMs(0);
        auto next = connectHost();
        next->send(frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(next->waitReceived(PACKET_SIZE));
        expectStatusReply(next->received());
        closeHost(*next);
    }
}

class BothPortsTest : public TcpServerTest
{
protected:
    void SetUp() override
    {
        TcpServerTest::SetUp();
        m_pLocalTcp = new QTcpServer();
        m_pLocal.reset(new CIFLocalNetworkServer(m_pLocalTcp));
        ASSERT_TRUE(m_pLocal->StartLocalServer(LOCAL_SERVER_PORT, &m_LocalParser));
        m_pHostTcp = new QTcpServer();
        m_pHost.reset(new CIFNetworkServer(m_pHostTcp));
        ASSERT_TRUE(m_pHost->StartServer(NETWORK_SERVER_PORT, &m_HostParser));
    }
    void TearDown() override
    {
        m_pLocal.reset();
        m_pHost.reset();
        delete m_pLocalTcp;
        delete m_pHostTcp;
    }

    // The replies the server keeps for its hosts, the largest of them.
    qint64 hostOutput() const
    {
        qint64 most = 0;
        for (const QTcpSocket *sock : m_pHostTcp->findChildren<QTcpSocket *>())
            most = qMax(most, sock->bytesToWrite());
        return most;
    }

    CJobParser m_LocalParser{JOB_CHANNEL_LOCAL};
    CJobParser m_HostParser{JOB_CHANNEL_NETWORK};
    QTcpServer *m_pLocalTcp = nullptr;
    QTcpServer *m_pHostTcp = nullptr;
    std::unique_ptr<CIFLocalNetworkServer> m_pLocal;
    std::unique_ptr<CIFNetworkServer> m_pHost;
};

// A host on 9100 with a small receive window that sends status requests as
// fast as the server takes them, up to a total, and reads nothing until the
// test reads for it.
class CFloodingHost
{
public:
    explicit CFloodingHost(qint64 total)
    {
        m_iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 16 << 10;     // the replies back up soon
        ::setsockopt(m_iFd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(NETWORK_SERVER_PORT);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected = ::connect(m_iFd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0;
        if (m_bConnected)
            m_Thread = std::thread([this, total] { flood(total); });
    }
    ~CFloodingHost() { close(); }

    bool connected() const { return m_bConnected; }
    qint64 sent() const { return m_iSent; }
    // Stops sending; what was sent stays sent.
    void stop()
    {
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    void close()
    {
        stop();
        if (m_iFd >= 0)
            ::close(m_iFd);
        m_iFd = -1;
    }
    // The server closed the link (seen without reading a byte).
    bool closedByServer() const
    {
        pollfd p = {m_iFd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    // Reads what has come so far; false once the server has closed the link.
    bool read(qint64 *received)
    {
        QByteArray buffer(1 << 16, 0);
        for (;;) {
            const ssize_t n = ::recv(m_iFd, buffer.data(), size_t(buffer.size()), MSG_DONTWAIT);
            if (n > 0) {
                *received += n;
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        }
    }

private:
    void flood(qint64 total)
    {
        QByteArray frames;
        for (int i = 0; i < 512; ++i)
            frames += frameBytes(CMD_GETSTATUS);
        qint64 at = 0;
        while (!m_bStop && m_iSent < total) {
            const ssize_t n = ::send(m_iFd, frames.constData() + at % frames.size(),
                                     size_t(frames.size() - at % frames.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                at += n;
                m_iSent += n;
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                break;
            } else {
                ::usleep(1000);
            }
        }
    }

    int m_iFd = -1;
    bool m_bConnected = false;
    std::atomic<qint64> m_iSent{0};
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

// A host that floods status requests and never reads the replies is held
// back once its replies reach the output limit: the server keeps no more
// than that for it, the host's own sending stalls, and the panel is answered
// meanwhile. Once the host reads, every request it got through is answered.
TEST_F(BothPortsTest, AHostThatNeverReadsIsHeldAtTheOutputLimitAndThePanelIsAnswered)
{
    const qint64 kFlood = 64 << 20;
    CFloodingHost host(kFlood);
    ASSERT_TRUE(host.connected());

    qint64 most = 0;
    const auto watch = [&] {
        most = qMax(most, hostOutput());
        return false;
    };
    ASSERT_TRUE(waitUntil([&] {
        watch();
        return logCount(QStringLiteral("host's replies wait to be sent")) > 0;
    }, 60000)) << host.sent() << " bytes sent, " << hostOutput() << " bytes of replies kept";

    CLoopbackClient panel(LOCAL_SERVER_PORT);
    ASSERT_TRUE(panel.waitConnected());
    for (int i = 1; i <= 5; ++i) {
        panel.send(frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(waitUntil([&] { return watch() || panel.received().size() >= i * PACKET_SIZE; }));
    }
    spin(300);
    watch();
    // one reply past the limit at most
    EXPECT_LE(most, PEER_OUTPUT_LIMIT_BYTES + PACKET_SIZE);
    EXPECT_LT(host.sent(), kFlood);

    host.stop();
    const qint64 answerable = host.sent() / PACKET_SIZE * PACKET_SIZE;
    qint64 received = 0;
    ASSERT_TRUE(waitUntil([&] { return host.read(&received) && received >= answerable; }, 60000))
        << received << " of " << answerable;
    host.close();
    EXPECT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Client connection closed")) > 0; }));
}

// Held back for its replies, a host that takes none of them and sends
// nothing more is closed once the idle time has passed, as a silent one is,
// and the next host is taken. (The short limit is set once the host is held:
// earlier, a stalled test thread could let it run out while the host still
// sends.)
TEST_F(BothPortsTest, AHostThatNeitherSendsNorReadsIsClosedAfterTheIdleTime)
{
    CFloodingHost host(64 << 20);
    ASSERT_TRUE(host.connected());
    ASSERT_TRUE(waitUntil([&] { return logCount(QStringLiteral("host's replies wait to be sent")) > 0; }, 60000))
        << host.sent() << " bytes sent";
    m_pHost->SetIdleLimitMs(1000);
    ASSERT_TRUE(waitUntil([&] { return host.closedByServer(); }, 20000)) << "the stalled host kept the port";
    EXPECT_EQ(logCount(QStringLiteral("[RIR][INFO]HostIdle: host 127.0.0.1 sent nothing and took none of its "
                                      "replies for 1 s: connection closed")),
              1);
    host.stop();

    m_pHost->SetIdleLimitMs(0);
    CLoopbackClient next(NETWORK_SERVER_PORT);
    ASSERT_TRUE(next.waitConnected());
    next.send(frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(next.waitReceived(PACKET_SIZE)) << "the next host was not taken";
    expectStatusReply(next.received());
    next.close();
    EXPECT_TRUE(waitUntil([&] { return logCount(QStringLiteral("Client connection closed")) == 2; }));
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
