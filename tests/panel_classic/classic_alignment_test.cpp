// appUkt's alignment dialog against the fake print server: values from the
// store, the entry ranges and the frame each entry sends, Default and Save,
// the pattern print with its lock and the rotation it gives back, also when
// the dialog is left before the lock ends.
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

#include "align_pattern.h"
#include "classic_fixture.h"
#include "dialog_headalignment.h"
#include "log_lines.h"
#include "protocol_devsub.h"

namespace {

// The six entries in the order they follow the sub-command word in a position frame. Values(), the
// Save test and the case lists all index them the same way, so a list of six numbers can be
// compared with the fields position by position.
const char* const kFields[] = {"lblLeft", "lblRight", "edtStartPos", "edtRightMargin", "edtLoadPos", "edtCutPos"};

class ClassicAlignment : public ClassicDialogs
{
protected:
    // Stores six distinct positions so each field's source is visible when the dialog opens.
    // AutoRotation 1 is the value pattern print must give back. CutOption 1 is what each pattern
    // page's CutMode is checked against.
    void SetUp() override
    {
        ClassicDialogs::SetUp();
        g_AppConfig.Settings_update([](settings_app& s) {
            s.m_iLeftFsPos = 11;
            s.m_iRightFsPos = 12;
            s.m_iStartPrintingPos = 140;
            s.m_iRightCutMargin = 13;
            s.m_LoadPos_offset = 800;
            s.m_iCutPos = 1300;
        });
        g_PtrCtrl->EditMirror([](CTavoMirror& m) {
            m.m_PrinterSettings.AutoRotation = 1;
            m.m_PrinterSettings.CutOption = 1;
        });
    }
    void TearDown() override
    {
        // The dialog is released before the base fixture's teardown, the reverse of the order they
        // were built in.
        m_pDialog.reset();
        ClassicDialogs::TearDown();
    }
    void Open()
    {
        m_pDialog = std::make_unique<dialog_headalignment>(nullptr);
        m_pDialog->show();
        // Dropped here, after show(), so each test counts only the frames its own actions send,
        // not those from building and showing the dialog.
        m_Server->ClearFrames();
    }
    QStringList Values() const
    {
        QStringList out;
        for (const char* f : kFields)
            out << m_pDialog->findChild<QLineEdit*>(QString::fromLatin1(f))->text();
        return out;
    }
    QPushButton* Button(const char* name) const { return m_pDialog->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // Every sub-command 27 sent since the last ClearFrames, as its 28 words.
    std::vector<std::vector<int32_t>> PositionFrames()
    {
        // SentOf waits for the next status poll first, so every frame sent before it is in the
        // list. The first word keeps only position frames and drops other CMD_DEV sub-commands,
        // such as the screen's sensor polls.
        std::vector<std::vector<int32_t>> out;
        for (const CFakeFrame& f : SentOf(CMD_DEV))
            if (f.Word(0) == DevSub_SetPrintPos)
                out.push_back(Words(f, PACKET_BODY_WORDS));
        return out;
    }
    static std::vector<int32_t> Body(std::vector<int32_t> values)
    {
        // Builds an expected frame body the same length PositionFrames reads, so the two vectors
        // compare whole. For example, {0, 0, 130, 0, 820, 1220} becomes DevSub_SetPrintPos, 0, 0,
        // 130, 0, 820, 1220, followed by zeros up to PACKET_BODY_WORDS.
        values.insert(values.begin(), DevSub_SetPrintPos);
        values.resize(PACKET_BODY_WORDS, 0);
        return values;
    }
    uint8_t SentRotation(const CFakeFrame& f) const
    {
        // The body's first bytes are read as printer settings in a zeroed struct. Pattern print
        // sends AutoRotation 0 before its pages and 1 when it gives the rotation back.
        _Printer_Settings_ s{};
        std::memcpy(&s, f.Frame.Body, sizeof s);
        return s.AutoRotation;
    }

    std::unique_ptr<dialog_headalignment> m_pDialog;
};

TEST_F(ClassicAlignment, OpensWithTheStoredValuesAndSendsNothing)
{
    Open();
    // The same six values SetUp stored, in kFields order.
    EXPECT_EQ(Values(), QStringList({"11", "12", "140", "13", "800", "1300"}));
    EXPECT_TRUE(PositionFrames().empty());
    EXPECT_TRUE(m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS).isEmpty());
    EXPECT_EQ(m_pDialog->findChild<QLabel*>("lblTitle")->text(), "Printing Position Alignment");
    EXPECT_EQ(m_pDialog->findChild<QLineEdit*>("edtFeedAmount"), nullptr);
}

TEST_F(ClassicAlignment, EachEntryIsClampedOnItsSixteenBitsAndSendsAllSixValues)
{
    Open();
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
        std::vector<int32_t> sent;
    };
    // The cases run in order on one open dialog, and every frame carries all six entries, so each
    // sent list repeats the results of earlier cases. After lblLeft's -5 shows as 250, lblRight's
    // frame still starts with 250. "abc" stays on screen but goes out as 0, with no notice,
    // because what was typed equals what is shown. A load position of 500 becomes 600 and 1200
    // becomes 1000.
    const Case cases[] = {
        {"lblLeft", "-5", "250", {250, 12, 140, 13, 800, 1300}},
        {"lblRight", "251", "250", {250, 250, 140, 13, 800, 1300}},
        {"edtStartPos", "abc", "abc", {250, 250, 0, 13, 800, 1300}},
        {"edtRightMargin", "40", "40", {250, 250, 0, 40, 800, 1300}},
        {"edtLoadPos", "500", "600", {250, 250, 0, 40, 600, 1300}},
        {"edtLoadPos", "1200", "1000", {250, 250, 0, 40, 1000, 1300}},
        {"edtLoadPos", "700", "700", {250, 250, 0, 40, 700, 1300}},
        {"edtCutPos", "-1", "2000", {250, 250, 0, 40, 700, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        m_Server->ClearFrames();
        // A rewritten entry is told to the operator.
        const bool told = qstrcmp(c.typed, c.shown) != 0;
        QString said;
        // The range notice is caught only for cases that expect one. For the others `said` stays
        // empty, so both contains() checks below must be false.
        if (told)
            OnRangeNotice(&said);
        // Taps the field, fills the on-screen keyboard and presses Enter. The frames were cleared
        // just before, so the single position frame expected below comes from this entry alone.
        Type(m_pDialog.get(), c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(m_pDialog->findChild<QLineEdit*>(c.field)->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(said.contains(QStringLiteral("\"%1\" is outside").arg(QString::fromLatin1(c.typed))), told);
        EXPECT_EQ(said.contains(QStringLiteral(": %1 is used.").arg(QString::fromLatin1(c.shown))), told);
        const auto frames = PositionFrames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames.front(), Body(c.sent));
    }
    // An entry changes the printer, not the store.
    EXPECT_EQ(g_AppConfig.m_iLeftFsPos, 11);
}

TEST_F(ClassicAlignment, EachLoadEntryLocksPatternPrintForFiveSecondsThenGivesTheRotationBack)
{
    Open();
    // The lock timer is found by object name. The test reads its interval here and, at the end,
    // whether it is still running.
    QTimer* lock = m_pDialog->findChild<QTimer*>("printLock");
    ASSERT_NE(lock, nullptr);
    // One load entry that is rewritten to 600 and one that is in range, to show that both lock the
    // button.
    for (const char* typed : {"500", "900"}) {
        SCOPED_TRACE(typed);
        m_Server->ClearFrames();
        QString said;
        if (qstrcmp(typed, "500") == 0)
            OnRangeNotice(&said);
        // Started before typing, so the elapsed time covers the whole lock.
        QElapsedTimer clock;
        clock.start();
        Type(m_pDialog.get(), "edtLoadPos", QString::fromLatin1(typed));
        EXPECT_EQ(said.contains(QStringLiteral("is outside 600 to 1000: 600 is used.")), qstrcmp(typed, "500") == 0);
        EXPECT_FALSE(Button("btnPatternPrint")->isEnabled());
        // Compared in CPanelTime::Ms units, so the check holds whatever divisor the fixture runs
        // with.
        EXPECT_EQ(lock->interval(), CPanelTime::Ms(5000));
        ASSERT_TRUE(WaitUntil([&] { return Button("btnPatternPrint")->isEnabled(); }));
        // One millisecond of slack. Apart from that, the button must not reopen before the lock's
        // interval has passed.
        EXPECT_GE(clock.elapsed(), CPanelTime::Ms(5000) - 1);
        // Once the lock ends, exactly one settings frame has gone out, and it carries the stored
        // rotation of 1.
        const auto settings = SentOf(CMD_SET_PRINTER_SETTINGS);
        ASSERT_EQ(settings.size(), 1);
        EXPECT_EQ(SentRotation(settings.front()), 1);
    }
    // Other entries leave the button alone.
    Type(m_pDialog.get(), "edtCutPos", QStringLiteral("1000"));
    EXPECT_TRUE(Button("btnPatternPrint")->isEnabled());
    EXPECT_FALSE(lock->isActive());
}

TEST_F(ClassicAlignment, DefaultSendsTheFixedValuesAndAnEditThenKeepsThemForTheOtherFive)
{
    Open();
    // Default shows and sends fixed values that differ from every stored one, which is how the
    // check below can tell them apart.
    Button("btnDefault")->click();
    EXPECT_EQ(Values(), QStringList({"0", "0", "130", "0", "820", "1220"}));
    auto frames = PositionFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.front(), Body({0, 0, 130, 0, 820, 1220}));
    EXPECT_EQ(g_AppConfig.m_iStartPrintingPos, 140) << "Default saves nothing";

    m_Server->ClearFrames();
    // After Default, the dialog holds the defaults, so editing the cut position alone sends the
    // other five defaults, not the stored 11, 12, 140, 13 and 800.
    Type(m_pDialog.get(), "edtCutPos", QStringLiteral("1500"));
    frames = PositionFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames.front(), Body({0, 0, 130, 0, 820, 1500}));
}

TEST_F(ClassicAlignment, SaveStoresTheSixFieldsClosesAndSendsNoFrame)
{
    // Keys the print server wrote since the panel loaded the store survive.
    {
        // Writes through a second settings object under the same key profile after the panel has
        // loaded its own copy. m_iLabelLen is the one key changed.
        settings_app server;
        server.SetKeyProfile(SETTINGS_PROFILE_OLDER);
        server.Settings_load();
        server.m_iLabelLen = 4321;
        server.Settings_save();
    }
    Open();
    const QStringList typed = {"1", "2", "3", "4", "650", "1700"};
    // Set directly rather than through Type, so no entry sends a position frame, and the checks
    // after Save see only what Save itself sends.
    for (int i = 0; i < 6; ++i)
        m_pDialog->findChild<QLineEdit*>(kFields[i])->setText(typed.at(i));
    Button("btnSave")->click();
    EXPECT_FALSE(m_pDialog->isVisible());
    // The screen's own sensor polls go on; nothing else goes out.
    for (const CFakeFrame& f : SentOf(CMD_DEV))
        EXPECT_EQ(f.Word(0), uint32_t(DevSub_GetSensor));
    EXPECT_TRUE(m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS).isEmpty());

    // A fresh object loads the store from disk, so the checks see what Save wrote rather than
    // g_AppConfig in memory.
    settings_app stored;
    stored.SetKeyProfile(SETTINGS_PROFILE_OLDER);
    stored.Settings_load();
    EXPECT_EQ(std::vector<int>({stored.m_iLeftFsPos, stored.m_iRightFsPos, stored.m_iStartPrintingPos,
                                stored.m_iRightCutMargin, stored.m_LoadPos_offset, stored.m_iCutPos}),
              std::vector<int>({1, 2, 3, 4, 650, 1700}));
    EXPECT_EQ(stored.m_iLabelLen, 4321);
}

TEST_F(ClassicAlignment, PatternPrintNeedsAReadyOrPrintingPrinter)
{
    Open();
    // State 0 is neither of the two states, 1 and 2, in which the next test prints.
    ASSERT_TRUE(SetPrinterState(0));
    m_Server->ClearFrames();
    QString shown;
    // Reads and accepts the refusal box as it opens, so click() returns.
    OnModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->informativeText();
        box->accept();
    });
    Button("btnPatternPrint")->click();
    EXPECT_EQ(shown, "<font size = 15> Printer can not print alignment page. Check Printer!. </font>");
    // After a refusal the button stays enabled, and neither a rotation frame nor a page goes out.
    EXPECT_TRUE(Button("btnPatternPrint")->isEnabled());
    EXPECT_TRUE(SentOf(CMD_SET_PRINTER_SETTINGS).isEmpty());
    EXPECT_TRUE(m_Server->FramesOf(CMD_PRINT_IMAGE).isEmpty());
}

TEST_F(ClassicAlignment, PatternPrintSendsTwoPlainPagesAndTheRotationBackNineSecondsLater)
{
    // Runs once for each allowed state. Each run gets a fresh dialog, released at the end of the
    // loop.
    for (uint8_t state : {1, 2}) {
        SCOPED_TRACE(state);
        Open();
        ASSERT_TRUE(SetPrinterState(state));
        m_Server->ClearFrames();
        QElapsedTimer clock;
        clock.start();
        Button("btnPatternPrint")->click();
        EXPECT_FALSE(Button("btnPatternPrint")->isEnabled());
        EXPECT_EQ(m_pDialog->findChild<QTimer*>("printLock")->interval(), CPanelTime::Ms(9000));
        // Waits for both pages first, then for the 9000 ms lock to end.
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 2));
        ASSERT_TRUE(WaitUntil([&] { return Button("btnPatternPrint")->isEnabled(); }));
        EXPECT_GE(clock.elapsed(), CPanelTime::Ms(9000) - 1);

        const QList<CFakeFrame> settings = SentOf(CMD_SET_PRINTER_SETTINGS);
        ASSERT_EQ(settings.size(), 2);
        EXPECT_EQ(SentRotation(settings.at(0)), 0);
        EXPECT_EQ(SentRotation(settings.at(1)), 1);
        const QList<CFakeFrame> all = m_Server->Frames();
        // Finds a frame's position in the server's full log by matching its bytes. The first match
        // wins, so identical frames would share one index.
        const auto index = [&](const CFakeFrame& f) {
            return std::find_if(all.begin(), all.end(), [&](const CFakeFrame& g) { return g.Bytes() == f.Bytes(); }) -
                   all.begin();
        };
        const QList<CFakeFrame> pages = m_Server->FramesOf(CMD_PRINT_IMAGE);
        ASSERT_EQ(pages.size(), 2);
        // Rotation 0 goes out before the first page, and rotation 1 after the second.
        EXPECT_LT(index(settings.at(0)), index(pages.at(0)));
        EXPECT_GT(index(settings.at(1)), index(pages.at(1)));
        for (const CFakeFrame& page : pages) {
            _ImagePrintHeader_ h{};
            std::memcpy(&h, page.Frame.Body, sizeof h);
            EXPECT_EQ(h.HeaderSize, 60u);
            EXPECT_EQ(h.Width, uint32_t(ALIGN_PATTERN_WIDTH));
            EXPECT_EQ(h.Height, uint32_t(ALIGN_PATTERN_HEIGHT));
            // Three bytes per pixel, so the image size is the padded row length times the height.
            // The bytes trailing the header must be exactly that many.
            EXPECT_EQ(h.Size, ImageRowBytes(h.Width) * h.Height);
            EXPECT_EQ(h.CopyCount, 1u);
            EXPECT_EQ(h.BytePerPixel, 3u);
            EXPECT_EQ(h.PrintQuality, 1u);
            EXPECT_EQ(h.CutPos, 0u);
            // Follows CutOption 1 from SetUp.
            EXPECT_EQ(h.CutMode, 1u) << "the printer's cut option";
            EXPECT_EQ(h.CutPages, 1u);
            EXPECT_EQ(h.PaperKinds, 0u);
            EXPECT_EQ(h.MediaType, 0u);
            EXPECT_EQ(h.ScaleMode, 0u);
            EXPECT_EQ(page.Trailing.size(), int(h.Size));
        }
        // The two pages differ: the first and the second pattern.
        EXPECT_NE(pages.at(0).Trailing, pages.at(1).Trailing);
        // The pages go out bare, with no start-document or end-document frame around them.
        EXPECT_TRUE(m_Server->FramesOf(CMD_START_DOC).isEmpty());
        EXPECT_TRUE(m_Server->FramesOf(CMD_END_DOC).isEmpty());
        m_pDialog.reset();
    }
}

TEST_F(ClassicAlignment, LeavingWhileTheLockRunsGivesTheRotationBackAtOnce)
{
    ASSERT_TRUE(SetPrinterState(1));
    // The three ways to leave are the Close button, Save and the Escape key. Each run opens its
    // own dialog and starts its own lock.
    const auto leaveBy = std::vector<std::pair<const char*, std::function<void(dialog_headalignment*)>>>{
        {"Close", [](dialog_headalignment* d) { d->findChild<QPushButton*>("Close")->click(); }},
        {"Save", [](dialog_headalignment* d) { d->findChild<QPushButton*>("btnSave")->click(); }},
        {"Escape", [](dialog_headalignment* d) { QTest::keyClick(d, Qt::Key_Escape); }},
    };
    // The whole 9 s lock: it is still running when the dialog is left.
    CPanelTime::SetDivisor(1);
    for (const auto& leave : leaveBy) {
        SCOPED_TRACE(leave.first);
        Open();
        Button("btnPatternPrint")->click();
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_PRINT_IMAGE, 2));
        bool pending = false;
        // Runs once exec() has made the dialog modal. It first records that the lock is still
        // running and that the mirror holds rotation 0, then leaves the dialog by the chosen way.
        OnModal<dialog_headalignment>([&](dialog_headalignment* d) {
            pending = d->findChild<QTimer*>("printLock")->isActive() &&
                      g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).AutoRotation == 0;
            leave.second(d);
        });
        m_pDialog->hide();   // exec() makes only a hidden dialog modal
        m_pDialog->exec();
        ASSERT_TRUE(pending) << "the lock had ended before the dialog was left";
        // Leaving stops the lock and sends the second settings frame, with rotation 1, at once
        // instead of when the timer would have ended.
        EXPECT_FALSE(m_pDialog->findChild<QTimer*>("printLock")->isActive());
        const QList<CFakeFrame> settings = SentOf(CMD_SET_PRINTER_SETTINGS);
        ASSERT_EQ(settings.size(), 2);
        EXPECT_EQ(SentRotation(settings.at(1)), 1);
        EXPECT_EQ(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).AutoRotation, 1);
        m_pDialog.reset();
        // Nothing more once it is gone.
        EXPECT_EQ(SentOf(CMD_SET_PRINTER_SETTINGS).size(), 2);
    }
}

TEST_F(ClassicAlignment, TheBallotEditionHasKoreanCaptions)
{
    // Vendor 5 selects the ballot edition's captions.
    g_AppConfig.m_iVendor = 5;
    Open();
    const auto text = [&](const char* name) {
        QWidget* w = m_pDialog->findChild<QWidget*>(QString::fromLatin1(name));
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        return qobject_cast<QPushButton*>(w)->text();
    };
    EXPECT_EQ(text("lblTitle"), "용지 정렬 설정");
    EXPECT_EQ(text("btnPatternPrint"), "정렬 패턴 인쇄");
    EXPECT_EQ(text("Close"), "닫기");
    EXPECT_EQ(text("label"), "왼쪽 인쇄 위치 조정 :");
    EXPECT_EQ(text("label_2"), "오른쪽 인쇄 위치 조정 :");
    EXPECT_EQ(text("lblStartPosition_2"), "오른쪽 여백 : ");
    EXPECT_EQ(text("lblStartPosition_4"), "용지 커팅 위치 조정 : ");
}

}  // namespace
