// The factory test hub on the running main screen: its sub-screens, the
// edition buttons and label, the factory copy and the ink reset, the
// endurance tests frame by frame, the test prints and the boot loader upgrade
// over the flash stand-in.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>

#include <string>

#include "dialog_headalignment.h"
#include "keyboard.h"
#include "hub_fixture.h"
#include "log_lines.h"
#include "mtd_standin.h"
#include "process_runner.h"
#include "settings_app.h"

namespace {

// Each screen's flags are masked with these before comparing, so a screen may carry more flags but
// must have all three.
const Qt::WindowFlags kServiceFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

// ---- sub-screens, editions, factory copy, ink -------------------------------------------

TEST_F(Hub, EachSubScreenButtonMakesItsScreenTheActiveModalOverTheHub)
{
    // button is the hub's button; screen is the class name of the modal it must open.
    struct Case {
        const char* button;
        const char* screen;
    };
    const Case cases[] = {{"btBasicCheck", "BootingCheck"},     {"btDisplay", "LcdTest"},
                          {"btInterface", "interfaceTest"},     {"btSensor", "sensor_test"},
                          {"btQa", "setQaDialog"},              {"btSetSn", "save_sn_dialog"},
                          {"btTestAppStart", "developer_menu"}};
    for (const Case& c : cases) {
        QString shown;
        // The hub itself is a printer_test dialog, so it is excluded and only the screen opened
        // over it is handled.
        OnModalIf([](QWidget* w) { return w->inherits("QDialog") && !w->inherits("printer_test"); },
                  [&](QWidget* screen) {
                      // The class name is kept so the check after the click shows which screen
                      // actually opened.
                      shown = QString::fromLatin1(screen->metaObject()->className());
                      EXPECT_EQ(screen->parentWidget(), m_pHub) << c.screen;
                      EXPECT_EQ(screen->windowFlags() & kServiceFlags, kServiceFlags) << c.screen;
                      EXPECT_TRUE(screen->isModal()) << c.screen;
                      // Every one of them has a way back to the hub: a button
                      // "Close" or "CLOSE", or one its form names otherwise.
                      QPushButton* close = nullptr;
                      // Texts are compared ignoring case; when more than one matches, the last one
                      // found is used.
                      for (QPushButton* b : screen->findChildren<QPushButton*>())
                          if (b->text().compare(QStringLiteral("close"), Qt::CaseInsensitive) == 0)
                              close = b;
                      // Screens whose way back has another text are looked up by object name
                      // instead, overriding any match above.
                      const std::pair<const char*, const char*> ownClose[] = {
                          {"sensor_test", "pushButton"}, {"LcdTest", "pushButton"},
                          {"setQaDialog", "btClose"}, {"save_sn_dialog", "pushButton"},
                          {"interfaceTest", "pushButton"}};
                      for (const auto& own : ownClose) {
                          if (std::strcmp(c.screen, own.first) == 0)
                              close = screen->findChild<QPushButton*>(QString::fromLatin1(own.second));
                      }
                      // A fatal failure here leaves only the handler, not the test.
                      ASSERT_NE(close, nullptr) << c.screen;
                      EXPECT_TRUE(close->isVisible()) << c.screen;
                      // Closing the screen here is what lets the click below return.
                      close->click();
                  });
        B(c.button)->click();
        EXPECT_EQ(shown, QString::fromLatin1(c.screen)) << c.button;
        // No modal is left once the click returns.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.button;
    }

    bool factoryMode = false;
    QWidget* parent = m_pHub;
    // The alignment dialog is checked apart from the table: it must open with no parent and in
    // factory save mode.
    OnModal<dialog_headalignment>([&](dialog_headalignment* d) {
        parent = d->parentWidget();
        factoryMode = d->m_bUseFactorySave != 0;
        d->close();
    });
    B("btn_Alignment")->click();
    EXPECT_EQ(parent, nullptr);
    EXPECT_TRUE(factoryMode);
}

TEST_F(Hub, TheFormStartsWithTheEditorButtonHiddenTheCountEntryShownAndFhuMoveAt500)
{
    EXPECT_FALSE(B("btn_TestEditorStart")->isVisible());
    EXPECT_TRUE(Count()->isVisible());
    EXPECT_FALSE(Progress()->isVisible());
    EXPECT_FALSE(Progress()->isEnabled());
    EXPECT_EQ(m_pHub->findChild<vorelLineEdit*>(QStringLiteral("fhumoveamount"))->text(), QStringLiteral("500"));
    // The hub fills the 1024 by 600 screen.
    EXPECT_EQ(m_pHub->size(), QSize(1024, 600));
    // The entry takes 0 to 999999 when typed directly.
    Count()->setText(QString());
    QTest::keyClicks(Count(), QStringLiteral("12345678"));
    EXPECT_EQ(Count()->text(), QStringLiteral("123456"));
}

TEST_F(Hub, TheEditionLabelFollowsVendorOnly)
{
    const std::pair<int, const char*> cases[] = {{0, "Tavolin"},
                                                 {1, "Tavolin Quillo Tablet"},
                                                 {2, "Tavolin <Orvenda>"},
                                                 {3, "Unknown"},
                                                 {4, "Tavolin <Pellix>"},
                                                 {5, "Tavolin <Qalvera vote>"},
                                                 {6, "Tavolin <qumara>"},
                                                 {9, "Unknown"},
                                                 {-1, "Unknown"}};
    auto* label = m_pHub->findChild<QLabel*>(QStringLiteral("lbl_current_vendor"));
    for (const auto& c : cases) {
        // m_iVendorFunction is held at 3 for every case, so the label depends on m_iVendor alone;
        // 3, 9 and -1 give Unknown.
        g_AppConfig.m_iVendor = c.first;
        g_AppConfig.m_iVendorFunction = 3;
        // update_vendor is called directly, since the test only changes the config in memory.
        m_pHub->update_vendor();
        EXPECT_EQ(label->text(), QString::fromUtf8(c.second)) << c.first;
    }
}

TEST_F(Hub, EditionButtonsWriteTheirPairIntoVendorIniAndKeepWhatTheServerWroteMeanwhile)
{
    struct Case {
        const char* button;
        int vendor;
        int function;
        const char* label;
    };
    const Case cases[] = {{"btnVendor_Quillo", 0, 3, "Tavolin"},     {"btnVendor_QUMARA", 0, 1, "Tavolin"},
                          {"btnVendor_BRIS", 0, 2, "Tavolin"},       {"btnVendor_ORVN", 2, 0, "Tavolin <Orvenda>"},
                          {"btnVendor_PELLIX", 4, 0, "Tavolin <Pellix>"},
                          {"btnVendor_QALVOTE", 5, 0, "Tavolin <Qalvera vote>"},
                          {"btnVendor_Tavolin", 0, 0, "Tavolin"}};
    auto* label = m_pHub->findChild<QLabel*>(QStringLiteral("lbl_current_vendor"));
    // A new SLEEPTIME each round makes a value left over from the previous round fail the check.
    int sleep = 100;
    for (const Case& c : cases) {
        // The print server changes a key of its own after the panel loaded.
        {
            // The scope ends the QSettings so the key is written to the file before the click.
            QSettings server(tavo::path(QStringLiteral("/home/root/vorelsettings.ini")), QSettings::IniFormat);
            server.setValue(QStringLiteral("PRINTERSETTINGS/SLEEPTIME"), ++sleep);
        }
        B(c.button)->click();
        // vendor.ini is read fresh after the click, so the check sees what the hub wrote.
        QSettings vendor(tavo::path(QStringLiteral("/home/root/vendor.ini")), QSettings::IniFormat);
        EXPECT_EQ(vendor.value(QStringLiteral("APPCONFIG/VENDOR")).toInt(), c.vendor) << c.button;
        EXPECT_EQ(vendor.value(QStringLiteral("APPCONFIG/VENDORFUNCTION")).toInt(), c.function) << c.button;
        // The in-memory config follows at once, and the label with it.
        EXPECT_EQ(g_AppConfig.m_iVendor, c.vendor);
        EXPECT_EQ(label->text(), QString::fromLatin1(c.label)) << c.button;
        QSettings settings(tavo::path(QStringLiteral("/home/root/vorelsettings.ini")), QSettings::IniFormat);
        // The server's key survived, so the hub's write did not put back an older copy of
        // vorelsettings.ini.
        EXPECT_EQ(settings.value(QStringLiteral("PRINTERSETTINGS/SLEEPTIME")).toInt(), sleep) << c.button;
    }
    // Nothing goes to the print server: the edition counts from the next start.
    EXPECT_TRUE(Steps(Sent()).empty());
}

TEST_F(Hub, FactoryCopyReplacesAnOlderCopy)
{
    WriteRootFile(QStringLiteral("/home/root/vorelsettings.ini"), "[PRINTERSETTINGS]\nLABELLEN=321\n");
    // The older copy is longer than the settings file, so the exact match below shows it was
    // replaced whole, with no tail left over.
    WriteRootFile(QStringLiteral("/opt/vorelsettings_fac.ini"), "old copy that is longer than the settings file\n");
    CLogLines log;
    B("btSaveFactory")->click();
    EXPECT_EQ(ReadRootFile(QStringLiteral("/opt/vorelsettings_fac.ini")), QByteArray("[PRINTERSETTINGS]\nLABELLEN=321\n"));
    // The log line appears only when an older copy was there.
    EXPECT_EQ(log.Count(QStringLiteral("exists factory setting file")), 1);

    // Without an older copy there is nothing to log.
    QFile::remove(tavo::path(QStringLiteral("/opt/vorelsettings_fac.ini")));
    log.Clear();
    B("btSaveFactory")->click();
    EXPECT_EQ(ReadRootFile(QStringLiteral("/opt/vorelsettings_fac.ini")), QByteArray("[PRINTERSETTINGS]\nLABELLEN=321\n"));
    EXPECT_EQ(log.Count(QStringLiteral("exists factory setting file")), 0);

    // A copy that fails (no settings file to copy) leaves the older copy and says so.
    QFile::remove(tavo::path(QStringLiteral("/home/root/vorelsettings.ini")));
    QString shown;
    // The text of the next message box goes into shown.
    AnswerMessage(&shown);
    B("btSaveFactory")->click();
    EXPECT_EQ(shown, QStringLiteral("<font size = 15>Factory Setting was not saved</font>"));
    // The failed copy left the previous copy in place.
    EXPECT_EQ(ReadRootFile(QStringLiteral("/opt/vorelsettings_fac.ini")), QByteArray("[PRINTERSETTINGS]\nLABELLEN=321\n"));
}

TEST_F(Hub, InkResetDeletesBothFilesAndSendsSubCommand32EvenWhenTheyAreMissing)
{
    WriteRootFile(QStringLiteral("/opt2/prj/HwInfo.bin"), "hw");
    WriteRootFile(QStringLiteral("/opt2/prj/InkDropData.bin"), "ink");
    // The second round runs with both files already deleted and must still send the frame.
    for (int round = 0; round < 2; ++round) {
        B("btnInkDropDataInit")->click();
        EXPECT_FALSE(QFile::exists(tavo::path(QStringLiteral("/opt2/prj/HwInfo.bin"))));
        EXPECT_FALSE(QFile::exists(tavo::path(QStringLiteral("/opt2/prj/InkDropData.bin"))));
        // Ink reset sends one CMD_DEV frame: the sub-command followed by three zero words.
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 1));
        const CFakeFrame f = m_Server->FramesOf(CMD_DEV).first();
        EXPECT_EQ(f.Word(0), uint32_t(DevSub_InkDropDataInit));
        for (int w = 1; w < 4; ++w)
            EXPECT_EQ(f.Word(w), 0u);
        // Clearing the frames makes the next round's first frame its own.
        m_Server->ClearFrames();
    }
}

TEST_F(Hub, TheEditorRestartEndsTheRunningEditorAndStartsItThroughTheRunner)
{
    // The command log is removed first so the recorded calls are only this click's.
    QFile::remove(tavo::path(QString::fromLatin1(tavo::kCommandLog)));
    m_pHub->on_btn_TestEditorStart_clicked();
    const QList<QStringList> calls = tavo::recordedCommands();
    ASSERT_EQ(calls.size(), 2);
    // The editor is killed with signal 9 before it is started again.
    EXPECT_EQ(calls.at(0), (QStringList{"killall", "-9", "Plotwise"}));
    EXPECT_EQ(calls.at(1), (QStringList{"./Plotwise"}));
}

TEST_F(Hub, CloseAndEndOfProductionTestBothCloseTheHub)
{
    for (const char* name : {"pushButton", "btDisable"}) {
        // The hub is shown again each round, since the previous button hid it.
        m_pHub->show();
        B(name)->click();
        EXPECT_FALSE(m_pHub->isVisible()) << name;
    }
}

TEST_F(Hub, TheKeyboardFillsBothEntriesBypassingTheValidatorAndLettersCountAs0)
{
    struct Case {
        const char* entry;
        const char* typed;
    };
    // lineEdit gets letters its own typing would refuse; fhumoveamount gets a plain number.
    for (const Case& c : {Case{"lineEdit", "abc"}, Case{"fhumoveamount", "250"}}) {
        auto* entry = m_pHub->findChild<vorelLineEdit*>(QString::fromLatin1(c.entry));
        bool opened = false;
        OnModal<Keyboard>([&](Keyboard* keyboard) {
            // The keyboard must open over the hub.
            opened = keyboard->parentWidget() == m_pHub;
            keyboard->KeyboardSetText(QString::fromLatin1(c.typed));
            keyboard->findChild<QPushButton*>(QStringLiteral("enterButton"))->click();
        });
        // Clicking the entry opens the keyboard modally; the handler above types the text and
        // presses enter before emit returns.
        emit entry->clicked();
        EXPECT_TRUE(opened) << c.entry;
        EXPECT_EQ(entry->text(), QString::fromLatin1(c.typed)) << c.entry;
    }
    // "abc" is a count of 0: the service test uncaps and caps once.
    B("btServiceTest")->click();
    // The single uncap and cap pair below is what a count of 0 sends.
    ASSERT_TRUE(RunTest(nullptr));
    EXPECT_EQ(StepsWhen(2), (std::vector<Step>{{CMD_CARTRIDGE_CHANGE, 0, 0}, {CMD_CARTRIDGE_CHANGE, 1, 0}}));
    m_Server->ClearFrames();
    B("btnFHUTEST")->click();
    // 250 gives 9124 steps, half of the 18248 that 500 gives in the feed test below.
    EXPECT_EQ(StepsWhen(1), (std::vector<Step>{{CMD_FEED_PAPER, 9124, 0}}));
}

// ---- endurance tests ----------------------------------------------------------------------

const Step kUncap{CMD_CARTRIDGE_CHANGE, 0, 0};
// Steps compare a command and two values; for CMD_DEV the first value is the sub-command.
const Step kCap{CMD_CARTRIDGE_CHANGE, 1, 0};
const Step kCut{CMD_CUT_PAPER, 0, 0};
const Step kPage{CMD_PRINT_IMAGE, 0, 0};
// Feed's value is the signed number of steps to feed.
Step Feed(int steps) { return {CMD_FEED_PAPER, steps, 0}; }
const Step kPru{CMD_DEV, DevSub_PruTest, 0};
const Step kFhu{CMD_DEV, DevSub_FhuTest, 0};

TEST_F(Hub, EnduranceTestsSendTheirFrameSequencesAndShowTheirProgress)
{
    struct Case {
        const char* button;
        const char* count;
        std::vector<Step> frames;
        // The progress text after each step of the run.
        std::vector<QString> labels;   // after each step
        int closingPrint;              // count on the closing test print, -1 none
    };
    // In these rows the service test uncaps and caps N + 1 times, and the cut test feeds 600, then
    // 100 before each later cut. The PRU and FHU tests open and close with a page; the FHU closing
    // print shows N + 1, the PRU one N.
    const Case cases[] = {
        {"btServiceTest", "0", {kUncap, kCap}, {"0/0"}, -1},
        {"btServiceTest", "1", {kUncap, kCap, kUncap, kCap}, {"0/1", "1/1", "0/0"}, -1},
        {"btServiceTest", "2", {kUncap, kCap, kUncap, kCap, kUncap, kCap}, {"0/2", "1/2", "1/2", "2/2", "0/0"}, -1},
        {"btCutTest", "0", {Feed(600)}, {"0/0"}, -1},
        {"btCutTest", "1", {Feed(600), kCut}, {"1/1", "0/0"}, -1},
        {"btCutTest", "2", {Feed(600), kCut, Feed(100), kCut}, {"1/2", "1/2", "2/2", "0/0"}, -1},
        {"btPruTest", "0", {kPage, kPage}, {"0/0"}, 0},
        {"btPruTest", "1", {kPage, kPru, kPage}, {"1/1", "0/0"}, 1},
        {"btPruTest", "2", {kPage, kPru, kPru, kPage}, {"1/2", "2/2", "0/0"}, 2},
        {"btFhuTest", "0", {kPage, kPage}, {"0/0"}, 1},
        {"btFhuTest", "1", {kPage, kPage}, {"1/1", "0/0"}, 2},
        {"btFhuTest", "3", {kPage, kFhu, kFhu, kPage}, {"1/3", "2/3", "3/3", "0/0"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " N=" + c.count);
        Count()->setText(QString::fromLatin1(c.count));
        m_Server->ClearFrames();
        // The start time bounds the seconds at which the closing print's picture may have been
        // drawn.
        const QDateTime start = QDateTime::currentDateTime();
        B(c.button)->click();

        // Locked while it runs: the four buttons off, the progress in place of the entry.
        for (const char* name : {"btPruTest", "btFhuTest", "btServiceTest", "btCutTest"})
            EXPECT_FALSE(B(name)->isEnabled()) << name;
        // While the test runs, the progress stands where the count entry was.
        EXPECT_FALSE(Count()->isVisible());
        EXPECT_FALSE(Count()->isEnabled());
        EXPECT_TRUE(Progress()->isVisible());

        std::vector<QString> labels;
        // RunTest waits for the end and fills labels with the progress text after each step.
        ASSERT_TRUE(RunTest(&labels));
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(Progress()->text(), QStringLiteral("0/0"));
        for (const char* name : {"btPruTest", "btFhuTest", "btServiceTest", "btCutTest"})
            EXPECT_TRUE(B(name)->isEnabled()) << name;
        EXPECT_TRUE(Count()->isVisible());
        EXPECT_FALSE(Progress()->isVisible());

        EXPECT_EQ(StepsWhen(c.frames.size()), c.frames);
        const QList<CFakeFrame> frames = m_Server->Frames();
        // Rows with -1 have no closing print to check.
        if (c.closingPrint < 0)
            continue;
        // The closing print carries its count: it is the picture drawn with
        // that count at some second of the run.
        const CFakeFrame& last = *std::find_if(frames.rbegin(), frames.rend(),
                                               [](const CFakeFrame& f) { return f.Command() == CMD_PRINT_IMAGE; });
        // The page is taken from the last CMD_PRINT_IMAGE frame sent, the closing print.
        const QImage page = PageOf(last);
        ASSERT_FALSE(page.isNull());
        bool matched = false;
        // The picture holds a time to the second, so each second from one before the start to one
        // after now is tried with MakeTestPrint until one matches.
        for (QDateTime t = start.addSecs(-1); t <= QDateTime::currentDateTime().addSecs(1) && !matched; t = t.addSecs(1))
            matched = page == m_pHub->MakeTestPrint(c.closingPrint, t);
        EXPECT_TRUE(matched) << "closing print of count " << c.closingPrint;
    }
}

TEST_F(Hub, TheTestPrintHasAWhiteBandWithRedTextOverThePicture)
{
    // A count of 0 still sends the opening and closing pages.
    Count()->setText(QStringLiteral("0"));
    B("btPruTest")->click();
    ASSERT_TRUE(RunTest(nullptr));
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 2));
    const QList<CFakeFrame> pages = m_Server->FramesOf(CMD_PRINT_IMAGE);
    ASSERT_EQ(pages.size(), 2);
    const QImage page = PageOf(pages.first());
    ASSERT_FALSE(page.isNull());
    // The plain picture is converted to RGB888 so its pixels compare with the page's.
    const QImage plain = QImage(QString::fromLatin1(kCutTestImage)).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(page.size(), plain.size());

    int red = 0;
    // Rows 30 to 89 form the band, in which every pixel has red 255 and green equal to blue.
    for (int y = 30; y < 90; ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // White, or red text smoothed into white.
            ASSERT_EQ(c.red(), 255) << x << "," << y;
            ASSERT_EQ(c.green(), c.blue()) << x << "," << y;
            // A pixel with green under 128 counts as red text; over 200 of them show the text was
            // drawn.
            red += c.green() < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 200);
    // Outside the band the picture is untouched.
    for (int y : {0, 29, 90, page.height() - 1})
        for (int x = 0; x < page.width(); x += 7)
            ASSERT_EQ(page.pixel(x, y), plain.pixel(x, y)) << x << "," << y;
    // The settings mirror gives the header; quality, cut and media of byte 0, 1, 5, 6, 7.
    _ImagePrintHeader_ header{};
    // The header is read from the start of the first page's body.
    std::memcpy(&header, pages.first().Frame.Body, sizeof header);
    EXPECT_EQ(header.HeaderSize, 60u);
    EXPECT_EQ(header.BytePerPixel, 3u);
    EXPECT_EQ(header.CopyCount, 1u);
}

TEST_F(Hub, The1000thCutAndThe500thCarriageStepRestFor120Seconds)
{
    // The rest is in panel time; the waits below are measured in the same units.
    const int rest = CPanelTime::Ms(120000);
    struct Case {
        int before;
        // a lambda, not a member pointer: GCC's vptr check takes the call
        // through a member pointer for an access within the fixture
        void (*step)(printer_test&);
    };
    // Each case calls one timer step from its starting count; the step after it must come only
    // after the rest.
    const Case cases[] = {{1999, [](printer_test& h) { h.on_CutTimer(); }},
                          {499, [](printer_test& h) { h.on_PruTimer(); }}};
    for (const Case& c : cases) {
        // A fresh hub for each, started from the step before, with a target far away.
        delete m_pHub;
        // The fixture's hub is replaced so each case starts on a hub that has never run a test.
        m_pHub = new printer_test(m_pScreen);
        m_pHub->show();
        // A target of 100000 keeps the test from ending by its count while waiting.
        Count()->setText(QStringLiteral("100000"));
        // The menu is locked as a running test leaves it.
        m_pHub->setTestMenuDisable(true);
        m_pHub->m_iTestCount = c.before;
        QElapsedTimer clock;
        c.step(*m_pHub);
        // The clock starts after the step, so the time measured is the rest before the next one.
        clock.start();
        // Two counts past the start: the step just called and the one after the rest. 10 times the
        // rest bounds the wait.
        ASSERT_TRUE(WaitUntil([&] { return m_pHub->m_iTestCount == c.before + 2; }, 10 * rest));
        // A timer never fires early: the next step came no sooner than the rest.
        EXPECT_GE(clock.elapsed(), rest * 95 / 100) << c.before;
        // STOP ends it through its normal end.
        B("btStop")->click();
        // STOP resets the count entry to 0.
        EXPECT_EQ(Count()->text(), QStringLiteral("0"));
        ASSERT_TRUE(RunTest(nullptr));
    }
}

TEST_F(Hub, StopEndsARunningTestThroughItsEndAndLeavesTheEntryAloneWhenIdle)
{
    Count()->setText(QStringLiteral("123"));
    B("btStop")->click();
    // With no test running, STOP leaves the entry as typed.
    EXPECT_EQ(Count()->text(), QStringLiteral("123"));

    // The service test ends capped.
    B("btServiceTest")->click();
    // The count is still 123, so the test is stopped after three cartridge frames, well before its
    // end.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_CARTRIDGE_CHANGE, 3));
    B("btStop")->click();
    EXPECT_EQ(Count()->text(), QStringLiteral("0"));
    ASSERT_TRUE(RunTest(nullptr));
    // Used only as a wait; the result is checked through Sent below.
    WaitUntil([&] { return Steps(m_Server->Frames()).back() == kCap; });
    std::vector<Step> frames = Steps(Sent());
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), kCap);

    // The carriage test ends with its closing print.
    Count()->setText(QStringLiteral("1000"));
    // A count of 1000 keeps the carriage test running until STOP.
    m_Server->ClearFrames();
    B("btPruTest")->click();
    // Two CMD_DEV frames show the test is past its opening page.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 2));
    B("btStop")->click();
    ASSERT_TRUE(RunTest(nullptr));
    // The closing page is the second print frame, so both the first and the last step sent are
    // pages.
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 2));
    frames = Steps(Sent());
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames.front(), kPage);
    EXPECT_EQ(frames.back(), kPage);
}

TEST_F(Hub, ClosingTheHubMidTestSendsNothingMore)
{
    Count()->setText(QStringLiteral("1000"));
    B("btServiceTest")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_CARTRIDGE_CHANGE, 2));
    // As every opener does after exec(): closed, then destroyed.
    m_pHub->close();
    // The hub is closed first and then deleted, as the openers end exec.
    delete m_pHub;
    m_pHub = nullptr;
    Sent(0);
    // Frames already in are cleared, so anything counted below came after the hub was gone; the
    // wait is eight steps of 2500 ms in panel time.
    m_Server->ClearFrames();
    // Longer than several steps of the test.
    EXPECT_TRUE(Steps(Sent(CPanelTime::Ms(2500) * 8)).empty());
}

TEST_F(Hub, FeedsByDistanceAndBackAndForth)
{
    auto* amount = m_pHub->findChild<vorelLineEdit*>(QStringLiteral("fhumoveamount"));
    // Feed lengths give steps in proportion: 500 gives 18248, 1 gives 36, -10 gives -364, and
    // letters count as 0.
    const std::pair<const char*, int> cases[] = {{"500", 18248}, {"-10", -364}, {"0", 0}, {"1", 36}, {"x", 0}};
    CLogLines log;
    for (const auto& c : cases) {
        amount->setText(QString::fromLatin1(c.first));
        B("btnFHUTEST")->click();
        EXPECT_EQ(StepsWhen(1), (std::vector<Step>{Feed(c.second)})) << c.first;
        // The log line carries the same step count as the frame.
        EXPECT_EQ(log.Count(QStringLiteral("FHUTEST Step count = %1").arg(c.second)), 1) << c.first;
        m_Server->ClearFrames();
        log.Clear();
    }

    // One feed moves at most 65535 steps: a longer one is refused with a
    // message and sends nothing; the next feed is the first frame.
    for (const char* refused : {"2000", "-1796", "99999999"}) {
        QString message;
        AnswerMessage(&message);
        // 2000 and -1796 are just past 1795 in either direction; 99999999 is far past it.
        amount->setText(QString::fromLatin1(refused));
        B("btnFHUTEST")->click();
        EXPECT_EQ(message, QStringLiteral("FHU MOVE: at most 1795 mm at a time")) << refused;
    }
    // 1795 gives 65510 steps, within one feed's 65535.
    amount->setText(QStringLiteral("1795"));
    B("btnFHUTEST")->click();
    EXPECT_EQ(StepsWhen(1), (std::vector<Step>{Feed(65510)}));
    m_Server->ClearFrames();
    log.Clear();

    QString shown;
    AnswerMessage(&shown);
    B("btn_FeedTest")->click();
    EXPECT_EQ(shown, QStringLiteral("5 회 이송후 종료 됩니다."));
    // Five pairs of 7299 steps forward and back, in that order.
    std::vector<Step> expected;
    for (int i = 0; i < 5; ++i) {
        expected.push_back(Feed(7299));
        expected.push_back(Feed(-7299));
    }
    EXPECT_EQ(StepsWhen(expected.size()), expected);
    // Only one log line reads 7299, although five such feeds go out.
    EXPECT_EQ(log.Count(QStringLiteral("FHUTEST Step count = 7299")), 1);
}

TEST_F(Hub, SwathFeedStepFeedsFifteenTimesCutsAndEndsWithSubCommand31)
{
    // The step is called directly from a count of -1; the wait ends when the count is 0 and a
    // CMD_DEV frame has gone out.
    m_pHub->m_iTestCount = -1;
    m_pHub->on_FhuSwathTimer();
    ASSERT_TRUE(WaitUntil([&] { return m_pHub->m_iTestCount == 0 && !m_Server->FramesOf(CMD_DEV).isEmpty(); }));
    // Fifteen feeds of 200, a cut, then sub-command DevSub_FhuFeed with 200.
    std::vector<Step> expected(15, Feed(200));
    expected.push_back(kCut);
    expected.push_back({CMD_DEV, DevSub_FhuFeed, 200});
    EXPECT_EQ(StepsWhen(expected.size()), expected);
}

TEST_F(Hub, CutWaitStepWaitsForThePrinterToLeaveState0)
{
    Count()->setText(QStringLiteral("5"));
    m_pHub->setTestMenuDisable(true);
    // One step into a run of five, with the menu locked as a run leaves it.
    m_pHub->m_iTestCount = 1;
    m_pHub->on_CutWaitTimer();
    // State 0 in the mirror: it keeps waiting without a step.
    EXPECT_FALSE(WaitUntil([&] { return m_pHub->m_iTestCount != 1; }, CPanelTime::Ms(500) * 5));
    // Any state other than 0 lets the step go on; here it is 1. Before this, five 500 ms periods
    // passed with no step.
    g_PtrCtrl->EditMirror([](CTavoMirror& m) { m.m_StatusReply.PrinterState = 1; });
    ASSERT_TRUE(WaitUntil([&] { return m_pHub->m_iTestCount >= 2; }));
    // STOP and RunTest end the run, so the fixture tears down an idle hub.
    B("btStop")->click();
    ASSERT_TRUE(RunTest(nullptr));
}

// ---- prints -------------------------------------------------------------------------------

void WritePicture(const char* logical, const QSize& size, QColor colour)
{
    // A picture of one plain colour, so the pages differ only in size and colour.
    QImage image(size, QImage::Format_RGB888);
    image.fill(colour);
    const QString file = tavo::path(QString::fromLatin1(logical));
    // The directory is made first, since QImage::save does not create it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    ASSERT_TRUE(image.save(file)) << logical;
}

TEST_F(Hub, HeadCleaningPreHeatAndNozzlePattern)
{
    CLogLines log;
    B("btnHeadCleaning")->click();
    B("btnStartDoc")->click();
    B("btnNozzleTest")->click();
    // Three frames in click order: head cleaning, start document, then the nozzle pattern on
    // CMD_DEV.
    ASSERT_EQ(StepsWhen(3).size(), 3u);
    const QList<CFakeFrame> frames = Sent();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames.at(0).Command(), uint32_t(CMD_HEAD_CLEANING));
    EXPECT_EQ(frames.at(1).Command(), uint32_t(CMD_START_DOC));
    EXPECT_EQ(frames.at(2).Command(), uint32_t(CMD_DEV));
    EXPECT_EQ(frames.at(2).Word(0), uint32_t(DevSub_NozzlePatternPrint));
    // Word 1, after the sub-command, is 1.
    EXPECT_EQ(frames.at(2).Word(1), 1u);
    // Only 8 bytes of body: the rest stays zero.
    for (int w = 2; w < PACKET_BODY_SIZE / 4; ++w)
        EXPECT_EQ(frames.at(2).Word(w), 0u) << w;
    EXPECT_EQ(log.CountContaining(QStringLiteral("Print StartDoc Send...!")), 1);
}

TEST_F(Hub, BallotPrintSendsTwoPagesThenEndsTheDocumentAfter20Seconds)
{
    // Two pictures of different sizes, so each page can be told apart by its size.
    WritePicture("/home/root/download/ballot_image.jpg", QSize(120, 40), Qt::blue);
    WritePicture("/home/root/download/ballot_image2.jpg", QSize(100, 30), Qt::green);
    QElapsedTimer clock;
    clock.start();
    B("btnPrint")->click();
    // The click only returns after 20 s in panel time, once the document is ended.
    EXPECT_GE(clock.elapsed(), CPanelTime::Ms(20000));
    EXPECT_EQ(StepsWhen(3), (std::vector<Step>{kPage, kPage, {CMD_END_DOC, 0, 0}}));
    const QList<CFakeFrame> pages = m_Server->FramesOf(CMD_PRINT_IMAGE);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(PageOf(pages.at(0)).size(), QSize(120, 40));
    EXPECT_EQ(PageOf(pages.at(1)).size(), QSize(100, 30));

    // A picture that cannot be loaded is named and not sent.
    QFile::remove(tavo::path(QStringLiteral("/home/root/download/ballot_image.jpg")));
    m_Server->ClearFrames();
    CLogLines log;
    B("btnPrint")->click();
    EXPECT_EQ(StepsWhen(2), (std::vector<Step>{kPage, {CMD_END_DOC, 0, 0}}));
    // The missing file's path is logged once, and the other page still goes out.
    EXPECT_EQ(log.CountContaining(QStringLiteral("/home/root/download/ballot_image.jpg")), 1);
    EXPECT_EQ(PageOf(m_Server->FramesOf(CMD_PRINT_IMAGE).first()).size(), QSize(100, 30));
}

// Fixture that writes the head and the three pictures the quality print loads, sets mirror
// settings that differ from those the print uses, and sets a serial.
class QualityPrint : public Hub
{
protected:
    void SetUp() override
    {
        Hub::SetUp();
        if (HasFatalFailure())
            return;
        WritePicture("/home/root/test_head.bmp", QSize(400, 100), Qt::white);
        WritePicture("/home/root/test_image1.jpg", QSize(200, 50), Qt::cyan);
        WritePicture("/home/root/test_image2.jpg", QSize(210, 50), Qt::magenta);
        WritePicture("/home/root/test_image3.jpg", QSize(220, 50), Qt::yellow);
        // Each value differs from what the print switches to, so the settings sent afterwards show
        // they were put back rather than left as the print set them.
        g_PtrCtrl->EditMirror([](CTavoMirror& m) {
            m.m_PrinterSettings.Quality = 3;
            m.m_PrinterSettings.CutOption = 2;
            m.m_PrinterSettings.MediaType = 4;
            m.m_PrinterSettings.PaperMaterial = 5;
            m.m_PrinterSettings.Layout = 1;
            m.m_PrinterSettings.AutoRotation = 1;
        });
        std::strncpy(g_AppConfig.m_FactoryFlash.serial, "sn:TV2612-0007\n", sizeof g_AppConfig.m_FactoryFlash.serial);
    }

    static _Printer_Settings_ SettingsOf(const CFakeFrame& f)
    {
        // Reads the leading bytes of the frame body as settings.
        _Printer_Settings_ s{};
        std::memcpy(&s, f.Frame.Body, sizeof s);
        return s;
    }
};

TEST_F(QualityPrint, SendsFourPagesOnContinuousMediaWithCutsAndPutsTheSettingsBack)
{
    QString shown;
    AnswerMessage(&shown);
    B("btn_QualityPrint")->click();
    EXPECT_EQ(shown, QStringLiteral("4장 인쇄가 되면 테스트 종료 입니다!"));
    const Step settings{CMD_SET_PRINTER_SETTINGS, 0, 0};
    // The print switches the settings and turns align mode on, sends four pages, then sends the
    // settings back and turns align mode off.
    EXPECT_EQ(StepsWhen(8), (std::vector<Step>{settings, {CMD_SET_ALIGNMODE, 1, 0}, kPage, kPage, kPage, kPage,
                                               settings, {CMD_SET_ALIGNMODE, 0, 0}}));
    const QList<CFakeFrame> sets = m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS);
    ASSERT_EQ(sets.size(), 2);
    const _Printer_Settings_ during = SettingsOf(sets.at(0));
    // During the print the cut option is 1, media 0 and rotation off; quality and paper material
    // come unchanged from the mirror.
    EXPECT_EQ(during.CutOption, 1);
    EXPECT_EQ(during.MediaType, 0);
    EXPECT_EQ(during.AutoRotation, 0);
    EXPECT_EQ(during.Quality, 3);
    EXPECT_EQ(during.PaperMaterial, 5);
    const _Printer_Settings_ after = SettingsOf(sets.at(1));
    EXPECT_EQ(after.CutOption, 2);
    EXPECT_EQ(after.MediaType, 4);
    EXPECT_EQ(after.AutoRotation, 1);
    // The mirror itself still holds cut option 2.
    EXPECT_EQ(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).CutOption, 2);

    // The pages: head with the serial in black in its middle, then the three pictures.
    const QList<CFakeFrame> pages = m_Server->FramesOf(CMD_PRINT_IMAGE);
    ASSERT_EQ(pages.size(), 4);
    _ImagePrintHeader_ header{};
    std::memcpy(&header, pages.at(0).Frame.Body, sizeof header);
    EXPECT_EQ(header.CutMode, 1u);
    EXPECT_EQ(header.MediaType, 0u);
    const QImage head = PageOf(pages.at(0));
    ASSERT_EQ(head.size(), QSize(400, 100));
    int dark = 0;
    int darkOutside = 0;
    // The head picture is plain white, so any dark pixel is drawn text; the middle window is rows
    // 26 to 74 and columns 51 to 349.
    for (int y = 0; y < head.height(); ++y)
        for (int x = 0; x < head.width(); ++x) {
            const bool isDark = qGray(head.pixel(x, y)) < 100;
            const bool middle = y > 25 && y < 75 && x > 50 && x < 350;
            (middle ? dark : darkOutside) += isDark ? 1 : 0;
        }
    EXPECT_GT(dark, 50);
    EXPECT_EQ(darkOutside, 0);
    EXPECT_EQ(PageOf(pages.at(1)).size(), QSize(200, 50));
    EXPECT_EQ(PageOf(pages.at(3)).size(), QSize(220, 50));
}

TEST_F(QualityPrint, AMissingPictureStopsThePrintAndStillPutsTheSettingsBack)
{
    QFile::remove(tavo::path(QStringLiteral("/home/root/test_image2.jpg")));
    QString shown;
    AnswerMessage(&shown);
    B("btn_QualityPrint")->click();
    EXPECT_EQ(shown, QStringLiteral("Failed to load image!"));
    const Step settings{CMD_SET_PRINTER_SETTINGS, 0, 0};
    // The head and the first picture go out, the print stops at the missing second picture, and
    // the settings and align mode are still put back.
    EXPECT_EQ(StepsWhen(6), (std::vector<Step>{settings, {CMD_SET_ALIGNMODE, 1, 0}, kPage, kPage, settings,
                                               {CMD_SET_ALIGNMODE, 0, 0}}));
    const _Printer_Settings_ after = SettingsOf(m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS).at(1));
    EXPECT_EQ(after.CutOption, 2);
    EXPECT_EQ(after.MediaType, 4);
    EXPECT_EQ(after.AutoRotation, 1);
}

// ---- boot loader --------------------------------------------------------------------------

void ResetSticks()
{
    // Removes every stick and the mount table, so each case starts with none.
    QDir(tavo::path(QStringLiteral("/run/media"))).removeRecursively();
    QFile::remove(tavo::path(QStringLiteral("/etc/mtab")));
}

TEST_F(Hub, FindBootloaderFileTakesTheFirstStickHoldingABootFile)
{
    struct Case {
        const char* mtab;                 // nullptr: no mount table
        std::vector<const char*> files;   // logical paths created
        int result;
        const char* path;
    };
    // Each mount table starts with the root line, and the cases add their own lines after it.
    const char* const root = "/dev/root / ext4 rw 0 0\n";
    // In these rows the result is -1 when no stick line is reached, 0 when a stick is searched but
    // holds no boot file, and 1 with the path when one is found. Names holding boot and ending in
    // .bin, in any case, are taken, and the first stick with one wins.
    const Case cases[] = {
        {nullptr, {}, -1, ""},
        {"/dev/root / ext4 rw 0 0\nproc /proc proc rw 0 0\n", {}, -1, ""},
        {"/dev/sda1 /run/media/sda1 vfat rw 0 0\n", {"/run/media/sda1/BOOT.BIN"}, 1, "/run/media/sda1/BOOT.BIN"},
        {"/dev/sda1 /run/media/sda1 vfat rw 0 0\n", {"/run/media/sda1/new_xboot.bin"}, 1,
         "/run/media/sda1/new_xboot.bin"},
        {"/dev/sda1 /run/media/sda1 vfat rw 0 0\n", {"/run/media/sda1/boot.img", "/run/media/sda1/loader.bin"}, 0, ""},
        {"/dev/sda1 /run/media/sda1 vfat rw 0 0\n/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n",
         {"/run/media/sda1/other.bin", "/run/media/sdb1/boot.bin"}, 1, "/run/media/sdb1/boot.bin"},
        {"/dev/sda1 /run/media/sda1 vfat rw 0 0\n/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n",
         {"/run/media/sda1/a_boot.bin", "/run/media/sdb1/boot.bin"}, 1, "/run/media/sda1/a_boot.bin"},
        // A line of one field ends the search.
        {"onefield\n/dev/sda1 /run/media/sda1 vfat rw 0 0\n", {"/run/media/sda1/boot.bin"}, -1, ""},
        {"/dev/sda1 /run/media/sda1 vfat rw 0 0\n\n/dev/sdb1 /run/media/sdb1 vfat rw 0 0\n",
         {"/run/media/sdb1/boot.bin"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mtab != nullptr ? c.mtab : "no mtab");
        ResetSticks();
        if (c.mtab != nullptr)
            WriteRootFile(QStringLiteral("/etc/mtab"), QByteArray(root) + c.mtab);
        for (const char* f : c.files)
            WriteRootFile(QString::fromLatin1(f), "image");
        QString path;
        // The path is left empty when nothing is found.
        EXPECT_EQ(m_pHub->FindBootloaderFile(path), c.result);
        EXPECT_EQ(path, QString::fromLatin1(c.path));
    }
}

class BootUpgrade : public Hub
{
protected:
    // 0x40000 is 262144 bytes, that is, four erase blocks of 0x10000.
    static constexpr unsigned SIZE = 0x40000;
    static constexpr unsigned BLOCK = 0x10000;

    void SetUp() override
    {
        Hub::SetUp();
        if (HasFatalFailure())
            return;
        ResetSticks();
        m_strFlash = tavo::path(QStringLiteral("/dev/mtd0")).toStdString();
        QDir().mkpath(tavo::path(QStringLiteral("/dev")));
        // Only sda1 is mounted, so the boot file must be on it.
        WriteRootFile(QStringLiteral("/etc/mtab"), "/dev/sda1 /run/media/sda1 vfat rw 0 0\n");
    }
    void MakeFlash(unsigned flags = 0xC00)
    {
        CMtdStandInGeometry g;
        g.Size = SIZE;
        g.EraseSize = BLOCK;
        g.Flags = flags;
        ASSERT_TRUE(tavo_mtd_standin_create(m_strFlash, g));
        // Old contents, so that an erase shows.
        QFile f(QString::fromStdString(m_strFlash));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(SIZE, '\x11'));
    }
    QByteArray Flash()
    {
        QFile f(QString::fromStdString(m_strFlash));
        // An empty array when the partition cannot be opened.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString Upgrade()
    {
        QString shown;
        // Returns the text of the message the click shows.
        AnswerMessage(&shown);
        B("btBootUpgrade")->click();
        return shown;
    }
    static QByteArray Pattern(int length)
    {
        QByteArray b(length, '\0');
        for (int i = 0; i < length; ++i)
            b[i] = static_cast<char>((i * 7 + 3) & 0x7F);
        return b;
    }

    std::string m_strFlash;
};

TEST_F(BootUpgrade, AShorterImageIsPaddedWithErasedBytesALongerOneCut)
{
    MakeFlash();
    WriteRootFile(QStringLiteral("/run/media/sda1/BOOT.BIN"), Pattern(1000));
    EXPECT_EQ(Upgrade(), QStringLiteral("<font size = 15> Save Done </font>"));
    // The 1000 bytes are written, and the rest of the partition is 0xFF.
    EXPECT_EQ(Flash(), Pattern(1000) + QByteArray(SIZE - 1000, '\xFF'));

    MakeFlash();
    WriteRootFile(QStringLiteral("/run/media/sda1/BOOT.BIN"), Pattern(SIZE + 5000));
    EXPECT_EQ(Upgrade(), QStringLiteral("<font size = 15> Save Done </font>"));
    // A longer image is cut at the partition's size.
    EXPECT_EQ(Flash(), Pattern(SIZE));
}

TEST_F(BootUpgrade, FailuresShowTheirMessageAndNeverSaveDone)
{
    // No stick with a boot file.
    WriteRootFile(QStringLiteral("/run/media/sda1/loader.bin"), "x");
    // loader.bin is not taken as a boot file.
    EXPECT_EQ(Upgrade(), QStringLiteral("<font size = 15> No Such File or Memory Stick </font>"));

    // The flash refuses the erase: nothing written.
    WriteRootFile(QStringLiteral("/run/media/sda1/boot.bin"), Pattern(100));
    // boot.bin is now on the stick, so the upgrade gets as far as the flash.
    MakeFlash(0x800);
    EXPECT_EQ(Upgrade(), QStringLiteral("<font size = 15> Save Failed </font>"));
    EXPECT_EQ(Flash(), QByteArray(SIZE, '\x11'));

    // No partition at all: nothing can be sized, nothing is erased.
    QFile::remove(QString::fromStdString(m_strFlash));
    // Both the partition and its geometry file are removed.
    QFile::remove(QString::fromStdString(m_strFlash + ".geometry"));
    EXPECT_EQ(Upgrade(), QStringLiteral("<font size = 15> Save Failed </font>"));

    // A partition that cannot be sized (no geometry): untouched.
    MakeFlash();
    QFile::remove(QString::fromStdString(m_strFlash + ".geometry"));
    EXPECT_EQ(Upgrade(), QStringLiteral("<font size = 15> Save Failed </font>"));
    EXPECT_EQ(Flash(), QByteArray(SIZE, '\x11'));
}

}  // namespace
