// The standard main screen against the fake print server: the status lines
// and ink bars for a table of replies, the network and firmware lines, the
// frame each printer button sends, the screens the other buttons open, and
// the hidden corner with the access-code dialog.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>

#include "access_code_driver.h"
#include "cdialog_menu.h"
#include "cdialog_password.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_demo_menu.h"
#include "dialog_vyxvotelogo.h"
#include "fake_server_screen.h"
#include "imagedialog.h"
#include "keyboard.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "printer_test.h"
#include "protocol_printer.h"
#include "sensor_test.h"
#include "settings_app.h"
#include "setqadialog.h"
#include "tavo_path.h"
#include "vorellineedit.h"
#include "widget.h"

namespace {

// Template argument passed to CFakeServerScreen together with Widget, the screen class under test.
constexpr int DIVISOR = 100;
// Tests check windowFlags() & kServiceFlags == kServiceFlags, so a screen passes when it carries
// at least these three flags. Extra flags do not fail the check.
constexpr Qt::WindowFlags kServiceFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

// The fixture takes m_Server and m_pScreen from CFakeServerScreen. SetUp only prepares the fake
// server and starts it listening, so each test can set replies or globals before its own
// StartScreen builds the screen.
class MainScreen : public CFakeServerScreen<Widget, DIVISOR>
{
protected:
    // The screen is started by each test (StartScreen).
    void SetUp() override
    {
        // g_AppConfig is global and tests change it (vendor 5 in the status-box test, vendor
        // function 3 in the logo test). Resetting both here keeps one test's texts and start-up
        // logo out of the next.
        g_AppConfig.m_iVendor = 0;
        g_AppConfig.m_iVendorFunction = 0;
        Prepare();
        // An ASSERT in SetUp ends the test before its body runs, so no test talks to a server that
        // is not listening.
        ASSERT_TRUE(m_Server->Listen());
    }
    // These helpers look the child up by object name on every call and dereference the result
    // directly. Each name used must exist on the form.
    QString Text(const char* name) const { return m_pScreen->findChild<QLabel*>(name)->text(); }
    QString Style(const char* name) const { return m_pScreen->findChild<QLabel*>(name)->styleSheet(); }
    QPushButton* Button(const char* name) const { return m_pScreen->findChild<QPushButton*>(name); }
    // Sends a press only, with no release, in the screen's own coordinates. The hidden-corner
    // counter counts these presses.
    void PressAt(int x, int y) { QTest::mousePress(m_pScreen, Qt::LeftButton, {}, QPoint(x, y)); }
};

// ---- status lines ---------------------------------------------------------------

TEST_F(MainScreen, StartsWithCheckingTextsAndTheDeveloperAndLogoButtonsHidden)
{
    StartScreen();
    // These are the texts shown before any status reply has reached the screen.
    EXPECT_EQ(Text("lbl_InkStatus"), "INK : checking...");
    EXPECT_EQ(Text("lbl_PaperStatus"), "PAPER : checking...");
    EXPECT_EQ(Text("lbl_PrinterStatus"), "PRINTER : checking...");
    EXPECT_EQ(Text("lblUpdateDate"), "FW Build Date : Checking...");
    // pushButton is the developer button and btnVyxLogo the logo button. Both stay hidden until a
    // menu grants access or the logo function is set.
    EXPECT_FALSE(Button("pushButton")->isVisible());
    EXPECT_FALSE(Button("btnVyxLogo")->isVisible());
    EXPECT_TRUE(m_pScreen->findChild<QLabel*>("lblC")->isVisible());
    EXPECT_EQ(m_pScreen->size(), QSize(1024, 600));
    EXPECT_EQ(m_pScreen->windowTitle(), "Widget");
    EXPECT_EQ(m_pScreen->PrinterState(), 0) << "not ready until the first status reply";
}

TEST_F(MainScreen, KoreanChosenStartsInKoreanAndShowsTheStatusInKorean)
{
    // The language is set before StartScreen because the captions checked below are set when the
    // screen is built.
    g_AppConfig.m_iLanguage = 1;
    struct English {
        // The destructor puts the language back to 0 even when an ASSERT leaves the test early, so
        // later tests start in English.
        ~English() { g_AppConfig.m_iLanguage = 0; }
    } english;
    StartScreen();
    EXPECT_EQ(Text("lbl_InkStatus"), "잉크 : 확인 중...");
    EXPECT_EQ(Text("lbl_PaperStatus"), "용지 : 확인 중...");
    EXPECT_EQ(Text("lbl_PrinterStatus"), "프린터 : 확인 중...");
    EXPECT_EQ(Text("lblUpdateDate"), "펌웨어 빌드 날짜 : 확인 중...");
    const std::pair<const char*, const char*> buttons[] = {
        {"btnMenu", "메뉴"},          {"btnHeadCleaning", "헤드 청소"}, {"btnInstallInk", "잉크 설치"},
        {"btnFeed", "급지"},          {"btnCutPaper", "절단"},          {"btnCheckPrinter", "프린터 점검"},
        {"btFeed_Cut", "급지+절단"}, {"btnStopPrinting", "인쇄 중지"}, {"btImage", "이미지\n인쇄"},
    };
    // Each button's caption is compared in turn. The button name is streamed so a mismatch names
    // the failing button.
    for (const auto& b : buttons)
        EXPECT_EQ(Button(b.first)->text(), QString::fromUtf8(b.second)) << b.first;
    EXPECT_EQ(m_pScreen->findChild<QGroupBox*>("groupBox")->title(), "상태");

    // Status 4 shows as an error, ink byte 0 as no cartridge and paper byte 5 as nearly empty. The
    // error bits appear in hex, "101", followed by their names.
    const _GetStatus2Body_ error = StatusBody(4, 0, 5, 0x101);
    m_pScreen->update_printer_status(&error);
    EXPECT_EQ(Text("lbl_PrinterStatus"), "프린터 : 오 류(101|커버|카트리지없음)");
    EXPECT_EQ(Text("lbl_InkStatus"), "잉크 : 카트리지 없음");
    EXPECT_EQ(Text("lbl_PaperStatus"), "용지 : 용지 거의 없음");
    // Ink byte 0 makes the line under the bars red with the Korean word for "none", as "Empty" is
    // used in English.
    EXPECT_EQ(Text("lblInkDesc"), "<font color:red> 없음 </font>");
}

TEST_F(MainScreen, StatusLinesAndInkBarsForATableOfReplies)
{
    // One status reply per case and everything the screen must show for it. The reply is fed
    // straight to update_printer_status, without the socket.
    struct Case {
        _GetStatus2Body_ body;
        const char* printer;
        const char* ink;
        const char* paper;
        // The top value is (100 - level) / 100 with two decimals. Levels 80, 35 and 57 give 0.20,
        // 0.65 and 0.43; level 1 gives 0.99 and level 0 gives 1.00.
        const char* top[3];  // where each bar's colour starts: cyan, magenta, yellow
        // The line shows the lowest of the three levels: 80/35/57 gives "35%". If any level is 0,
        // or the ink byte is not 1, the line is red "Empty" and all three bars stand at 1.00,
        // whatever the levels are (ink byte 2 with 90/90/90, for example).
        const char* desc;
    };
    const Case cases[] = {
        {StatusBody(1, 1, 1, 0, 80, 35, 57), "PRINTER : NORMAL", "INK     : NORMAL", "PAPER : NORMAL",
         {"0.20", "0.65", "0.43"}, "<font color:black> 35% </font>"},
        {StatusBody(4, 0, 1, 0x101), "PRINTER : ERROR(101|COVER|NO CARTRIDGE)", "INK     : NO INK", "PAPER : NORMAL",
         {"1.00", "1.00", "1.00"}, "<font color:red> Empty </font>"},
        {StatusBody(4, 4, 0, 0x780), "PRINTER : ERROR(780|PAPER EMPTY|NO CARTRIDGE|INK EMPTY|REJECT INK)",
         "INK     : Reject", "PAPER : NO PAPER", {"1.00", "1.00", "1.00"}, "<font color:red> Empty </font>"},
        // the print server cannot reach the mechanism; the block's ink and
        // paper bytes are as they were
        {StatusBody(4, 1, 2, 0x4000, 90, 90, 90), "PRINTER : ERROR(4000|mechanism not answering)",
         "INK     : NORMAL", "PAPER : NORMAL", {"0.10", "0.10", "0.10"}, "<font color:black> 90% </font>"},
        {StatusBody(2, 1, 2, 0x1, 100, 100, 100), "PRINTER : PRINTING", "INK     : NORMAL", "PAPER : NORMAL",
         {"0.00", "0.00", "0.00"}, "<font color:black> 100% </font>"},
        {StatusBody(1, 1, 5, 0, 0, 50, 50), "PRINTER : NORMAL", "INK     : NORMAL", "PAPER : NEAR EMPTY",
         {"1.00", "0.50", "0.50"}, "<font color:red> Empty </font>"},
        {StatusBody(1, 1, 1, 0, 1, 50, 50), "PRINTER : NORMAL", "INK     : NORMAL", "PAPER : NORMAL",
         {"0.99", "0.50", "0.50"}, "<font color:black> 1% </font>"},
        {StatusBody(1, 2, 1, 0, 90, 90, 90), "PRINTER : NORMAL", "INK     : EMPTY", "PAPER : NORMAL",
         {"1.00", "1.00", "1.00"}, "<font color:red> Empty </font>"},
        // queued copies lost: the printer's line names them
        {[] {
             // StatusBody takes no lost-copies count, so the body is built first and LostCopies is
             // set afterwards. The printer line then shows "4 COPIES LOST" with no error names.
             _GetStatus2Body_ b = StatusBody(4, 1, 1, STATUS_ERR_COPIES_LOST, 100, 100, 100);
             b.LostCopies = 4;
             return b;
         }(),
         "PRINTER : ERROR(2000) 4 COPIES LOST", "INK     : NORMAL", "PAPER : NORMAL",
         {"0.00", "0.00", "0.00"}, "<font color:black> 100% </font>"},
        {StatusBody(15, 1, 9), "PRINTER : WAIT PRINTING (OVERHEATING)", "INK     : NORMAL", "PAPER : Paper Sensor Error",
         {"0.00", "0.00", "0.00"}, "<font color:black> 100% </font>"},
        {StatusBody(8, 9, 11), "PRINTER : Unknwon8", "INK     : Unknwon", "PAPER : Unknwon",
         {"1.00", "1.00", "1.00"}, "<font color:red> Empty </font>"},
    };
    // One screen serves every case in order, so each case also checks that the previous reply's
    // texts and styles are replaced.
    StartScreen();
    for (const Case& c : cases) {
        m_pScreen->update_printer_status(&c.body);
        EXPECT_EQ(Text("lbl_PrinterStatus"), c.printer);
        EXPECT_EQ(Text("lbl_InkStatus"), c.ink);
        EXPECT_EQ(Text("lbl_PaperStatus"), c.paper);
        EXPECT_EQ(Text("lblInkDesc"), c.desc) << c.printer;
        // The label's inkEmpty property must agree with whether the text says Empty. That property
        // is what draws the text red.
        EXPECT_EQ(m_pScreen->findChild<QLabel*>("lblInkDesc")->property("inkEmpty").toBool(),
                  QString::fromLatin1(c.desc).contains("Empty"))
            << "the empty text is drawn red";
        const char* const bars[] = {"lblC", "lblM", "lblY"};
        for (int ink = 0; ink < 3; ++ink) {
            // The bars carry no text. The level is shown only through the gradient's starting
            // point in the stylesheet.
            EXPECT_EQ(Text(bars[ink]), "");
            EXPECT_TRUE(Style(bars[ink]).contains(QStringLiteral("x1:0 y1:%1, x2:0 y2:1").arg(c.top[ink])))
                << c.printer << " " << bars[ink] << " " << Style(bars[ink]).toStdString();
        }
        EXPECT_TRUE(Style("lblC").endsWith("stop:1 cyan);}"));
        EXPECT_TRUE(Style("lblM").endsWith("stop:1 magenta);}"));
        EXPECT_TRUE(Style("lblY").endsWith("stop:1 yellow);}"));
        // Compared byte for byte, padding included, against the case's body. The screen keeps a
        // whole copy of the last status it was given.
        EXPECT_EQ(std::memcmp(&m_pScreen->m_StatusBody, &c.body, sizeof c.body), 0) << "the status copy";
    }
    // The last case leaves cyan empty at 1.00. The complete stylesheet is pinned once so that the
    // text-colour gradient before the background stays fixed too.
    EXPECT_EQ(Style("lblC"),
              "* {color: qlineargradient(spread:pad, x1:0 y1:0, x2:0 y2:1, stop:0 rgba(0,0,0,255), "
              "stop:1 rgba(255,255,255,255));background: qlineargradient( x1:0 y1:1.00, x2:0 y2:1, "
              "stop:0 white, stop:1 cyan);}");
}

// The printer's answer to the screen's own status poll: each bar stands at
// its own ink, the line under them gives the lowest.
TEST_F(MainScreen, EachInkBarFollowsItsOwnInkFromThePrintersReply)
{
    // This time the body travels as the answer to the screen's own GETSTATUS1 poll, so the socket
    // path is exercised as well as update_printer_status.
    m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(StatusBody(1, 1, 1, 0, 80, 35, 57)));
    StartScreen();
    // First wait for the poll frame, then for the label. The reply is handled asynchronously after
    // it arrives.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 1));
    ASSERT_TRUE(WaitUntil([&] { return Text("lblInkDesc") == "<font color:black> 35% </font>"; }))
        << Text("lblInkDesc").toStdString();
    const struct {
        const char* bar;
        const char* style;
    } bars[] = {
        {"lblC", "background: qlineargradient( x1:0 y1:0.20, x2:0 y2:1, stop:0 white, stop:1 cyan);}"},
        {"lblM", "background: qlineargradient( x1:0 y1:0.65, x2:0 y2:1, stop:0 white, stop:1 magenta);}"},
        {"lblY", "background: qlineargradient( x1:0 y1:0.43, x2:0 y2:1, stop:0 white, stop:1 yellow);}"},
    };
    for (const auto& b : bars) {
        EXPECT_TRUE(Style(b.bar).endsWith(b.style)) << b.bar << ": " << Style(b.bar).toStdString();
        EXPECT_EQ(Text(b.bar), "");
    }
    EXPECT_EQ(Text("lbl_InkStatus"), "INK     : NORMAL");
    EXPECT_EQ(Text("lbl_PaperStatus"), "PAPER : NORMAL");
    EXPECT_EQ(Text("lbl_PrinterStatus"), "PRINTER : NORMAL");
}

// Every named error at once makes the longest printer line; it must be shown
// whole, and the INK and PAPER lines with it, inside the status box.
TEST_F(MainScreen, TheStatusBoxShowsTheLongestErrorListWhole)
{
    struct Case {
        int vendor;   // 5 gives the Korean status texts
        uint32_t bits;
    };
    // The cases mix both text sets (vendor 0 and 5), and a short list comes last to check that the
    // box copes after shrinking.
    const Case cases[] = {{0, 0x7BF}, {0, 0xFFFFFFFF}, {5, 0x7BF}, {5, 0xFFFFFFFF}, {0, 0x101}};
    StartScreen();
    auto* box = m_pScreen->findChild<QGroupBox*>("groupBox");
    auto* printer = m_pScreen->findChild<QLabel*>("lbl_PrinterStatus");
    for (const Case& c : cases) {
        // The vendor is changed with the screen already running. SetUp puts it back to 0 for the
        // next test.
        g_AppConfig.m_iVendor = c.vendor;
        const _GetStatus2Body_ body = StatusBody(4, 4, 0, c.bits);
        m_pScreen->update_printer_status(&body);
        // Activating the layout updates the labels' geometry to the new text before it is
        // measured.
        box->layout()->activate();
        // The printer line must end with the full names list from get_errorcodes_str followed by
        // ")". If that fails, the size checks below mean nothing, so the case stops.
        ASSERT_TRUE(Text("lbl_PrinterStatus").contains(get_errorcodes_str(static_cast<int>(c.bits)) + ")"));
        const QString which = QStringLiteral("vendor %1 bits %2").arg(c.vendor).arg(c.bits, 0, 16);
        QRect previous;
        for (const char* name : {"lbl_PrinterStatus", "lbl_InkStatus", "lbl_PaperStatus"}) {
            auto* line = m_pScreen->findChild<QLabel*>(name);
            EXPECT_TRUE(box->contentsRect().contains(line->geometry())) << name << " " << which.toStdString();
            // A word-wrapping label needs heightForWidth at its current width. Otherwise its size
            // hint height is what the text needs.
            const int needed = line->wordWrap() ? line->heightForWidth(line->width()) : line->sizeHint().height();
            EXPECT_LE(needed, line->height()) << name << " cut off: " << which.toStdString();
            // previous starts as an empty QRect, which intersects nothing, so the first line
            // always passes. Each later line must not overlap the one above it.
            EXPECT_FALSE(line->geometry().intersects(previous)) << name;
            previous = line->geometry();
        }
        // The printer line's font may shrink so the longest list fits, but never below 8 points.
        EXPECT_GE(QFontInfo(printer->font()).pointSize(), 8) << "still readable";
    }
    // A line that fits keeps the form's font.
    g_AppConfig.m_iVendor = 0;
    const _GetStatus2Body_ ready = StatusBody(1, 1, 1);
    m_pScreen->update_printer_status(&ready);
    // After a short line, the printer font goes back to 15 points, the same as the ink line next
    // to it.
    EXPECT_EQ(QFontInfo(printer->font()).pointSize(), 15);
    EXPECT_EQ(QFontInfo(printer->font()).pointSize(), QFontInfo(m_pScreen->findChild<QLabel*>("lbl_InkStatus")->font()).pointSize());
}

TEST_F(MainScreen, PaperBackAsksForMediaOnceAndOtherChangesDoNot)
{
    StartScreen();
    // The request sent at start-up is waited for first, so it is not counted against the first
    // step.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1)) << "the start-up request, before counting";
    struct Step {
        uint8_t paper;
        int asks;
    };
    // From the first status (0) on: 0->1 asks, 1->1 no, 1->5 no, 5->2 asks, 2->1 asks, 1->0 no.
    const Step steps[] = {{0, 0}, {1, 1}, {1, 0}, {5, 0}, {2, 1}, {1, 1}, {0, 0}};
    CLogLines log;
    // previous mirrors the paper byte the screen last saw. It starts at 0 because the first step's
    // body has paper 0.
    int previous = 0;
    for (const Step& s : steps) {
        const _GetStatus2Body_ body = StatusBody(1, 1, s.paper);
        // Cleared per step, so FramesOf counts only the frames this step caused.
        m_Server->ClearFrames();
        const QString line =
            QStringLiteral("[APP][INFO]update_printer_status: Status Changed %1 -> %2").arg(previous).arg(s.paper);
        // The count is taken before the update, so matching lines from earlier steps are not
        // counted.
        const int before = log.Count(line);
        m_pScreen->update_printer_status(&body);
        if (s.asks)
            m_Server->WaitForFrames(CMD_GET_MEDIAINFO, s.asks);
        else
            WaitUntil([] { return false; }, 100);
        EXPECT_EQ(m_Server->FramesOf(CMD_GET_MEDIAINFO).size(), s.asks) << int(s.paper);
        EXPECT_EQ(log.Count(line) - before, s.asks) << line.toStdString();
        previous = s.paper;
    }
}

TEST_F(MainScreen, NetworkLineByInterface)
{
    struct Case {
        uint8_t iface;
        uint8_t wifiMode;
        uint8_t status;
        const char* line;
    };
    // When the status is 0, the line keeps its trailing space. Busy adds "setting..." and failed
    // adds "Error". Access-point mode shows the SSID instead of the address. Any interface value
    // not recognised, such as 7, reads "Nothing".
    const Case cases[] = {
        {IFACE_WIFI, WIFI_MODE_STATION, 0, "Network Adaptor : WiFi (Station) 10.1.2.3 "},
        {IFACE_WIFI, WIFI_MODE_STATION, IFACE_SETTING_BUSY, "Network Adaptor : WiFi (Station) 10.1.2.3 setting..."},
        {IFACE_WIFI, WIFI_MODE_STATION, IFACE_SETTING_FAILED, "Network Adaptor : WiFi (Station) 10.1.2.3 Error"},
        {IFACE_WIFI, WIFI_MODE_ACCESS_POINT, 0, "Network Adaptor : WiFi (AP) : tavo-ap"},
        {IFACE_ETHERNET, WIFI_MODE_STATION, 0, "Network Adaptor : Ethernet (USB)"},
        {IFACE_NONE, WIFI_MODE_STATION, 0, "Network Adaptor : Nothing"},
        {7, WIFI_MODE_STATION, 0, "Network Adaptor : Nothing"},
    };
    StartScreen();
    for (const Case& c : cases) {
        // Zero-initialised, so the strings copied in stay terminated and every other field is 0.
        _Interface_Settings_ iface{};
        iface.IfaceSelected = c.iface;
        iface.SettingStatus = c.status;
        std::strcpy(iface.IpAddress, "10.1.2.3");
        _Interface_WiFi_Extra_Settings_ wifi{};
        wifi.WiFiMode = c.wifiMode;
        std::strcpy(wifi.WiFiSsid, "tavo-ap");
        // One reply carries the interface record and then the WiFi extra record as raw bytes. The
        // server sends it unasked, as if it answered a request.
        m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_IF_SETTINGS, iface) +
                       QByteArray(reinterpret_cast<const char*>(&wifi), sizeof wifi));
        // The line changes only after the screen has read the frame from its socket, so the test
        // waits for it.
        EXPECT_TRUE(WaitUntil([&] { return Text("lblWiFiStatus") == c.line; }))
            << c.line << " / " << Text("lblWiFiStatus").toStdString();
    }
}

TEST_F(MainScreen, WhileTheInterfaceIsBeingSetEveryPollAlsoAsksForIt)
{
    StartScreen();
    _Interface_Settings_ iface{};
    iface.IfaceSelected = IFACE_WIFI;
    iface.SettingStatus = IFACE_SETTING_BUSY;
    _Interface_WiFi_Extra_Settings_ wifi{};
    wifi.WiFiMode = WIFI_MODE_STATION;
    const QByteArray station(reinterpret_cast<const char*>(&wifi), sizeof wifi);
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_IF_SETTINGS, iface) + station);
    ASSERT_TRUE(WaitUntil([&] { return Text("lblWiFiStatus").endsWith("setting..."); }));
    m_Server->ClearFrames();
    // Over four status polls, at least three interface requests are needed. This allows for one
    // poll that was already on its way when the frames were cleared.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 4));
    EXPECT_GE(m_Server->FramesOf(CMD_GET_IF_SETTINGS).size(), 3);

    iface.SettingStatus = 0;
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_IF_SETTINGS, iface) + station);
    ASSERT_TRUE(WaitUntil([&] { return !Text("lblWiFiStatus").endsWith("setting..."); }));
    WaitUntil([] { return false; }, 300);   // a request already on its way arrives first
    m_Server->ClearFrames();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 4));
    // Once the setting is no longer busy, the polls stop asking for the interface.
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_IF_SETTINGS).size(), 0);
}

TEST_F(MainScreen, FirmwareLineShowsVersionAndEditionAndEndsTheRetry)
{
    StartScreen();
    // Two requests seen before any answer show that the version request repeats while it is
    // unanswered.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_FWVERSION, 2)) << "retried while unanswered";
    EXPECT_EQ(Text("lblUpdateDate"), "FW Build Date : Checking...");
    _FwVersionInfo_ version{};
    std::strcpy(version.FwVersion, "TV-2.4.1");
    version.Vendor = 0;
    CLogLines log;
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, version));
    // m_bFwVersionShown becomes 1 when the first version reply has been shown.
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bFwVersionShown == 1; }));
    // The line shows the version text followed by the vendor number in brackets.
    EXPECT_EQ(Text("lblUpdateDate"), "FW Build Date : TV-2.4.1 (0)");
    // Settings initialisation ends exactly once, after the version reply.
    ASSERT_TRUE(WaitUntil([&] { return log.Count("[APP][INFO]timercb_InitSettings: End INIT Settings") == 1; }));
    // After the answer, the request must stop: the count taken here must not grow during a 100 ms
    // wait.
    const int asked = m_Server->FramesOf(CMD_GET_FWVERSION).size();
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_FWVERSION).size(), asked);

    version.Vendor = 3;
    std::strcpy(version.FwVersion, "TV-2.4.2");
    // A later version reply still replaces the line, so the flag does not block updates.
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, version));
    EXPECT_TRUE(WaitUntil([&] { return Text("lblUpdateDate") == "FW Build Date : TV-2.4.2 (3)"; }));

    // The version text is shown as it is, also when it looks like a marker.
    version.Vendor = 5;
    std::strcpy(version.FwVersion, "TV-%2-%1");
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, version));
    EXPECT_TRUE(WaitUntil([&] { return Text("lblUpdateDate") == "FW Build Date : TV-%2-%1 (5)"; }))
        << Text("lblUpdateDate").toStdString();
}

// No print server at start: the screen says so (its printer line and the
// strip over every screen), drops its frames with one log line, and connects
// once the print server is there.
TEST_F(MainScreen, WithoutAPrintServerTheScreenSaysSoAndConnectsWhenItComes)
{
    // Without a server no one is listening, so the screen is built directly rather than through
    // StartScreen, and its connection attempt fails.
    m_Server.reset();
    CLogLines log;
    m_pScreen = new Widget(nullptr);
    m_pScreen->show();
    ASSERT_TRUE(WaitUntil([&] { return log.Count("[APP][ERROR]slot_error: !!!!!!!!!!!!!!!!!!!!  TCP SOCKET ERROR "
                                                 "!!!!!!!!!!!!!!!!!!!!") >= 1; }));
    ASSERT_TRUE(WaitUntil([&] { return log.Count("[APP][ERROR]SendDataToPrinter:  Client is not open") >= 1; }))
        << "the status poll goes on, its frames dropped";
    // The screen records that it is not connected and that the link is lost.
    EXPECT_EQ(m_pScreen->m_bConnected, 0);
    EXPECT_EQ(m_pScreen->LinkState(), LINK_LOST);
    EXPECT_EQ(Text("lbl_PrinterStatus"), LinkStateText(LINK_LOST));
    EXPECT_EQ(m_pScreen->LinkNoticeText(), LinkStateText(LINK_LOST));
    // While the link is lost, the ink and paper lines stay blank and the printer line shows the
    // link text instead.
    EXPECT_EQ(Text("lbl_InkStatus"), "");
    EXPECT_EQ(Text("lbl_PaperStatus"), "");
    EXPECT_EQ(Text("lblUpdateDate"), "FW Build Date : Checking...");
    EXPECT_EQ(m_pScreen->PrinterState(), 0);
    // Calling the poll handler by hand sends another frame into the closed client. The log count
    // stays at 1.
    m_pScreen->timer_update_printer_status();
    EXPECT_EQ(log.Count("[APP][ERROR]SendDataToPrinter:  Client is not open"), 1) << "once, not every second";

    m_Server = std::make_unique<CFakePrintServer>();
    m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(1));
    ASSERT_TRUE(m_Server->Listen());
    // The screen reconnects on its own. WaitForClient allows it up to 10000 ms.
    ASSERT_TRUE(m_Server->WaitForClient(10000));
    ASSERT_TRUE(WaitUntil([&] { return Text("lbl_PrinterStatus") == "PRINTER : NORMAL"; }));
    // Once a normal status arrives, the notice strip is empty again.
    EXPECT_TRUE(m_pScreen->LinkNoticeText().isEmpty());
}

// ---- buttons ----------------------------------------------------------------------

// A screen whose own form is still to come shows its title and leaves through
// its Close button, as a user leaves it.
void CloseByItsButton(QDialog* screen, const QString& title)
{
    // Screens without a distinct C++ class in this file are matched by this class name string
    // rather than by qobject_cast.
    const std::string name = screen->metaObject()->className();
    // The factory test hub has its own form; its "Close" is pushButton.
    if (qobject_cast<printer_test*>(screen) != nullptr) {
        auto* close = screen->findChild<QPushButton*>("pushButton");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), "Close");
        close->click();
        return;
    }
    // The image print screen has its own form; "Close" is btnClose.
    if (qobject_cast<ImageDialog*>(screen) != nullptr) {
        auto* close = screen->findChild<QPushButton*>("btnClose");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), "Close");
        QTest::mouseClick(close, Qt::LeftButton);
        return;
    }
    // The service screens with forms of their own leave through their own buttons.
    const std::pair<const char*, const char*> ownClose[] = {{"sensor_test", "pushButton"}, {"setQaDialog", "btClose"}};
    // sensor_test closes through pushButton and setQaDialog through btClose. A screen not in this
    // table goes on to the generic form below.
    for (const auto& own : ownClose) {
        if (name != own.first)
            continue;
        auto* close = screen->findChild<QPushButton*>(own.second);
        ASSERT_NE(close, nullptr) << name;
        EXPECT_TRUE(close->isVisible()) << name;
        QTest::mouseClick(close, Qt::LeftButton);
        return;
    }
    auto* heading = screen->findChild<QLabel*>("lblTitle");
    auto* close = screen->findChild<QPushButton*>("btnClose");
    // With no title or Close button, the test fails and closes the screen directly, so the modal
    // exec() that opened it can return.
    if (heading == nullptr || close == nullptr) {
        ADD_FAILURE() << name << ": no title or no Close button, no way out";
        screen->close();
        return;
    }
    EXPECT_EQ(heading->text(), title) << name;
    EXPECT_TRUE(heading->isVisible()) << name;
    EXPECT_EQ(close->text(), "Close") << name;
    EXPECT_TRUE(close->isVisible()) << name;
    // The button's top-left corner is mapped into the screen's coordinates, and its whole
    // rectangle must lie inside the screen.
    EXPECT_TRUE(screen->rect().contains(QRect(close->mapTo(screen, QPoint(0, 0)), close->size())))
        << name << ": the button lies inside the screen";
    // Should the button not close it, the test must not hang in its exec().
    QTimer::singleShot(2000, screen, [screen, name] {
        ADD_FAILURE() << name << ": still open after Close";
        screen->close();
    });
    QTest::mouseClick(close, Qt::LeftButton);
}

TEST_F(MainScreen, EachPrinterButtonSendsItsOneRequest)
{
    struct Case {
        const char* button;
        const char* caption;
        uint32_t command;
        // words is how many of word0 and word1 are compared (0, 1 or 2).
        int words;      // body words checked
        int32_t word0;
        int32_t word1;
    };
    // Install Ink and Change Ink send the same command and differ only in word0 (1 and 0). Feed
    // and Feed && Cut differ in both words. "&&" in a button text shows a single "&".
    const Case cases[] = {
        {"btnHeadCleaning", "Head Cleaning", CMD_HEAD_CLEANING, 0, 0, 0},
        {"btnInstallInk", "Install Ink", CMD_CARTRIDGE_CHANGE, 1, 1, 0},
        {"btnFeed", "Feed Paper", CMD_FEED_PAPER, 2, 1000, 0},
        {"btnCutPaper", "Cut Paper", CMD_CUT_PAPER, 0, 0, 0},
        {"btnEjectPaper", "Eject Paper", CMD_EJECT_PAPER, 0, 0, 0},
        {"btnPaperAlign", "Align Paper", CMD_ALIGN_PAPER, 0, 0, 0},
        {"btnCheckPrinter", "Check Printer", CMD_CHECK_PRINTER, 0, 0, 0},
        {"btnChangeInk", "Change Ink", CMD_CARTRIDGE_CHANGE, 1, 0, 0},
        {"btnStopPrinting", "STOP Printing", CMD_STOPPRINTING, 0, 0, 0},
        {"btFeed_Cut", "Feed && Cut", CMD_FEED_PAPER, 2, 5000, 1},
        {"btnInsertFrontCard", "Insert Front", CMD_INSERTPAPER_FRONT, 0, 0, 0},
    };
    StartScreen();
    // The start-up media request is awaited so it cannot fall into the first button's frames.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
    for (const Case& c : cases) {
        QPushButton* button = Button(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_EQ(button->text(), c.caption);
        // The short pause before clearing lets frames already in flight arrive and be cleared. The
        // pause after the click lets any extra request arrive before counting.
        WaitUntil([] { return false; }, 20);
        m_Server->ClearFrames();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(m_Server->WaitForFrames(c.command, 1)) << c.button;
        WaitUntil([] { return false; }, 20);
        int others = 0;
        for (const CFakeFrame& frame : m_Server->Frames())
            others += (frame.Command() != CMD_GETSTATUS1 && frame.Command() != CMD_GET_FWVERSION) ? 1 : 0;
        EXPECT_EQ(others, 1) << c.button << ": one request only";
        const CFakeFrame frame = m_Server->FramesOf(c.command).first();
        if (c.words > 0) {
            // Word returns an unsigned value, so it is cast to compare with the signed expected
            // value.
            EXPECT_EQ(static_cast<int32_t>(frame.Word(0)), c.word0) << c.button;
        }
        if (c.words > 1) {
            EXPECT_EQ(static_cast<int32_t>(frame.Word(1)), c.word1) << c.button;
        }
    }
}

TEST_F(MainScreen, ScreenButtonsOpenTheirScreensModally)
{
    StartScreen();
    bool seen = false;
    // OnModal runs the handler when an ImageDialog opens modally. click() blocks inside exec()
    // until the handler closes it, so seen is read only after the screen has closed.
    OnModal<ImageDialog>([&](ImageDialog* d) {
        seen = true;
        EXPECT_EQ(d->windowFlags() & kServiceFlags, kServiceFlags);
        EXPECT_EQ(d->parentWidget(), m_pScreen);
        EXPECT_EQ(d->size(), QSize(1024, 600));
        CloseByItsButton(d, "Image Print");
    });
    Button("btImage")->click();
    EXPECT_TRUE(seen);

    seen = false;
    OnModal<dialog_demo_menu>([&](dialog_demo_menu* d) {
        seen = true;
        EXPECT_TRUE(d->isModal());
        EXPECT_EQ(d->parentWidget(), m_pScreen);
        // The menu's own form: its Close is the last button.
        auto* close = d->findChild<QPushButton*>("btnClose");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text(), "Close");
        close->click();
    });
    Button("btPharmacy")->click();
    EXPECT_TRUE(seen);

    // The developer button appears only once the menu closes with access set.
    g_devmenu_show = false;
    // With g_devmenu_show false when the menu closes, the developer button stays hidden.
    OnModal<CDialog_Menu>([](CDialog_Menu* d) { d->findChild<QPushButton*>("btnClose")->click(); });
    Button("btnMenu")->click();
    EXPECT_FALSE(Button("pushButton")->isVisible());
    OnModal<CDialog_Menu>([](CDialog_Menu* d) {
        // The flag is set inside the handler, so it is already true when the menu's exec() returns
        // to the main screen.
        g_devmenu_show = true;
        d->close();
    });
    Button("btnMenu")->click();
    EXPECT_TRUE(Button("pushButton")->isVisible());
    EXPECT_TRUE(Button("pushButton")->isEnabled());
    // The global is cleared again so later tests start without developer access.
    g_devmenu_show = false;

    seen = false;
    OnModal<printer_test>([&](printer_test* d) {
        seen = true;
        EXPECT_EQ(d->windowFlags() & kServiceFlags, kServiceFlags);
        CloseByItsButton(d, "Factory Test");
    });
    // The developer button shown above opens the factory test hub.
    Button("pushButton")->click();
    EXPECT_TRUE(seen);
}

TEST_F(MainScreen, WithTheBallotLogoFunctionTheLogoComesFirstAndItsButtonOpensItAgain)
{
    g_AppConfig.m_iVendorFunction = 3;
    int logos = 0;
    bool screenShownFirst = false;
    // Shared by both openings, so logos counts how many times the logo screen has been shown.
    const auto closeLogo = [&](dialog_vyxvotelogo* logo) {
        ++logos;
        EXPECT_EQ(logo->windowTitle(), "Dialog");
        EXPECT_EQ(logo->size(), QSize(1024, 600));
        // For the start-up opening to pass, the main screen must not yet be visible when the logo
        // appears.
        screenShownFirst = screenShownFirst || (g_me != nullptr && g_me->isVisible());
        // Every tenth press closes it, counted across openings.
        int presses = 0;
        // Presses go straight to the dialog until it closes. The cap of 20 keeps the loop finite
        // if it never closes.
        while (logo->isVisible() && presses < 20) {
            // each press is passed on to QDialog, which leaves it unaccepted
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(500, 300), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(logo, &press);
            EXPECT_FALSE(press.isAccepted());
            ++presses;
        }
        // PressCount runs across both openings. After each close it must be a whole multiple of
        // the presses needed to close.
        EXPECT_EQ(dialog_vyxvotelogo::PressCount() % VYXLOGO_PRESSES_TO_CLOSE, 0);
    };
    OnModal<dialog_vyxvotelogo>(closeLogo);
    StartScreen();
    // The logo opens once inside StartScreen, before the main screen is shown. Its button is
    // visible afterwards.
    EXPECT_EQ(logos, 1);
    EXPECT_FALSE(screenShownFirst);
    EXPECT_TRUE(Button("btnVyxLogo")->isVisible());
    OnModal<dialog_vyxvotelogo>(closeLogo);
    Button("btnVyxLogo")->click();
    EXPECT_EQ(logos, 2);
}

// ---- developer file searches ----------------------------------------------------------

void WriteFile(const QString& logical, const QByteArray& bytes)
{
    // tavo::path turns the logical path into the real one. The folder is created and any earlier
    // contents are truncated.
    const QString real = tavo::path(logical);
    QDir().mkpath(QFileInfo(real).path());
    QFile file(real);
    // An ASSERT in a void helper returns from the helper only. The test goes on and fails at its
    // own checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST_F(MainScreen, DeveloperFileOnAMountedStickOrInTheWorkingFolder)
{
    StartScreen();
    const QByteArray root = "/dev/mmcblk0p2 / ext4 rw,relatime 0 0\n";
    const QByteArray stick = "/dev/sda1 /run/media/sda1 vfat rw,relatime 0 0\n";
    // Only /run/media/sda1 holds the lower-case name. The upper-case file on sdb1 checks that case
    // matters.
    WriteFile("/run/media/sda1/tavo.vorel", "");
    WriteFile("/run/media/sdb1/TAVO.vorel", "");
    struct Case {
        QByteArray mtab;
        bool found;
    };
    // A mount without the file does not end the search: sdb1 listed before sda1 still finds it.
    // The /mnt/sda1 mount holds no file.
    const Case cases[] = {
        {root + stick, true},
        {root, false},
        {root + "\n" + stick, false},   // the reading stops at a line of one field
        {root + "/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n", false},   // the name is case-sensitive
        {root + "/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n" + stick, true},
        {"/dev/sda1 /mnt/sda1 vfat rw 0 0\n", false},
    };
    for (const Case& c : cases) {
        WriteFile("/etc/mtab", c.mtab);
        EXPECT_EQ(m_pScreen->FindusbDevFile(), c.found) << c.mtab.toStdString();
    }
    // With no mtab at all, the search reports false.
    QFile::remove(tavo::path("/etc/mtab"));
    EXPECT_FALSE(m_pScreen->FindusbDevFile()) << "no mtab";

    const QString before = QDir::currentPath();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // FindDevFile searches the current folder, so the test moves into an empty temporary folder
    // and moves back at the end.
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    // A .vorel file with another name is not enough. Only tavo.vorel is found.
    QFile(work.filePath("other.vorel")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(m_pScreen->FindDevFile());
    QFile(work.filePath("tavo.vorel")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(m_pScreen->FindDevFile());
    QDir::setCurrent(before);
}

// ---- hidden corner ------------------------------------------------------------------

TEST_F(MainScreen, CornerPressesCountOnlyInsideTheCorner)
{
    StartScreen();
    // Bring the counter back to 0 through one pass of the dialog.
    bool opened = false;
    // An empty code is answered when the dialog opens. The tenth press opens the dialog and resets
    // the counter, which is static and carries over between tests.
    AnswerPassword(QString(), &opened);
    while (Widget::CornerPressCount() != 0 || !opened)
        PressAt(0, 599);
    struct Case {
        int x, y;
        bool counts;
    };
    // The corner is x below 100 and y above 450. (99,451) counts, while (100,451) and (99,450)
    // each miss by one pixel.
    const Case cases[] = {{99, 451, true}, {100, 451, false}, {99, 450, false}, {0, 599, true},
                          {100, 599, false}, {50, 300, false}, {1023, 599, false}};
    for (const Case& c : cases) {
        const int before = Widget::CornerPressCount();
        PressAt(c.x, c.y);
        EXPECT_EQ(Widget::CornerPressCount() - before, c.counts ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST_F(MainScreen, TheTenthCornerPressOpensTheCodeDialogAndTheGrantedScreen)
{
    StartScreen();
    struct Case {
        const char* code;
        const char* screen;   // class that must open, or nullptr
        const char* title;
    };
    const Case cases[] = {{"58204", "sensor_test", "Sensor Test"},
                          {"0416", "setQaDialog", "QA Parameters"},
                          {"7391", "printer_test", "Factory Test"},
                          {"1234", nullptr, nullptr}};
    for (const Case& c : cases) {
        // Nine in the corner, presses elsewhere do not reset, the tenth opens.
        while (Widget::CornerPressCount() < 9)
            PressAt(10, 590);
        PressAt(500, 300);
        PressAt(100, 590);
        EXPECT_EQ(Widget::CornerPressCount(), 9);

        bool opened = false;
        QString shown;
        // The code is typed into the dialog when it opens. OnServiceScreen records the class name
        // of any service screen that opens, then closes it by its button.
        AnswerPassword(QString::fromLatin1(c.code), &opened);
        if (c.screen != nullptr) {
            OnServiceScreen(&shown, [&](QWidget* screen) {
                EXPECT_EQ(screen->windowFlags() & kServiceFlags, kServiceFlags) << c.screen;
                EXPECT_EQ(screen->parentWidget(), m_pScreen) << c.screen;
                CloseByItsButton(qobject_cast<QDialog*>(screen), QString::fromLatin1(c.title));
            });
        }
        // Cleared so that only frames sent by the opened screen are seen afterwards.
        m_Server->ClearFrames();
        // The tenth press is at the corner's inner edge. It runs the dialog and any granted screen
        // before returning.
        PressAt(99, 451);
        EXPECT_TRUE(opened) << c.code;
        EXPECT_EQ(Widget::CornerPressCount(), 0);
        if (c.screen != nullptr)
            EXPECT_EQ(shown, QString::fromLatin1(c.screen));
        else
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        if (c.screen != nullptr && std::strcmp(c.screen, "sensor_test") == 0) {
            // The sensor screen asks the printer for its sensors when it opens, through CMD_DEV
            // with DevSub_GetSensor as the first word.
            ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 1));
            EXPECT_EQ(m_Server->FramesOf(CMD_DEV).first().Word(0), uint32_t(DevSub_GetSensor));
        }
    }
}

}  // namespace
