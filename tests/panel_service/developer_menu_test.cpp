// The developer menu on the running main screen against the fake print
// server: the reply poll on the link's reply counts, the cartridge tab's
// checks and pen block, the motor tab's records, the plot's scales and
// curves from a capture, and the capture file.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTabWidget>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "developer_menu.h"
#include "log_lines.h"
#include "panel_screen_fixture.h"
#include "protocol_devsub.h"
#include "tavo_path.h"

namespace {

using Capture = std::vector<int32_t>;   // the 0x50004 bytes as words

// Fixture on the running main screen. Every CMD_DEV frame the panel sends is answered from
// m_DevReplies, looked up by the frame's first body word, so a test sets a reply before the
// request that should get it and may replace it between requests.
class DeveloperMenu : public PanelScreen
{
protected:
    void SetUp() override
    {
        PanelScreen::SetUp();
        // A failed base setup ends here, so no reply handler is installed on a server that may not
        // be there.
        if (HasFatalFailure())
            return;
        // QMap::value gives an empty QByteArray for a sub-command no test has set, so those
        // requests get an empty reply.
        m_Server->SetReply(CMD_DEV, [this](const CFakeFrame& f) { return m_DevReplies.value(f.Word(0)); });
        // The poll's whole 5 s for an answer, however loaded the machine is.
        CPanelTime::SetDivisor(1);
    }
    void TearDown() override
    {
        // The menu goes first, while the screen and server of the base fixture it talks to still
        // exist.
        m_pMenu.reset();
        PanelScreen::TearDown();
    }

    // The menu, once its first request (Read Param) is in.
    void Open()
    {
        // Counting first makes the wait below look for the frame this menu sends, not one already
        // in the list.
        const int before = m_Server->FramesOf(CMD_DEV).size();
        m_pMenu = std::make_unique<developer_menu>(nullptr);
        m_pMenu->show();
        // The fatal assertion only leaves Open, which is why every caller wraps it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, before + 1));
    }
    // findChild returns nullptr for a name the form lacks, and the callers dereference the result
    // directly.
    QLineEdit* Edit(const char* name) { return m_pMenu->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QCheckBox* Box(const char* name) { return m_pMenu->findChild<QCheckBox*>(QString::fromLatin1(name)); }
    QPushButton* Button(const char* name) { return ButtonOf(m_pMenu.get(), name); }

    // The body words of the next device frame the panel sends after `act`.
    std::vector<uint32_t> NextDev(const std::function<void()>& act, int words = 4)
    {
        // The count taken before act marks where the new frame will sit: the frame at index before
        // is the first one sent after act, even if more follow it.
        const int before = m_Server->FramesOf(CMD_DEV).size();
        act();
        // An empty vector means no frame came in time, so a comparison against an expected vector
        // fails instead of reading a frame that is not there.
        if (!m_Server->WaitForFrames(CMD_DEV, before + 1))
            return {};
        const CFakeFrame f = m_Server->FramesOf(CMD_DEV).at(before);
        std::vector<uint32_t> out;
        // Only the first words body words are read: 4 covers the sub-command and three arguments,
        // and SetParam asks for 12.
        for (int i = 0; i < words; ++i)
            out.push_back(f.Word(i));
        return out;
    }
    // Types into a field and leaves it.
    void Enter(const char* name, const char* text)
    {
        Edit(name)->setText(QString::fromLatin1(text));
        // setText does not emit editingFinished, so the signal is raised by hand to run the menu's
        // check of the entry; a setText without it changes only what is shown.
        emit Edit(name)->editingFinished();
    }

    // Word 0 stays 0, and area k sample i goes to word 1 + k * PI_CAPTURE_AREA_WORDS + i; for
    // example, area 2 sample 5 lands at 1 + 2 * PI_CAPTURE_AREA_WORDS + 5.
    static Capture MakeCapture(const std::function<int32_t(int channel, int sample)>& value)
    {
        Capture words(1 + PI_CAPTURE_AREAS * PI_CAPTURE_AREA_WORDS, 0);
        for (int k = 0; k < PI_CAPTURE_AREAS; ++k)
            for (int i = 0; i < PI_CAPTURE_AREA_WORDS; ++i)
                words[1 + k * PI_CAPTURE_AREA_WORDS + i] = value(k, i);
        return words;
    }
    // The counters (n samples in channel 1) and the capture, as the print
    // server answers 13 and 14; then getDebugCnt and getDebugInfo, and the
    // redraw that the poll makes when the capture is in.
    void LoadCapture(int n, const Capture& capture)
    {
        _DevSub_DebugCntReply_ counts{};
        counts.SubCmd = DevSub_GetDebugCnt;
        for (uint32_t& c : counts.Counts.count)
            c = 9;   // only channel 1's count counts
        // With every other count at 9, a plot or file that used another channel's count would show
        // 9 samples instead of n.
        counts.Counts.count[1] = static_cast<uint32_t>(n);
        m_DevReplies[DevSub_GetDebugCnt] = CFakePrintServer::RecordFrame(CMD_DEV, counts);
        // The capture reply is a two-word head (sub-command and byte size) followed by the first
        // DEBUG_INFO_EXTRA_SIZE bytes of capture, so capture must hold at least that many bytes.
        const int32_t head[2] = {DevSub_GetDebugInfo, DEBUG_INFO_EXTRA_SIZE};
        m_DevReplies[DevSub_GetDebugInfo] =
            CFakePrintServer::Frame(CMD_DEV, head, sizeof head) +
            QByteArray(reinterpret_cast<const char*>(capture.data()), DEBUG_INFO_EXTRA_SIZE);

        // The capture is only asked for once the count reply is in, so it is read against the
        // count n set above.
        const uint32_t counted = g_PtrCtrl->ReplyCount(DevSub_GetDebugCnt);
        Button("getDebugCnt")->click();
        ASSERT_TRUE(WaitUntil([&] { return g_PtrCtrl->ReplyCount(DevSub_GetDebugCnt) != counted; }));
        const uint32_t captured = g_PtrCtrl->ReplyCount(DevSub_GetDebugInfo);
        CLogLines log;
        Button("getDebug")->click();
        // The log starts just before the click, so exactly one APP 1 = 14 line means this
        // request's reply was handled; 10 s leaves room for the poll.
        ASSERT_TRUE(WaitUntil([&] { return log.Count("APP 1 = 14") == 1; }, 10000));
        EXPECT_NE(g_PtrCtrl->ReplyCount(DevSub_GetDebugInfo), captured);
    }
    QwtInterval Axis(int axis) const
    {
        // The interval is taken from the axis's current scale division, that is, the bounds the
        // plot set at its last redraw.
        const QwtScaleDiv& div = m_pMenu->m_pPlot->axisScaleDiv(axis);
        return QwtInterval(div.lowerBound(), div.upperBound());
    }

    // Keyed by sub-command; a missing key gives an empty reply, as set up in SetUp.
    QMap<uint32_t, QByteArray> m_DevReplies;
    std::unique_ptr<developer_menu> m_pMenu;
};

TEST_F(DeveloperMenu, OpensOnTheMotorTabAndShowsTheMotorValuesOfItsFirstRead)
{
    // Busy is 1, and Duty is given as 3000000000 wrapped into int32. The Duty field must show it
    // back as unsigned text, and labelBusy must show Busy.
    _DevSub_MotorParam_ p{DevSub_GetMotorParam, 1, 100, 200, 600, -5, 7, 8, static_cast<int32_t>(3000000000u),
                          -100, 3400, -15};
    m_DevReplies[DevSub_GetMotorParam] = CFakePrintServer::RecordFrame(CMD_DEV, p);
    CLogLines log;
    ASSERT_NO_FATAL_FAILURE(Open());
    // The first frame the menu sends on opening is sub-command 5, the Read Param request.
    EXPECT_EQ(m_Server->FramesOf(CMD_DEV).last().Word(0), 5u);
    // Index 1 is the motor tab, which the menu opens on.
    EXPECT_EQ(m_pMenu->findChild<QTabWidget*>(QStringLiteral("tabWidget"))->currentIndex(), 1);
    // The fields are only filled once this reply has been handled, so the checks below wait for
    // its log line.
    ASSERT_TRUE(WaitUntil([&] { return log.Count("APP 3 the PRinter") == 1; }, 10000));
    const char* const fields[] = {"StartSpeed", "StartDistance", "Speed", "Kp", "Ki", "Kd",
                                  "Duty", "StartPosition", "EndPosition", "Position"};
    const char* const shown[] = {"100", "200", "600", "-5", "7", "8", "3000000000", "-100", "3400", "-15"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Edit(fields[i])->text(), QString::fromLatin1(shown[i])) << fields[i];
    EXPECT_EQ(m_pMenu->findChild<QLabel*>(QStringLiteral("labelBusy"))->text(), QStringLiteral("1"));
    // One Send ReadParam line and one APP 1 = 5 line show the first read was made and answered
    // exactly once.
    EXPECT_EQ(log.Count("Send ReadParam"), 1);
    EXPECT_EQ(log.Count("APP 1 = 5"), 1);

    // CheckBusy while idle.
    p.Busy = 0;
    // The reply is recorded again so the next Read Param answer carries Busy 0.
    m_DevReplies[DevSub_GetMotorParam] = CFakePrintServer::RecordFrame(CMD_DEV, p);
    // CheckBusy sends the same sub-command 5 as the first read, with all three arguments 0.
    EXPECT_EQ(NextDev([&] { Button("checkBusy")->click(); }), (std::vector<uint32_t>{5, 0, 0, 0}));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("APP 3 the PRinter") == 2; }, 10000));
    EXPECT_EQ(m_pMenu->findChild<QLabel*>(QStringLiteral("labelBusy"))->text(), QStringLiteral("0"));
}

TEST_F(DeveloperMenu, ShiftDataAndIdCountKeepOnlyTheirRangesAndSetIdSendsWhatWasAccepted)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // Before any entry: zeros.
    EXPECT_EQ(NextDev([&] { Button("setIdBit")->click(); }), (std::vector<uint32_t>{4, 0, 0, 0}));

    // typed is entered, shown is the text left after leaving the field, and stored is the value
    // the menu keeps.
    struct Case {
        const char* typed;
        const char* shown;
        uint32_t stored;
    };
    // Rejected entries show 0 and store 0, so each reject also wipes the previous accepted value:
    // 808001 after 808000 leaves 0.
    const Case shifts[] = {{"10100", "10100", 0x10100},   {"808000", "808000", 0x808000}, {"808001", "0", 0},
                           {"FFFF", "0", 0},              {"", "0", 0},                   {"xyz", "0", 0},
                           {"1abcde", "1abcde", 0x1abcde}};
    // The cases run in order on one menu, so each check is against what that entry alone leaves.
    for (const Case& c : shifts) {
        Enter("shiftData", c.typed);
        EXPECT_EQ(Edit("shiftData")->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(m_pMenu->m_iShiftData, c.stored) << c.typed;
    }
    // IdData keeps 0 to 8 here: 9 and 257 fall back to 0, as do an empty entry and letters.
    const Case counts[] = {{"1", "1", 1}, {"8", "8", 8}, {"0", "0", 0}, {"9", "0", 0},
                           {"257", "0", 0}, {"", "0", 0}, {"a", "0", 0}, {"5", "5", 5}};
    for (const Case& c : counts) {
        Enter("IdData", c.typed);
        EXPECT_EQ(Edit("IdData")->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(m_pMenu->m_iIdData, c.stored) << c.typed;
    }
    // Shown values do not change what goes out: the last accepted pair does.
    Edit("shiftData")->setText(QStringLiteral("10100"));
    // Neither setText is followed by editingFinished, so SetId must still send 0x1abcde and 5, the
    // last values the two loops accepted.
    Edit("IdData")->setText(QStringLiteral("2"));
    EXPECT_EQ(NextDev([&] { Button("setIdBit")->click(); }), (std::vector<uint32_t>{4, 0, 0x1abcde, 5}));
}

TEST_F(DeveloperMenu, ReadIdShowsThePenBlockUnsignedAndHexWherePlanned)
{
    _DevSub_PenDataReply_ pen{};
    // The block is laid out byte by byte in a zeroed buffer of the struct's size and then copied
    // over, so each value sits at a fixed offset.
    uint8_t body[sizeof pen] = {};
    body[0] = DevSub_GetID;
    body[5] = 2;
    body[9] = 200;
    // These must come back as 4294967295 (unsigned), abcd (lowercase hex) and 10203 (hex in
    // shiftData).
    const uint32_t magenta = 0xFFFFFFFFu, writeOne = 0xABCD, shift = 0x10203;
    // memcpy stores the host's byte order, the same order the panel reads on the same machine.
    std::memcpy(body + 12, &magenta, 4);
    std::memcpy(body + 32, &writeOne, 4);
    const uint16_t accept = 65535;
    std::memcpy(body + 36, &accept, 2);
    std::memcpy(body + 44, &shift, 4);
    body[48] = 3;
    body[50] = 1;
    body[58] = 17;
    body[62] = 2;
    const uint16_t level = 300;
    std::memcpy(body + 64, &level, 2);
    std::memcpy(&pen, body, sizeof pen);
    m_DevReplies[DevSub_GetID] = CFakePrintServer::RecordFrame(CMD_DEV, pen);
    ASSERT_NO_FATAL_FAILURE(Open());
    // An accepted 0x808000 before the read lets the last check show that the read changed only the
    // text.
    Enter("shiftData", "808000");
    CLogLines log;
    // Read ID is sub-command 3 with zero arguments.
    EXPECT_EQ(NextDev([&] { Button("readIdBit")->click(); }), (std::vector<uint32_t>{3, 0, 0, 0}));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("APP 1 = 3") == 1; }, 10000));
    EXPECT_EQ(Edit("InkOrder")->text(), QStringLiteral("2"));
    EXPECT_EQ(Edit("HPBrand")->text(), QStringLiteral("200"));
    EXPECT_EQ(Edit("MagentaLevel")->text(), QStringLiteral("4294967295"));
    EXPECT_EQ(Edit("PenWriteOne")->text(), QStringLiteral("abcd"));
    EXPECT_EQ(Edit("AcceptOnly")->text(), QStringLiteral("65535"));
    EXPECT_EQ(Edit("shiftData")->text(), QStringLiteral("10203"));
    EXPECT_EQ(Edit("IdData")->text(), QStringLiteral("3"));
    EXPECT_EQ(Edit("IdState")->text(), QStringLiteral("1"));
    EXPECT_EQ(Edit("ZeroRef_8")->text(), QStringLiteral("17"));
    EXPECT_EQ(Edit("PenWarmingLevel")->text(), QStringLiteral("300"));
    EXPECT_FALSE(Box("checkPenWarming")->isChecked()) << "only 1 checks it";
    EXPECT_EQ(m_pMenu->m_iShiftData, 0x808000u) << "showing is not accepting";

    // Byte 62 set to 1 is the only change, so the box turning checked comes from that byte alone.
    body[62] = 1;
    std::memcpy(&pen, body, sizeof pen);
    m_DevReplies[DevSub_GetID] = CFakePrintServer::RecordFrame(CMD_DEV, pen);
    Button("readIdBit")->click();
    ASSERT_TRUE(WaitUntil([&] { return log.Count("APP 1 = 3") == 2; }, 10000));
    EXPECT_TRUE(Box("checkPenWarming")->isChecked());
}

TEST_F(DeveloperMenu, WithoutItsOwnReplyThePollTicksFiftyTimesAndLeavesTheFields)
{
    // Ticks of 10 ms: the other reply lands well inside the 50 of them.
    CPanelTime::SetDivisor(10);
    ASSERT_NO_FATAL_FAILURE(Open());
    // Marker text: if the poll wrongly took a reply as its own, the read would overwrite it.
    Edit("InkOrder")->setText(QStringLiteral("kept"));
    // Let the first read's poll run out.
    WaitUntil([] { return false; }, 5000 / 10 + 200);
    // The log starts after the first read's poll has ended, so its counts belong only to the Read
    // ID poll.
    CLogLines log;
    Button("readIdBit")->click();
    // Another request's reply lands meanwhile: it is not this one's.
    _DevSub_SensorReply_ sensor{};
    // An unrequested sensor reply whose body is zero apart from its sub-command.
    sensor.SubCmd = DevSub_GetSensor;
    const uint32_t sensors = g_PtrCtrl->ReplyCount(DevSub_GetSensor);
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_DEV, sensor));
    // This wait shows the reply reached the link while the Read ID poll was running.
    ASSERT_TRUE(WaitUntil([&] { return g_PtrCtrl->ReplyCount(DevSub_GetSensor) != sensors; }));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("Start RcvCheckTimer") >= 50; }));
    // A further 300 ms in which nothing is expected gives a 51st tick time to show.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(log.Count("Start RcvCheckTimer"), 50);
    // No APP 1 = line at all means the poll never treated the sensor reply, or anything else, as
    // its answer.
    EXPECT_EQ(log.CountContaining("APP 1 = "), 0);
    EXPECT_EQ(Edit("InkOrder")->text(), QStringLiteral("kept"));
}

TEST_F(DeveloperMenu, SetParamSendsTheFieldsSignedOrUnsignedAndToggleSwitchesTheSpeed)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const char* const fields[] = {"StartSpeed", "StartDistance", "Speed", "Kp", "Ki", "Kd",
                                  "Duty", "StartPosition", "EndPosition", "Position"};
    // Kp -5 goes out as 0xFFFFFFFB, Speed -5 and Ki x go out as 0, Duty 4000000000 goes out as is,
    // and StartPosition -7 as its two's complement.
    const char* const typed[] = {"10", "20", "-5", "-5", "x", "3", "4000000000", "-7", "3000", "12"};
    for (int i = 0; i < 10; ++i)
        Edit(fields[i])->setText(QString::fromLatin1(typed[i]));
    // Sub-command 6, a zero word, then the ten fields in form order.
    EXPECT_EQ(NextDev([&] { Button("pushButton")->click(); }, 12),
              (std::vector<uint32_t>{6, 0, 10, 20, 0, 0xFFFFFFFBu, 0, 3, 4000000000u, static_cast<uint32_t>(-7), 3000,
                                     12}));

    struct Case {
        const char* speed;
        const char* next;
    };
    // Only 600 turns into 320. 320 turns into 600, and an empty entry, letters or any other number
    // also give 600.
    const Case toggles[] = {{"600", "320"}, {"320", "600"}, {"", "600"}, {"x", "600"}, {"601", "600"}};
    for (const Case& c : toggles) {
        Edit("Speed")->setText(QString::fromLatin1(c.speed));
        // BtnStartTrig sends sub-command 6 with the new speed at word 4, so the speed sent equals
        // the field after the toggle.
        const std::vector<uint32_t> sent = NextDev([&] { Button("BtnStartTrig")->click(); }, 5);
        EXPECT_EQ(Edit("Speed")->text(), QString::fromLatin1(c.next)) << c.speed;
        ASSERT_EQ(sent.size(), 5u);
        EXPECT_EQ(sent[0], 6u);
        EXPECT_EQ(sent[4], QString::fromLatin1(c.next).toUInt()) << c.speed;
    }

    // Checking the position mode box sends sub-command 16 with 2; unchecking it sends 16 with 0.
    EXPECT_EQ(NextDev([&] { Box("checkBox_PosMode")->setChecked(true); }), (std::vector<uint32_t>{16, 2, 0, 0}));
    EXPECT_EQ(NextDev([&] { Box("checkBox_PosMode")->setChecked(false); }), (std::vector<uint32_t>{16, 0, 0, 0}));
    // Each motor button sends its own sub-command, 7 to 11, with zero arguments.
    const struct {
        const char* button;
        uint32_t sub;
    } moves[] = {{"startMotor", 7}, {"returnMotor", 8}, {"stopButton", 9}, {"setPos0", 10}, {"Move2Pos", 11}};
    for (const auto& m : moves)
        EXPECT_EQ(NextDev([&] { Button(m.button)->click(); }), (std::vector<uint32_t>{m.sub, 0, 0, 0})) << m.button;
}

TEST_F(DeveloperMenu, ThePlotScalesToTheSamplesAndShowsOnlyTheCheckedCurves)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // A forward move: left signals never below 1, a sum that stays 0.
    ASSERT_NO_FATAL_FAILURE(LoadCapture(3000, MakeCapture([](int k, int i) {
        if (k == 4)
            return 0;
        return k <= 2 ? 1 + i % 500 : -(i % 7) * 40;
    })));
    // The x axis spans 0 to n, here 3000, and the left axis spans the 1 to 500 of channels 0 to 2.
    EXPECT_EQ(Axis(QwtPlot::xBottom), QwtInterval(0, 3000));
    EXPECT_EQ(Axis(QwtPlot::yLeft), QwtInterval(1.0, 500.0));
    EXPECT_EQ(Axis(QwtPlot::yRight), QwtInterval(0.0, 1.0));
    // Curves 3 and 4 stay empty at the start; the other four get all n samples.
    const int shownAtStart[developer_menu::CURVES] = {3000, 3000, 3000, 0, 0, 3000};
    for (int c = 0; c < developer_menu::CURVES; ++c)
        EXPECT_EQ(int(m_pMenu->m_pCurve[c]->dataSize()), shownAtStart[c]) << c;
    // Sample 3 of channel 5 is -(3 % 7) * 40 = -120.
    EXPECT_EQ(m_pMenu->m_pCurve[5]->sample(3).y(), -120) << "not turned over on a forward move";

    // A backward move: the current is turned over, the error quartered
    // toward zero, the sum on the right axis.
    ASSERT_NO_FATAL_FAILURE(LoadCapture(4, MakeCapture([](int k, int i) {
        // Channel 0 goes -400 to -397, channel 3 is -7, channel 4 is -20, 30, 80, 130, channel 5
        // is 30 to 33, and the rest are -3.
        switch (k) {
        case 0:
            return -400 + i;
        case 3:
            return -7;
        case 4:
            return 50 * i - 20;
        case 5:
            return 30 + i;
        default:
            return -3;
        }
    })));
    // Checking checkErr fills curve 3, which was empty in the first capture.
    Box("checkErr")->setChecked(true);
    EXPECT_EQ(Axis(QwtPlot::xBottom), QwtInterval(0, 4));
    EXPECT_EQ(Axis(QwtPlot::yLeft), QwtInterval(-400, 1.0));
    // The right axis spans channel 4's range, 50 * i - 20 for i from 0 to 3, that is -20 to 130.
    EXPECT_EQ(Axis(QwtPlot::yRight), QwtInterval(-20, 130));
    // Sample 2 of channel 5 is 32, turned over to -32 on this backward move.
    EXPECT_EQ(m_pMenu->m_pCurve[5]->sample(2).y(), -32);
    // Channel 3's -7 quartered toward zero gives -1, where flooring would give -2.
    EXPECT_EQ(m_pMenu->m_pCurve[3]->sample(0).y(), -1);

    // All boxes off: the axes still follow the capture, no curve is drawn.
    for (const char* box : {"checkRef", "checkSpeed", "checkPWM", "checkErr", "checkErrSum", "checkDiff"})
        Box(box)->setChecked(false);
    for (int c = 0; c < developer_menu::CURVES; ++c)
        EXPECT_EQ(m_pMenu->m_pCurve[c]->dataSize(), 0u) << c;
    // The x axis still spans 0 to n = 4.
    EXPECT_EQ(Axis(QwtPlot::xBottom), QwtInterval(0, 4));
}

TEST_F(DeveloperMenu, SaveDebugWritesTheHeaderAndOneLinePerSampleAsCaptured)
{
    // The capture file's directory is made first so the save has somewhere to write.
    QDir().mkpath(tavo::path(QStringLiteral("/opt2/prj")));
    ASSERT_NO_FATAL_FAILURE(Open());
    // Two samples in which channel k sample i is k + 10 * i, with channel 5 negated, so row 1
    // reads 10 to 19 with -15.
    ASSERT_NO_FATAL_FAILURE(LoadCapture(2, MakeCapture([](int k, int i) { return k == 5 ? -(k + 10 * i) : k + 10 * i; })));
    Button("saveDebug")->click();
    QFile file(tavo::path(QStringLiteral(SERVO_CAPTURE_FILE)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each row is the sample index followed by channels 0 to 9 as captured, with no turning over
    // or quartering as in the plot.
    EXPECT_EQ(file.readAll(), QByteArray("cnt pwm spd ref err sum dif st prev pos spd2\n"
                                         "0 0 1 2 3 4 -5 6 7 8 9\n"
                                         "1 10 11 12 13 14 -15 16 17 18 19\n"));
    file.close();

    // With a count of 0 the file is rewritten with only the header, so a save replaces the
    // previous file rather than adding to it.
    ASSERT_NO_FATAL_FAILURE(LoadCapture(0, MakeCapture([](int, int) { return 1; })));
    Button("saveDebug")->click();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("cnt pwm spd ref err sum dif st prev pos spd2\n"));
}

}  // namespace
