// What a host on port 9100 (channel 1) gets that the panel does not: the
// Wi-Fi pass phrase stays on the printer, the file command and the device
// sub-commands that act on the printer are refused, those that read answer.
#include "dev_sub.h"
#include "factory_records.h"
#include "job_parser_fixture.h"

namespace {

class HostChannel : public JobParserTest
{
protected:
    // Feeds a parser of the given channel and keeps what it wrote.
    QList<QByteArray> feedOn(int channel, const QByteArray &bytes)
    {
        CJobParser parser(channel);
        QList<QByteArray> writes;
        QByteArray copy = bytes;
        parser.parser_entry(&copy, [&writes](const char *data, int length) {
            writes << QByteArray(data, length);
        });
        return writes;
    }
};

TEST_F(HostChannel, TheWifiPassPhraseGoesOnlyToThePanelAndTheUsbHost)
{
    g_AppConfig.m_iNetworkAdaptor = IFACE_WIFI;
    g_AppConfig.m_iWifiEnabled = 1;
    g_AppConfig.m_iWifiSecurity = 2;
    g_AppConfig.m_strWifiSsid = QStringLiteral("shop");
    g_AppConfig.m_strWifiPasswd = QStringLiteral("secret");
    m_Root.write("/etc/network/vorel_network.conf", "wlan0 0\n");

    QByteArray records[3];
    for (int channel : {JOB_CHANNEL_USB, JOB_CHANNEL_NETWORK, JOB_CHANNEL_LOCAL}) {
        const QList<QByteArray> writes = feedOn(channel, frame(CMD_GET_IF_SETTINGS));
        ASSERT_EQ(writes.size(), 2) << channel;
        ASSERT_EQ(writes[1].size(), WIFI_EXTRA_SETTINGS_SIZE);
        records[channel] = writes[1];
    }
    const auto &wifi = [](const QByteArray &bytes) {
        return *reinterpret_cast<const _Interface_WiFi_Extra_Settings_ *>(bytes.constData());
    };
    EXPECT_EQ(FieldText(wifi(records[JOB_CHANNEL_LOCAL]).WiFiPassword), "secret");
    EXPECT_EQ(records[JOB_CHANNEL_USB], records[JOB_CHANNEL_LOCAL]);
    // The host's record is the panel's with the whole password field zero.
    QByteArray blanked = records[JOB_CHANNEL_LOCAL];
    const int at = int(offsetof(_Interface_WiFi_Extra_Settings_, WiFiPassword));
    blanked.replace(at, int(sizeof(wifi(blanked).WiFiPassword)),
                    QByteArray(int(sizeof(wifi(blanked).WiFiPassword)), 0));
    EXPECT_EQ(records[JOB_CHANNEL_NETWORK], blanked);
    EXPECT_EQ(FieldText(wifi(records[JOB_CHANNEL_NETWORK]).WiFiSsid), "shop");
}

// Every sub-command number from a host: the reading ones answer as they do
// for the panel; the others are logged and leave the driver, the block,
// the files and the queue alone.
TEST_F(HostChannel, AHostMayOnlyReadDeviceValues)
{
    openDriver();
    const QList<quint32> reading = {DevSub_GetID,     DevSub_GetMotorParam, DevSub_GetDebugCnt,
                                    DevSub_GetDebugInfo, DevSub_GetSensor, DevSub_GetTsrTemp,
                                    DevSub_GetPositionInfo};
    const quint16 speed = block()->qa.speedPRU;
    const quint16 load = block()->qa.load_pos;
    for (quint32 sub = 0; sub <= 45; ++sub) {
        SCOPED_TRACE(sub);
        m_Peer.clearRecords();
        m_Log.clear();
        // Words that would change something if they were taken.
        const QByteArray request = frame(CMD_DEV, words({sub, 1, 700, 3, 4, 5, 6, 7}));
        const QList<QByteArray> host = feedOn(JOB_CHANNEL_NETWORK, request);
        if (reading.contains(sub)) {
            EXPECT_EQ(host, feedOn(JOB_CHANNEL_LOCAL, request));
            EXPECT_FALSE(host.isEmpty());
            continue;
        }
        EXPECT_TRUE(host.isEmpty());
        EXPECT_TRUE(m_Peer.writes().isEmpty());
        EXPECT_TRUE(m_Peer.ioctls().isEmpty());
        EXPECT_TRUE(m_Log.contains(QStringLiteral(
            "[RIR][ERROR]parser_entry: device sub-command %1 is not taken from a host on port 9100").arg(sub)));
    }
    EXPECT_EQ(block()->qa.speedPRU, speed);
    EXPECT_EQ(block()->qa.load_pos, load);
    EXPECT_EQ(g_logEnabled, 0);
    EXPECT_FALSE(m_Root.exists(FACTORY_SETTING_FILE));
    EXPECT_EQ(g_PrintJobMgr->GetJobCnt(), 0);
}

TEST_F(HostChannel, AHostCannotHaveAFileWrittenFromTheUsbBuffers)
{
    openDriver();
    m_Root.mkdir("/root/home");
    block()->usb_header[0].DataAddr = block()->cma_addr + PI_PRINT_AREA_OFFSET;
    _FileRecord_ rec;
    std::memset(&rec, 0, sizeof(rec));
    rec.FileSize = 16;
    rec.FileDest = 0;
    const QList<QByteArray> writes = feedOn(JOB_CHANNEL_NETWORK, frame(CMD_FILE, recordBytes(rec)) + frame(CMD_GETSTATUS));
    EXPECT_EQ(writes.size(), 1);    // the next frame is answered
    EXPECT_TRUE(m_Log.contains("[RIR][ERROR]parser_entry: FILECMD : not taken from a host on port 9100"));
    EXPECT_FALSE(m_Root.exists("/tmp/update.tar.gz"));
    EXPECT_EQ(block()->status.service_request, 0);

    // The same record from the panel is taken.
    feedOn(JOB_CHANNEL_LOCAL, frame(CMD_FILE, recordBytes(rec)));
    EXPECT_TRUE(m_Root.exists("/tmp/update.tar.gz"));
}

// Every command number from each channel: the file command is the only one
// refused whole, and only to a host on port 9100; the rest are carried out
// (or logged as unknown) wherever they come from.
TEST_F(HostChannel, OnlyTheFileCommandIsRefusedAndOnlyToAHost)
{
    openDriver();
    const struct {
        int channel;
        bool fileRefused;
    } channels[] = {
        {JOB_CHANNEL_USB, false},
        {JOB_CHANNEL_NETWORK, true},
        {JOB_CHANNEL_LOCAL, false},
    };
    for (const auto &c : channels) {
        for (quint32 cmd = 0; cmd <= 0xFF; ++cmd) {
            SCOPED_TRACE(testing::Message() << "channel " << c.channel << " command " << cmd);
            m_Log.clear();
            // A reading device sub-command, which every channel may send.
            feedOn(c.channel, frame(cmd, words({DevSub_GetID})));
            EXPECT_EQ(m_Log.contains("[RIR][ERROR]parser_entry: FILECMD : not taken from a host on port 9100"),
                      cmd == CMD_FILE && c.fileRefused);
            EXPECT_FALSE(m_Log.contains("is not taken on channel"));
        }
    }
}

}  // namespace
