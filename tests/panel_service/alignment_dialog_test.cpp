// The head alignment dialog on the running main screen against the fake print
// server: the position info or the built-in values, the entry ranges, Save
// and Default in both modes, the patterns, the button timers, the ballot
// edition's face, and the printer settings given back however it ends.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

#include "align_pattern.h"
#include "dialog_headalignment.h"
#include "factory_records.h"
#include "hub_fixture.h"
#include "keyboard.h"
#include "log_lines.h"
#include "panel_screen_fixture.h"
#include "protocol_devsub.h"
#include "tavo_path.h"
#include "vorellineedit.h"

namespace {

// The dialog's exact rich text when a pattern print is refused; it is compared for equality, so
// any change to the dialog's wording must be copied here.
const char kNoPrintMessage[] = "<font size = 15> Printer can not print alignment page. Check Printer!. </font>";
// The informative text of the parentless box the dialog shows when no position info arrives within
// its reply wait.
const char kNoInfoMessage[] = "<font size = 15>Can not receive position info from printer! </font>";

// The six fields in the order of the position info.
const char* const kFields[] = {"lblLeft", "lblRight", "edtStartPos", "edtLoadPos", "edtCutPos", "edtFeedAmount"};

// The hub's helpers; the hub itself stands by.
class Alignment : public Hub
{
protected:
    // The factory setting file is removed so Default falls back to the built-in values, unless a
    // test saves a record itself as the Default test does.
    void SetUp() override
    {
        Hub::SetUp();
        QFile::remove(tavo::path(QStringLiteral(FACTORY_SETTING_FILE)));
    }
    void TearDown() override
    {
        // The dialog goes before the hub, because its destruction still sends frames to the print
        // server (see the last test).
        m_pDialog.reset();
        Hub::TearDown();
    }

    // The dialog as its openers make it, once the print server's values are
    // shown; the frames of the opening are cleared unless `keepFrames`.
    void Open(bool factory = false, bool keepFrames = false)
    {
        // The first of the seven values is not shown. The other six land in the fields in kFields
        // order, so the dialog counts as open once the fields read 7, 9, 140, 800, 1300, 520.
        AnswerPositionInfo({36, 7, 9, 140, 800, 1300, 520});
        // The whole 2 s for the answer, however loaded the machine is; the
        // dialog's other times are shortened again afterwards.
        CPanelTime::SetDivisor(1);
        m_pDialog = std::make_unique<dialog_headalignment>(nullptr);
        // Factory mode is switched on after construction and before show; the ballot test shows
        // that this call also lays the form out again.
        if (factory)
            m_pDialog->SetbUseFactorySave(true);
        m_pDialog->show();
        // This waits on the field texts rather than a fixed delay. If the reply never shows, the
        // ASSERT only leaves this helper, so callers wrap Open in ASSERT_NO_FATAL_FAILURE.
        const bool shown =
            WaitUntil([&] { return Values() == QStringList({"7", "9", "140", "800", "1300", "520"}); });
        // The divisor is restored before the assert, so a failed wait does not leave later timers
        // running at full length.
        CPanelTime::SetDivisor(DIVISOR);
        ASSERT_TRUE(shown);
        // keepFrames lets a test inspect the settings and align-mode frames the opening itself
        // sent.
        if (!keepFrames)
            m_Server->ClearFrames();
    }
    void AnswerPositionInfo(_DevSub_PositionInfo_ info)
    {
        // Only the GetPositionInfo sub-command gets a record. Every other device frame gets an
        // empty reply and is only recorded, which DevBodies reads later.
        m_Server->SetReply(CMD_DEV, [info](const CFakeFrame& f) {
            return f.Word(0) == DevSub_GetPositionInfo ? CFakePrintServer::RecordFrame(CMD_DEV, info) : QByteArray();
        });
    }
    // Lookup is by type and name, so lblLeft and lblRight are found here as vorelLineEdit too.
    vorelLineEdit* Field(const char* name) { return m_pDialog->findChild<vorelLineEdit*>(QString::fromLatin1(name)); }
    QPushButton* Button(const char* name) { return ButtonOf(m_pDialog.get(), name); }
    QStringList Values()
    {
        QStringList out;
        for (const char* f : kFields)
            out << Field(f)->text();
        return out;
    }
    void SetValues(const QStringList& values)
    {
        // Expects at least six values, one per kFields entry in the same order.
        for (int i = 0; i < 6; ++i)
            Field(kFields[i])->setText(values.at(i));
    }
    // Taps the field and types `text` on the keyboard, then Enter.
    void Type(const char* field, const QString& text)
    {
        // The handler is registered before the click because the keyboard is modal and opens while
        // the click is being handled. `seen` catches a field that opens no keyboard at all.
        bool seen = false;
        OnModal<Keyboard>([&](Keyboard* keyboard) {
            seen = true;
            EXPECT_EQ(keyboard->parentWidget(), m_pDialog.get());
            EXPECT_EQ(keyboard->geometry().size(), QSize(880, 402));
            keyboard->KeyboardSetText(text);
            keyboard->findChild<QPushButton*>(QStringLiteral("enterButton"))->click();
        });
        QTest::mouseClick(Field(field), Qt::LeftButton);
        EXPECT_TRUE(seen) << field;
    }
    // The words of the device frames sent since the last ClearFrames.
    std::vector<std::vector<int32_t>> DevBodies(int words)
    {
        std::vector<std::vector<int32_t>> out;
        for (const CFakeFrame& f : Sent()) {
            if (f.Command() != CMD_DEV)
                continue;
            std::vector<int32_t> body;
            for (int i = 0; i < words; ++i)
                body.push_back(static_cast<int32_t>(f.Word(i)));
            out.push_back(body);
        }
        return out;
    }
    bool WaitForState(uint8_t state)
    {
        // The status reply is changed first, then the wait runs until the panel's mirror reports
        // that state, that is, until the panel has polled again.
        m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(state));
        return WaitUntil([&] { return g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply).PrinterState == state; });
    }

    std::unique_ptr<dialog_headalignment> m_pDialog;
};

TEST_F(Alignment, TheReplyFillsTheFieldsWithoutItTheMessageAndTheBuiltInValues)
{
    {
        CLogLines log;
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(log.CountContaining("[APP][INFO]ReplyWaitTimer: Recevied GetPosition Info ("), 1);
    }
    m_pDialog.reset();

    // With no CMD_DEV reply, GetPositionInfo goes unanswered and the dialog's reply wait runs out.
    m_Server->ClearReply(CMD_DEV);
    QString shown;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->informativeText();
        EXPECT_EQ(box->parentWidget(), nullptr);
        box->accept();
    });
    // The dialog is never shown: the box and the built-in values come from construction alone.
    m_pDialog = std::make_unique<dialog_headalignment>(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QString::fromLatin1(kNoInfoMessage));
    EXPECT_EQ(Values(), QStringList({"0", "0", "130", "820", "1220", "530"}));
    // The built-in values are also written into the controller's mirror, not just into the fields.
    const _DevSub_PositionInfo_ mirror = g_PtrCtrl->Mirror(&CTavoMirror::m_PositionInfo);
    EXPECT_EQ(mirror.LoadPos, 820);
    EXPECT_EQ(mirror.FeedAmount, 530);
}

// Ranges are checked on the low 16 bits read as unsigned. For example, "-5" in the load position
// is 0xFFFB = 65531, which is above 1000, so it becomes 1000, while "300" is below the floor and
// becomes 600. Out-of-range feed amounts become 530, empty entries stay empty except in the load
// position, and "abc" is left alone.
TEST_F(Alignment, EntriesOutOfRangeAreRewrittenLookingAtTheLow16BitsUnsigned)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"edtStartPos", "300", "250"},   {"edtStartPos", "-5", "250"},   {"edtStartPos", "250", "250"},
        {"edtLoadPos", "-5", "1000"},    {"edtLoadPos", "300", "600"},   {"edtLoadPos", "1001", "1000"},
        {"edtLoadPos", "600", "600"},    {"edtLoadPos", "", "600"},      {"edtCutPos", "-1", "2000"},
        {"edtFeedAmount", "1600", "530"}, {"edtFeedAmount", "1500", "1500"}, {"edtCutPos", "2500", "2000"},
        {"lblLeft", "12", "12"},         {"lblLeft", "251", "250"},      {"lblRight", "abc", "abc"},
        {"lblRight", "", ""},            {"edtCutPos", "", ""},
    };
    // A rewritten entry is told to the operator, with the value used.
    for (const Case& c : cases) {
        // An entry counts as rewritten exactly when the shown text differs from the typed text.
        // Only then must both parts of the range notice appear: the typed value is "outside", and
        // the shown value "is used".
        const bool told = qstrcmp(c.typed, c.shown) != 0;
        QString said;
        if (told)
            OnRangeNotice(&said);
        Type(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(Field(c.field)->text(), QString::fromLatin1(c.shown)) << c.field << " " << c.typed;
        EXPECT_EQ(said.contains(QStringLiteral("\"%1\" is outside").arg(QString::fromLatin1(c.typed))), told) << c.field;
        EXPECT_EQ(said.contains(QStringLiteral(": %1 is used.").arg(QString::fromLatin1(c.shown))), told) << c.field;
    }
    // Nothing goes out while typing.
    EXPECT_TRUE(DevBodies(1).empty());

    // Enter on nothing everywhere: the load position takes its floor, every
    // other empty field is saved as 0.
    for (const char* f : kFields) {
        QString said;
        if (qstrcmp(f, "edtLoadPos") == 0)
            OnRangeNotice(&said);
        Type(f, QString());
        EXPECT_EQ(said.contains(QStringLiteral("is outside 600 to 1000: 600 is used.")), qstrcmp(f, "edtLoadPos") == 0);
    }
    // The load position ends at its floor of 600; every other field is left empty.
    EXPECT_EQ(Values(), QStringList({"", "", "", "600", "", ""}));
    Button("btnSave")->click();
    // The normal-mode layout: 27, left, right, start, a zero word, load, cut, feed. The empty
    // fields are sent as 0.
    EXPECT_EQ(DevBodies(8), (std::vector<std::vector<int32_t>>{{27, 0, 0, 0, 0, 600, 0, 0}}));
}

TEST_F(Alignment, SaveStoresTheSixKeysAndSends27InNormalAnd38InFactoryMode)
{
    // Both modes run in one test because their frames differ. Normal mode sends 27 with a zero
    // word before the load position; factory mode sends 38 with the six values in field order and
    // a trailing zero.
    for (bool factory : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(Open(factory));
        // A key the print server wrote since the panel loaded survives.
        QSettings(tavo::path(g_AppConfig.m_strSettingsFile), QSettings::IniFormat)
            .setValue(QStringLiteral("PRINTERSETTINGS/LABELLEN"), 345);
        SetValues({"11", "-3", "120", "700", "1500", "500"});
        Button("btnSave")->click();
        if (factory)
            EXPECT_EQ(DevBodies(8), (std::vector<std::vector<int32_t>>{{38, 11, -3, 120, 700, 1500, 500, 0}}));
        else
            EXPECT_EQ(DevBodies(8), (std::vector<std::vector<int32_t>>{{27, 11, -3, 120, 0, 700, 1500, 500}}));
        // A fresh settings_app reads back what Save wrote to the file.
        settings_app stored;
        stored.Settings_load();
        EXPECT_EQ(stored.m_iLeftFsPos, 11);
        EXPECT_EQ(stored.m_iRightFsPos, -3);
        EXPECT_EQ(stored.m_iStartPrintingPos, 120);
        EXPECT_EQ(stored.m_LoadPos_offset, 700);
        EXPECT_EQ(stored.m_iCutPos, 1500);
        EXPECT_EQ(stored.m_iFeedAmount, 500);
        EXPECT_EQ(stored.m_iLabelLen, 345) << "reloaded before the change";
        // Reset so the next round opens a new dialog in the other mode.
        m_pDialog.reset();
    }
}

TEST_F(Alignment, DefaultTakesTheFactoryFileOrTheBuiltInValuesAndSendsThemAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    CLogLines log;
    Button("btnDefault")->click();
    EXPECT_EQ(Values(), QStringList({"0", "0", "130", "820", "1220", "530"}));
    // Default sends at once without Save, in the normal-mode layout with its zero word.
    EXPECT_EQ(DevBodies(8), (std::vector<std::vector<int32_t>>{{27, 0, 0, 130, 0, 820, 1220, 530}}));
    EXPECT_EQ(log.Count("[RIR][WARN]on_btnDefault_clicked: Can not read Factory Info File!! Set Default!"), 1);
    m_pDialog.reset();

    // The version and size come first, then 38 and the six values in field order. The directory is
    // created because SaveFactoryInfo writes under /opt/prj.
    const _factory_setting_file_ record{FACTORY_SETTING_VERSION, FACTORY_SETTING_SIZE, 38, 4, 5, 110, 650, 1400, 510};
    QDir().mkpath(tavo::path(QStringLiteral("/opt/prj")));
    ASSERT_EQ(SaveFactoryInfo(&record), 0);
    // Factory mode, so the frame from the file uses command 38.
    ASSERT_NO_FATAL_FAILURE(Open(true));
    Button("btnDefault")->click();
    EXPECT_EQ(Values(), QStringList({"4", "5", "110", "650", "1400", "510"}));
    EXPECT_EQ(DevBodies(8), (std::vector<std::vector<int32_t>>{{38, 4, 5, 110, 650, 1400, 510, 0}}));
}

TEST_F(Alignment, PatternPrintNeedsAReadyPrinterAndSendsTwoPlainPages)
{
    // The pattern pictures are written under the root's /home/root, where the print reads them.
    ASSERT_TRUE(WriteAlignPatterns(tavo::path(QStringLiteral("/home/root"))));
    ASSERT_NO_FATAL_FAILURE(Open());
    // States 0 and 3 are refused: the message is shown, the button stays enabled, and no image
    // frame is sent. State 1 is accepted below.
    for (uint8_t state : {0, 3}) {
        ASSERT_TRUE(WaitForState(state));
        QString shown;
        AnswerMessage(&shown);
        m_Server->ClearFrames();
        Button("btnPatternPrint")->click();
        EXPECT_EQ(shown, QString::fromLatin1(kNoPrintMessage)) << int(state);
        EXPECT_TRUE(Button("btnPatternPrint")->isEnabled());
        EXPECT_FALSE(SentCommands().contains(CMD_PRINT_IMAGE)) << int(state);
    }

    ASSERT_TRUE(WaitForState(1));
    m_Server->ClearFrames();
    Button("btnPatternPrint")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 2));
    const QList<CFakeFrame> pages = m_Server->FramesOf(CMD_PRINT_IMAGE);
    ASSERT_EQ(pages.size(), 2);
    for (const CFakeFrame& page : pages) {
        _ImagePrintHeader_ h{};
        // The header is copied out of the frame body. Its Size must equal row bytes times height
        // and match the trailing bytes actually sent.
        std::memcpy(&h, page.Frame.Body, sizeof h);
        EXPECT_EQ(h.HeaderSize, 60u);
        EXPECT_EQ(h.Width, uint32_t(ALIGN_PATTERN_WIDTH));
        EXPECT_EQ(h.Height, uint32_t(ALIGN_PATTERN_HEIGHT));
        EXPECT_EQ(h.Size, uint32_t(ImageRowBytes(h.Width) * h.Height));
        EXPECT_EQ(page.Trailing.size(), int(h.Size));
        EXPECT_EQ(h.CopyCount, 1u);
        EXPECT_EQ(h.BytePerPixel, 3u);
        EXPECT_EQ(h.PrintQuality, 1u);
        EXPECT_EQ(h.CutPos, 0u);
        EXPECT_EQ(h.CutMode, 1u);
        EXPECT_EQ(h.CutPages, 1u);
        // These are unsigned fields, so a zero sum means each of the four is zero.
        EXPECT_EQ(h.PaperKinds + h.MediaType + h.PageGap + h.ScaleMode, 0u);
    }
    const QList<uint32_t> sent = SentCommands();
    // Both pages go out as plain image frames, with no document start or end.
    EXPECT_FALSE(sent.contains(CMD_START_DOC));
    EXPECT_FALSE(sent.contains(CMD_END_DOC));
}

TEST_F(Alignment, LabelStockGetsTheLabelPatternsAndAMissingPictureIsNotSent)
{
    ASSERT_TRUE(WriteAlignPatterns(tavo::path(QStringLiteral("/home/root"))));
    // The second label picture is removed, so only one page may go out and the missing path is
    // logged once.
    QFile::remove(tavo::path(QStringLiteral("/home/root/AlignTestSecondLabel.bmp")));
    // Gap media selects the label-sized patterns.
    g_PtrCtrl->EditMirror([](CTavoMirror& m) { m.m_PrinterSettings.MediaType = PS_MEDIA_GAP; });
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(WaitForState(1));
    m_Server->ClearFrames();
    CLogLines log;
    Button("btnPatternPrint")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 1));
    Sent(100);
    const QList<CFakeFrame> pages = m_Server->FramesOf(CMD_PRINT_IMAGE);
    ASSERT_EQ(pages.size(), 1);
    _ImagePrintHeader_ h{};
    std::memcpy(&h, pages.at(0).Frame.Body, sizeof h);
    EXPECT_EQ(QSize(int(h.Width), int(h.Height)), QSize(ALIGN_PATTERN_LABEL_WIDTH, ALIGN_PATTERN_LABEL_HEIGHT));
    EXPECT_EQ(log.CountContaining("/home/root/AlignTestSecondLabel.bmp"), 1);
}

TEST_F(Alignment, TheTenInchPatternCarriesTheSerialInRedInTheMiddle)
{
    // A white 600x300 picture stands as the page, so the only red pixels are the serial the dialog
    // draws on it.
    QImage blank(600, 300, QImage::Format_RGB888);
    blank.fill(Qt::white);
    QDir().mkpath(tavo::path(QStringLiteral("/home/root")));
    ASSERT_TRUE(blank.save(tavo::path(QStringLiteral("/home/root/test_10inch.png"))));
    // The buffer is cleared first so no earlier bytes follow the copied serial.
    std::memset(g_AppConfig.m_FactoryFlash.serial, 0, sizeof g_AppConfig.m_FactoryFlash.serial);
    std::strcpy(g_AppConfig.m_FactoryFlash.serial, "sn:TV-77777777");
    ASSERT_NO_FATAL_FAILURE(Open(true));
    // State 2 is accepted for the ten-inch pattern.
    ASSERT_TRUE(WaitForState(2));
    m_Server->ClearFrames();
    Button("btnPatternPrint10inch")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 1));
    const QImage page = PageOf(m_Server->FramesOf(CMD_PRINT_IMAGE).at(0));
    // The page keeps the picture's size, so its centre is (300, 150). The red box's centre must
    // lie within 12 px of it.
    ASSERT_EQ(page.size(), QSize(600, 300));
    QRect red;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Strong red with little green or blue counts as the serial's ink; each such pixel
            // widens the bounding box.
            if (c.red() > 200 && c.green() < 100 && c.blue() < 100)
                red |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(red.isEmpty());
    EXPECT_NEAR(red.center().x(), 300, 12);
    EXPECT_NEAR(red.center().y(), 150, 12);
}

TEST_F(Alignment, EachActionLocksItsButtonsUntilItsTimer)
{
    ASSERT_TRUE(WriteAlignPatterns(tavo::path(QStringLiteral("/home/root"))));
    QImage blank(100, 100, QImage::Format_RGB888);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(tavo::path(QStringLiteral("/home/root/test_10inch.png"))));
    ASSERT_NO_FATAL_FAILURE(Open(true));
    ASSERT_TRUE(WaitForState(1));
    struct Case {
        const char* button;
        bool pattern, pattern10, save;
        int ms;
    };
    // After each click, which of the three buttons are enabled. Save locks both patterns except
    // the ten-inch one, and itself, for 5 s. Default locks all three for 5 s. Either pattern print
    // locks both patterns for 9 s. Default and Close stay enabled throughout.
    const Case cases[] = {{"btnSave", false, true, false, 5000},
                          {"btnDefault", false, false, false, 5000},
                          {"btnPatternPrint", false, true, true, 9000},
                          {"btnPatternPrint10inch", false, false, true, 9000}};
    // Each case waits until every lock has lifted, so one action's timer cannot overlap the next.
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        Button(c.button)->click();
        EXPECT_EQ(Button("btnPatternPrint")->isEnabled(), c.pattern) << c.button;
        EXPECT_EQ(Button("btnPatternPrint10inch")->isEnabled(), c.pattern10) << c.button;
        EXPECT_EQ(Button("btnSave")->isEnabled(), c.save) << c.button;
        EXPECT_TRUE(Button("btnDefault")->isEnabled());
        EXPECT_TRUE(Button("Close")->isEnabled());
        ASSERT_TRUE(WaitUntil([&] {
            return Button("btnPatternPrint")->isEnabled() && Button("btnPatternPrint10inch")->isEnabled() &&
                   Button("btnSave")->isEnabled();
        })) << c.button;
        // CPanelTime::Ms scales the nominal time by the shortened divisor, so the lower bound
        // matches the dialog's own shortened timers.
        EXPECT_GE(clock.elapsed(), CPanelTime::Ms(c.ms)) << c.button;
    }
}

TEST_F(Alignment, TheBallotEditionHidesFeedAndTenInchUnlessInFactoryMode)
{
    // Vendor 5 gives the ballot face checked below; vendor 0 at the end gives the English one.
    g_AppConfig.m_iVendor = 5;
    ASSERT_NO_FATAL_FAILURE(Open());
    const auto label = [&](const char* name) {
        return m_pDialog->findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(label("lblTitle"), QStringLiteral("용지 정렬 설정"));
    EXPECT_EQ(label("label_2"), QStringLiteral("왼쪽 인쇄 위치 조정:"));
    EXPECT_EQ(label("label"), QStringLiteral("오른쪽 인쇄 위치 조정"));
    EXPECT_EQ(Button("Close")->text(), QStringLiteral("닫기"));
    EXPECT_TRUE(Button("btnPatternPrint10inch")->isHidden());
    EXPECT_TRUE(Field("edtFeedAmount")->isHidden());
    EXPECT_TRUE(m_pDialog->findChild<QLabel*>(QStringLiteral("lblVerticalAlign"))->isHidden());
    // With the ten-inch button hidden, the pattern button widens to 341; factory mode brings it
    // back to 171.
    EXPECT_EQ(Button("btnPatternPrint")->geometry(), QRect(10, 80, 341, 71));
    const QPixmap* map = m_pDialog->findChild<QLabel*>(QStringLiteral("label_3"))->pixmap();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->isNull()) << ":/img/ui_1000.jpg";

    CLogLines log;
    // Turning factory mode on in an open dialog shows the hidden controls again and logs the
    // relayout once.
    m_pDialog->SetbUseFactorySave(true);
    EXPECT_EQ(log.Count("[APP][INFO]SetbUseFactorySave: Resize for Factory Settings..."), 1);
    EXPECT_FALSE(Button("btnPatternPrint10inch")->isHidden());
    EXPECT_FALSE(Field("edtFeedAmount")->isHidden());
    EXPECT_EQ(Button("btnPatternPrint")->geometry(), QRect(10, 80, 171, 71));
    m_pDialog.reset();

    g_AppConfig.m_iVendor = 0;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(label("lblTitle"), QStringLiteral("Printing Position Alignment"));
    EXPECT_EQ(label("label_2"), QStringLiteral("RIGHT Shift Offset :"));
    EXPECT_FALSE(Button("btnPatternPrint10inch")->isHidden());
    EXPECT_FALSE(Field("edtFeedAmount")->isHidden());
}

// The forced settings go out with command 15, which the print server saves:
// every way out of the dialog must give the printer its own back.
TEST_F(Alignment, EveryWayOutGivesThePrinterItsSettingsBackAndLeavesAlignmentMode)
{
    enum Way { CLOSE_BUTTON, ESCAPE, WINDOW_CLOSED, DESTROYED };
    for (Way way : {CLOSE_BUTTON, ESCAPE, WINDOW_CLOSED, DESTROYED}) {
        // The printer's own settings are set in the mirror before opening. The opening forces
        // every-page cut, continuous media and no rotation, but keeps the quality.
        g_PtrCtrl->EditMirror([](CTavoMirror& m) {
            m.m_PrinterSettings.Quality = 3;
            m.m_PrinterSettings.CutOption = PS_CUT_END_OF_JOB;
            m.m_PrinterSettings.MediaType = PS_MEDIA_BLACK_MARK;
            m.m_PrinterSettings.AutoRotation = 1;
        });
        m_Server->ClearFrames();
        ASSERT_NO_FATAL_FAILURE(Open(false, true));
        QList<CFakeFrame> opened = m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS);
        ASSERT_EQ(opened.size(), 1);
        _Printer_Settings_ forced{};
        std::memcpy(&forced, opened.at(0).Frame.Body, sizeof forced);
        EXPECT_EQ(forced.Quality, 3);
        EXPECT_EQ(forced.CutOption, PS_CUT_EVERY_PAGE);
        EXPECT_EQ(forced.MediaType, PS_MEDIA_CONTINUOUS);
        EXPECT_EQ(forced.AutoRotation, 0);
        // The opening turns alignment mode on with word 1; the way out must send 0.
        EXPECT_EQ(m_Server->FramesOf(CMD_SET_ALIGNMODE).at(0).Word(0), 1u);

        m_Server->ClearFrames();
        switch (way) {
        case CLOSE_BUTTON:
            Button("Close")->click();
            break;
        case ESCAPE:
            QTest::keyClick(m_pDialog.get(), Qt::Key_Escape);
            break;
        case WINDOW_CLOSED:
            m_pDialog->close();
            break;
        case DESTROYED:
            break;
        }
        if (way != DESTROYED)
            EXPECT_FALSE(m_pDialog->isVisible()) << way;
        m_pDialog.reset();
        // The frames are checked only after the reset, so a close followed by destruction is
        // covered too.
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_ALIGNMODE, 1)) << way;
        // The main screen asks for its own things when it is on top again.
        QList<CFakeFrame> sent;
        std::vector<uint32_t> commands;
        for (const CFakeFrame& f : Sent()) {
            if (f.Command() == CMD_SET_PRINTER_SETTINGS || f.Command() == CMD_SET_ALIGNMODE) {
                sent << f;
                commands.push_back(f.Command());
            }
        }
        // Exactly one settings frame, then one align-mode frame, for each way: closing and then
        // destroying must not send them twice.
        EXPECT_EQ(commands, (std::vector<uint32_t>{CMD_SET_PRINTER_SETTINGS, CMD_SET_ALIGNMODE})) << "once: " << way;
        _Printer_Settings_ back{};
        std::memcpy(&back, sent.at(0).Frame.Body, sizeof back);
        EXPECT_EQ(back.Quality, 3);
        EXPECT_EQ(back.CutOption, PS_CUT_END_OF_JOB) << way;
        EXPECT_EQ(back.MediaType, PS_MEDIA_BLACK_MARK) << way;
        EXPECT_EQ(back.AutoRotation, 1) << way;
        EXPECT_EQ(sent.at(1).Word(0), 0u) << way;
    }
}

}  // namespace
