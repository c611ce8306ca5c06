// The Ukt screen's offsets and alignment tabs against the fake print server:
// the pad editors' ranges for a table of entries, Save and Default of both
// tabs (what reaches the settings files and the print server, and when), the
// stored alignment handed back when the alignment tab is left, and the
// two-page alignment pattern with its timed restore.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include <cstring>
#include <vector>

#include "cuilanguage.h"
#include "factory_records.h"
#include "log_lines.h"
#include "numkeydialog.h"
#include "protocol_devsub.h"
#include "tavo_path.h"
#include "ukt_screen_fixture.h"
#include "vorellineedit.h"

namespace {

using Keys = std::vector<const char*>;

// What a pad entry is: keys after CLEAR and BACK, then Enter; or text put
// into the pad's own line (letters), then Enter; or Cancel.
struct Entry {
    // Key object names clicked on the pad in this order. TypedOf strips the leading "Button" from
    // each name, so only keys named that way belong here.
    Keys keys;
    // Text written straight into the pad's own line after the keys. When set, it is also the whole
    // expected entry, which is how letters that have no key reach the screen.
    const char* typed = nullptr;
    // Presses 9 and then Cancel, so a kept field value shows that the pending digit was thrown
    // away.
    bool cancel = false;
};

// Fixture for the offsets and alignment tabs. Start must run before ShowTab or Field, because
// m_pTabs stays null until then.
class UktTabs : public UktScreen
{
protected:
    // ASSERT_NO_FATAL_FAILURE only returns from this helper. Each test wraps Start in the same
    // macro so that a failed launch also stops the test.
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(StartQuiet());
        // Looked up after launch because the screen's children exist only once StartQuiet has
        // built it.
        m_pTabs = Child<QTabWidget>("tabWidget");
    }
    // Switches tabs by index as a tap would. The tests rely on the screen's tab-change handling
    // running on both leaving and entering a tab.
    void ShowTab(int index) { m_pTabs->setCurrentIndex(index); }
    // Child looks a field up by object name on every call, so a test always reads the live widget.
    QLineEdit* Field(const char* name) const { return Child<QLineEdit>(name); }

    // The text the pad writes into the field for `entry`.
    static QString TypedOf(const Entry& entry)
    {
        // Typed text wins outright and is returned unchanged, even when keys were also listed.
        if (entry.typed != nullptr)
            return QString::fromLatin1(entry.typed);
        QString typed;
        for (const char* k : entry.keys) {
            // mid(6) drops the six letters of "Button", leaving the key's own part. For example,
            // "Button7" gives "7" and "Button_m" gives "_m".
            const QString key = QString::fromLatin1(k).mid(6);   // after "Button"
            // The sign keys map to their characters, so {"Button_m", "Button5"} gives "-5" and
            // {"Button0", "Button0", "Button7"} gives "007". An empty key list gives "", which
            // toInt reads as 0.
            typed += key == QLatin1String("_m") ? QStringLiteral("-") : key == QLatin1String("_p") ? QStringLiteral("+") : key;
        }
        return typed;
    }
    // Taps the field; the pad it opens gets `entry`. With `shown`, the value
    // the field is to show then: where that is not the number typed, the
    // screen tells the operator which value it used.
    void Enter(const char* field, const Entry& entry, const char* shown = nullptr)
    {
        // The field keeps what fits its length.
        const QString typed = TypedOf(entry).left(Field(field)->maxLength());
        // Stays empty unless a range notice is caught, so the checks below only mean something
        // when told is true.
        QString said;
        // A notice is expected only when the numbers differ. "007" against "7", "" against "0" and
        // "abc" against "0" all compare equal and expect no notice. "ab" against "530" (0 against
        // 530) or "250" against "200" expect one.
        const bool told = shown != nullptr && !entry.cancel && typed.toInt() != QString::fromLatin1(shown).toInt();
        // The notice handler has to be armed before the tap, because the notice appears while the
        // pad entry is being applied.
        if (told)
            OnRangeNotice(&said);
        Tap(field, entry);
        if (told) {
            // The notice must quote the entry exactly as typed, after trimming to the field's
            // length. The next check requires it to name the value the screen kept.
            EXPECT_TRUE(said.contains(QStringLiteral("\"%1\" is outside").arg(typed))) << field << ": " << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral(": %1 is used.").arg(QString::fromLatin1(shown))))
                << field << ": " << said.toStdString();
        }
    }
    // Arms a handler for the next numkeyDialog and then clicks the field to open it. The handler
    // is set up first so it is in place when the pad appears.
    void Tap(const char* field, const Entry& entry)
    {
        OnModal<numkeyDialog>([entry](numkeyDialog* pad) {
            auto key = [pad](const char* name) { return pad->findChild<QPushButton*>(QString::fromLatin1(name)); };
            // The cancel path types a digit first. A field that still shows its old value
            // afterwards therefore proves that Cancel discarded input, not just that nothing was
            // typed.
            if (entry.cancel) {
                key("Button9")->click();
                key("cancel")->click();
                return;
            }
            // Clear and then Back empty the pad whatever it was opened with. The keys below then
            // build the whole entry from nothing.
            key("clear")->click();
            key("backButton")->click();
            for (const char* k : entry.keys)
                key(k)->click();
            // Set after the keys, this replaces whatever they typed with the given text.
            if (entry.typed != nullptr)
                pad->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(QString::fromLatin1(entry.typed));
            // Enter commits the entry. Range checks and notices follow from this, not from the
            // keys.
            key("enterButton")->click();
        });
        // The tap goes to the vorelLineEdit itself, which is what opens the pad.
        QTest::mouseClick(Child<vorelLineEdit>(field), Qt::LeftButton);
    }

    // Device requests of one sub-command.
    QList<CFakeFrame> DevOf(uint32_t sub) const
    {
        // Only frames of CMD_DEV whose first word equals the sub-command are kept. So
        // Words(...)[0] of any result is that sub-command's value.
        QList<CFakeFrame> out;
        for (const CFakeFrame& f : m_Server->FramesOf(CMD_DEV))
            if (f.Word(0) == sub)
                out << f;
        return out;
    }
    // Reads the first count words in order, so a frame can be compared with a vector literal in
    // one check.
    static std::vector<uint32_t> Words(const CFakeFrame& f, int count)
    {
        std::vector<uint32_t> words;
        for (int i = 0; i < count; ++i)
            words.push_back(f.Word(i));
        return words;
    }
    // A fresh settings_app loaded from the settings files shows what is on disk, independent of
    // g_AppConfig or the screen's own copy.
    static settings_app Stored()
    {
        settings_app s;
        s.Settings_load();
        return s;
    }
    // Rewrites the print server's mirrored printer settings. Rotation, media and cut come from the
    // caller; layout, material and quality are fixed so every test starts from the same rest.
    static void EditPrinterSettings(uint8_t rotation, uint8_t media, uint8_t cut)
    {
        g_PtrCtrl->EditMirror([=](CTavoMirror& mirror) {
            mirror.m_PrinterSettings.AutoRotation = rotation;
            mirror.m_PrinterSettings.MediaType = media;
            mirror.m_PrinterSettings.CutOption = cut;
            mirror.m_PrinterSettings.Layout = 1;
            mirror.m_PrinterSettings.PaperMaterial = 5;
            mirror.m_PrinterSettings.Quality = 4;
        });
    }

    // Set by Start; null before it.
    QTabWidget* m_pTabs = nullptr;
};

// ---- offsets tab -------------------------------------------------------------------

TEST_F(UktTabs, OffsetEntriesAreBroughtIntoTheirRanges)
{
    // One pad entry on one field and the text the field must show afterwards.
    struct Case {
        const char* field;
        Entry entry;
        const char* shown;
    };
    // The table pins the limits. Left offset keeps 199 but turns 250 and the five-digit entry into
    // 200. Top offset turns -5, the long entry and 200 into 200. The first-page offset keeps 100
    // and -99 but turns -150 into -100 and the long entry into 100. Empty and letter entries
    // become 0 with no notice.
    const Case cases[] = {
        {"edtLeftOffset", {{"Button2", "Button5", "Button0"}}, "200"},
        {"edtLeftOffset", {{"Button1", "Button9", "Button9"}}, "199"},
        {"edtLeftOffset", {{"Button6", "Button5", "Button6", "Button3", "Button7"}}, "200"},
        {"edtLeftOffset", {{"Button0", "Button0", "Button7"}}, "7"},
        {"edtLeftOffset", {{}}, "0"},
        {"edtTopOffset", {{"Button_m", "Button5"}}, "200"},
        {"edtTopOffset", {{"Button6", "Button5", "Button5", "Button3", "Button6"}}, "200"},
        {"edtTopOffset", {{"Button2", "Button0", "Button0"}}, "200"},
        {"edtTopOffsetFirstPage", {{"Button_m", "Button1", "Button5", "Button0"}}, "-100"},
        {"edtTopOffsetFirstPage", {{"Button1", "Button0", "Button0"}}, "100"},
        {"edtTopOffsetFirstPage", {{"Button_m", "Button9", "Button9"}}, "-99"},
        {"edtTopOffsetFirstPage", {{"Button6", "Button5", "Button6", "Button3", "Button7"}}, "100"},
        {"edtTopOffsetFirstPage", {{}, "abc"}, "0"},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    ShowTab(UKT_TAB_OFFSETS);
    // All entries run on one screen in order, so each pad opens on the value the previous entry
    // left.
    for (const Case& c : cases) {
        Enter(c.field, c.entry, c.shown);
        EXPECT_EQ(Field(c.field)->text(), c.shown) << c.field << " -> " << c.shown;
    }
    // Cancel keeps the value, rewritten in decimal.
    Field("edtLeftOffset")->setText("0012");
    Enter("edtLeftOffset", {{}, nullptr, true});
    EXPECT_EQ(Field("edtLeftOffset")->text(), "12");
    // Every range notice above was expected and handled, so any other modal box is a failure.
    EXPECT_TRUE(UnexpectedModals().isEmpty());
    // Pad entries only change the fields: no print server command and no reload request may come
    // from them.
    EXPECT_TRUE(Sent().isEmpty()) << "the editors send nothing";
    EXPECT_TRUE(DevOf(DevSub_UpdateIniSettings).isEmpty());
}

TEST_F(UktTabs, MarginEditorsClampOnlyWhatIsPastFifty)
{
    // Each case calls a margin slot by name instead of tapping its field. It checks the clamped
    // text, whether a notice came, and the one log line.
    struct Case {
        const char* slot;
        const char* field;
        Entry entry;
        const char* shown;
        const char* log;
    };
    // 75, -5 and 65 all become 50 with a notice. 007 fits, so the field keeps "007" and the log
    // writes the number 7.
    const Case cases[] = {
        {"run_keyboard_lineEdit1", "edtTopM", {{"Button7", "Button5"}}, "50", "Set Top Margin = 50\n"},
        {"run_keyboard_lineEdit3", "edtBottomM", {{"Button_m", "Button5"}}, "50", "Set edtBottomM Margin = 50\n"},
        {"run_keyboard_lineEdit4", "edtLeftM", {{"Button0", "Button0", "Button7"}}, "007",
         "Set edtLeftM Margin = 7\n"},
        {"run_keyboard_rightmargin", "edtRightM", {{"Button6", "Button5"}}, "50", "Set edtRightM Margin = 50\n"},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    ShowTab(UKT_TAB_OFFSETS);
    for (const Case& c : cases) {
        // A new CLogLines per case, so the count covers only the lines logged by this case's slot.
        CLogLines log;
        // A copy of the entry, captured by value so the pad handler does not hold a reference to
        // the loop's case.
        const Entry entry = c.entry;
        OnModal<numkeyDialog>([entry](numkeyDialog* pad) {
            auto key = [pad](const char* name) { return pad->findChild<QPushButton*>(QString::fromLatin1(name)); };
            key("clear")->click();
            key("backButton")->click();
            for (const char* k : entry.keys)
                key(k)->click();
            key("enterButton")->click();
        });
        QString said;
        // "007" against "007" compares equal, so that case expects no notice.
        const bool told = TypedOf(entry).toInt() != QString::fromLatin1(c.shown).toInt();
        if (told)
            OnRangeNotice(&said);
        // invokeMethod by name fails if the slot is missing or not invokable. ASSERT turns that
        // into a stop instead of a wrong field check.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_pScreen, c.slot));
        EXPECT_EQ(Field(c.field)->text(), c.shown) << c.slot;
        // With no notice expected, said stays empty and the comparison holds trivially. The real
        // check is on the three clamped cases.
        EXPECT_EQ(said.contains(QStringLiteral("is outside 0 to 50: 50 is used.")), told) << c.slot;
        EXPECT_EQ(log.Count(QString::fromLatin1(c.log)), 1) << c.log;
    }
}

TEST_F(UktTabs, OffsetsSaveStoresTheFieldsZeroMarginsKeepsTheServersKeysThenAsksForAReload)
{
    // Saved before Start so the screen loads these values. The margins are non-zero here to show
    // that the tab and Save still produce zeros for them.
    g_AppConfig.m_iImgTopOffset = 11;
    g_AppConfig.m_iImgLeftOffset = 22;
    g_AppConfig.m_iImgTopOffsetFirst = -33;
    g_AppConfig.m_iImgTopM = 9;
    g_AppConfig.m_iImgBottomM = 8;
    g_AppConfig.m_iImgLeftM = 7;
    g_AppConfig.m_iImgRightM = 6;
    g_AppConfig.Settings_save();
    ASSERT_NO_FATAL_FAILURE(Start());
    ShowTab(UKT_TAB_OFFSETS);
    EXPECT_EQ(Field("edtTopOffset")->text(), "11");
    EXPECT_EQ(Field("edtLeftOffset")->text(), "22");
    EXPECT_EQ(Field("edtTopOffsetFirstPage")->text(), "-33");
    EXPECT_EQ(Field("edtTopM")->text(), "0");
    EXPECT_EQ(Text("tab2_lbl_desc1"), CUILanguage::get_gui_str(GUI_STR_INPUT_UNIT) + " (1/10 mm)");
    EXPECT_EQ(Text("tab2_lbl_vOffset1st"), CUILanguage::get_gui_str(GUI_STR_V_OFFSET_PAGE1));

    // The print server stores a calibration after the tab became current.
    settings_app server = Stored();
    server.m_iLabelLen = 1234;
    server.Settings_save();

    // 4 then 2 gives 42, which is inside the left offset range, so no notice is expected.
    Enter("edtLeftOffset", {{"Button4", "Button2"}});
    Button("btnSave")->click();
    // The reload request is the last step of Save, so the files are read only after it has
    // arrived.
    ASSERT_TRUE(WaitUntil([&] { return !DevOf(DevSub_UpdateIniSettings).isEmpty(); }));
    const settings_app s = Stored();
    EXPECT_EQ(s.m_iImgLeftOffset, 42);
    EXPECT_EQ(s.m_iImgTopOffset, 11);
    EXPECT_EQ(s.m_iImgTopOffsetFirst, -33);
    EXPECT_EQ(std::vector<int>({s.m_iImgTopM, s.m_iImgBottomM, s.m_iImgLeftM, s.m_iImgRightM}),
              std::vector<int>({0, 0, 0, 0}));
    EXPECT_EQ(s.m_iLabelLen, 1234) << "the server's key survives the save";
    // Word 0 is the sub-command that DevOf filtered on, so 28 is DevSub_UpdateIniSettings' value;
    // the other three words are zero.
    EXPECT_EQ(Words(DevOf(DevSub_UpdateIniSettings).first(), 4), std::vector<uint32_t>({28, 0, 0, 0}));
}

TEST_F(UktTabs, OffsetsDefaultStoresSevenZerosBeforeItsOneReloadRequest)
{
    g_AppConfig.m_iImgTopOffset = 11;
    g_AppConfig.m_iImgLeftOffset = 22;
    g_AppConfig.m_iImgTopOffsetFirst = 33;
    g_AppConfig.Settings_save();
    // What the settings files hold when the request arrives.
    std::vector<int> atArrival;
    // This reply hook reads the settings files at the moment the reload request reaches the
    // server. That proves the zeros were written before the request was sent, not after.
    m_Server->SetReply(CMD_DEV, [&](const CFakeFrame& f) {
        if (f.Word(0) == DevSub_UpdateIniSettings) {
            const settings_app s = Stored();
            atArrival = {s.m_iImgTopM,         s.m_iImgBottomM,   s.m_iImgLeftM,    s.m_iImgRightM,
                         s.m_iImgTopOffsetFirst, s.m_iImgLeftOffset, s.m_iImgTopOffset};
        }
        // An empty reply is enough; only the timing of the request is under test.
        return QByteArray();
    });
    ASSERT_NO_FATAL_FAILURE(Start());
    ShowTab(UKT_TAB_OFFSETS);
    Button("btnDefault")->click();
    ASSERT_TRUE(WaitUntil([&] { return !atArrival.empty(); }));
    EXPECT_EQ(atArrival, std::vector<int>(7, 0));
    // A condition that never holds just waits out the short period, so a late second reload
    // request would be caught by the count below.
    WaitUntil([] { return false; }, 50);
    ASSERT_EQ(DevOf(DevSub_UpdateIniSettings).size(), 1);
    EXPECT_EQ(Words(DevOf(DevSub_UpdateIniSettings).first(), 4), std::vector<uint32_t>({28, 0, 0, 0}));
    // After Default, the fields show the stored zeros too, margins included.
    for (const char* f : {"edtTopOffset", "edtLeftOffset", "edtTopOffsetFirstPage", "edtTopM"})
        EXPECT_EQ(Field(f)->text(), "0") << f;
}

// ---- alignment tab -----------------------------------------------------------------

TEST_F(UktTabs, AlignmentEntriesAreBroughtIntoTheirRanges)
{
    struct Case {
        const char* field;
        Entry entry;
        const char* shown;
    };
    // Five digits, 65637, far past every alignment range.
    const Keys big = {"Button6", "Button5", "Button6", "Button3", "Button7"};
    // Feed amount keeps 1 and 1500 and turns 0, 1501, -3, the long entry and letters into 530.
    // Load position keeps 600 and 601, turns 500 and letters into 600, and turns 1200, -1 and the
    // long entry into 1000. Cut position keeps 0 and 1999 and caps at 2000. The two offsets and
    // start position cap at 500, turn -1 into 500 and letters into 0, and lblLeft keeps "049".
    const Case cases[] = {
        {"edtFeedAmount", {{"Button0"}}, "530"},
        {"edtFeedAmount", {{"Button1", "Button5", "Button0", "Button1"}}, "530"},
        {"edtFeedAmount", {{"Button1", "Button5", "Button0", "Button0"}}, "1500"},
        {"edtFeedAmount", {{"Button1"}}, "1"},
        {"edtFeedAmount", {big}, "530"},
        {"edtFeedAmount", {{"Button_m", "Button3"}}, "530"},
        {"edtFeedAmount", {{}, "ab"}, "530"},
        {"edtLoadPos", {{"Button5", "Button0", "Button0"}}, "600"},
        {"edtLoadPos", {{"Button6", "Button0", "Button0"}}, "600"},
        {"edtLoadPos", {{"Button6", "Button0", "Button1"}}, "601"},
        {"edtLoadPos", {{"Button1", "Button2", "Button0", "Button0"}}, "1000"},
        {"edtLoadPos", {big}, "1000"},
        {"edtLoadPos", {{"Button_m", "Button1"}}, "1000"},
        {"edtLoadPos", {{}, "ab"}, "600"},
        {"edtCutPos", {{"Button2", "Button5", "Button0", "Button0"}}, "2000"},
        {"edtCutPos", {{"Button0"}}, "0"},
        {"edtCutPos", {{"Button1", "Button9", "Button9", "Button9"}}, "1999"},
        {"edtCutPos", {big}, "2000"},
        {"edtCutPos", {{}, "ab"}, "0"},
        {"lblLeft", {{"Button6", "Button0", "Button0"}}, "500"},
        {"lblLeft", {{"Button_m", "Button1"}}, "500"},
        {"lblLeft", {{"Button0", "Button4", "Button9"}}, "049"},
        {"lblRight", {{"Button6", "Button0", "Button0"}}, "500"},
        {"lblRight", {{"Button_m", "Button1"}}, "500"},
        {"lblRight", {{}, "ab"}, "0"},
        {"edtStartPos", {{"Button6", "Button0", "Button0"}}, "500"},
        {"edtStartPos", {{"Button_m", "Button1"}}, "500"},
        {"edtStartPos", {big}, "500"},
        {"edtStartPos", {{"Button5", "Button0", "Button0"}}, "500"},
        {"edtStartPos", {{}, "ab"}, "0"},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    ShowTab(UKT_TAB_ALIGNMENT);
    for (const Case& c : cases) {
        Enter(c.field, c.entry, c.shown);
        EXPECT_EQ(Field(c.field)->text(), c.shown) << c.field << " -> " << c.shown;
    }
    // Alignment editors neither send a command nor set the print position.
    EXPECT_TRUE(Sent().isEmpty()) << "the editors send nothing";
    EXPECT_TRUE(DevOf(DevSub_SetPrintPos).isEmpty());
}

TEST_F(UktTabs, AlignmentShowsTheStoredValuesInTheirSwappedRows)
{
    g_AppConfig.m_iLeftFsPos = 11;
    g_AppConfig.m_iRightFsPos = 22;
    g_AppConfig.m_iStartPrintingPos = 133;
    g_AppConfig.m_LoadPos_offset = 844;
    g_AppConfig.m_iCutPos = 1255;
    g_AppConfig.m_iFeedAmount = 566;
    g_AppConfig.Settings_save();
    ASSERT_NO_FATAL_FAILURE(Start());
    // Disabled here, so the check below proves that showing the alignment tab turns the print
    // button back on.
    Button("btnPrintAlign")->setEnabled(false);
    ShowTab(UKT_TAB_ALIGNMENT);
    EXPECT_EQ(Field("lblLeft")->text(), "11") << "the \"(3) RIGHT Offset\" row holds LEFTFSPOS";
    EXPECT_EQ(Field("lblRight")->text(), "22");
    EXPECT_EQ(Field("edtStartPos")->text(), "133");
    EXPECT_EQ(Field("edtLoadPos")->text(), "844");
    EXPECT_EQ(Field("edtCutPos")->text(), "1255");
    EXPECT_EQ(Field("edtFeedAmount")->text(), "566");
    EXPECT_TRUE(Button("btnPrintAlign")->isEnabled());
    // Assumes the six caption strings are consecutive ids starting at GUI_STR_ALIGN_PRINT_START,
    // in the order of the captions list.
    for (int k = 0; k < 6; ++k) {
        const char* captions[] = {"lblPrintStart", "lblLeftOffset", "lblRightOffset",
                                  "lblFeedLength", "lblVerticalBaseline", "lblCutPosition"};
        EXPECT_EQ(Text(captions[k]), CUILanguage::get_gui_str(GUI_STR_ALIGN_PRINT_START + k)) << captions[k];
    }
}

TEST_F(UktTabs, AlignmentDefaultFillsTheFactoryOrTheBuiltInPositionsAndSendsNothing)
{
    // The factory file lives under tavo::path. Its folder is made first so the cases can write it.
    const QString file = tavo::path(QStringLiteral(FACTORY_SETTING_FILE));
    QDir().mkpath(QFileInfo(file).path());
    // The last six members are what the six fields must show for a valid file (3, 4, 150, 700,
    // 1500, 600). The first three are not shown on this tab.
    _factory_setting_file_ valid = {1, 36, 38, 3, 4, 150, 700, 1500, 600};
    struct Case {
        const char* what;
        QByteArray bytes;   // empty: no file
        std::vector<const char*> shown;   // left, right, start, load, cut, feed
    };
    // The raw bytes of the struct, so a case can write a whole file or a cut-down one.
    const QByteArray full(reinterpret_cast<const char*>(&valid), sizeof valid);
    // No file and a file cut to 35 bytes both fall back to the built-in 0, 0, 130, 820, 1220, 530
    // with a warning. Only the full file is read.
    const Case cases[] = {
        {"no file", QByteArray(), {"0", "0", "130", "820", "1220", "530"}},
        {"valid file", full, {"3", "4", "150", "700", "1500", "600"}},
        {"35 bytes", full.left(35), {"0", "0", "130", "820", "1220", "530"}},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    ShowTab(UKT_TAB_ALIGNMENT);
    // Not one of the six positions, so Default must leave 77 in it.
    Field("edtRightMargin")->setText("77");
    for (const Case& c : cases) {
        // Removed before each case so one case's file never reaches the next.
        QFile::remove(file);
        if (!c.bytes.isEmpty()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        CLogLines log;
        Button("btnDefaultAlign")->click();
        const char* fields[] = {"lblLeft", "lblRight", "edtStartPos", "edtLoadPos", "edtCutPos", "edtFeedAmount"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Field(fields[i])->text(), c.shown[i]) << c.what << " " << fields[i];
        // Exactly one warning for the missing and the short file, none for the valid one.
        EXPECT_EQ(log.Count("[RIR][WARN]on_btnDefaultAlign_clicked: Can not read Factory Info File!! Set Default!"),
                  c.bytes == full ? 0 : 1)
            << c.what;
    }
    QFile::remove(file);
    EXPECT_EQ(Field("edtRightMargin")->text(), "77") << "not touched";
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(DevOf(DevSub_SetPrintPos).isEmpty());
    // Default only fills fields: the files still hold 0, not 130 or 150.
    EXPECT_EQ(Stored().m_iStartPrintingPos, 0) << "nothing stored";
}

TEST_F(UktTabs, AlignmentSaveStoresSendsOneRequestThenRestoresRotationAfterItsWait)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // Rotation 1 is what Save has to send back after its wait.
    EditPrinterSettings(1, 0, 1);
    ShowTab(UKT_TAB_ALIGNMENT);
    // A server write after the tab is shown; Save below must keep 987.
    settings_app server = Stored();
    server.m_iLabelLen = 987;
    server.Settings_save();

    // Fields are set directly, skipping the pad, so every value reaches Save unclamped.
    Field("lblLeft")->setText("11");
    Field("lblRight")->setText("22");
    Field("edtStartPos")->setText("133");
    Field("edtRightMargin")->setText("44");
    Field("edtLoadPos")->setText("855");
    Field("edtCutPos")->setText("1266");
    Field("edtFeedAmount")->setText("577");
    // Times the click so the wait Save makes before restoring can be checked.
    QElapsedTimer clock;
    clock.start();
    Button("btnSaveAlign")->click();
    // The print button stays off during the wait.
    EXPECT_FALSE(Button("btnPrintAlign")->isEnabled());
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_ALIGNMODE, 1));
    // The wait lasts at least 5000 divided by UKT_TEST_DIVISOR milliseconds. Only then does align
    // mode go off and the button come back.
    EXPECT_GE(clock.elapsed(), 5000 / UKT_TEST_DIVISOR);
    EXPECT_TRUE(Button("btnPrintAlign")->isEnabled());

    const settings_app s = Stored();
    EXPECT_EQ(std::vector<int>({s.m_iLeftFsPos, s.m_iRightFsPos, s.m_iStartPrintingPos, s.m_iRightCutMargin,
                                s.m_LoadPos_offset, s.m_iCutPos, s.m_iFeedAmount}),
              std::vector<int>({11, 22, 133, 44, 855, 1266, 577}));
    EXPECT_EQ(s.m_iLabelLen, 987);
    const QList<CFakeFrame> frames = Sent();
    // The print-position request is counted separately through DevOf. Here Sent() holds only the
    // restored settings and align mode off.
    ASSERT_EQ(frames.size(), 2) << "settings and align mode";
    EXPECT_EQ(frames[0].Command(), uint32_t(CMD_SET_PRINTER_SETTINGS));
    EXPECT_EQ(frames[0].Frame.Body[15], 1) << "the remembered rotation";
    EXPECT_EQ(frames[1].Command(), uint32_t(CMD_SET_ALIGNMODE));
    EXPECT_EQ(frames[1].Word(0), 0u);
    ASSERT_EQ(DevOf(DevSub_SetPrintPos).size(), 1);
    // 27 is DevSub_SetPrintPos, by the DevOf filter. Then come left, right, start, right margin,
    // load, cut and feed, in that order.
    EXPECT_EQ(Words(DevOf(DevSub_SetPrintPos).first(), 8),
              std::vector<uint32_t>({27, 11, 22, 133, 44, 855, 1266, 577}));
}

TEST_F(UktTabs, LeavingTheAlignmentTabSendsTheStoredNotTheEditedValuesOnce)
{
    g_AppConfig.m_iLeftFsPos = 1;
    g_AppConfig.m_iRightFsPos = 2;
    g_AppConfig.m_iStartPrintingPos = 3;
    g_AppConfig.m_iRightCutMargin = 4;
    g_AppConfig.m_LoadPos_offset = 705;
    g_AppConfig.m_iCutPos = 1206;
    g_AppConfig.m_iFeedAmount = 507;
    g_AppConfig.Settings_save();
    ASSERT_NO_FATAL_FAILURE(Start());
    // Visiting every other tab first shows that leaving a non-alignment tab sends no
    // print-position request. Nothing is cleared, so any such request would add to the count
    // below.
    for (int index : {UKT_TAB_OFFSETS, UKT_TAB_HELP, UKT_TAB_COUNTERS, UKT_TAB_IMAGE})
        ShowTab(index);
    ShowTab(UKT_TAB_ALIGNMENT);
    // Unsaved edits; leaving must not send or store them.
    Field("edtCutPos")->setText("1999");
    Field("lblLeft")->setText("99");
    CLogLines log;
    // Leaving alignment sends once. The next change, from help to offsets, must not send again.
    ShowTab(UKT_TAB_HELP);
    ShowTab(UKT_TAB_OFFSETS);
    WaitUntil([] { return false; }, 50);
    ASSERT_EQ(DevOf(DevSub_SetPrintPos).size(), 1);
    // The values saved before Start, not 1999 and 99 from the fields.
    EXPECT_EQ(Words(DevOf(DevSub_SetPrintPos).first(), 8), std::vector<uint32_t>({27, 1, 2, 3, 4, 705, 1206, 507}));
    // The log line has two spaces after the colon and must appear once.
    EXPECT_EQ(log.Count("[RIR][INFO]on_tabWidget_currentChanged:  FeedAmount = 507, LoadPos = 705"), 1);
    EXPECT_EQ(Stored().m_iCutPos, 1206) << "an edit is not stored by leaving";
}

// ---- the alignment pattern ---------------------------------------------------------

class UktPattern : public UktTabs
{
protected:
    // Writes the pattern pictures before each test. Each has its own width and height, so a page's
    // header tells which file was sent.
    void SetUp() override
    {
        UktTabs::SetUp();
        QDir().mkpath(tavo::path(QStringLiteral("/home/root")));
        // Four pictures of sizes of their own, so a page tells its file.
        for (const auto& p : kPictures) {
            QImage image(p.width, p.height, QImage::Format_RGB32);
            image.fill(Qt::white);
            // One coloured pixel at the top left, so the first three bytes of a page show the byte
            // order and row order.
            image.setPixel(0, 0, qRgb(10, 20, 30));
            ASSERT_TRUE(image.save(tavo::path(QString::fromLatin1(p.name)), "BMP"));
        }
    }
    // Removes the pictures, including one a test may already have deleted, before the base
    // teardown.
    void TearDown() override
    {
        for (const auto& p : kPictures)
            QFile::remove(tavo::path(QString::fromLatin1(p.name)));
        UktTabs::TearDown();
    }
    struct Picture {
        const char* name;
        int width;
        int height;
    };
    // First and second page pictures, then their Label variants; the cases index this order.
    static constexpr Picture kPictures[4] = {{"/home/root/AlignTestFirst.bmp", 41, 10},
                                             {"/home/root/AlignTestSecond.bmp", 30, 12},
                                             {"/home/root/AlignTestFirstLabel.bmp", 21, 14},
                                             {"/home/root/AlignTestSecondLabel.bmp", 24, 9}};
};
// Out-of-class definition of the static array, which pre-C++17 rules need because the tests bind
// references to its elements.
constexpr UktPattern::Picture UktPattern::kPictures[4];

TEST_F(UktPattern, RefusedUnlessReadyOrPrinting)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ShowTab(UKT_TAB_ALIGNMENT);
    // Two printer states in which the pattern must be refused.
    for (uint8_t state : {uint8_t(0), uint8_t(7)}) {
        ASSERT_NO_FATAL_FAILURE(MirrorState(state));
        // Cleared for each state, so Sent() holds only what this click produced.
        m_Server->ClearFrames();
        QString text;
        // The refusal box is answered with Ok and its informative text kept for the check.
        OnModal<QMessageBox>([&text](QMessageBox* box) {
            text = box->informativeText();
            box->button(QMessageBox::Ok)->click();
        });
        Button("btnPrintAlign")->click();
        EXPECT_EQ(text, "<font size = 15>Cannot Print Alignment Page</font>") << int(state);
        EXPECT_TRUE(Sent().isEmpty()) << int(state);
        // A refusal leaves the button enabled, since no wait starts.
        EXPECT_TRUE(Button("btnPrintAlign")->isEnabled());
    }
}

TEST_F(UktPattern, PrintsTwoPagesOfTheMediasFilesBetweenRotationOffAndItsTimedRestore)
{
    struct Case {
        uint8_t media;
        int first;    // index into kPictures
        int second;
    };
    // Media 1 and 2 print the two Label pictures (indices 2 and 3); media 0 prints the plain ones
    // (0 and 1).
    const Case cases[] = {{1, 2, 3}, {0, 0, 1}, {2, 2, 3}};
    ASSERT_NO_FATAL_FAILURE(Start());
    // A state in which the pattern is allowed, held for all cases.
    ASSERT_NO_FATAL_FAILURE(MirrorState(2));
    for (const Case& c : cases) {
        EditPrinterSettings(1, c.media, 2);
        ShowTab(UKT_TAB_ALIGNMENT);
        m_Server->ClearFrames();
        QElapsedTimer clock;
        clock.start();
        Button("btnPrintAlign")->click();
        EXPECT_FALSE(Button("btnPrintAlign")->isEnabled());
        // Two align mode frames mean on for the pages and off after the restore.
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_ALIGNMODE, 2));
        // The whole run takes at least 9000 divided by UKT_TEST_DIVISOR milliseconds before the
        // restore is sent.
        EXPECT_GE(clock.elapsed(), 9000 / UKT_TEST_DIVISOR);
        EXPECT_TRUE(Button("btnPrintAlign")->isEnabled());

        const QList<CFakeFrame> frames = Sent();
        // Settings with rotation off, align mode on, two pages, settings restored, align mode off.
        ASSERT_EQ(frames.size(), 6) << int(c.media);
        EXPECT_EQ(frames[0].Command(), uint32_t(CMD_SET_PRINTER_SETTINGS));
        EXPECT_EQ(frames[0].Frame.Body[15], 0) << "rotation off for the pattern";
        EXPECT_EQ(frames[0].Frame.Body[5], c.media) << "the rest as the mirror holds it";
        EXPECT_EQ(frames[1].Command(), uint32_t(CMD_SET_ALIGNMODE));
        EXPECT_EQ(frames[1].Word(0), 1u);
        for (int page = 0; page < 2; ++page) {
            const CFakeFrame& f = frames[2 + page];
            const Picture& p = kPictures[page == 0 ? c.first : c.second];
            ASSERT_EQ(f.Command(), uint32_t(CMD_PRINT_IMAGE)) << page;
            // Rows are padded to whole 4-byte groups. Width 41 gives (123 + 3) / 4 * 4 = 124 bytes
            // a row, so 1240 for 10 rows; width 24 gives 72.
            const uint32_t line = (uint32_t(p.width) * 3 + 3) / 4 * 4;
            // HeaderSize, Width, Height, Size, CopyCount, BytePerPixel, PrintQuality, CutPos, CutMode,
            // CutPages, PaperKinds, MediaType, PageGap, ScaleMode, DataAddr
            EXPECT_EQ(Words(f, 15), std::vector<uint32_t>({60, uint32_t(p.width), uint32_t(p.height),
                                                           line * p.height, 1, 3, 1, 0, 2, 1, 0, 0, 0, 0, 0}))
                << p.name;
            // The page's pixel data follows the frame, and its length must equal the Size word.
            EXPECT_EQ(f.Trailing.size(), int(line * p.height)) << p.name;
            // qRgb(10, 20, 30) arrives as bytes 10, 20, 30 first, so the data is red first with
            // the top row leading.
            EXPECT_EQ(f.Trailing.left(3), QByteArray("\x0a\x14\x1e")) << "RGB, top row first";
        }
        EXPECT_EQ(frames[4].Command(), uint32_t(CMD_SET_PRINTER_SETTINGS));
        EXPECT_EQ(frames[4].Frame.Body[15], 1) << "the remembered rotation";
        EXPECT_EQ(frames[5].Command(), uint32_t(CMD_SET_ALIGNMODE));
        EXPECT_EQ(frames[5].Word(0), 0u);
        // Pattern pages go out without any document start or end frame around them.
        for (const CFakeFrame& f : frames)
            EXPECT_TRUE(f.Command() != CMD_START_DOC && f.Command() != CMD_END_DOC);
        // Leaving the tab lets the next case's ShowTab activate the alignment tab afresh.
        ShowTab(UKT_TAB_HELP);
    }
}

// A head cleaning asked for before the pattern print must not take over the
// pattern's wait: align mode would stay on, and with it the print server
// would drop the quality bits of every later page.
TEST_F(UktPattern, AHeadCleaningBeforeThePatternLeavesItsWaitToSwitchAlignModeOff)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(MirrorState(1));
    EditPrinterSettings(1, 0, 2);
    // Starts a head cleaning and waits for its request, so its wait is pending when the pattern
    // begins.
    Button("btnHeadCleaning")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_HEAD_CLEANING, 1));
    ShowTab(UKT_TAB_ALIGNMENT);
    m_Server->ClearFrames();
    Button("btnPrintAlign")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_ALIGNMODE, 2));
    EXPECT_TRUE(Button("btnPrintAlign")->isEnabled());
    const QList<CFakeFrame> modes = m_Server->FramesOf(CMD_SET_ALIGNMODE);
    // The last align mode frame must be off, showing the pattern's own wait still ran its restore.
    EXPECT_EQ(modes.last().Word(0), 0u);
}

TEST_F(UktPattern, AMissingPictureSkipsItsPageAndTheRestRuns)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(MirrorState(1));
    // Rotation 0 and media 1, so the pages are the two Label pictures.
    EditPrinterSettings(0, 1, 1);
    ShowTab(UKT_TAB_ALIGNMENT);
    // Deleting the first page's picture leaves only the second page to send.
    QFile::remove(tavo::path(QStringLiteral("/home/root/AlignTestFirstLabel.bmp")));
    CLogLines log;
    m_Server->ClearFrames();
    Button("btnPrintAlign")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_ALIGNMODE, 2));
    const QList<CFakeFrame> pages = m_Server->FramesOf(CMD_PRINT_IMAGE);
    ASSERT_EQ(pages.size(), 1);
    // Word 1 is the width, and 24 is the second Label picture's width.
    EXPECT_EQ(pages[0].Word(1), 24u) << "the second page";
    // The skipped file is named once in the log.
    EXPECT_EQ(log.CountContaining("AlignTestFirstLabel.bmp, page skipped"), 1);
}

TEST_F(UktPattern, ATabChangeBeforeTheWaitEndsDoesNotLoseTheRotation)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(MirrorState(1));
    EditPrinterSettings(1, 0, 1);
    ShowTab(UKT_TAB_ALIGNMENT);
    m_Server->ClearFrames();
    Button("btnPrintAlign")->click();
    // Away and back while the pattern's wait runs: the mirror says 0 now.
    ShowTab(UKT_TAB_HELP);
    ShowTab(UKT_TAB_ALIGNMENT);
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_ALIGNMODE, 2));
    const QList<CFakeFrame> settings = m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS);
    // Rotation off for the pattern, then the restore.
    ASSERT_EQ(settings.size(), 2);
    // The restore carries the rotation saved at the click, not the 0 the mirror held when the tab
    // was shown again during the wait.
    EXPECT_EQ(settings[1].Frame.Body[15], 1);
    EXPECT_EQ(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).AutoRotation, 1);
    // Once it has run, the next activation takes the mirror's value again.
    EditPrinterSettings(0, 0, 1);
    ShowTab(UKT_TAB_HELP);
    ShowTab(UKT_TAB_ALIGNMENT);
    // m_iSavedAutoRotation now follows the mirror's 0.
    EXPECT_EQ(m_pScreen->m_iSavedAutoRotation, 0);
}

}  // namespace
