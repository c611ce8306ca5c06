// The Ukt main screen against the fake print server: the first requests and
// the poll, the firmware line and its retry, the counters tab, the status
// strip for a table of replies, the operator buttons, the end of a timed
// print wait, the hidden corner, the form and its backgrounds, the help tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstring>
#include <memory>

#include "access_code_driver.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "fake_print_server.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "printer_test.h"
#include "protocol_devsub.h"
#include "protocol_printer.h"
#include "sensor_test.h"
#include "settings_app.h"
#include "setqadialog.h"
#include "ukt_screen_fixture.h"

namespace {


// ---- connection and poll ---------------------------------------------------------------

TEST_F(UktScreen, ConnectedItAsksForVersionAndSettingsFirstThenPolls)
{
    CLogLines log;
    ASSERT_NO_FATAL_FAILURE(StartScreen());
    // Two status requests mean the first poll has gone out, so all four opening requests are
    // already recorded and the size check below keeps the indexing in range.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 2));
    const QList<CFakeFrame> frames = m_Server->Frames();
    ASSERT_GE(frames.size(), 4);
    // The order checked is the version, then the interface settings, then the printer settings,
    // then the media info. The poll's status request only follows these.
    EXPECT_EQ(frames[0].Command(), uint32_t(CMD_GET_FWVERSION)) << "nothing before the first request";
    EXPECT_EQ(frames[1].Command(), uint32_t(CMD_GET_IF_SETTINGS));
    EXPECT_EQ(frames[2].Command(), uint32_t(CMD_GET_PRINTER_SETTINGS));
    EXPECT_EQ(frames[3].Command(), uint32_t(CMD_GET_MEDIAINFO));
    // Each line must appear exactly once. A second connect or a repeated init would count 2.
    EXPECT_EQ(log.Count("[RIR][INFO]slot_ConnectServer: Connected Local TCP Server!"), 1);
    EXPECT_EQ(log.Count("[APP][INFO]init_printer_settings: Start init_printer_settings()"), 1);
    // None of the opening requests may be written to a link that is not yet open.
    EXPECT_EQ(log.CountContaining("Client is not Connected!"), 0);
}

TEST_F(UktScreen, WithoutAServerTheStripSaysSoAndRequestsOnlyLog)
{
    CLogLines log;
    // The screen is built directly, skipping StartScreen, so the server never listens and the
    // connection attempt fails.
    m_pScreen = new dialog_main_ukt(nullptr);   // nothing listens
    ASSERT_TRUE(WaitUntil([&] { return log.CountContaining("TCP SOCKET ERROR") > 0; }));
    // A predicate that is always false makes WaitUntil simply wait the whole given time. The same
    // idiom is used throughout for settling.
    WaitUntil([] { return false; }, 100);   // ten polls' time
    EXPECT_EQ(Text("lbl_PaperStatus"), "");
    EXPECT_EQ(Text("lbl_PrinterStatus"), LinkStateText(LINK_LOST));
    EXPECT_EQ(log.CountContaining("Client is not"), 0) << "no poll runs before a connection";

    // With no link, a button press still goes through SendDataToPrinter. That call logs the
    // not-connected error and then the not-open error, and nothing more.
    Button("btnFeed")->click();
    const QStringList lines = log.Lines().filter("Client is not");
    // Comparing the whole filtered list proves the press logged these two lines once each, in this
    // order.
    EXPECT_EQ(lines, QStringList({"[APP][ERROR]SendDataToPrinter:  Client is not Connected!",
                                  "[APP][ERROR]SendDataToPrinter:  Client is not open"}));
}

TEST_F(UktScreen, ThePollAsksForStatusAndCountersAndForSettingsOnlyWhileTheyAreApplied)
{
    // The handler captures settingStatus by reference, so every later interface-settings request
    // is answered with whatever value it holds at that moment.
    uint8_t settingStatus = 0;
    m_Server->SetReply(CMD_GET_IF_SETTINGS, [&](const CFakeFrame&) {
        _Interface_Settings_ iface{};
        iface.SettingStatus = settingStatus;
        // The reply is the interface record followed by a zero-filled extra block of
        // WIFI_EXTRA_SETTINGS_SIZE bytes.
        return CFakePrintServer::RecordFrame(CMD_GET_IF_SETTINGS, iface) +
               QByteArray(WIFI_EXTRA_SETTINGS_SIZE, '\0');
    });
    // StartQuiet clears the recorded frames, so everything counted below comes from the poll
    // alone.
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 5));
    // The short settle lets the counters request of the last poll arrive before the frames are
    // read.
    WaitUntil([] { return false; }, 30);
    // Each poll: status, then the counters.
    QList<uint32_t> order;
    for (const CFakeFrame& f : m_Server->Frames())
        order << f.Command();
    // Every status request must be followed directly by the job-status request. The last frame is
    // skipped because nothing follows it.
    for (int i = 0; i + 1 < order.size(); ++i) {
        if (order[i] == CMD_GETSTATUS1) {
            EXPECT_EQ(order[i + 1], uint32_t(CMD_GET_JOBSTATUS)) << i;
        }
    }
    // The two counts may differ by one, because the newest poll can be caught between its two
    // requests.
    EXPECT_LE(std::abs(m_Server->FramesOf(CMD_GETSTATUS1).size() - m_Server->FramesOf(CMD_GET_JOBSTATUS).size()), 1);
    // While the mirror's SettingStatus is zero, the poll never asks for the interface settings.
    EXPECT_TRUE(m_Server->FramesOf(CMD_GET_IF_SETTINGS).isEmpty()) << "byte 94 is 0";

    // A setting being applied: the poll asks until the server says it is done.
    settingStatus = IFACE_SETTING_BUSY;
    // This pushed reply puts the mirror into the busy state. From then on, each poll asks again,
    // and the handler keeps answering busy until settingStatus is reset.
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_IF_SETTINGS, [] {
                       _Interface_Settings_ iface{};
                       iface.SettingStatus = IFACE_SETTING_BUSY;
                       return iface;
                   }()) +
                   QByteArray(WIFI_EXTRA_SETTINGS_SIZE, '\0'));
    // Three requests show that several polls in a row asked while the setting was busy.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_IF_SETTINGS, 3));
    settingStatus = 0;
    // The next handler reply carries 0. Once the mirror holds it, polls should stop asking.
    ASSERT_TRUE(WaitUntil(
        [] { return g_PtrCtrl->Mirror(&CTavoMirror::m_IFSettings).SettingStatus == 0; }));
    // Polls that went out before that reply was read still ask; how many
    // depends on how the two ends were scheduled, so they are let through.
    m_Server->ClearFrames();
    // This first round of five polls absorbs requests that were already in flight. Only the second
    // round must be free of settings requests.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 5));
    m_Server->ClearFrames();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 5));
    EXPECT_TRUE(m_Server->FramesOf(CMD_GET_IF_SETTINGS).isEmpty());
}

TEST_F(UktScreen, OneSensorRequestAtATimeAndInstallInkFollowsTheHomeSensor)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen());
    // Ten polls pass with no device reply. Only one sensor request may be outstanding, so just the
    // first poll's request exists.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, 10));
    // No device reply yet: only the first poll asked.
    const QList<CFakeFrame> first = m_Server->FramesOf(CMD_DEV);
    ASSERT_EQ(first.size(), 1);
    // The sensor request carries the DevSub_GetSensor subcommand and two zero words.
    EXPECT_EQ(first[0].Word(0), uint32_t(DevSub_GetSensor));
    EXPECT_EQ(first[0].Word(1), 0u);
    EXPECT_EQ(first[0].Word(2), 0u);

    Button("btnInstallInk")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_CARTRIDGE_CHANGE, 1));
    // Before any sensor reply, m_bUncapOnInstallInk is in its starting state and the cartridge
    // request carries word 0.
    EXPECT_EQ(m_Server->FramesOf(CMD_CARTRIDGE_CHANGE).last().Word(0), 0u) << "uncap before any sensor reply";

    // Each device reply lets one more request out; its home sensor chooses
    // the mode.
    uint16_t home = 1;
    // The handler echoes the request's subcommand and reports `home` in value 0. Because `home` is
    // captured by reference, changing it changes every later reply.
    m_Server->SetReply(CMD_DEV, [&](const CFakeFrame& request) {
        _DevSub_SensorReply_ sensors{};
        sensors.SubCmd = static_cast<int32_t>(request.Word(0));
        sensors.iValues[0] = home;
        return CFakePrintServer::RecordFrame(CMD_DEV, sensors);
    });
    _DevSub_SensorReply_ sensors{};
    sensors.SubCmd = DevSub_GetSensor;
    sensors.iValues[0] = home;
    // This pushed reply answers the one outstanding request. The handler then answers each request
    // the reply releases, so requests and replies alternate.
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_DEV, sensors));
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bUncapOnInstallInk == 0; }));
    // Four device requests are the first one plus at least three that earlier replies let out.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 4)) << "one per device reply";
    Button("btnInstallInk")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_CARTRIDGE_CHANGE, 2));
    // A home sensor of 1 clears m_bUncapOnInstallInk, and the next install-ink press sends word 1.
    EXPECT_EQ(m_Server->FramesOf(CMD_CARTRIDGE_CHANGE).last().Word(0), 1u) << "capped at home: cap";

    home = 0;
    // With home at 0, the next reply sets the flag back to 1. The press then sends word 0 again.
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bUncapOnInstallInk == 1; }));
    Button("btnInstallInk")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_CARTRIDGE_CHANGE, 3));
    EXPECT_EQ(m_Server->FramesOf(CMD_CARTRIDGE_CHANGE).last().Word(0), 0u);

    // Without replies the requests stop again.
    m_Server->ClearReply(CMD_DEV);
    WaitUntil([] { return false; }, 50);
    const int asked = m_Server->FramesOf(CMD_DEV).size();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GETSTATUS1, m_Server->FramesOf(CMD_GETSTATUS1).size() + 5));
    // Over five more polls at most one further request may leave: the one freed by the last
    // answered reply.
    EXPECT_LE(m_Server->FramesOf(CMD_DEV).size(), asked + 1);
}

TEST_F(UktScreen, TheVersionIsAskedForUntilShownAndEachReplyRewritesTheLine)
{
    ASSERT_NO_FATAL_FAILURE(StartScreen());
    // No version reply is set, so the request repeats. Its 2 s period is 20 ms with the divisor of
    // 100.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_FWVERSION, 3)) << "every 2 s until answered";

    _FwVersionInfo_ version{};
    // The version text contains "%2", and the expected line shows it unchanged. The line must
    // therefore not substitute into the version text.
    std::strcpy(version.FwVersion, "V%2");
    version.Vendor = 2;
    m_Server->SetReply(CMD_GET_FWVERSION, CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, version));
    ASSERT_TRUE(WaitUntil([&] { return m_pScreen->m_bFwVersionShown == 1; }));
    EXPECT_EQ(Text("lblUpdateDate_2"), "FW Build Date : V%2 (2)");
    // This wait lets requests that left before the flag was set arrive. Only then is the count
    // frozen for the check below.
    WaitUntil([] { return false; }, 60);
    const int asked = m_Server->FramesOf(CMD_GET_FWVERSION).size();
    WaitUntil([] { return false; }, 100);   // five retry periods
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_FWVERSION).size(), asked) << "the retry has stopped";

    std::strcpy(version.FwVersion, "TV-2.0");
    version.Vendor = 7;
    // Even after the retry has stopped, an unrequested reply rewrites the line, with its vendor
    // shown in brackets.
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_FWVERSION, version));
    EXPECT_TRUE(WaitUntil([&] { return Text("lblUpdateDate_2") == "FW Build Date : TV-2.0 (7)"; }));
}

// ---- counters tab ------------------------------------------------------------------------

TEST_F(UktScreen, JobStatusRepliesFillTheCountersAndTheResetsAskTheServer)
{
    struct Case {
        _JobStatus_ jobs;
        const char* line;
        const char* total;
        int maximum, value;
    };
    // The bar's maximum is the second field, or 10 when that field is zero. The value is the first
    // field, or 0 in the 10 case, as the {8, 0, …} row shows. A fourth field of 1 turns "Printed"
    // into "Printing".
    const Case cases[] = {
        {{0, 0, 0, 0}, "Printed 0 / 0", "Total Printed 0", 10, 0},
        {{3, 5, 7, 0}, "Printed 3 / 5", "Total Printed 7", 5, 3},
        {{3, 5, 7, 1}, "Printing 3 / 5", "Total Printed 7", 5, 3},
        {{8, 0, 4000000000u, 0}, "Printed 8 / 0", "Total Printed 4000000000", 10, 0},
    };
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    EXPECT_EQ(Text("lblPrintJobSts"), "0 / 0") << "before the first reply";
    auto* bar = Child<QProgressBar>("progressBar_JobSts");
    for (const Case& c : cases) {
        // Every poll answers with this record, and the wait holds until both labels show the case.
        m_Server->SetReply(CMD_GET_JOBSTATUS, CFakePrintServer::RecordFrame(CMD_GET_JOBSTATUS, c.jobs));
        EXPECT_TRUE(WaitUntil([&] { return Text("lblPrintJobSts") == c.line && Text("lblTotalPrintJobSts") == c.total; }))
            << c.line << " / " << Text("lblPrintJobSts").toStdString();
        EXPECT_EQ(bar->maximum(), c.maximum) << c.line;
        EXPECT_EQ(bar->value(), c.value) << c.line;
    }

    // Clearing the reply and pushing one record leaves nothing to rewrite the counters after the
    // resets below.
    m_Server->ClearReply(CMD_GET_JOBSTATUS);
    m_Server->Send(CFakePrintServer::RecordFrame(CMD_GET_JOBSTATUS, _JobStatus_{2, 4, 9, 1}));
    ASSERT_TRUE(WaitUntil([&] { return bar->maximum() == 4; }));
    m_Server->ClearFrames();
    Button("btnResetTotalCount")->click();
    // These checks run directly after each click, without waiting, so the bar changes are made
    // locally and do not wait for a server reply.
    EXPECT_EQ(bar->maximum(), 4) << "the total's reset leaves the bar";
    EXPECT_EQ(bar->value(), 2);
    Button("btnResetCount")->click();
    // Resetting the count puts the bar back to its empty 10 / 0 form.
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 0);
    const QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 2);
    // Both resets send CMD_INIT_JOBSTATUS, in press order. The total reset sends word 1 and the
    // count reset sends word 0.
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_INIT_JOBSTATUS));
    EXPECT_EQ(sent[0].Word(0), 1u);
    EXPECT_EQ(sent[1].Command(), uint32_t(CMD_INIT_JOBSTATUS));
    EXPECT_EQ(sent[1].Word(0), 0u);
}

// ---- status strip ---------------------------------------------------------------------------

TEST_F(UktScreen, InkBarsPercentAndWordForATableOfLevels)
{
    struct Case {
        _GetStatus2Body_ body;
        const char* top;
        const char* ink;
        const char* word;          // lblInk_sts
        const char* inkStyle;      // lblInk's style afterwards
        const char* wordStyle;     // lblInk_sts's style afterwards
    };
    const char* red = "* {color: rgb(239, 41, 41);}";
    const char* black = "* {color: rgb(0, 0, 0);}";
    // In this order: the low level leaves lblInk's red, the high one the word's.
    const Case cases[] = {
        {StatusBody(1, 1, 1, 0, 40, 12, 90), "0.88", "<font color:black> 12% </font>", "<font color:red>LOW INK</font>", "",
         red},
        {StatusBody(1, 1, 1, 0, 0, 0, 0), "1.00", "<font color:red> 0% </font>", "<font color:red>NO INK</font>", red, red},
        {StatusBody(1, 1, 1, 0, 1, 50, 50), "0.99", "<font color:black> 1% </font>", "<font color:red>LOW INK</font>", red,
         red},
        {StatusBody(1, 1, 1, 0, 15, 50, 50), "0.85", "<font color:black> 15% </font>", "", black, red},
        {StatusBody(1, 1, 1, 0, 150, 150, 150), "0.00", "<font color:black> 150% </font>", "", black, red},
        {StatusBody(1, 0, 1, 0, 90, 90, 90), "1.00", "<font color:red> 0% </font>", "<font color:red>NO INK</font>", red, red},
        {StatusBody(1, 4, 1, 0, 90, 90, 90), "1.00", "<font color:red> 0% </font>", "<font color:red>NO INK</font>", red, red},
    };
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    EXPECT_EQ(Text("lblInk"), "0 %") << "before the first reply";
    for (const Case& c : cases) {
        // The body goes straight into update_printer_status, with no server round trip, so each
        // case's effect is checked synchronously.
        m_pScreen->update_printer_status(&c.body);
        EXPECT_EQ(Text("lblInk"), c.ink);
        EXPECT_EQ(Text("lblInk_sts"), c.word) << c.ink;
        EXPECT_EQ(Style("lblInk"), c.inkStyle) << c.ink;
        EXPECT_EQ(Style("lblInk_sts"), c.wordStyle) << c.ink;
        for (const char* bar : {"lblC", "lblM", "lblY"}) {
            EXPECT_EQ(Text(bar), "");
            // The bars carry no text. Their fill comes only from the gradient start in their
            // style.
            EXPECT_TRUE(Style(bar).contains(QStringLiteral("x1:0 y1:%1, x2:0 y2:1").arg(c.top)))
                << bar << " " << Style(bar).toStdString();
        }
    }
    // The full style is the shared gradient top plus a fixed white-to-magenta fill.
    EXPECT_EQ(Style("lblM"),
              "* {color: qlineargradient(spread:pad, x1:0 y1:0, x2:0 y2:1, stop:0 rgba(0,0,0,255), "
              "stop:1 rgba(255,255,255,255));background: qlineargradient( x1:0 y1:1.00, x2:0 y2:1, "
              "stop:0 white, stop:1 magenta);}");
    EXPECT_TRUE(Style("lblY").endsWith("stop:1 yellow);}"));
}

// Error bits whose error text has exactly `length` characters.
uint32_t BitsWithErrorTextOf(int length)
{
    // The search tries bit sets 1 to 0x7FF in order and returns the first whose error text has the
    // given length. It returns 0 when none fits, and callers assert against that.
    for (uint32_t bits = 1; bits < 0x800; ++bits) {
        if (CUILanguage::get_error_code_str(bits).size() == length)
            return bits;
    }
    return 0;
}

TEST_F(UktScreen, PaperAndPrinterLinesLongErrorsAndUnknownStates)
{
    const uint32_t bits60 = BitsWithErrorTextOf(60);
    const uint32_t bits53 = BitsWithErrorTextOf(53);
    // Both lengths must exist: 60 is cut to 50 characters plus "...", while 53 is shown whole.
    ASSERT_NE(bits60, 0u);
    ASSERT_NE(bits53, 0u);
    const QString text60 = CUILanguage::get_error_code_str(bits60);
    struct Case {
        _GetStatus2Body_ body;
        QString paper, printer;
    };
    const Case cases[] = {
        {StatusBody(1, 1, 1), "MEDIA " + CUILanguage::get_paper_sts_str(1), "PRINTER " + CUILanguage::get_printer_sts_str(1)},
        {StatusBody(4, 1, 0, bits60), "MEDIA " + CUILanguage::get_paper_sts_str(0), "PRINTER " + text60.left(50) + "..."},
        {StatusBody(4, 1, 0, bits53), "MEDIA " + CUILanguage::get_paper_sts_str(0),
         "PRINTER " + CUILanguage::get_error_code_str(bits53)},
        {StatusBody(99, 1, 77), "MEDIA Unknown Paper Status 77", "PRINTER Unknown Printer Status 99"},
        // queued copies lost: named after the error list, however long it is
        {[&] {
             // Adding STATUS_ERR_COPIES_LOST makes the line end with LostCopies and "COPIES LOST"
             // after the truncated error text.
             _GetStatus2Body_ b = StatusBody(4, 1, 1, bits60 | STATUS_ERR_COPIES_LOST);
             b.LostCopies = 3;
             return b;
         }(),
         "MEDIA " + CUILanguage::get_paper_sts_str(1),
         "PRINTER " + CUILanguage::get_error_code_str(bits60 | STATUS_ERR_COPIES_LOST).left(50) + "... 3 COPIES LOST"},
    };
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    // Before any status body, the paper line reads "PAPER checking...". Every body afterwards uses
    // the "MEDIA" prefix.
    EXPECT_EQ(Text("lbl_PaperStatus"), "PAPER checking...") << "the server does not answer the poll here";
    for (const Case& c : cases) {
        m_pScreen->update_printer_status(&c.body);
        EXPECT_EQ(Text("lbl_PaperStatus"), c.paper);
        EXPECT_EQ(Text("lbl_PrinterStatus"), c.printer);
        // The screen keeps a byte-for-byte copy of the last body in m_StatusBody.
        EXPECT_EQ(std::memcmp(&m_pScreen->m_StatusBody, &c.body, sizeof c.body), 0) << "the status copy";
    }
}

TEST_F(UktScreen, PrintingDisablesThePaperButtonsAndEveryOtherStateEnablesThem)
{
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    const char* paperButtons[] = {"btnFeed", "btnCutPaper", "btFeed_Cut", "btnPaperAlign", "btnEjectPaper"};
    // State 2 alternates with the others, so every step away from printing must re-enable the
    // paper buttons.
    for (uint8_t state : {2, 4, 2, 1, 2, 0, 2, 15}) {
        const _GetStatus2Body_ body = StatusBody(state, 1, 1);
        m_pScreen->update_printer_status(&body);
        for (const char* name : paperButtons)
            EXPECT_EQ(Button(name)->isEnabled(), state != 2) << name << " in state " << int(state);
        // These five buttons stay enabled in every state, printing included.
        for (const char* name : {"btnPause", "btnStopPrinting", "btnHeadCleaning", "btnCheckPrinter", "btnInstallInk"})
            EXPECT_TRUE(Button(name)->isEnabled()) << name;
    }
}

TEST_F(UktScreen, PaperBackAsksForTheMediaAgain)
{
    struct Step {
        uint8_t paper;
        int asks;
    };
    // A media request goes out when the paper value becomes 1 or 2 and differs from the previous
    // one. For example, 2 after 3 asks, 2 after 2 does not, and 0, 3 and 7 never ask.
    const Step steps[] = {{0, 0}, {1, 1}, {2, 1}, {0, 0}, {3, 0}, {2, 1}, {2, 0}, {7, 0}, {1, 1}};
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    for (const Step& s : steps) {
        m_Server->ClearFrames();
        const _GetStatus2Body_ body = StatusBody(1, 1, s.paper);
        m_pScreen->update_printer_status(&body);
        // The 30 ms wait gives a triggered media request time to reach the server.
        WaitUntil([] { return false; }, 30);
        EXPECT_EQ(int(m_Server->FramesOf(CMD_GET_MEDIAINFO).size()), s.asks) << "paper " << int(s.paper);
    }
}

TEST_F(UktScreen, InkRunningOutDuringAPrintPausesOnceUnlessAlreadyPaused)
{
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    const _GetStatus2Body_ printing = StatusBody(2, 1, 1);
    // The empty body carries state 4, second argument 2 and error bit 0x400. The other error uses
    // bit 0x1.
    const _GetStatus2Body_ empty = StatusBody(4, 2, 1, 0x400);
    const _GetStatus2Body_ otherError = StatusBody(4, 1, 1, 0x1);

    m_pScreen->update_printer_status(&printing);
    m_pScreen->update_printer_status(&otherError);
    m_pScreen->update_printer_status(&empty);
    // The other error comes between printing and empty, so no pause is sent.
    EXPECT_TRUE(Sent().isEmpty()) << "only straight from printing, only with the ink-empty bit";

    m_pScreen->update_printer_status(&printing);
    m_pScreen->update_printer_status(&empty);
    // The second empty body does not follow printing, so it adds no second pause.
    m_pScreen->update_printer_status(&empty);
    QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_PRINT_PAUSE));
    EXPECT_EQ(sent[0].Word(0), 1u);
    // The pause sent here also swaps the pause button to the play picture.
    EXPECT_TRUE(Button("btnPause")->styleSheet().contains("PLAY_S.png"));

    // Paused already: nothing more.
    m_Server->ClearFrames();
    m_pScreen->update_printer_status(&printing);
    m_pScreen->update_printer_status(&empty);
    EXPECT_TRUE(Sent().isEmpty());
    // PausedFlag lives on g_PtrCtrl, not on the screen. It is cleared so later tests do not start
    // paused.
    EXPECT_EQ(g_PtrCtrl->PausedFlag.load(), 1);
    g_PtrCtrl->PausedFlag = 0;
}

// ---- operator buttons ---------------------------------------------------------------------

TEST_F(UktScreen, EachOperatorButtonSendsItsRequest)
{
    struct Case {
        const char* button;
        uint32_t command;
        std::vector<uint32_t> words;
    };
    // Both feed buttons send CMD_FEED_PAPER and differ only in their words. Install ink sends 0
    // because no sensor reply has arrived.
    const Case cases[] = {
        {"btnCheckPrinter", CMD_CHECK_PRINTER, {}},  {"btnFeed", CMD_FEED_PAPER, {1000, 0}},
        {"btnEjectPaper", CMD_EJECT_PAPER, {}},      {"btnCutPaper", CMD_CUT_PAPER, {}},
        {"btnPaperAlign", CMD_ALIGN_PAPER, {}},      {"btnStopPrinting", CMD_STOPPRINTING, {}},
        {"btFeed_Cut", CMD_FEED_PAPER, {5000, 1}},   {"btnInstallInk", CMD_CARTRIDGE_CHANGE, {0}},
    };
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    for (const Case& c : cases) {
        m_Server->ClearFrames();
        Button(c.button)->click();
        const QList<CFakeFrame> sent = Sent();
        // A button that sends nothing, or more than one request, stops the test at this point.
        ASSERT_EQ(sent.size(), 1) << c.button;
        EXPECT_EQ(sent[0].Command(), c.command) << c.button;
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(sent[0].Word(static_cast<int>(i)), c.words[i]) << c.button << " word " << i;
    }
}

TEST_F(UktScreen, PauseTwicePausesThenResumesAndSwapsThePicture)
{
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    // The word over the picture says what a press does next.
    const auto word = [this] { return Child<QLabel>("btnPause_caption")->text(); };
    EXPECT_EQ(word(), "PAUSE");
    Button("btnPause")->click();
    // The first press switches the button to the play pictures and sends pause word 1. The second
    // press returns it to the pause pictures and sends word 0.
    EXPECT_EQ(Button("btnPause")->styleSheet(),
              "background:transparent; background-image: url(:/img_ukt/PLAY_S.png)\n}\nQPushButton::pressed  {\n"
              "    background:transparent; background-image: url(:/img_ukt/PLAY.png)");
    EXPECT_EQ(word(), "RESUME");
    Button("btnPause")->click();
    EXPECT_EQ(Button("btnPause")->styleSheet(),
              "background:transparent; background-image: url(:/resimg/PAUSE.png)\n}\nQPushButton::pressed  {\n"
              "    background:transparent; background-image: url(:/resimg/PAUSE_S.png)");
    EXPECT_EQ(word(), "PAUSE");
    const QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_PRINT_PAUSE));
    EXPECT_EQ(sent[0].Word(0), 1u);
    EXPECT_EQ(sent[1].Command(), uint32_t(CMD_PRINT_PAUSE));
    EXPECT_EQ(sent[1].Word(0), 0u);
}

TEST_F(UktScreen, HeadCleaningOnlyWhenReadyOrPrintingElseAMessage)
{
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    for (uint8_t state : {1, 2}) {
        // MirrorState pushes a status reply and waits until the link's mirror holds this state
        // before the press.
        ASSERT_NO_FATAL_FAILURE(MirrorState(state));
        // The wait mode is reset before each press, because a successful press leaves it at
        // UKT_WAIT_HEAD_CLEANING.
        m_pScreen->m_iWaitMode = UKT_WAIT_NONE;
        m_Server->ClearFrames();
        Button("btnHeadCleaning")->click();
        const QList<CFakeFrame> sent = Sent();
        ASSERT_EQ(sent.size(), 1) << int(state);
        EXPECT_EQ(sent[0].Command(), uint32_t(CMD_HEAD_CLEANING));
        EXPECT_EQ(m_pScreen->m_iWaitMode, UKT_WAIT_HEAD_CLEANING);
        // The button stays enabled right after the press. The timed wait's end re-enables it in
        // the later test.
        EXPECT_TRUE(Button("btnHeadCleaning")->isEnabled());
    }

    ASSERT_NO_FATAL_FAILURE(MirrorState(4));
    m_pScreen->m_iWaitMode = UKT_WAIT_NONE;
    m_Server->ClearFrames();
    QString shown;
    // The handler is installed before the click, because the click blocks inside the box until Ok
    // is pressed.
    OnModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->informativeText();
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    Button("btnHeadCleaning")->click();
    EXPECT_EQ(shown, "<font size = 15>Cannot Print Alignment Page </font>");
    EXPECT_TRUE(Sent().isEmpty());
    // In state 4 the press sends nothing and leaves the wait mode unchanged.
    EXPECT_EQ(m_pScreen->m_iWaitMode, UKT_WAIT_NONE);
}

// ---- end of a timed print wait --------------------------------------------------------------

TEST_F(UktScreen, TheWaitEndRestoresTheSavedSettings)
{
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    // WaitPrintTimer reads these printer settings from the mirror when it builds the settings it
    // sends.
    g_PtrCtrl->EditMirror([](CTavoMirror& mirror) {
        mirror.m_PrinterSettings.CutOption = 2;
        mirror.m_PrinterSettings.MediaType = 1;
        mirror.m_PrinterSettings.AutoRotation = 0;
        mirror.m_PrinterSettings.Quality = 4;
    });

    // The alignment tab's wait: auto rotation back, align mode off.
    Button("btnPrintAlign")->setEnabled(false);
    // With the wait mode not set to head cleaning, the end restores m_iSavedAutoRotation into body
    // byte 15. It takes the cut option at byte 1 from the mirror, then turns align mode off.
    m_pScreen->m_iSavedAutoRotation = 1;
    m_pScreen->WaitPrintTimer();
    QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_SET_PRINTER_SETTINGS));
    EXPECT_EQ(sent[0].Frame.Body[15], 1) << "the saved auto rotation";
    EXPECT_EQ(sent[0].Frame.Body[1], 2);
    EXPECT_EQ(sent[1].Command(), uint32_t(CMD_SET_ALIGNMODE));
    EXPECT_EQ(sent[1].Word(0), 0u);
    // The end of the wait re-enables the align button and clears the wait mode.
    EXPECT_TRUE(Button("btnPrintAlign")->isEnabled());
    EXPECT_EQ(m_pScreen->m_iWaitMode, UKT_WAIT_NONE);

    // Head cleaning's wait: the mirror's own cut option and sensor, never
    // what the members held before.
    m_Server->ClearFrames();
    Button("btnHeadCleaning")->setEnabled(false);
    m_pScreen->m_iWaitMode = UKT_WAIT_HEAD_CLEANING;
    // 77 and 99 are values the mirror does not hold. Seeing 2 and 1 sent proves the mirror was
    // read instead of the saved members.
    m_pScreen->m_iSavedCutOption = 77;
    m_pScreen->m_iSavedMediaSensor = 99;
    m_pScreen->m_iSavedAutoRotation = 0;
    m_pScreen->WaitPrintTimer();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1) << "no align mode";
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_SET_PRINTER_SETTINGS));
    EXPECT_EQ(sent[0].Frame.Body[1], 2) << "cut option";
    EXPECT_EQ(sent[0].Frame.Body[5], 1) << "media sensor";
    EXPECT_EQ(sent[0].Frame.Body[15], 0) << "auto rotation";
    // Quality 4 from the mirror lands in body byte 0.
    EXPECT_EQ(sent[0].Frame.Body[0], 4) << "the rest as the mirror holds it";
    // The saved members are rewritten with the values the mirror held.
    EXPECT_EQ(m_pScreen->m_iSavedCutOption, 2);
    EXPECT_EQ(m_pScreen->m_iSavedMediaSensor, 1);
    EXPECT_TRUE(Button("btnHeadCleaning")->isEnabled());
    EXPECT_EQ(m_pScreen->m_iWaitMode, UKT_WAIT_NONE);
}

// ---- hidden corner ------------------------------------------------------------------------------

TEST_F(UktScreen, CornerPressesCountOnlyInTheTopLeftCorner)
{
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    struct Case {
        qreal x, y;
        bool counts;
    };
    // The corner's edges lie at x 99.5 and y 49.5: 99.49 and 49.4 count, while 99.5 and 49.5 do
    // not.
    const Case cases[] = {{99, 49, true},     {100, 10, false}, {10, 50, false}, {0, 0, true},
                          {99.49, 49.4, true}, {99.5, 10, false}, {10, 49.5, false}, {500, 300, false}};
    for (const Case& c : cases) {
        const int before = m_pScreen->s_m_cnt;
        PressAt(c.x, c.y);
        // Each press raises s_m_cnt by exactly one, or leaves it unchanged.
        EXPECT_EQ(m_pScreen->s_m_cnt - before, c.counts ? 1 : 0) << c.x << "," << c.y;
    }
}

TEST_F(UktScreen, TheTenthCornerPressOpensTheCodeDialogAndTheGrantedScreen)
{
    const Qt::WindowFlags serviceFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;
    struct Case {
        const char* code;
        const char* screen;   // class that must open, or nullptr
    };
    const Case cases[] = {
        {"58204", "sensor_test"}, {"0416", "setQaDialog"}, {"7391", "printer_test"}, {"", nullptr}};
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    for (const Case& c : cases) {
        while (m_pScreen->s_m_cnt < 9)
            PressAt(10, 10);
        // Presses outside the corner neither count nor reset the count, so it stays at 9.
        PressAt(500, 300);
        PressAt(100, 10);
        EXPECT_EQ(m_pScreen->s_m_cnt, 9);

        bool opened = false;
        QString shown;
        // The tenth press blocks in the code dialog. This answer is installed first, and `opened`
        // records that the dialog appeared.
        AnswerPassword(QString::fromLatin1(c.code), &opened);
        if (c.screen != nullptr) {
            // OnServiceScreen stores the opened screen's class name in `shown`. Rejecting the
            // screen lets the tenth press return.
            OnServiceScreen(&shown, [&](QWidget* screen) {
                EXPECT_EQ(screen->windowFlags(), serviceFlags) << c.screen;
                EXPECT_EQ(screen->parentWidget(), m_pScreen) << c.screen;
                qobject_cast<QDialog*>(screen)->reject();
            });
        }
        PressAt(99, 49);
        EXPECT_TRUE(opened) << c.code;
        // The count returns to 0 after the tenth press whatever code was entered.
        EXPECT_EQ(m_pScreen->s_m_cnt, 0);
        if (c.screen != nullptr) {
            EXPECT_EQ(shown, QString::fromLatin1(c.screen));
        } else {
            // A code that grants nothing leaves no modal window open.
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
    }
}

// ---- form, backgrounds, tabs ---------------------------------------------------------------------

TEST_F(UktScreen, TheFormShowsIconTabsTheImageTabAndHidesWhatThisEditionDoesNotUse)
{
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    EXPECT_EQ(m_pScreen->size(), QSize(1024, 600));
    EXPECT_EQ(m_pScreen->windowTitle(), "Widget");
    auto* tabs = Child<QTabWidget>("tabWidget");
    ASSERT_EQ(tabs->count(), 7);
    // The screen starts on tab 1, and pre_idx tracks the current tab.
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(m_pScreen->pre_idx, 1);
    const char* icons[] = {"HOME", "LIGHTNING", "OFFSETS", "ROLL", "COLOR_ALIGNMENT_2", "SYSTEMPREF", "SUPPORT"};
    const char* selected[] = {"HOME_S", "LIGHTNING_S", "OFFSETS_S", "ROLL_S", "COLOR_ALIGNMENT_S2", "SYSTEMPREF_S",
                              "SUPPORT_S"};
    // Each tab shows its symbol and its word in the panel's language (the
    // pictures hold no words).
    for (int i = 0; i < 7; ++i) {
        // The tab captions use consecutive caption ids starting at CAPTION_TAB_COUNTERS.
        EXPECT_EQ(tabs->tabText(i), CUILanguage::get_caption_str(CAPTION_TAB_COUNTERS + i)) << i;
        EXPECT_FALSE(tabs->tabText(i).isEmpty()) << i;
        const QIcon icon = tabs->tabIcon(i);
        // The icon's Off state is the plain picture and its On state is the "_S" picture, each
        // drawn at 70 by 35.
        const QImage off = icon.pixmap(QSize(70, 35), QIcon::Normal, QIcon::Off).toImage();
        const QImage on = icon.pixmap(QSize(70, 35), QIcon::Normal, QIcon::On).toImage();
        const auto picture = [](const char* name) {
            return QImage(QStringLiteral(":/img_ukt/%1.png").arg(name))
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        // Both sides are converted to one pixel format before comparing.
        EXPECT_TRUE(off.convertToFormat(QImage::Format_ARGB32_Premultiplied) == picture(icons[i])) << icons[i];
        EXPECT_TRUE(on.convertToFormat(QImage::Format_ARGB32_Premultiplied) == picture(selected[i])) << selected[i];
        EXPECT_FALSE(off == on) << "the selected tab looks different";
    }
    // isHidden reports only an explicit hide, so these widgets were hidden on purpose.
    for (const char* hidden : {"pushButton", "groupMargin", "checkBox", "btnSaveLog", "btnTimeSettings", "btnSave_2",
                               "edtRightMargin", "lblRightMargin", "lblIP", "lblIP_2", "lblIP_3", "lblIP_4", "lblIP_5",
                               "lblDns", "cmbAdaptor", "btnDhcp", "edtIP", "edtSubnet", "edtGateway", "edtDns"})
        EXPECT_TRUE(Child<QWidget>(hidden)->isHidden()) << hidden;
    // isVisible needs the widget and all its parents shown.
    for (const char* shown : {"lblC", "lblM", "lblY", "btnPause", "btnInstallInk", "lbl_PaperStatus"})
        EXPECT_TRUE(Child<QWidget>(shown)->isVisible()) << shown;
    // Every picture a style names is there.
    for (QPushButton* button : m_pScreen->findChildren<QPushButton*>()) {
        const QString style = button->styleSheet();
        // Each "url(" in a button style is taken as a path up to the next ')'. Every such path
        // must load as an image.
        for (int at = style.indexOf("url("); at >= 0; at = style.indexOf("url(", at + 1)) {
            const QString path = style.mid(at + 4, style.indexOf(')', at) - at - 4);
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        }
    }
}

TEST_F(UktScreen, TheBackgroundFollowsTheTab)
{
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    const QImage imageTab(":/resimg/VK-R200_UI_BKG.png");
    const QImage otherTabs(":/resimg/VK-R200_UI_WH_BKG.png");
    ASSERT_FALSE(imageTab.isNull());
    ASSERT_FALSE(otherTabs.isNull());
    // A spot no widget covers, where the two pictures differ.
    const QPoint spot(160, 450);
    // The check can only tell the two pictures apart if they differ at this spot.
    ASSERT_NE(imageTab.pixel(spot), otherTabs.pixel(spot));
    auto* tabs = Child<QTabWidget>("tabWidget");
    // Only tab 1 shows the first picture. Ending on 1 checks that switching back restores it.
    for (int tab : {1, 0, 2, 6, 1}) {
        tabs->setCurrentIndex(tab);
        // grab renders the screen as currently drawn.
        const QImage shown = m_pScreen->grab().toImage();
        EXPECT_EQ(shown.pixel(spot), (tab == 1 ? imageTab : otherTabs).pixel(spot)) << "tab " << tab;
    }
}

TEST_F(UktScreen, ATabChangeReloadsTheSettingsAndTheHelpTabTakesItsCaptions)
{
    g_AppConfig.m_iLanguage = UI_LANG_GERMAN;
    g_AppConfig.Settings_save();
    ASSERT_NO_FATAL_FAILURE(StartQuiet());
    CLogLines log;
    // French is set in memory only and never saved.
    g_AppConfig.m_iLanguage = UI_LANG_FRENCH;   // an edit that was never saved
    auto* tabs = Child<QTabWidget>("tabWidget");
    tabs->setCurrentIndex(6);
    // The tab change reloads the saved settings, so the unsaved French edit is lost and German
    // returns.
    EXPECT_EQ(g_AppConfig.m_iLanguage, UI_LANG_GERMAN);
    for (int k = 0; k < HELPTAB_COUNT; ++k) {
        const QString name = QStringLiteral("lbl_help_%1").arg(k);
        // Help labels take the German row of helptab_str_table. Label k reads the entry at
        // UI_LANG_GERMAN * HELPTAB_COUNT + k.
        EXPECT_EQ(Child<QLabel>(qPrintable(name))->text(), helptab_str_table[UI_LANG_GERMAN * HELPTAB_COUNT + k]) << k;
    }
    // The handler's end line is logged once for this single change.
    EXPECT_EQ(log.Count("[APP][INFO]on_tabWidget_currentChanged: End Function (Index = 6)"), 1);
    EXPECT_EQ(m_pScreen->pre_idx, 6);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(m_pScreen->pre_idx, 0);
    // Changing tabs sends no request to the server.
    EXPECT_EQ(Sent().size(), 0) << "neither tab asks the server for anything";
}

}  // namespace
