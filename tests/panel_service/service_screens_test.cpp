// The live sensor screen, the mechanism check, the QA editor and the serial
// dialog, opened from the factory test hub on the running main screen against
// the fake print server: what each shows from the replies it gets, what each
// button sends, what reaches the QA file and the flash stand-in.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <string>

#include "factory_records.h"
#include "hub_fixture.h"
#include "keyboard.h"
#include "lcdtest.h"
#include "mtd_standin.h"
#include "printer_info.h"
#include "save_sn_dialog.h"
#include "sensor_test.h"
#include "settings_app.h"
#include "setqadialog.h"

namespace {

// The ten values of a sensor snapshot, by their number in the reply.
struct Sensors {
    // Fields run in the reply's slot order. Enc is signed and is cast to 16 bits when packed, so
    // -15 travels as 65521 and the screen reads it back as -15.
    uint16_t Svc = 0, Cr = 0, Bm = 0, Roll = 0, Left = 0, Right = 0, Spot = 0, Cover = 0, Gap = 0;
    int16_t Enc = 0;
};

// Feeds device replies through the fake server and sorts what the screens send back, so each test
// can compare requests as command plus first two words.
class ServiceScreens : public Hub
{
protected:
    // A device reply of `subCmd` with `body` after it, and the wait for the
    // link to count it (the mirror is written by then).
    void Reply(int32_t subCmd, const void* body = nullptr, int length = 0)
    {
        // The body starts with the sub-command as a 32-bit word, followed by the payload bytes.
        QByteArray bytes(sizeof(int32_t), '\0');
        std::memcpy(bytes.data(), &subCmd, sizeof subCmd);
        bytes.append(static_cast<const char*>(body), length);
        // The count is read before sending so that a reply counted quickly is not missed by the
        // wait.
        const uint32_t before = g_PtrCtrl->ReplyCount(subCmd);
        m_Server->Send(CFakePrintServer::Frame(CMD_DEV, bytes.constData(), bytes.size()));
        // The failure message carries the sub-command; a fatal assert here returns only from this
        // helper, so callers that must stop wrap it.
        ASSERT_TRUE(WaitUntil([&] { return g_PtrCtrl->ReplyCount(subCmd) != before; })) << subCmd;
    }
    void SendSensors(const Sensors& s)
    {
        // The order matches the reply's ten slots, with the encoder last.
        const uint16_t values[10] = {s.Svc, s.Cr,  s.Bm,  s.Roll, s.Left, s.Right,
                                     s.Spot, s.Cover, s.Gap, static_cast<uint16_t>(s.Enc)};
        Reply(DevSub_GetSensor, values, sizeof values);
    }
    // Sensor requests the fake server has seen.
    int SensorRequests()
    {
        int n = 0;
        // Only CMD_DEV frames whose first word is GetSensor count; other device requests such as
        // motor commands do not.
        for (const CFakeFrame& f : m_Server->FramesOf(CMD_DEV))
            n += f.Word(0) == uint32_t(DevSub_GetSensor) ? 1 : 0;
        return n;
    }
    // What a screen sent since the last ClearFrames besides the main
    // screen's polls and the sensor requests: command and first two words.
    std::vector<Step> Actions()
    {
        std::vector<Step> out;
        for (const CFakeFrame& f : Sent()) {
            // Sensor requests are dropped here because a refreshing screen sends one on every
            // tick, which would hide the single action under test.
            if (f.Command() == CMD_DEV && f.Word(0) == uint32_t(DevSub_GetSensor))
                continue;
            out.push_back({f.Command(), static_cast<int32_t>(f.Word(0)), static_cast<int32_t>(f.Word(1))});
        }
        return out;
    }
    // Waits for the frames sent so far to arrive, then counts sensor requests.
    int SensorRequestsSettled()
    {
        // The next main-screen status poll serves as a marker: once it has arrived, frames sent
        // before it are taken to be in as well.
        m_Server->WaitForNext(CMD_GETSTATUS1);
        return SensorRequests();
    }
};

// ---- live sensor screen ------------------------------------------------------------------

class SensorScreen : public ServiceScreens
{
protected:
    void SetUp() override
    {
        ServiceScreens::SetUp();
        if (HasFatalFailure())
            return;
        // Building the screen sends its first sensor request.
        m_pSensor = new sensor_test(m_pHub);
        // The test ticks it.
        m_pSensor->m_RefreshTimer.stop();
        // That first request must have reached the server before the tests inspect it.
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 1));
    }
    void TearDown() override
    {
        // The sensor screen is deleted before the base tears the hub down, because the hub is its
        // parent.
        delete m_pSensor;
        ServiceScreens::TearDown();
    }
    QString Text(const char* name) { return m_pSensor->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    QString Style(const char* name)
    {
        return m_pSensor->findChild<QLabel*>(QString::fromLatin1(name))->styleSheet();
    }
    // One reply, then one tick: the tick both shows the reply and, once refreshing, sends the next
    // request.
    void Show(const Sensors& s)
    {
        SendSensors(s);
        m_pSensor->SensorCheckTimer();
    }

    sensor_test* m_pSensor = nullptr;
};

TEST_F(SensorScreen, RefreshStartsOnlyWithASensorReplyAfterTheFirstRequest)
{
    // The constructor's request asks for the sensors with a zero second word.
    const CFakeFrame first = m_Server->FramesOf(CMD_DEV).first();
    EXPECT_EQ(first.Word(0), uint32_t(DevSub_GetSensor));
    EXPECT_EQ(first.Word(1), 0u);
    EXPECT_EQ(m_pSensor->m_RefreshTimer.interval(), SENSOR_REFRESH_MS);

    // Nothing answered: a tick shows nothing and asks nothing.
    m_pSensor->SensorCheckTimer();
    // An empty encoder text shows that no values were taken.
    EXPECT_EQ(Text("lvl_Encoder"), QString());
    // Another device reply (sets the old shared flag) starts nothing either.
    const int32_t motor[11] = {};
    // A reply of another kind must not start the refresh, even though it is a device reply too.
    Reply(DevSub_GetMotorParam, motor, sizeof motor);
    m_pSensor->SensorCheckTimer();
    m_pSensor->SensorCheckTimer();
    EXPECT_EQ(Text("lvl_Encoder"), QString());
    // Only the constructor's request has been sent: ticks without the screen's own reply ask for
    // nothing.
    EXPECT_EQ(SensorRequestsSettled(), 1);

    // The screen's own answer: from now on every tick asks and shows, answered or not.
    Sensors s;
    s.Enc = 77;
    Show(s);
    EXPECT_EQ(Text("lvl_Encoder"), "77");
    m_pSensor->SensorCheckTimer();
    m_pSensor->SensorCheckTimer();
    // One from the constructor, one from the tick inside Show, and one each from the two bare
    // ticks: 4.
    EXPECT_EQ(SensorRequestsSettled(), 4);
}

TEST_F(SensorScreen, ValueTextsFollowTheSensorsAndTheBlackMarkMode)
{
    struct Case {
        uint8_t bmAdc;
        Sensors s;
        const char* label;
        const char* text;
    };
    auto with = [](auto set) {
        Sensors s;
        set(s);
        return s;
    };
    // Black-mark and gap thresholds are inclusive on the paper side: 40000 and 15000 read as
    // paper, one more as none. The width texts match (Right − Left) / 24 cut toward zero: 2400 /
    // 24 = 100 mm, −500 / 24 gives −20. With bm_adc at 0 the black mark shows only H or L.
    const Case cases[] = {
        {1, with([](Sensors& s) { s.Bm = 40000; }), "lvl_Bl", "40000 (Have a Paper)"},
        {1, with([](Sensors& s) { s.Bm = 40001; }), "lvl_Bl", "40001 (No Paper)"},
        {0, with([](Sensors& s) { s.Bm = 1; }), "lvl_Bl", "H (No Paper)"},
        {0, with([](Sensors& s) { s.Bm = 0; }), "lvl_Bl", "L (Have a Paper)"},
        {0, with([](Sensors& s) { s.Gap = 15000; }), "lvl_GapADC", "15000 (Have a Paper)"},
        {0, with([](Sensors& s) { s.Gap = 15001; }), "lvl_GapADC", "15001 (No Paper)"},
        {0, with([](Sensors& s) { s.Left = 1000, s.Right = 3400; }), "PaperWidth", "4. Paper Width : 100 mm"},
        {0, with([](Sensors& s) { s.Left = 0, s.Right = 0; }), "PaperWidth", "4. Paper Width : 0 mm"},
        {0, with([](Sensors& s) { s.Left = 500, s.Right = 0; }), "PaperWidth", "4. Paper Width : -20 mm"},
        {0, with([](Sensors& s) { s.Left = 500; }), "PaperWidthleftenc", "4. Paper Width Left Enc : 500"},
        {0, with([](Sensors& s) { s.Right = 65535; }), "PaperWidthrightenc", "4. Paper Width Right Enc : 65535"},
        {0, with([](Sensors& s) { s.Enc = -15; }), "lvl_Encoder", "-15"},
        {0, with([](Sensors& s) { s.Cover = 1; }), "lvl_Cover", "H (Door Open)"},
        {0, Sensors{}, "lvl_Cover", "L (Door Close)"},
        {0, with([](Sensors& s) { s.Svc = 1; }), "lvl_Svc", "H (outside)"},
        {0, Sensors{}, "lvl_Svc", "L (at home)"},
        {0, with([](Sensors& s) { s.Cr = 1; }), "lvl_Cr", "H (at home)"},
        {0, Sensors{}, "lvl_Cr", "L (outside)"},
        {0, with([](Sensors& s) { s.Roll = 2; }), "lvl_Roll", "H (No Roll)"},
        {0, Sensors{}, "lvl_Roll", "L (Have a Roll)"},
    };
    for (const Case& c : cases) {
        // The mode is set before each Show because the screen reads it when it formats the value.
        g_AppConfig.m_FactoryFlash.bm_adc = c.bmAdc;
        Show(c.s);
        EXPECT_EQ(Text(c.label), QString::fromLatin1(c.text)) << c.label << " " << c.text;
    }
}

TEST_F(SensorScreen, CountersComeFromTheStatusMirrorUnsigned)
{
    _GetStatus2Body_ status{};
    status.PrinterState = 1;
    // A count above the largest signed 32-bit value shows whether the screen prints it unsigned.
    status.PageCount = 4000000000u;
    status.StatusCounters[0] = 12;
    status.StatusCounters[2] = 3456;
    m_Server->Send(CFakePrintServer::StatusReply(status));
    // Show waits only for the sensor count, so the status mirror is awaited here first.
    ASSERT_TRUE(WaitUntil([] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PageCount == 4000000000u; }));
    Show(Sensors{});
    EXPECT_EQ(Text("TotalPrtCnt"), "Print Count : 4000000000");
    EXPECT_EQ(Text("TotalCutCnt"), "Cut Count : 12");
    EXPECT_EQ(Text("TotalFeedDistance"), "Feed Distance : 3456 mm");
}

TEST_F(SensorScreen, EachButtonSendsItsOneRequest)
{
    struct Case {
        const char* button;
        Step step;
    };
    // Feeds go as ±1000, and btForward_2 as 4104; btAutoTest opens with the same motor start as
    // btStartMotor.
    const Case cases[] = {
        {"btStartSvc", {CMD_CARTRIDGE_CHANGE, 0, 0}},      {"btReturnSvc", {CMD_CARTRIDGE_CHANGE, 1, 0}},
        {"btStartMotor", {CMD_DEV, DevSub_MotorStart, 0}}, {"btReturnMotor", {CMD_DEV, DevSub_MotorReturn, 0}},
        {"btStopMotor", {CMD_DEV, DevSub_MotorStop, 0}},   {"btnCheckPaperWidth", {CMD_DEV, DevSub_DoAction, 0}},
        {"btForward", {CMD_FEED_PAPER, 1000, 0}},          {"btBackward", {CMD_FEED_PAPER, -1000, 0}},
        {"btForward_2", {CMD_FEED_PAPER, 4104, 0}},        {"btAutoTest", {CMD_DEV, DevSub_MotorStart, 0}},
        {"btEject", {CMD_EJECT_PAPER, 0, 0}},              {"btCut", {CMD_CUT_PAPER, 0, 0}},
    };
    // Frames are cleared before and after each press so every case sees only its own button's
    // frame.
    m_Server->ClearFrames();
    for (const Case& c : cases) {
        ButtonOf(m_pSensor, c.button)->click();
        EXPECT_EQ(Actions(), std::vector<Step>{c.step}) << c.button;
        m_Server->ClearFrames();
    }
    // The screen is shown first so that the hidden check after CLOSE proves something.
    m_pSensor->show();
    ButtonOf(m_pSensor, "pushButton")->click();
    EXPECT_FALSE(m_pSensor->isVisible());
}

TEST_F(SensorScreen, AutomaticTestCapsAtStep5AndColoursAtStep9)
{
    struct Case {
        Sensors out;     // the four refreshes while the carriage moves out
        Sensors back;    // the four after capping
        const char* encoder;
        const char* svc;
        const char* cr;
    };
    // The verdict colours are stored as these exact style sheets, so the test compares them as
    // text.
    const char* blue = "QLabel {color : blue;}";
    const char* red = "QLabel {color : red;}";
    Sensors out;
    out.Enc = 3500, out.Svc = 1, out.Cr = 0;
    Sensors back;
    back.Enc = 10, back.Svc = 0, back.Cr = 1;
    // The encoder never moves and both home sensors stay high, so the encoder and Cr labels turn
    // red while Svc stays blue.
    Sensors home;   // the carriage never left
    home.Enc = 0, home.Svc = 1, home.Cr = 1;
    const Case cases[] = {{out, back, blue, blue, blue}, {home, back, red, blue, red}};

    // The automatic test advances on refreshes, and refreshing starts only after the screen's own
    // sensor reply.
    Show(Sensors{});   // refreshing
    for (const Case& c : cases) {
        m_Server->ClearFrames();
        const QString before = Style("lvl_Encoder");
        // The press sends the motor start, then four refreshes reach step 5, where the cap request
        // goes out.
        ButtonOf(m_pSensor, "btAutoTest")->click();
        for (int tick = 0; tick < 4; ++tick)
            Show(c.out);
        EXPECT_EQ(m_pSensor->m_iAutoStep, 5);
        EXPECT_EQ(Actions(), (std::vector<Step>{{CMD_DEV, DevSub_MotorStart, 0}, {CMD_CARTRIDGE_CHANGE, 1, 0}}));
        // Three more refreshes bring the sequence to step 8 with the colours not yet judged; the
        // fourth runs step 9, judges and returns to 0.
        for (int tick = 0; tick < 3; ++tick)
            Show(c.back);
        EXPECT_EQ(Style("lvl_Encoder"), before) << "judged before step 9";
        EXPECT_EQ(m_pSensor->m_iAutoStep, 8);
        Show(c.back);
        EXPECT_EQ(m_pSensor->m_iAutoStep, 0);
        EXPECT_EQ(Style("lvl_Encoder"), QString::fromLatin1(c.encoder));
        EXPECT_EQ(Style("lvl_Svc"), QString::fromLatin1(c.svc));
        EXPECT_EQ(Style("lvl_Cr"), QString::fromLatin1(c.cr));
        // The colours stay while the texts go on.
        Show(c.out);
        // After the run the texts keep following new values while the verdict colours stay.
        EXPECT_EQ(Style("lvl_Encoder"), QString::fromLatin1(c.encoder));
        EXPECT_EQ(Text("lvl_Encoder"), QString::number(c.out.Enc));
    }
}

// ---- mechanism check wizard --------------------------------------------------------------

class MechanismCheck : public ServiceScreens
{
protected:
    void SetUp() override
    {
        ServiceScreens::SetUp();
        if (HasFatalFailure())
            return;
        m_pCheck = New();
    }
    void TearDown() override
    {
        delete m_pCheck;
        ServiceScreens::TearDown();
    }
    // Each check is built with its timer stopped, so sensors are polled only through explicit
    // calls, and it is shown so that visibility checks mean something.
    LcdTest* New()
    {
        auto* check = new LcdTest(m_pHub);
        check->m_Timer.stop();
        check->show();
        return check;
    }
    void Release(LcdTest* check, int x, int y)
    {
        QTest::mouseRelease(check, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
    // Three colours, then the three targets hit in their middles.
    void PassDisplay(LcdTest* check)
    {
        // Any three releases pass the colours; the last three are the centres of the targets at
        // (100,100), (884,100) and (492,460).
        for (QPoint p : {QPoint(500, 300), QPoint(10, 10), QPoint(1000, 590), QPoint(120, 120), QPoint(904, 120),
                         QPoint(512, 480)})
            Release(check, p.x(), p.y());
    }
    QPushButton* StepButton() { return ButtonOf(m_pCheck, "pushButton_2"); }
    // The step button's caption carries the step name, the verdict and any failure detail.
    QString Caption() { return StepButton()->text(); }
    // One reply to the outstanding request, then the poll.
    void Poll(const Sensors& s)
    {
        SendSensors(s);
        // The check's verdict comes from the second reply after entering a step, so callers poll
        // twice.
        m_pCheck->SensorCheckTimer();
    }
    // Moves the wizard into `step` as "Next Step" does from the step before.
    void EnterStep(int step)
    {
        // The step is set one short and the caption forced to "Next Step", because only that
        // caption advances on a press.
        m_pCheck->m_step = step - 1;
        StepButton()->setText(QStringLiteral("Next Step"));
        StepButton()->click();
        ASSERT_EQ(m_pCheck->m_step, step);
    }

    LcdTest* m_pCheck = nullptr;
};

TEST_F(MechanismCheck, DisplayTestColoursThenTargetsThatOnlyTheirInsideHits)
{
    // The display test opens red, and the step button stays hidden until the targets are done.
    EXPECT_EQ(m_pCheck->styleSheet(), "background-color:red;");
    EXPECT_FALSE(StepButton()->isVisible());
    const char* colours[] = {"background-color:green;", "background-color:blue;", "background-color:white;"};
    for (int i = 0; i < 3; ++i) {
        // Any release, wherever it lands, moves to the next colour.
        Release(m_pCheck, 5 + 300 * i, 500);
        EXPECT_EQ(m_pCheck->styleSheet(), colours[i]);
    }
    QLabel* target = m_pCheck->findChild<QLabel*>("label");
    EXPECT_TRUE(target->isVisible());
    EXPECT_EQ(target->geometry(), QRect(100, 100, 40, 40));
    EXPECT_EQ(target->styleSheet(), "background-image: url(:/resimg/cross.png);");
    EXPECT_FALSE(QPixmap(":/resimg/cross.png").isNull());

    struct Case {
        int x, y;
        bool hits;
    };
    // The target spans 100 to 140 on each axis; its edges miss and 101 or 139 hit, so only the
    // strict inside counts.
    const Case cases[] = {{100, 120, false}, {140, 120, false}, {120, 100, false}, {120, 140, false},
                          {101, 101, true},  {139, 139, true}};
    for (const Case& c : cases) {
        // Each case uses a fresh check so a hit in one case cannot carry into the next: three
        // colours leave it at step 3, and a hit makes it 4.
        LcdTest* check = New();
        for (int i = 0; i < 3; ++i)
            Release(check, 500, 300);
        Release(check, c.x, c.y);
        EXPECT_EQ(check->m_step, c.hits ? 4 : 3) << c.x << "," << c.y;
        delete check;
    }

    // Second and third targets, then the first mechanism step.
    Release(m_pCheck, 120, 120);
    EXPECT_EQ(target->geometry(), QRect(884, 100, 40, 40));
    // After a hit the target moves on, and the old place no longer counts.
    Release(m_pCheck, 120, 120);   // the old target no longer counts
    EXPECT_EQ(m_pCheck->m_step, 4);
    Release(m_pCheck, 904, 120);
    EXPECT_EQ(target->geometry(), QRect(492, 460, 40, 40));
    Release(m_pCheck, 512, 480);
    // The third hit jumps from step 4 to 6 and starts the roll-sensor step.
    EXPECT_EQ(m_pCheck->m_step, 6);
    EXPECT_FALSE(target->isVisible());
    EXPECT_TRUE(StepButton()->isVisible());
    EXPECT_EQ(Caption(), "Eject Roll");
    EXPECT_EQ(m_pCheck->findChild<QLabel*>("lblDesc")->text(), QString::fromUtf8("용지 롤 센서 검사"));
    // From step 6 on, touches are ignored.
    Release(m_pCheck, 512, 480);   // touches end with the display test
    EXPECT_EQ(m_pCheck->m_step, 6);
}

TEST_F(MechanismCheck, PollsOnlyAfterItsOwnReplyAndJudgesFromTheSecond)
{
    // The constructor sends its own sensor request before anything is answered.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 1));
    const CFakeFrame first = m_Server->FramesOf(CMD_DEV).first();
    EXPECT_EQ(first.Word(0), uint32_t(DevSub_GetSensor));
    PassDisplay(m_pCheck);
    ASSERT_EQ(m_pCheck->m_step, 6);

    // Unanswered, or answered with another reply: no new request.
    m_pCheck->SensorCheckTimer();
    const int32_t motor[11] = {};
    // A reply of another kind must not count as the check's answer.
    Reply(DevSub_GetMotorParam, motor, sizeof motor);
    m_pCheck->SensorCheckTimer();
    // Only the constructor's request: neither the unanswered tick nor the motor reply led to
    // another.
    EXPECT_EQ(SensorRequestsSettled(), 1);

    Sensors roll;
    roll.Roll = 1;
    Poll(roll);
    // The first own reply makes the tick ask again, giving 2 requests.
    EXPECT_EQ(SensorRequestsSettled(), 2);
    EXPECT_EQ(Caption(), "Eject Roll") << "no verdict on the first reply";
    // Pressing the roll steps' action does nothing.
    m_Server->ClearFrames();
    // At the roll steps the button acts only once it reads "Next Step", so this press sends
    // nothing and stays at 6.
    StepButton()->click();
    EXPECT_EQ(m_pCheck->m_step, 6);
    EXPECT_TRUE(Actions().empty());
    // The second reply with the roll sensor high passes step 6.
    Poll(roll);
    EXPECT_EQ(Caption(), "Next Step");

    StepButton()->click();
    EXPECT_EQ(m_pCheck->m_step, 7);
    EXPECT_EQ(Caption(), "Insert Roll");
    Poll(roll);
    // Step 7 passes once a reply shows the roll sensor low.
    Poll(Sensors{});
    EXPECT_EQ(Caption(), "Next Step");
}

TEST_F(MechanismCheck, VerdictsAndFailureCaptions)
{
    struct Case {
        int step;
        Sensors s;
        const char* caption;
    };
    auto with = [](auto set) {
        Sensors s;
        set(s);
        return s;
    };
    // Step 8 passes with no paper (Bm > 40000, Gap > 15000) and step 9 with paper; step 10 needs
    // Enc > 3400 with Svc 1 and Cr 0, and step 11 a small Enc with Cr 1. In this table a failure
    // caption lists the values only where every check failed; a partial failure leaves the bare
    // name and newline. Step 12 passes for Left 341 to 389 with a 2400-count span, and fails at
    // 340, at 390, and at 103 mm.
    const Case cases[] = {
        {8, with([](Sensors& s) { s.Bm = 40000, s.Gap = 20000; }), "Eject Paper\n"},
        {8, with([](Sensors& s) { s.Bm = 100, s.Gap = 200; }), "Eject Paper\n\nBlack Mark : 100\nGap : 200"},
        {8, with([](Sensors& s) { s.Bm = 40001, s.Gap = 15001; }), "Next Step"},
        {9, with([](Sensors& s) { s.Bm = 40001, s.Gap = 15001; }), "Insert Paper\n\nBlack Mark : 40001\nGap : 15001"},
        {9, with([](Sensors& s) { s.Bm = 40000, s.Gap = 15000; }), "Next Step"},
        {10, with([](Sensors& s) { s.Enc = 3400, s.Svc = 1, s.Cr = 0; }), "Start Motor\n"},
        {10, with([](Sensors& s) { s.Enc = 100, s.Svc = 0, s.Cr = 1; }),
         "Start Motor\n\nEnc : 100\nSvc Home\nCartridge Home"},
        {10, with([](Sensors& s) { s.Enc = 3401, s.Svc = 1; }), "Next Step"},
        {11, with([](Sensors& s) { s.Enc = 30, s.Cr = 1; }), "Return Motor\n"},
        {11, with([](Sensors& s) { s.Enc = 3500, s.Svc = 1; }), "Return Motor\n\nEnc : 3500\nSvc Home\nCartridge Home"},
        {11, with([](Sensors& s) { s.Enc = -15, s.Cr = 1; }), "Next Step"},
        {12, with([](Sensors& s) { s.Left = 341, s.Right = 2741; }), "Next Step"},
        {12, with([](Sensors& s) { s.Left = 340, s.Right = 2741; }), "Check Paper Width"},
        {12, with([](Sensors& s) { s.Left = 389, s.Right = 2789; }), "Next Step"},
        {12, with([](Sensors& s) { s.Left = 390, s.Right = 2790; }), "Check Paper Width"},
        {12, with([](Sensors& s) { s.Left = 341, s.Right = 2741 + 72; }), "Check Paper Width"},   // 103 mm
    };
    for (const Case& c : cases) {
        // EnterStep asserts, so a failure to land in the step stops the test here.
        ASSERT_NO_FATAL_FAILURE(EnterStep(c.step));
        // Two polls, because the first reply after entering a step gives no verdict.
        Poll(c.s);
        Poll(c.s);
        EXPECT_EQ(Caption(), QString::fromLatin1(c.caption)) << c.step << " " << c.caption;
    }
}

TEST_F(MechanismCheck, StepActionsOnEntryAndRepeatAndOnlyFinishTestCloses)
{
    struct Case {
        int step;
        const char* caption;
        std::vector<Step> entry;    // sent on entering the step
        std::vector<Step> repeat;   // sent by the button while not "Next Step"
    };
    const Step eject{CMD_EJECT_PAPER, 0, 0};
    const Step motor{CMD_DEV, DevSub_MotorStart, 0};
    const Step cap{CMD_CARTRIDGE_CHANGE, 1, 0};
    const Step align{CMD_DEV, DevSub_DoAction, 0};
    // Steps 8, 10 and 11 act on entry and again on each press; step 12 acts only on a press; steps
    // 7 and 9 never send anything.
    const Case cases[] = {{7, "Insert Roll", {}, {}},      {8, "Eject Paper", {eject}, {eject}},
                          {9, "Insert Paper", {}, {}},     {10, "Start Motor", {motor}, {motor}},
                          {11, "Return Motor", {cap}, {cap}}, {12, "Check Paper Width", {}, {align}}};
    // The cases start from step 6, where the display test leaves the check.
    PassDisplay(m_pCheck);
    for (const Case& c : cases) {
        m_Server->ClearFrames();
        // No sensor reply passes the step here, so the caption is forced to let the press advance.
        StepButton()->setText(QStringLiteral("Next Step"));
        StepButton()->click();
        EXPECT_EQ(m_pCheck->m_step, c.step);
        EXPECT_EQ(Caption(), QString::fromLatin1(c.caption));
        // Entering a step resets the reply count, which is why the first poll after entry gives no
        // verdict.
        EXPECT_EQ(m_pCheck->m_iReplyCount, 0);
        EXPECT_EQ(Actions(), c.entry) << c.step;
        m_Server->ClearFrames();
        StepButton()->click();
        EXPECT_EQ(Actions(), c.repeat) << c.step;
        EXPECT_TRUE(m_pCheck->isVisible()) << c.step;
    }
    StepButton()->setText(QStringLiteral("Next Step"));
    StepButton()->click();
    EXPECT_EQ(Caption(), "Finish Test");
    EXPECT_TRUE(m_pCheck->isVisible());
    // Only the "Finish Test" press closes the check; presses at earlier steps leave it open.
    StepButton()->click();
    EXPECT_FALSE(m_pCheck->isVisible());

    // CLOSE ends it at any step.
    LcdTest* other = New();
    // CLOSE works even during the display test.
    ButtonOf(other, "pushButton")->click();
    EXPECT_FALSE(other->isVisible());
    delete other;
}

// ---- QA parameter editor -----------------------------------------------------------------

const char kQaFile[] = "/opt/prj/tavolinQA.bin";

class QaEditor : public ServiceScreens
{
protected:
    void SetUp() override
    {
        ServiceScreens::SetUp();
        if (HasFatalFailure())
            return;
        // Each byte holds its own offset, so an unchanged item shows values derived from its
        // position: the two bytes at 2 read 2 | 3 << 8 = 770.
        m_File = QByteArray(QA_BLOCK_SIZE, '\0');
        for (int i = 0; i < QA_BLOCK_SIZE; ++i)
            m_File[i] = static_cast<char>(i);
        // The bytes 0x34, 0x03 give 0x0334 = 820 for load_pos, little-endian.
        m_File[0] = '\x34', m_File[1] = '\x03';
        // The same four bytes at 140 and 176 read −100 as a signed item and 4294967196 as an
        // unsigned one, showing the form each item uses.
        for (int at : {140, 176}) {
            for (int i = 0; i < 4; ++i)
                m_File[at + i] = i == 0 ? '\x9C' : '\xFF';
        }
        WriteRootFile(QString::fromLatin1(kQaFile), m_File);
    }
    void TearDown() override
    {
        // The file is removed so no block carries into the next test.
        QFile::remove(tavo::path(QString::fromLatin1(kQaFile)));
        ServiceScreens::TearDown();
    }
    // Returns the item that starts at `offset`, or −1 if none does.
    static int ItemAt(int offset)
    {
        for (int i = 0; i < QA_ITEM_COUNT; ++i)
            if (setQaDialog::getItemOffset(i) == offset)
                return i;
        return -1;
    }
    // Touches the item's value cell and leaves the keyboard with Enter and
    // `typed`, or with Cancel when `typed` is null.
    static void Edit(setQaDialog& editor, int offset, const char* typed, QString* title = nullptr)
    {
        const int item = ItemAt(offset);
        OnModal<Keyboard>([typed, title](Keyboard* keyboard) {
            if (title != nullptr)
                *title = keyboard->windowTitle();
            if (typed == nullptr) {
                keyboard->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
                return;
            }
            keyboard->KeyboardSetText(QString::fromLatin1(typed));
            keyboard->findChild<QPushButton*>(QStringLiteral("enterButton"))->click();
        });
        // Two items share a row: an even item sits in columns 0 and 1 and an odd one in 2 and 3,
        // and the touch goes to the value column. Item 5, for example, becomes row 2, column 3.
        editor.on_tableWidget_cellClicked(item / 2, item % 2 == 0 ? 1 : 3);
    }
    static QString Cell(setQaDialog& editor, int row, int column)
    {
        QTableWidgetItem* cell = editor.findChild<QTableWidget*>("tableWidget")->item(row, column);
        return cell != nullptr ? cell->text() : QString("<none>");
    }
    // Answers the save question with `button`.
    static void AnswerSave(QMessageBox::StandardButton button, QString* asked = nullptr)
    {
        OnModal<QMessageBox>([button, asked](QMessageBox* box) {
            if (asked != nullptr)
                *asked = box->informativeText();
            box->button(button)->click();
        });
    }
    QByteArray m_File;
};

TEST_F(QaEditor, TableShowsEveryItemWithItsValueInItsForm)
{
    setQaDialog editor(m_pHub);
    auto* table = editor.findChild<QTableWidget*>("tableWidget");
    // 71 rows hold 142 entries: the 141 data items and the end marker "184: LastItem".
    ASSERT_EQ(table->rowCount(), 71);
    ASSERT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(table->horizontalHeaderItem(3)->text(), "Value");
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    EXPECT_EQ(Cell(editor, 0, 0), "0: load_pos");
    EXPECT_EQ(Cell(editor, 0, 1), "820");
    EXPECT_EQ(Cell(editor, 0, 2), "2: cut_pos");
    // Only the first name column is checked for flags: it is selectable and not editable.
    EXPECT_EQ(Cell(editor, 0, 3), QString::number(2 | 3 << 8));
    EXPECT_EQ(Cell(editor, 70, 0), "180: EndPos");
    EXPECT_EQ(Cell(editor, 70, 2), "184: LastItem");
    EXPECT_EQ(Cell(editor, 70, 3), "");
    EXPECT_EQ(table->item(0, 0)->flags(), Qt::ItemIsSelectable);
    EXPECT_EQ(Cell(editor, ItemAt(176) / 2, ItemAt(176) % 2 ? 3 : 1), "-100");
    // Same bytes as at 176, shown unsigned.
    EXPECT_EQ(Cell(editor, ItemAt(140) / 2, ItemAt(140) % 2 ? 3 : 1), "4294967196");
    // Single-byte items are named qa[n] from n = 0 at offset 61 up to n = 78 at offset 139.
    EXPECT_EQ(Cell(editor, ItemAt(61) / 2, ItemAt(61) % 2 ? 2 : 0), "61: qa[0]");
    EXPECT_EQ(Cell(editor, ItemAt(139) / 2, ItemAt(139) % 2 ? 2 : 0), "139: qa[78]");
    EXPECT_EQ(Cell(editor, ItemAt(36) / 2, ItemAt(36) % 2 ? 3 : 1), "36");   // a single byte

    // The widths cover the block without a gap: 10 of 2, 11 of 4, 120 of 1.
    int two = 0, four = 0, one = 0, end = 0;
    // The end marker is left out; the rest must run back to back from 0, so 10 × 2 + 11 × 4 + 120
    // × 1 = 184 = QA_BLOCK_SIZE.
    for (int i = 0; i < QA_ITEM_COUNT - 1; ++i) {
        const int size = setQaDialog::getItemSize(i);
        two += size == 2, four += size == 4, one += size == 1;
        EXPECT_EQ(setQaDialog::getItemOffset(i), end) << i;
        end += size;
    }
    EXPECT_EQ(end, QA_BLOCK_SIZE);
    EXPECT_EQ(two, 10);
    EXPECT_EQ(four, 11);
    EXPECT_EQ(one, 120);
    // Past the last item the size and offset lookups return 0.
    EXPECT_EQ(setQaDialog::getItemSize(141), 0);
    EXPECT_EQ(setQaDialog::getItemOffset(142), 0);
}

TEST_F(QaEditor, EntriesAreStoredInTheItemsFormAndWhatDoesNotParseStores0)
{
    struct Case {
        int offset;
        const char* typed;   // nullptr: Cancel
        QByteArray stored;
        const char* shown;
    };
    // Text that does not parse within the item's form stores 0: 70000 in two unsigned bytes,
    // "abc", −5 in an unsigned item, 2147483648 in a signed one, and the empty string. A one-byte
    // item keeps only the low byte, so 300 stores 300 − 256 = 44.
    const Case cases[] = {
        {2, "70000", QByteArray("\0\0", 2), "0"},
        {2, "65535", QByteArray("\xFF\xFF", 2), "65535"},
        {12, "300", QByteArray("\x2C", 1), "44"},
        {12, "abc", QByteArray("\0", 1), "0"},
        {156, "-5", QByteArray("\xFB\xFF\xFF\xFF", 4), "-5"},
        {144, "-5", QByteArray("\0\0\0\0", 4), "0"},
        {148, "4294967295", QByteArray("\xFF\xFF\xFF\xFF", 4), "4294967295"},
        {152, "2147483648", QByteArray("\0\0\0\0", 4), "0"},
        {36, "", QByteArray("\0", 1), "0"},
        {0, nullptr, QByteArray("\x34\x03", 2), "820"},     // Cancel changes nothing
        {176, "-100", QByteArray("\x9C\xFF\xFF\xFF", 4), "-100"},   // Enter on the preloaded text
    };
    setQaDialog editor(m_pHub);
    for (const Case& c : cases) {
        QString title;
        // Each keyboard opens titled with the item's name, which the loop checks.
        Edit(editor, c.offset, c.typed, &title);
        const int item = ItemAt(c.offset);
        EXPECT_EQ(title, setQaDialog::getItemName(item));
        // Only the item's own bytes are compared, so a store that spilled into a neighbour would
        // show up in a later case.
        EXPECT_EQ(editor.m_QaBlock.mid(c.offset, c.stored.size()), c.stored) << c.offset << " " << (c.typed ? c.typed : "cancel");
        EXPECT_EQ(Cell(editor, item / 2, item % 2 ? 3 : 1), QString::fromLatin1(c.shown));
    }
    // The end marker opens the keyboard and changes nothing.
    const QByteArray before = editor.m_QaBlock;
    // The end marker takes no value, so the block and its empty cell stay as they were.
    Edit(editor, 184, "5");
    EXPECT_EQ(editor.m_QaBlock, before);
    EXPECT_EQ(Cell(editor, 70, 3), "");
    // Nothing reached the file.
    EXPECT_EQ(ReadRootFile(QString::fromLatin1(kQaFile)), m_File);
}

TEST_F(QaEditor, SaveWritesTheWholeBlockSendsTheReloadAndCloses)
{
    setQaDialog editor(m_pHub);
    editor.show();
    // Byte 36 holds 36 from the fill; the edit makes it 9 in memory only.
    Edit(editor, 36, "9");
    QString asked;
    // A Cancel answer must leave the file untouched, the dialog open and nothing sent.
    AnswerSave(QMessageBox::Cancel, &asked);
    m_Server->ClearFrames();
    ButtonOf(&editor, "btSave")->click();
    EXPECT_EQ(asked, "<font size = 15> Do you want to save your changes? </font>");
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(ReadRootFile(QString::fromLatin1(kQaFile)), m_File);
    EXPECT_TRUE(Actions().empty());

    AnswerSave(QMessageBox::Save);
    ButtonOf(&editor, "btSave")->click();
    QByteArray expected = m_File;
    // A save writes the whole in-memory block, so the file differs from the original only at 36.
    expected[36] = 9;
    EXPECT_EQ(ReadRootFile(QString::fromLatin1(kQaFile)), expected);
    // After a successful save the screen asks the device to reload its settings once.
    EXPECT_EQ(Actions(), (std::vector<Step>{{CMD_DEV, DevSub_ReloadSettings, 0}}));
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(QaEditor, AShortFileShowsZerosAndAFailedSaveSaysSoAndSendsNothing)
{
    // A file only 3 bytes long: the editor pads the block with zeros to full size.
    WriteRootFile(QString::fromLatin1(kQaFile), QByteArray("\x34\x03\x10", 3));
    {
        setQaDialog editor(m_pHub);
        EXPECT_EQ(editor.m_QaBlock.size(), QA_BLOCK_SIZE);
        EXPECT_EQ(Cell(editor, 0, 1), "820");
        // The two-byte item at 2 reads the file's 0x10 and a padded 0, which gives 16.
        EXPECT_EQ(Cell(editor, 0, 3), "16");
        EXPECT_EQ(Cell(editor, 70, 1), "0");
    }

    // The folder cannot take a file: a file stands in its place.
    QFile::remove(tavo::path(QString::fromLatin1(kQaFile)));
    // With a plain file put in place of the folder, the QA file can neither be created nor read.
    QDir(tavo::path(QStringLiteral("/opt/prj"))).removeRecursively();
    WriteRootFile(QStringLiteral("/opt/prj"), "not a folder");
    setQaDialog editor(m_pHub);
    editor.show();
    // With no QA file readable, the block is all zeros.
    EXPECT_EQ(editor.m_QaBlock, QByteArray(QA_BLOCK_SIZE, '\0'));
    m_Server->ClearFrames();
    AnswerSave(QMessageBox::Save);
    QString shown;
    // Any message box is accepted and its text noted; the failure box appears after the question
    // is answered with Save.
    OnModalIf([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
              [&shown](QWidget* w) {
                  // the question first; the failure comes after it
                  auto* box = qobject_cast<QMessageBox*>(w);
                  shown = box->informativeText();
                  box->accept();
              });
    ButtonOf(&editor, "btSave")->click();
    // The failure box may come after the click returns, so the test waits for the text.
    EXPECT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, "<font size = 15> Failed to save QA file! </font>");
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(Actions().empty());
    // The blocking file goes, so later tests can create the folder again.
    QFile::remove(tavo::path(QStringLiteral("/opt/prj")));
}

// ---- serial number dialog ----------------------------------------------------------------

constexpr unsigned kFlashSize = 0x1000000;
constexpr unsigned kBlock = 0x10000;

class SerialDialog : public ServiceScreens
{
protected:
    void SetUp() override
    {
        ServiceScreens::SetUp();
        if (HasFatalFailure())
            return;
        MakeFlash();
        g_AppConfig.FactorySettings_load();
    }
    void TearDown() override
    {
        QFile::remove(QString::fromStdString(Flash()));
        QFile::remove(QString::fromStdString(Flash() + ".geometry"));
        QFile::remove(QString::fromStdString(Flash() + ".log"));
        ServiceScreens::TearDown();
    }
    static std::string Flash() { return tavo::path(QStringLiteral("/dev/mtd2")).toStdString(); }
    static void MakeFlash(unsigned flags = 0xC00)
    {
        QDir().mkpath(tavo::path(QStringLiteral("/dev")));
        CMtdStandInGeometry g;
        g.Size = kFlashSize;
        g.EraseSize = kBlock;
        g.Flags = flags;
        ASSERT_TRUE(tavo_mtd_standin_create(Flash(), g));
        // The creation log is dropped so LogCount sees only the erases and writes a test makes.
        QFile::remove(QString::fromStdString(Flash() + ".log"));
    }
    static QByteArray FlashBytes(qint64 offset, qint64 length)
    {
        QFile f(QString::fromStdString(Flash()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        f.seek(offset);
        return f.read(length);
    }
    static void FillFlash(qint64 offset, const QByteArray& bytes)
    {
        QFile f(QString::fromStdString(Flash()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(offset);
        f.write(bytes);
    }
    static int LogCount(const std::string& start)
    {
        int n = 0;
        // `rfind(start, 0) == 0` tests whether a line begins with `start`.
        for (const std::string& line : tavo_mtd_standin_log(Flash()))
            n += line.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }
    static QLineEdit* Entry(save_sn_dialog& d) { return d.findChild<QLineEdit*>("lineEdit"); }
    static QCheckBox* Box(save_sn_dialog& d, const char* name) { return d.findChild<QCheckBox*>(name); }
    // Answers the next message box by its button caption.
    static void AnswerQuestion(const char* caption, QString* asked = nullptr)
    {
        OnModal<QMessageBox>([caption, asked](QMessageBox* box) {
            if (asked != nullptr)
                *asked = box->informativeText();
            // Clicks the button whose caption matches.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QLatin1String(caption))
                    b->click();
        });
    }
};

TEST_F(SerialDialog, SaveWritesTheRecordIntoAFreshlyErasedBlockAndAsksForTheReload)
{
    struct Case {
        QByteArray serial;
        bool bmAdc;
        bool driverIc;
        QByteArray text;   // the 27 bytes at 0
    };
    const QByteArray s23(23, 'S');
    const QByteArray s30 = QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    // The text field is 27 bytes: "sn:", the serial and "\n", padded with zeros. A 23-character
    // serial fills it exactly (3 + 23 + 1), and a 30-character one is cut to 27 with no newline.
    const Case cases[] = {
        {"", false, false, QByteArray("sn:\n").leftJustified(27, '\0')},
        {"ABC", true, false, QByteArray("sn:ABC\n").leftJustified(27, '\0')},
        {s23, false, true, "sn:" + s23 + "\n"},
        {s30, true, true, ("sn:" + s30).left(27)},
    };
    // Bytes around and inside the block that a save must erase or keep.
    FillFlash(FACTORY_FLASH_OFFSET - 16, QByteArray(kBlock + 32, '\x5A'));
    for (const Case& c : cases) {
        save_sn_dialog dialog(m_pHub);
        Entry(dialog)->setText(QString::fromUtf8(c.serial));
        // A click toggles the box, so the test clicks only when its state differs from the case.
        if (Box(dialog, "checkBox")->isChecked() != c.bmAdc)
            Box(dialog, "checkBox")->click();
        if (Box(dialog, "chkDriverICType")->isChecked() != c.driverIc)
            Box(dialog, "chkDriverICType")->click();
        m_Server->ClearFrames();
        ButtonOf(&dialog, "pushButton_2")->click();
        const QByteArray record = FlashBytes(FACTORY_FLASH_OFFSET, FACTORY_FLASH_SIZE);
        // Byte 27 holds the black-mark flag, byte 28 the driver flag, and the rest of the record
        // is zero.
        EXPECT_EQ(record.left(27), c.text) << c.serial.constData();
        EXPECT_EQ(record.at(27), c.bmAdc ? 1 : 0);
        EXPECT_EQ(record.at(28), c.driverIc ? 1 : 0);
        EXPECT_EQ(record.mid(29), QByteArray(FACTORY_FLASH_SIZE - 29, '\0'));
        // The rest of the block reads as erased, while the 0x5A bytes just outside it show that
        // the erase kept to one block.
        EXPECT_EQ(FlashBytes(FACTORY_FLASH_OFFSET + FACTORY_FLASH_SIZE, kBlock - FACTORY_FLASH_SIZE),
                  QByteArray(kBlock - FACTORY_FLASH_SIZE, '\xFF'));
        EXPECT_EQ(FlashBytes(FACTORY_FLASH_OFFSET - 16, 16), QByteArray(16, '\x5A'));
        EXPECT_EQ(FlashBytes(FACTORY_FLASH_OFFSET + kBlock, 16), QByteArray(16, '\x5A'));
        // The program's copy carries the new serial at once.
        EXPECT_EQ(QByteArray(g_AppConfig.m_FactoryFlash.serial, 27), c.text);
        // Saving by button asks the device to reload its settings.
        EXPECT_EQ(Actions(), (std::vector<Step>{{CMD_DEV, DevSub_ReloadSettings, 0}}));
    }
    // Each of the four saves logs exactly one block erase and one write.
    EXPECT_EQ(LogCount("erase 0xcf0000 0x10000 ok"), 4);
    EXPECT_EQ(LogCount("write 0xcf0000 0x800 ok"), 4);
}

TEST_F(SerialDialog, OpeningAndSavingRewritesTheSameBytesAndTheFormShowsTheStoredRecord)
{
    {
        save_sn_dialog dialog(m_pHub);
        Entry(dialog)->setText(QString::fromUtf8("TV-2026-0001"));
        Box(dialog, "checkBox")->click();
        ButtonOf(&dialog, "pushButton_2")->click();
    }
    // The whole block is kept so the second save can be compared byte for byte.
    const QByteArray first = FlashBytes(FACTORY_FLASH_OFFSET, kBlock);
    // A new start reads the record.
    g_AppConfig = settings_app();
    // A fresh settings object loaded from flash stands for a new start of the program.
    g_AppConfig.FactorySettings_load();
    save_sn_dialog dialog(m_pHub);
    EXPECT_EQ(Entry(dialog)->text(), "TV-2026-0001");
    EXPECT_TRUE(Box(dialog, "checkBox")->isChecked());
    EXPECT_FALSE(Box(dialog, "chkDriverICType")->isChecked());
    ButtonOf(&dialog, "pushButton_2")->click();
    // Saving what the form read back writes the same block.
    EXPECT_EQ(FlashBytes(FACTORY_FLASH_OFFSET, kBlock), first);

    // Clear empties the entry.
    ButtonOf(&dialog, "pushButton_3")->click();
    EXPECT_EQ(Entry(dialog)->text(), "");
}

TEST_F(SerialDialog, EnterAsksFirstAndSavesWithoutTheReload)
{
    save_sn_dialog dialog(m_pHub);
    Entry(dialog)->setText("XY7");
    QString asked;
    AnswerQuestion("Cancel", &asked);
    m_Server->ClearFrames();
    // Return in the entry asks first; Cancel must leave the flash with no erase and no write.
    QTest::keyClick(Entry(dialog), Qt::Key_Return);
    EXPECT_EQ(asked, "<font size = 15> Do you want to save S/N? </font>");
    EXPECT_EQ(LogCount("write"), 0);
    EXPECT_EQ(LogCount("erase"), 0);

    AnswerQuestion("Save");
    QTest::keyClick(Entry(dialog), Qt::Key_Return);
    const QByteArray byEnter = FlashBytes(FACTORY_FLASH_OFFSET, FACTORY_FLASH_SIZE);
    EXPECT_EQ(byEnter.left(7), QByteArray("sn:XY7\n"));
    // Saved through Return, the record is written but no reload is requested.
    EXPECT_TRUE(Actions().empty());

    // The save button writes the same record.
    ButtonOf(&dialog, "pushButton_2")->click();
    // The button writes the same record as the Return path.
    EXPECT_EQ(FlashBytes(FACTORY_FLASH_OFFSET, FACTORY_FLASH_SIZE), byEnter);
}

TEST_F(SerialDialog, ACheckBoxThenCloseChangesTheCopyOnly)
{
    const QByteArray before = FlashBytes(FACTORY_FLASH_OFFSET, FACTORY_FLASH_SIZE);
    save_sn_dialog dialog(m_pHub);
    dialog.show();
    Box(dialog, "checkBox")->click();
    Box(dialog, "chkDriverICType")->click();
    // Each box changes the in-memory factory copy at once, with no write to flash.
    EXPECT_EQ(g_AppConfig.m_FactoryFlash.bm_adc, 1);
    EXPECT_EQ(g_AppConfig.m_FactoryFlash.driver_ic, 1);
    ButtonOf(&dialog, "pushButton")->click();
    EXPECT_FALSE(dialog.isVisible());
    // Close hides the dialog and leaves the flash as it was.
    EXPECT_EQ(FlashBytes(FACTORY_FLASH_OFFSET, FACTORY_FLASH_SIZE), before);
    EXPECT_EQ(LogCount("write"), 0);
    EXPECT_EQ(LogCount("erase"), 0);
    // The box still changes the copy after the dialog is hidden.
    Box(dialog, "checkBox")->click();
    EXPECT_EQ(g_AppConfig.m_FactoryFlash.bm_adc, 0);
}

TEST_F(SerialDialog, AFlashThatCannotBeUsedOrRefusesShowsTheFailureAndSendsNothing)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        // The read-only case may log an erase, so only the other cases also require no erase.
        bool touched;   // erase or write requests reach the flash
    };
    const Case cases[] = {
        {"no partition", [] { QFile::remove(QString::fromStdString(Flash())); }, false},
        {"no geometry", [] { QFile::remove(QString::fromStdString(Flash() + ".geometry")); }, false},
        {"read-only", [] { MakeFlash(0x800); }, true},
    };
    for (const Case& c : cases) {
        MakeFlash();
        c.prepare();
        save_sn_dialog dialog(m_pHub);
        Entry(dialog)->setText("N1");
        QString shown;
        // The failure box is answered by its OK button, and its text is kept for the check.
        AnswerQuestion("OK", &shown);
        m_Server->ClearFrames();
        ButtonOf(&dialog, "pushButton_2")->click();
        EXPECT_EQ(shown, "<font size = 15> Failed to save S/N! </font>") << c.what;
        EXPECT_TRUE(Actions().empty()) << c.what;
        EXPECT_EQ(LogCount("write"), 0) << c.what;
        if (!c.touched) {
            EXPECT_EQ(LogCount("erase"), 0) << c.what;
        }
    }
}

}  // namespace
