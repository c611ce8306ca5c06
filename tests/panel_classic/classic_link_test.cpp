// appUkt's printer link: every link it creates carries the older reply
// widths (media info and job status three words, the firmware version 36
// bytes with the build number in bytes 32..35), its media-info request three
// words, and it only logs the pen-temperature and position replies.
#include <QObject>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ctavoprinter.h"
#include "fake_print_server.h"
#include "log_lines.h"
#include "panel_program.h"

namespace {

// A link with the program's profile, fed directly (no socket) and writing
// its requests into m_Sent.
class OlderLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Sent.clear();
        m_Link = new CTavoPrinter(nullptr, PanelProgram().LinkProfile);
        m_Link->SetWriteCB([](const char* data, int len) { s_Sent.append(QByteArray(data, len)); });
        QObject::connect(m_Link, &CTavoPrinter::sig_CallEvent, &m_Receiver, [this](int e) { m_Events.push_back(e); });
        m_Link->start();
    }
    void TearDown() override { delete m_Link; }

    // Hands a reply to the link and waits for its event.
    void Receive(const QByteArray& reply)
    {
        const size_t before = m_Events.size();
        m_Link->parser_add(reply);
        ASSERT_TRUE(WaitUntil([&] { return m_Events.size() > before; }));
    }

    static QByteArray s_Sent;
    CTavoPrinter* m_Link = nullptr;
    QObject m_Receiver;
    std::vector<int> m_Events;
};

QByteArray OlderLink::s_Sent;

TEST_F(OlderLink, TheFirmwareFieldIs36BytesWithTheBuildNumberInItsLastFour)
{
    const char text[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
    _FwVersionInfo_ reply{};
    std::memcpy(reply.FwVersion, text, sizeof text);
    reply.Vendor = 5;
    Receive(CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, reply));
    EXPECT_EQ(m_Events.back(), int(CMD_GET_FWVERSION));
    EXPECT_EQ(m_Link->FwVersionText(), QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    EXPECT_EQ(m_Link->FwVersionWord(), 959985462) << "\"6789\" as a little-endian word";
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_iServerVendor), 0) << "beyond the 36 bytes";

    std::memset(reply.FwVersion, 0, sizeof reply.FwVersion);
    std::memcpy(reply.FwVersion, "2020-07-22", 10);
    Receive(CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, reply));
    EXPECT_EQ(m_Link->FwVersionText(), QByteArray("2020-07-22"));
    EXPECT_EQ(m_Link->FwVersionWord(), 0);
}

TEST_F(OlderLink, MediaInfoAndJobStatusKeepThreeWords)
{
    const _MediaInfo_ media{104, 1234, 56, 3000};
    Receive(CFakePrintServer::RecordFrame(CMD_GET_MEDIAINFO, media));
    const _MediaInfo_ kept = m_Link->Mirror(&CTavoMirror::m_MediaInfo);
    EXPECT_EQ(kept.PaperWidth, 104u);
    EXPECT_EQ(kept.LabelLength, 1234u);
    EXPECT_EQ(kept.LabelGapLength, 56u);
    EXPECT_EQ(kept.LabelGapThreshold, 0u);

    const _JobStatus_ job{7, 8, 9, 1};
    Receive(CFakePrintServer::RecordFrame(CMD_GET_JOBSTATUS, job));
    const _JobStatus_ jobKept = m_Link->Mirror(&CTavoMirror::m_JobStatus);
    EXPECT_EQ(jobKept.TotalPrintedCount, 7u);
    EXPECT_EQ(jobKept.TotalJobCount, 8u);
    EXPECT_EQ(jobKept.PowerTotalPageCount, 9u);
    EXPECT_EQ(jobKept.JobStatus, 0u);

    // The request sends the three words and a zero, whatever the mirror's fourth.
    m_Link->EditMirror([](CTavoMirror& m) { m.m_MediaInfo = _MediaInfo_{120, 500, 40, 2222}; });
    s_Sent.clear();
    m_Link->SetMediaInfo();
    ASSERT_EQ(s_Sent.size(), PACKET_SIZE);
    _PacketT frame;
    std::memcpy(&frame, s_Sent.constData(), PACKET_SIZE);
    EXPECT_EQ(frame.Command, uint32_t(CMD_SET_MEDIAINFO));
    EXPECT_EQ(frame.Length, uint32_t(PACKET_LENGTH_FULL));
    EXPECT_EQ(PacketBodyWord(frame, 0), 120u);
    EXPECT_EQ(PacketBodyWord(frame, 1), 500u);
    EXPECT_EQ(PacketBodyWord(frame, 2), 40u);
    for (int word = 3; word < PACKET_BODY_SIZE / 4; ++word)
        EXPECT_EQ(PacketBodyWord(frame, word), 0u) << word;
}

TEST_F(OlderLink, PenTemperatureAndPositionRepliesAreOnlyLogged)
{
    for (int sub : {35, 36}) {
        SCOPED_TRACE(sub);
        CLogLines log;
        const uint32_t count = m_Link->ReplyCount(sub);
        m_Link->ReplyFlag.store(0);
        const int32_t body[8] = {sub, 11, 22, 33, 44, 55, 66, 77};
        Receive(CFakePrintServer::Frame(CMD_DEV, body, sizeof body));
        EXPECT_EQ(m_Events.back(), int(CMD_DEV));
        EXPECT_EQ(log.Count(QString("[APP][INFO]ClientParser: Sub Unknown SubCmd= %1 ").arg(sub)), 1);
        EXPECT_EQ(m_Link->ReplyCount(sub), count);
        EXPECT_EQ(m_Link->ReplyFlag.load(), 0);
    }
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_iPenTemp), 0);
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_PositionInfo).SubCmd, 0);

    // The device replies the older link knows still fill their members.
    _DevSub_SensorReply_ sensor{};
    sensor.SubCmd = DevSub_GetSensor;
    sensor.iValues[0] = 1;
    Receive(CFakePrintServer::RecordFrame(CMD_DEV, sensor));
    EXPECT_EQ(m_Link->Mirror(&CTavoMirror::m_LastSensor).iValues[0], 1);
    EXPECT_EQ(m_Link->ReplyFlag.load(), 1);
}

}  // namespace
