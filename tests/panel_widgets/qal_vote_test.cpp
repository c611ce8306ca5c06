// The ballot edition's main window and its menu against the fake print
// server: the first requests, the status poll and the firmware retry, the
// Korean status lines, the summary line and the ink gauges for tables of
// replies, the media request on paper changes, the firmware line, the two
// buttons, the hidden corner, and the frames each menu button sends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <memory>
#include <string>

#include "access_code_driver.h"
#include "cdialog_menu.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_qal_menu.h"
#include "dialog_qal_vote.h"
#include "fake_server_screen.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "printer_test.h"
#include "protocol_printer.h"
#include "sensor_test.h"
#include "settings_app.h"
#include "setqadialog.h"
#include "tavo_path.h"

namespace {

constexpr int DIVISOR = 100;   // the 1 s poll every 10 ms
constexpr int EDITION_BALLOT = 5;
constexpr Qt::WindowFlags kServiceFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

void WriteStoredFirmware(const QString& version)
{
    QSettings fw(tavo::path(QStringLiteral("/home/root/fw.ini")), QSettings::IniFormat);
    fw.setValue(QStringLiteral("FWINFO/VERSION"), version);
    fw.sync();
}

// The screen is started by each test (StartScreen or StartQuiet), the
// server listening first.
class BallotScreen : public CFakeServerScreen<Dialog_qal_vote, DIVISOR>
{
protected:
    void SetUp() override
    {
        g_AppConfig = settings_app();
        g_AppConfig.m_iVendor = EDITION_BALLOT;
        g_AppConfig.Settings_save();
        WriteStoredFirmware(QStringLiteral("20261201"));
        Prepare();
    }
    void TearDown() override
    {
        CFakeServerScreen::TearDown();
        g_AppConfig = settings_app();
        g_AppConfig.Settings_save();
    }
    void StartScreen() override
    {
        ASSERT_TRUE(m_Server->Listen());
        ASSERT_NO_FATAL_FAILURE(CFakeServerScreen::StartScreen());
    }
    // Shows `body` as the print server's status reply and waits until the
    // screen has taken it.
    void Reply(const _GetStatus2Body_& body)
    {
        m_Server->Send(CFakePrintServer::StatusReply(body));
        ASSERT_TRUE(WaitUntil([&] { return std::memcmp(&m_pScreen->m_StatusBody, &body, sizeof body) == 0; }));
    }
    QString Text(const char* name) const { return Child<QLabel>(name)->text(); }
    QString Style(const char* name) const { return Child<QLabel>(name)->styleSheet(); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(name); }
    template <typename T>
    T* Child(const char* name) const
    {
        T* child = m_pScreen->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // True when the screen passed the press on to its base class (which
    // ignores it).
    bool PressAt(qreal x, qreal y)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pScreen, &press);
        return !press.isAccepted();
    }
    // Commands of the frames since the last ClearFrames, without the poll's
    // and the firmware retries'; the next poll marks the end of what an
    // action sent.
    QList<CFakeFrame> Sent()
    {
        m_Server->WaitForNext(CMD_GETSTATUS1);
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : m_Server->Frames()) {
            if (f.Command() != CMD_GETSTATUS1 && f.Command() != CMD_GET_FWVERSION)
                out << f;
        }
        return out;
    }
};

// ---- construction and the link ----------------------------------------------------

TEST_F(BallotScreen, StartsWithTheFormAndCheckingTexts)
{
    StartScreen();
    EXPECT_EQ(g_qal_me, m_pScreen);
    EXPECT_EQ(m_pScreen->size(), QSize(1024, 600));
    EXPECT_EQ(m_pScreen->windowTitle(), "Dialog");
    EXPECT_EQ(Text("lbl_InkStatus"), "잉크     : 검사 중...");
    EXPECT_EQ(Text("lbl_PaperStatus"), "용지     : 검사 중...");
    EXPECT_EQ(Text("lbl_PrinterStatus"), "발급기    : 검사 중...");
    EXPECT_EQ(Text("lblStatus_Big"), "프린터 상태");
    EXPECT_EQ(Text("lblC"), "C");
    EXPECT_EQ(Text("lblM"), "M");
    EXPECT_EQ(Text("lblY"), "Y");
    EXPECT_EQ(Text("lblUpdateDate"), "FW Build Date : 20261201");
    EXPECT_EQ(Style("lblUpdateDate"), "QLabel{background-color: rgba(0, 0, 0, 0%);}");
    EXPECT_EQ(Button("btnFWUpdate")->text(), "설   정");
    EXPECT_EQ(Button("btnMenu")->text(), "메   뉴");
    EXPECT_TRUE(Button("btnFWUpdate")->isVisible());
    EXPECT_EQ(Child<QLabel>("lblStatus_Big")->geometry(), QRect(50, 140, 921, 211));
    EXPECT_EQ(Child<QLabel>("label")->styleSheet(), "image: url(:/img_qalvote/qal_vote_logo2.png);");
    QPixmap logo(QStringLiteral(":/img_qalvote/qal_vote_logo2.png"));
    EXPECT_EQ(logo.size(), QSize(1300, 500)) << "the logo is in the program";
}

TEST_F(BallotScreen, FirstRequestsThenTheFirmwareRetryUntilItsReply)
{
    StartScreen();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_FWVERSION, 3)) << "retried while unanswered";
    QList<uint32_t> first;
    for (const CFakeFrame& f : m_Server->Frames()) {
        if (f.Command() != CMD_GETSTATUS1)
            first << f.Command();
    }
    const QList<uint32_t> expected = {CMD_GET_FWVERSION, CMD_GET_IF_SETTINGS, CMD_GET_PRINTER_SETTINGS,
                                      CMD_GET_MEDIAINFO, CMD_GET_FWVERSION, CMD_GET_FWVERSION};
    EXPECT_EQ(first.mid(0, 6), expected);
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_IF_SETTINGS).size(), 1);

    // The stored version stays until the reply replaces it.
    EXPECT_EQ(Text("lblUpdateDate"), "FW Build Date : 20261201");
    _FwVersionInfo_ version{};
    std::strcpy(version.FwVersion, "TV-%1-2.4.1");
    version.Vendor = 5;
    CLogLines log;
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, version));
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bFwVersionShown == 1; }));
    EXPECT_EQ(Text("lblUpdateDate"), "FW Build Date : TV-%1-2.4.1") << "the text only, as it came";
    ASSERT_TRUE(WaitUntil([&] { return log.Count("[APP][INFO]timercb_InitSettings: End INIT Settings") == 1; }));
    const int asked = m_Server->FramesOf(CMD_GET_FWVERSION).size();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, m_Server->FramesOf(CMD_GETSTATUS1).size() + 5));
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_FWVERSION).size(), asked) << "no retry after the reply";
}

TEST_F(BallotScreen, AStoredVersionOfMoreThan24CharactersShowsBare)
{
    struct Case {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {{"123456789012345678901234", "FW Build Date : 123456789012345678901234"},
                          {"1234567890123456789012345", "1234567890123456789012345"}};
    for (const Case& c : cases) {
        WriteStoredFirmware(QString::fromLatin1(c.stored));
        m_Server = std::make_unique<CFakePrintServer>();
        delete m_pScreen;
        m_pScreen = nullptr;
        StartScreen();
        EXPECT_EQ(Text("lblUpdateDate"), c.shown);
        _FwVersionInfo_ version{};
        std::strcpy(version.FwVersion, "TV-2.4.1");
        m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, version));
        EXPECT_TRUE(WaitUntil([&] { return Text("lblUpdateDate") == "FW Build Date : TV-2.4.1"; }))
            << Text("lblUpdateDate").toStdString();
    }
}

TEST_F(BallotScreen, StatusPollOncePerPeriodAndWithoutAConnectionTheScreenSaysSo)
{
    // No print server: the poll's frames are dropped with one log line, and
    // the status lines and the large line say that the print server is not
    // there (in the edition's Korean).
    CLogLines log;
    m_pScreen = new Dialog_qal_vote(nullptr);
    m_pScreen->show();
    // The link's own state: the poll's log line says only that the socket
    // was not open when it wrote.
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->LinkState() == LINK_LOST; }));
    EXPECT_EQ(m_pScreen->m_bConnected, 0);
    const QString lost = LinkStateText(LINK_LOST);
    EXPECT_EQ(lost, QString::fromUtf8("프린트 서버와 연결이 끊겼습니다 - 다시 연결 중..."));
    EXPECT_EQ(Text("lbl_PrinterStatus"), lost);
    EXPECT_EQ(Text("lblStatus_Big"), lost);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("[APP][ERROR]SendDataToPrinter:  Client is not open") >= 1; }));
    m_pScreen->timer_update_printer_status();
    EXPECT_EQ(log.Count("[APP][ERROR]SendDataToPrinter:  Client is not open"), 1);

    // Connected: status requests, one a period. The clock starts before the
    // screen, whose first request is a period after it is made: the 21st
    // cannot have been sent before 21 periods, however late the server reads
    // the frames (timed from the first frame read, a late read of it
    // shortened the span). Twenty periods leave room for the connection
    // while two requests a period still fall short.
    delete m_pScreen;
    m_pScreen = nullptr;
    QElapsedTimer clock;
    clock.start();
    StartScreen();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 21));
    EXPECT_GE(clock.elapsed(), 20 * 1000 / DIVISOR);
}

// ---- status -----------------------------------------------------------------------

TEST_F(BallotScreen, StatusLinesAndSummaryLineForATableOfReplies)
{
    struct Case {
        _GetStatus2Body_ body;
        const char* printer;
        const char* ink;
        const char* paper;
        const char* big;
        bool red;
    };
    const Case cases[] = {
        {StatusBody(4, 1, 1, 0x81), "발급기     : 오 류(81|커버|용지없음)", "잉크      : 정상", "용지      : 용지 정상", "에러 발생",
         true},
        {StatusBody(3, 1, 1), "발급기     : 오 류", "잉크      : 정상", "용지      : 용지 정상", "에러 발생", false},
        {StatusBody(3, 1, 1, 0x81), "발급기     : 오 류", "잉크      : 정상", "용지      : 용지 정상", "에러 발생", false},
        {StatusBody(4, 1, 1), "발급기     : 오 류", "잉크      : 정상", "용지      : 용지 정상", "에러 발생", true},
        {StatusBody(1, 1, 1), "발급기     : 정상", "잉크      : 정상", "용지      : 용지 정상", "인 쇄 대 기 중", false},
        {StatusBody(2, 1, 2), "발급기     : 인쇄 중", "잉크      : 정상", "용지      : 용지 정상", "인 쇄 중", false},
        {StatusBody(1, 2, 1), "발급기     : 정상", "잉크      : 잉크 교체 필요", "용지      : 용지 정상", "잉크 교체 필요",
         true},
        {StatusBody(1, 3, 0), "발급기     : 정상", "잉크      : 카트리지 설치 실패", "용지      : 용지 없음",
         "카트리지 설치 실패", true},
        {StatusBody(1, 1, 0), "발급기     : 정상", "잉크      : 정상", "용지      : 용지 없음", "롤용지 교체 필요", true},
        {StatusBody(1, 1, 5), "발급기     : 정상", "잉크      : 정상", "용지      : 용지 거의 없음", "용지 거의 없음", true},
        {StatusBody(5, 1, 1), "발급기     : 용지 없음", "잉크      : 정상", "용지      : 용지 정상", "롤용지 교체 필요", true},
        {StatusBody(7, 1, 10), "발급기     : 커버 열림", "잉크      : 정상", "용지      : 커버 열림", "커버 열림", true},
        {StatusBody(12, 2, 1), "발급기     : 헤드 청소 중", "잉크      : 잉크 교체 필요", "용지      : 용지 정상", "헤드 청소 중",
         true},
        {StatusBody(8, 9, 11), "발급기     : Unknwon8", "잉크      : Unknwon", "용지      : Unknwon", "Unknwon8", false},
    };
    StartQuiet();
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Reply(c.body));
        EXPECT_EQ(Text("lbl_PrinterStatus"), c.printer);
        EXPECT_EQ(Text("lbl_InkStatus"), c.ink) << c.printer;
        EXPECT_EQ(Text("lbl_PaperStatus"), c.paper) << c.printer;
        EXPECT_EQ(Text("lblStatus_Big"), c.big) << c.printer;
        EXPECT_EQ(Style("lblStatus_Big"), c.red ? "QLabel{background-color : white; color:red;}"
                                                : "QLabel{background-color : white; color:black;}")
            << c.printer << " " << c.big;
        EXPECT_EQ(Button("btnMenu")->isEnabled(), c.body.PrinterState != 2) << c.printer;
        EXPECT_TRUE(Button("btnFWUpdate")->isEnabled()) << "the system menu stays open";
    }
}

TEST_F(BallotScreen, InkGaugesForATableOfLevels)
{
    struct Gauge {
        uint32_t percent;
        const char* top;    // where the colour starts
        const char* text;
    };
    struct Case {
        uint8_t ink;
        Gauge c, m, y;
    };
    const Gauge full = {100, "0.00", "<font color:black> 100% </font>"};
    const Gauge half = {50, "0.50", "<font color:black> 50% </font>"};
    // The level is read through a single-precision fraction and cut to a
    // whole number: 2, 35 and 57 come out one lower, 1 as empty.
    const Case cases[] = {
        {1, full, half, {0, "1.00", "<font color:red> E </font>"}},
        {1, {150, "0.00", "<font color:black> 100% </font>"}, {1, "0.99", "<font color:red> E </font>"},
         {2, "0.98", "<font color:black> 1% </font>"}},
        {1, {99, "0.01", "<font color:black> 99% </font>"}, {35, "0.65", "<font color:black> 34% </font>"},
         {57, "0.43", "<font color:black> 56% </font>"}},
        // Ink not normal: all white and "E", whatever the levels.
        {0, {80, "1.00", "<font color:red> E </font>"}, {80, "1.00", "<font color:red> E </font>"},
         {80, "1.00", "<font color:red> E </font>"}},
        {2, {100, "1.00", "<font color:red> E </font>"}, {50, "1.00", "<font color:red> E </font>"},
         {1, "1.00", "<font color:red> E </font>"}},
        {4, {100, "1.00", "<font color:red> E </font>"}, {100, "1.00", "<font color:red> E </font>"},
         {100, "1.00", "<font color:red> E </font>"}},
    };
    StartQuiet();
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Reply(StatusBody(1, c.ink, 1, 0, c.c.percent, c.m.percent, c.y.percent)));
        const std::pair<const char*, Gauge> gauges[] = {{"lblC", c.c}, {"lblM", c.m}, {"lblY", c.y}};
        for (const auto& g : gauges) {
            const std::string which = std::string(g.first) + " ink " + std::to_string(c.ink) + " at " +
                                      std::to_string(g.second.percent);
            EXPECT_EQ(Text(g.first), g.second.text) << which;
            EXPECT_TRUE(Style(g.first).contains(QStringLiteral("x1:0 y1:%1, x2:0 y2:1").arg(g.second.top)))
                << which << " " << Style(g.first).toStdString();
        }
    }
    EXPECT_EQ(Style("lblC"), InkBarStyle(QStringLiteral("1.00"), "cyan"));
    EXPECT_EQ(Style("lblM"), InkBarStyle(QStringLiteral("1.00"), "magenta"));
    EXPECT_EQ(Style("lblY"), InkBarStyle(QStringLiteral("1.00"), "yellow"));
}

TEST_F(BallotScreen, PaperBackAsksForMediaOnce)
{
    StartQuiet();
    struct Step {
        uint8_t paper;
        int asks;
    };
    // From the zero-filled copy: 0 no, 0->1 asks, 1->1 no, 1->2 asks, 2->5 no, 5->1 asks.
    const Step steps[] = {{0, 0}, {1, 1}, {1, 0}, {2, 1}, {5, 0}, {1, 1}};
    for (const Step& s : steps) {
        m_Server->ClearFrames();
        ASSERT_NO_FATAL_FAILURE(Reply(StatusBody(1, 1, s.paper)));
        // the reply's request, if any, is ahead of the next poll
        ASSERT_TRUE(m_Server->WaitForNext(CMD_GETSTATUS1));
        EXPECT_EQ(m_Server->FramesOf(CMD_GET_MEDIAINFO).size(), s.asks) << int(s.paper);
    }
}

// ---- buttons ------------------------------------------------------------------------

TEST_F(BallotScreen, TheButtonsOpenTheSystemMenuAndTheBallotMenu)
{
    StartQuiet();
    bool seen = false;
    OnModal<CDialog_Menu>([&](CDialog_Menu* menu) {
        seen = true;
        EXPECT_EQ(menu->parentWidget(), m_pScreen);
        menu->close();
    });
    QTest::mouseClick(Button("btnFWUpdate"), Qt::LeftButton);
    EXPECT_TRUE(seen);

    seen = false;
    OnModal<dialog_qal_menu>([&](dialog_qal_menu* menu) {
        seen = true;
        EXPECT_EQ(menu->parentWidget(), m_pScreen);
        QTest::mouseClick(menu->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    });
    QTest::mouseClick(Button("btnMenu"), Qt::LeftButton);
    EXPECT_TRUE(seen);

    // While printing the ballot menu does not open.
    ASSERT_NO_FATAL_FAILURE(Reply(StatusBody(2, 1, 1)));
    QTest::mouseClick(Button("btnMenu"), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_NO_FATAL_FAILURE(Reply(StatusBody(1, 1, 1)));
    EXPECT_TRUE(Button("btnMenu")->isEnabled());
}

// ---- hidden corner ------------------------------------------------------------------

void CloseServiceScreen(QWidget* screen)
{
    // Each screen's own way back to the main screen.
    const std::string name = screen->metaObject()->className();
    const char* close = name == "printer_test" || name == "sensor_test" ? "pushButton"
                        : name == "setQaDialog"                          ? "btClose"
                                                                         : "btnClose";
    auto* button = screen->findChild<QPushButton*>(QString::fromLatin1(close));
    if (button == nullptr) {
        ADD_FAILURE() << name << ": no " << close;
        screen->close();   // the test must not stay in its exec()
        return;
    }
    button->click();
}

TEST_F(BallotScreen, TenCornerPressesOpenTheCodeDialogAndTheGrantedScreen)
{
    StartQuiet();
    // Bring the counter to 0 through one pass of the dialog.
    bool opened = false;
    AnswerPassword(QString(), &opened);
    while (Dialog_qal_vote::CornerPressCount() != 0 || !opened)
        PressAt(0, 599);

    struct Case {
        const char* code;
        const char* screen;   // class that must open, or nullptr
    };
    const Case cases[] = {{"58204", "sensor_test"}, {"0416", "setQaDialog"}, {"7391", "printer_test"}, {"1234", nullptr}};
    for (const Case& c : cases) {
        // Nine in the corner (its edges), presses elsewhere neither count nor reset.
        const QPointF corner[] = {{99, 451}, {0, 599}, {99.4, 450.6}, {50, 500}};
        for (int i = 0; i < 9; ++i)
            EXPECT_TRUE(PressAt(corner[i % 4].x(), corner[i % 4].y())) << "passed on";
        for (const QPointF& elsewhere : {QPointF(100, 599), QPointF(99, 450), QPointF(99.6, 500), QPointF(500, 300)})
            EXPECT_TRUE(PressAt(elsewhere.x(), elsewhere.y())) << "passed on";
        EXPECT_EQ(Dialog_qal_vote::CornerPressCount(), 9);

        opened = false;
        QString shown;
        AnswerPassword(QString::fromLatin1(c.code), &opened);
        if (c.screen != nullptr) {
            OnServiceScreen(&shown, [&](QWidget* screen) {
                EXPECT_EQ(screen->windowFlags() & kServiceFlags, kServiceFlags) << c.screen;
                EXPECT_EQ(screen->parentWidget(), m_pScreen) << c.screen;
                CloseServiceScreen(screen);
            });
        }
        PressAt(10, 590);
        EXPECT_TRUE(opened) << c.code;
        EXPECT_EQ(Dialog_qal_vote::CornerPressCount(), 0);
        EXPECT_EQ(shown, QString::fromLatin1(c.screen != nullptr ? c.screen : "")) << c.code;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// ---- the ballot menu ----------------------------------------------------------------

class BallotMenu : public BallotScreen
{
protected:
    void SetUp() override
    {
        BallotScreen::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartQuiet());
        m_pMenu = std::make_unique<dialog_qal_menu>(m_pScreen);
    }
    void TearDown() override
    {
        m_pMenu.reset();
        BallotScreen::TearDown();
    }
    // The last status reply the link holds says `state`.
    void State(uint8_t state)
    {
        ASSERT_NO_FATAL_FAILURE(Reply(StatusBody(state, 1, 1)));
        // the media request of the paper change is ahead of the next poll
        ASSERT_TRUE(m_Server->WaitForNext(CMD_GETSTATUS1));
        m_Server->ClearFrames();
    }
    QList<uint32_t> Press(const char* button)
    {
        m_Server->ClearFrames();
        QTest::mouseClick(m_pMenu->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        QList<uint32_t> commands;
        for (const CFakeFrame& f : Sent())
            commands << f.Command();
        return commands;
    }

    std::unique_ptr<dialog_qal_menu> m_pMenu;
};

TEST_F(BallotMenu, FormAndCaptions)
{
    EXPECT_EQ(m_pMenu->size(), QSize(310, 430));
    EXPECT_EQ(m_pMenu->windowTitle(), "Dialog");
    struct Case {
        const char* name;
        const char* caption;
        int y;
    };
    const Case cases[] = {{"btnPaperRemove", "용지 제거", 10},
                          {"btnHeadClean", "헤드 청소", 90},
                          {"btnPaperCutandAlignment", "용지 이송 커팅/정렬", 170},
                          {"btnPrinterCheck", "발급기 검사", 250},
                          {"btnClose", "닫기", 350}};
    for (const Case& c : cases) {
        auto* button = m_pMenu->findChild<QPushButton*>(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->text(), c.caption);
        EXPECT_EQ(button->geometry(), QRect(20, c.y, 271, 71)) << c.name;
    }
}

TEST_F(BallotMenu, EachButtonSendsItsRequestAndTwoPressesSendTwice)
{
    struct Case {
        const char* button;
        QList<uint32_t> sent;
    };
    const Case cases[] = {{"btnPaperRemove", {CMD_EJECT_PAPER}},
                          {"btnHeadClean", {CMD_HEAD_CLEANING}},
                          {"btnPaperCutandAlignment", {CMD_DEV}},
                          {"btnPrinterCheck", {CMD_STOPPRINTING, CMD_CHECK_PRINTER}}};
    ASSERT_NO_FATAL_FAILURE(State(1));
    for (const Case& c : cases) {
        EXPECT_EQ(Press(c.button), c.sent) << c.button;
        EXPECT_EQ(Press(c.button), c.sent) << c.button << " again";
    }
    EXPECT_TRUE(m_pMenu->findChild<QPushButton*>("btnClose")->isEnabled()) << "the menu stays";
}

TEST_F(BallotMenu, FeedCutAndAlignIsOneDeviceActionOne)
{
    ASSERT_NO_FATAL_FAILURE(State(1));
    m_Server->ClearFrames();
    QTest::mouseClick(m_pMenu->findChild<QPushButton*>("btnPaperCutandAlignment"), Qt::LeftButton);
    const QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    const CFakeFrame& frame = sent.first();
    EXPECT_EQ(frame.Command(), uint32_t(CMD_DEV));
    EXPECT_EQ(frame.Word(0), uint32_t(DevSub_DoAction));
    EXPECT_EQ(frame.Word(1), 1U);
    for (int i = 2; i < 28; ++i)
        EXPECT_EQ(frame.Word(i), 0U) << "body word " << i;
}

TEST_F(BallotMenu, WhilePrintingOnlyThePrinterCheckSends)
{
    ASSERT_NO_FATAL_FAILURE(State(2));
    CLogLines log;
    for (const char* button : {"btnPaperRemove", "btnHeadClean", "btnPaperCutandAlignment"})
        EXPECT_EQ(Press(button), QList<uint32_t>()) << button;
    EXPECT_EQ(log.Count("PRINTER is PRINTING!\n"), 3);

    // Stop, a second's pause in the GUI thread, then the check.
    m_Server->ClearFrames();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(m_pMenu->findChild<QPushButton*>("btnPrinterCheck"), Qt::LeftButton);
    EXPECT_GE(clock.elapsed(), 1000 / DIVISOR);
    const QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).Command(), uint32_t(CMD_STOPPRINTING));
    EXPECT_EQ(sent.at(1).Command(), uint32_t(CMD_CHECK_PRINTER));
    EXPECT_EQ(log.Count("Printing Stop!"), 1);
}

}  // namespace
