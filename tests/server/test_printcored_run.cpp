// The printcored program itself: started under a root of its own, it serves
// both ports over loopback without a driver, a second instance leaves
// without touching the first, and one that finds a port taken ends.
//
// Isolation: each test gives the program its own TAVOLIN_ROOT and its own
// TMPDIR. The single-instance segment keeps its fixed key, but Qt derives the
// system key from a file in the temporary folder, so the programs of a test
// meet each other (inodes are reused, so the first start clears the key of
// other programs' segments: printcored_segment.h). The ports are fixed, so
// these tests hold the port locks. A program killed at the end leaves its
// segment behind; the test removes it.
#include "fake_enc_pwm_peer.h"
#include "if_local_network_server.h"
#include "if_network_server.h"
#include "ini_value.h"
#include "main_window.h"
#include "printcored_segment.h"
#include "protocol.h"
#include "tcp_test_support.h"
#include "tavo_test_support.h"

#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#ifndef PRINTCORED_PATH
#error "PRINTCORED_PATH names the program under test"
#endif

namespace {

const auto *const s_env = ::testing::AddGlobalTestEnvironment(new CQtAppEnvironment);

// One printcored process and what it wrote to standard error.
class CServerProcess
{
public:
    // fdLimit: the most descriptors the program may hold (0: as inherited).
    CServerProcess(const QString &root, const QString &tmp, int fdLimit = 0)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVOLIN_ROOT"), root);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        m_Process.setProcessEnvironment(env);
        QObject::connect(&m_Process, &QProcess::readyReadStandardError,
                         [this] { m_Log += m_Process.readAllStandardError(); });
        m_Process.setStandardOutputFile(QProcess::nullDevice());
        if (fdLimit > 0)
            m_Process.start(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("ulimit -n %1 && exec \"$0\"").arg(fdLimit),
                             QStringLiteral(PRINTCORED_PATH)});
        else
            m_Process.start(QStringLiteral(PRINTCORED_PATH), QStringList());
    }
    ~CServerProcess()
    {
        // Only a known PID: QProcess would signal -1, every process.
        if (m_Process.state() != QProcess::NotRunning && m_Process.processId() > 0) {
            m_Process.kill();
            m_Process.waitForFinished(5000);
        }
    }

    bool waitLog(const QByteArray &text, int ms = 10000)
    {
        return waitUntil([&] { return m_Log.contains(text); }, ms);
    }
    bool waitExit(int ms = 10000)
    {
        return waitUntil([&] { return m_Process.state() == QProcess::NotRunning; }, ms);
    }
    int logCount(const QByteArray &text) const { return m_Log.count(text); }

    QProcess m_Process;
    QByteArray m_Log;
};

class PrintcoredRun : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_Servers.clear();
        m_Segment.release();
    }

    CServerProcess &startServer(int fdLimit = 0)
    {
        // the first program of a test finds its key free of other programs' segments
        if (m_Servers.empty()) {
            EXPECT_TRUE(m_Segment.prepare());
        }
        m_Servers.emplace_back(new CServerProcess(m_Root.path(), m_Tmp.path(), fdLimit));
        return *m_Servers.back();
    }

    // A client that has connected and been answered once.
    std::unique_ptr<CLoopbackClient> connectAndAsk(quint16 port, uint32_t command)
    {
        std::unique_ptr<CLoopbackClient> c;
        // The program may still be starting: try until it accepts.
        for (int attempt = 0; attempt < 50; ++attempt) {
            c.reset(new CLoopbackClient(port));
            if (c->waitConnected(200))
                break;
            spin(100);
        }
        c->send(frameBytes(command));
        EXPECT_TRUE(c->waitReceived(PACKET_SIZE)) << "no reply on port " << port;
        return c;
    }

    QTemporaryDir m_Root;
    QTemporaryDir m_Tmp;
    CPrintcoredSegment m_Segment{m_Tmp.path()};
    std::vector<std::unique_ptr<CServerProcess>> m_Servers;
};

TEST_F(PrintcoredRun, WithoutADriverItAnswersOnBothPorts)
{
    CServerProcess &server = startServer();
    ASSERT_TRUE(server.waitLog("[RIR][ERROR]MainWindow:  ENC PWM Driver did NOT loaded!!!"))
        << server.m_Log.constData();
    // No gadget device either: no reader, but the USB page thread runs.
    ASSERT_TRUE(server.waitLog("[TCPS USBIO] StartUsbIo [ERROR] can not find usb file"));
    ASSERT_TRUE(server.waitLog("[RIR][INFO]run: Start USB Image Wait Thread!!"));

    for (quint16 port : {quint16(LOCAL_SERVER_PORT), quint16(NETWORK_SERVER_PORT)}) {
        SCOPED_TRACE(port);
        auto client = connectAndAsk(port, CMD_GETSTATUS);
        ASSERT_EQ(client->received().size(), PACKET_SIZE);
        const _VorelPacketT reply = frameAt(client->received(), 0);
        EXPECT_TRUE(ServerSide::IsValidPacket(&reply));
        EXPECT_EQ(reply.Command, uint32_t(CMD_GETSTATUS));
        EXPECT_EQ(reply.Length, PACKET_LENGTH_STATUS);
    }

    // Several ticks later the printer is still not ready: there is no driver.
    ASSERT_TRUE(server.waitLog("INIT SEQUENCE START..."));
    spin(1000);
    auto panel = connectAndAsk(LOCAL_SERVER_PORT, CMD_GETSTATUS1);
    ASSERT_EQ(panel->received().size(), PACKET_SIZE);
    const _GetStatus2Body_ body = PacketRecord<_GetStatus2Body_>(frameAt(panel->received(), 0));
    EXPECT_EQ(body.PrinterState, PRT_NOT_READY);
    EXPECT_EQ(server.logCount("INIT SEQUENCE START..."), 1);
    EXPECT_EQ(server.m_Process.state(), QProcess::Running);

    // Start-up left its marks in the root only.
    EXPECT_TRUE(QFileInfo::exists(m_Root.path() + "/opt2/prj"));
    QFile commands(m_Root.path() + QStringLiteral("/var/log/tavolin-commands.log"));
    ASSERT_TRUE(commands.open(QIODevice::ReadOnly));
    EXPECT_TRUE(commands.readAll().contains("recorded\tlsusb"));
}

TEST_F(PrintcoredRun, ASecondInstanceLeavesTheFirstAlone)
{
    // A driver, and an lsusb whose answer makes start-up write the settings.
    QDir().mkpath(m_Root.path() + "/dev");
    CFakeEncPwmPeer driver;
    ASSERT_TRUE(driver.listen(m_Root.path() + "/dev/enc-pwm"));
    QDir().mkpath(m_Root.path() + "/usr/bin");
    QFile lsusb(m_Root.path() + "/usr/bin/lsusb");
    ASSERT_TRUE(lsusb.open(QIODevice::WriteOnly));
    lsusb.write("#!/bin/sh\necho 'ID 0bda:8179 Realtek RTL8188EUS 802.11n Wireless Network'\n");
    lsusb.close();
    lsusb.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    CServerProcess &first = startServer();
    auto panel = connectAndAsk(LOCAL_SERVER_PORT, CMD_GETSTATUS);
    const QString settingsFile = m_Root.path() + "/home/root/vorelsettings.ini";
    ASSERT_TRUE(waitUntil([&] {
        return iniValue(settingsFile, QStringLiteral("PRINTERSETTINGS/WIFIUSBCONNECTED")) == QLatin1String("1");
    })) << first.m_Log.constData();
    const int recordsOfFirst = driver.writes().size();
    EXPECT_GE(recordsOfFirst, 4);

    // A panel changes a setting while the first instance runs.
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue("PRINTERSETTINGS/SLEEPTIME", 77);
    }
    auto readFile = [](const QString &name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray settingsBefore = readFile(settingsFile);
    const QByteArray commandsBefore =
        readFile(m_Root.path() + QStringLiteral("/var/log/tavolin-commands.log"));

    CServerProcess &second = startServer();
    ASSERT_TRUE(second.waitExit());
    EXPECT_EQ(second.m_Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.m_Process.exitCode(), 0);
    EXPECT_TRUE(second.m_Log.contains("another print server holds euwr-guzr-ocfhqp-sxf"))
        << second.m_Log.constData();
    EXPECT_FALSE(second.m_Log.contains("Vendor Code"));
    EXPECT_FALSE(second.m_Log.contains("could not start")) << second.m_Log.constData();

    // Nothing of the first changed: device records, settings, commands.
    EXPECT_EQ(driver.writes().size(), recordsOfFirst);
    EXPECT_EQ(readFile(settingsFile), settingsBefore);
    EXPECT_EQ(readFile(m_Root.path() + QStringLiteral("/var/log/tavolin-commands.log")),
              commandsBefore);

    // The first still serves the panel on its connection.
    panel->send(frameBytes(CMD_GETSTATUS));
    ASSERT_TRUE(panel->waitReceived(2 * PACKET_SIZE));
    EXPECT_EQ(frameAt(panel->received(), 1).Length, PACKET_LENGTH_STATUS);
    EXPECT_EQ(first.m_Process.state(), QProcess::Running);

    // Once the first has gone, its segment can be taken away and made anew.
    m_Servers.clear();
    EXPECT_TRUE(m_Segment.release());
}

// Panels that connect and never leave, one after another, more of them than
// the server may hold descriptors: each new one is answered, because the
// one it takes over from is closed.
TEST_F(PrintcoredRun, PanelsThatStayConnectedDoNotUseUpTheDescriptors)
{
    const int kLimit = 256;
    CServerProcess &server = startServer(kLimit);
    ASSERT_TRUE(server.waitLog("INIT SEQUENCE START...")) << server.m_Log.constData();
    std::vector<std::unique_ptr<CLoopbackClient>> panels;
    for (int i = 0; i < kLimit + 44; ++i) {
        SCOPED_TRACE(i);
        panels.emplace_back(new CLoopbackClient(LOCAL_SERVER_PORT));
        ASSERT_TRUE(panels.back()->waitConnected());
        panels.back()->send(frameBytes(CMD_GETSTATUS));
        ASSERT_TRUE(panels.back()->waitReceived(PACKET_SIZE)) << server.m_Log.right(2000).constData();
    }
    EXPECT_EQ(server.logCount("the earlier panel connection is closed: a new panel took over"), kLimit + 43);
    EXPECT_EQ(server.m_Process.state(), QProcess::Running);
}

TEST_F(PrintcoredRun, AServerThatWasKilledDoesNotKeepTheNextOneOut)
{
    CServerProcess &first = startServer();
    connectAndAsk(LOCAL_SERVER_PORT, CMD_GETSTATUS);
    ASSERT_GT(first.m_Process.processId(), 0);
    first.m_Process.kill();
    ASSERT_TRUE(first.waitExit());
    // Nobody is attached, but the segment outlives the program.
    ASSERT_TRUE(m_Segment.exists());

    CServerProcess &next = startServer();
    auto panel = connectAndAsk(LOCAL_SERVER_PORT, CMD_GETSTATUS);
    EXPECT_EQ(panel->received().size(), PACKET_SIZE);
    EXPECT_EQ(next.m_Process.state(), QProcess::Running);
    EXPECT_FALSE(next.m_Log.contains("another print server holds")) << next.m_Log.constData();
}

// A port held by someone else: the server says which and why, and ends
// with a failure instead of running on without it.
TEST_F(PrintcoredRun, APortThatIsTakenEndsTheServerWithTheReason)
{
    const struct {
        quint16 port;
        const char *says;
    } cases[] = {
        {NETWORK_SERVER_PORT, "[RIR][ERROR]StartServer: port 9100: The bound address is already in use"},
        {LOCAL_SERVER_PORT, "[RIR][ERROR]StartLocalServer: port 9999: The bound address is already in use"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        QTcpServer holder;
        ASSERT_TRUE(holder.listen(QHostAddress::Any, c.port)) << holder.errorString().toStdString();
        CServerProcess &server = startServer();
        ASSERT_TRUE(server.waitExit(60000)) << server.m_Log.constData();
        EXPECT_EQ(server.m_Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.m_Process.exitCode(), 1);
        EXPECT_TRUE(server.m_Log.contains(c.says)) << server.m_Log.constData();
        EXPECT_TRUE(server.m_Log.contains("[RIR][ERROR]main: a port the print server serves could not be bound"))
            << server.m_Log.constData();
        // the next start finds the port free and its segment not held
        m_Servers.clear();
        m_Segment.release();
    }
}

}  // namespace
