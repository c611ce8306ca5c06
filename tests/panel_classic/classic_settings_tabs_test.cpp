// Tabs 2 to 4 and the system part of tab 5 of the classic main screen,
// against the fake print server: the margins in the store, the quality and
// media refresh, the bytes each combo sends, the label calibration, power
// saving, logging and the serial number.
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>

#include <cstring>

#include "classic_screen_fixture.h"
#include "keyboard.h"
#include "log_lines.h"

namespace {

constexpr int TAB_MARGINS = 2;
constexpr int TAB_QUALITY = 3;
constexpr int TAB_MEDIA = 4;
constexpr int TAB_SYSTEM = 5;

// Reads a key through a new QSettings object on the app's configured settings file, so the value
// is the one the screen wrote there; keys are group/name paths such as PRINTERSETTINGS/IMGTOPM.
QVariant StoredKey(const char* key)
{
    QSettings ini(tavo::path(g_AppConfig.m_strSettingsFile), QSettings::NativeFormat);
    return ini.value(QString::fromLatin1(key));
}

// Writes an int key the same way, putting a key in the file as if another process had written it,
// so a later save can be checked for keeping it.
void StoreKey(const char* key, int value)
{
    QSettings ini(tavo::path(g_AppConfig.m_strSettingsFile), QSettings::NativeFormat);
    ini.setValue(QString::fromLatin1(key), value);
}

// ---- margins ----

TEST_F(ClassicTabs, MarginFieldsTakeTheKeyboardsEntryCutTo50)
{
    // Each case types one entry on the pop-up keyboard; shown is the text the field must end with,
    // and log is the exact line the screen must log for it.
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
        const char* log;
    };
    // Entries above 50 or below 0 both come back as 50 rather than the nearer end: 75 and -5 show
    // 50, while 0 and 23 are kept as typed.
    const Case cases[] = {
        {"edtTopM", "75", "50", "Set Top Margin = 50\n"},
        {"edtBottomM", "0", "0", "Set edtBottomM Margin = 0\n"},
        {"edtLeftM", "-5", "50", "Set edtLeftM Margin = 50\n"},
        {"edtTopM", "23", "23", "Set Top Margin = 23\n"},
    };
    ShowTab(TAB_MARGINS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QRect at;
        // Set up before the click that opens the keyboard, because the keyboard runs modally
        // inside that click; the handler records where the keyboard appears, types the entry and
        // presses enter.
        OnModal<Keyboard>([&](Keyboard* keyboard) {
            at = keyboard->geometry();
            keyboard->KeyboardSetText(QString::fromLatin1(c.typed));
            keyboard->findChild<QPushButton*>("enterButton")->click();
        });
        // A cut margin is told to the operator.
        const bool told = qstrcmp(c.typed, c.shown) != 0;
        QString said;
        // Armed before the click for the same modal reason; when no notice is expected, said stays
        // empty and the contains check must be false.
        if (told)
            OnRangeNotice(&said);
        CLogLines log;
        // The whole keyboard round trip has run by the time the click returns, so the field can be
        // read at once.
        QTest::mouseClick(Edit(c.field), Qt::LeftButton);
        EXPECT_EQ(Edit(c.field)->text(), c.shown);
        EXPECT_EQ(said.contains(QStringLiteral("\"%1\" is outside 0 to 50: 50 is used.").arg(QString::fromLatin1(c.typed))), told);
        // The keyboard opens at the same fixed place whichever field was clicked.
        EXPECT_EQ(at, QRect(72, 150, 880, 402));
        // Exactly one matching line: a repeated or a missing set would change the count.
        EXPECT_EQ(log.Count(QString::fromLatin1(c.log)), 1);
    }
}

TEST_F(ClassicTabs, SaveAndDefaultStoreTheMarginsAndAskForAReloadKeepingOtherKeys)
{
    // Seeds the stored margins so the tab's first refresh can be checked against the known values
    // 11, 12 and 13.
    g_AppConfig.Settings_update([](settings_app& s) {
        s.m_iImgTopM = 11;
        s.m_iImgBottomM = 12;
        s.m_iImgLeftM = 13;
    });
    ShowTab(TAB_MARGINS);
    EXPECT_EQ(Edit("edtTopM")->text(), "11");
    EXPECT_EQ(Edit("edtBottomM")->text(), "12");
    EXPECT_EQ(Edit("edtLeftM")->text(), "13");

    struct Case {
        const char* button;
        int top, bottom, left;
        int labelLength;   // written by the print server meanwhile
    };
    // Save must store the typed fields; Default must store zeros.
    const Case cases[] = {{"btnSave", 40, 5, 7, 812}, {"btnDefault", 0, 0, 0, 905}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // For Default the fields are filled with 33, 34 and 35 first, so zeros in the store prove
        // Default ignores what is typed.
        Edit("edtTopM")->setText(QString::number(c.top == 0 ? 33 : c.top));
        Edit("edtBottomM")->setText(QString::number(c.bottom == 0 ? 34 : c.bottom));
        Edit("edtLeftM")->setText(QString::number(c.left == 0 ? 35 : c.left));
        // Written just before the click; the save must keep this key, so 812 and 905 must still be
        // read back afterwards.
        StoreKey("PRINTERSETTINGS/LABELLEN", c.labelLength);
        // Cleared so that only frames caused by this click are counted.
        m_Server->ClearFrames();
        Button(c.button)->click();
        EXPECT_EQ(StoredKey("PRINTERSETTINGS/IMGTOPM").toInt(), c.top);
        EXPECT_EQ(StoredKey("PRINTERSETTINGS/IMGBOTTOMM").toInt(), c.bottom);
        EXPECT_EQ(StoredKey("PRINTERSETTINGS/IMGLEFTM").toInt(), c.left);
        EXPECT_EQ(StoredKey("PRINTERSETTINGS/LABELLEN").toInt(), c.labelLength);
        EXPECT_EQ(Edit("edtTopM")->text(), QString::number(c.top));
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_DEV, 1));
        // Lets any further frames arrive after the first one, so that a second reload request
        // would be counted too.
        Settle();
        int reloads = 0;
        for (const CFakeFrame& f : m_Server->FramesOf(CMD_DEV)) {
            // Only reload requests are counted; any other CMD_DEV frame is skipped.
            if (f.Word(0) != uint32_t(DevSub_UpdateIniSettings))
                continue;
            ++reloads;
            // Word 0 holds the subcommand; every other word of the body must be zero.
            for (int word = 1; word < PACKET_BODY_SIZE / 4; ++word)
                EXPECT_EQ(f.Word(word), 0u) << word;
        }
        EXPECT_EQ(reloads, 1);
    }
}

// ---- quality and media refresh ----

TEST_F(ClassicTabs, QualityRefreshSelectsByTheLowNibble)
{
    struct Case {
        uint8_t quality;
        int entry;
        const char* log;   // nullptr: none
    };
    // The entry follows the low nibble whatever the high one is: 4 gives High (0), 3 Medium (1), 2
    // entry 2 with no line logged, and both 1 and 7 give Draft (3).
    const Case cases[] = {
        {0x34, 0, "[RIR][INFO]on_tabWidget_currentChanged:  High Selected 4"},
        {0x23, 1, "[RIR][INFO]on_tabWidget_currentChanged:  Medium Selected 3"},
        {0x32, 2, nullptr},
        {0x01, 3, "[RIR][INFO]on_tabWidget_currentChanged:  Draft Selected 1"},
        {0x07, 3, "[RIR][INFO]on_tabWidget_currentChanged:  Draft Selected 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.quality));
        _Printer_Settings_ s{};
        s.Quality = c.quality;
        // Set before ShowTab, because the combo is refreshed when the tab is shown.
        SetSettings(s);
        // Started before the tab is shown, so the line logged by that refresh is caught.
        CLogLines log;
        ShowTab(TAB_QUALITY);
        EXPECT_EQ(Combo("comboQuality")->currentIndex(), c.entry);
        // At most one "Selected" line per refresh, and none for low nibble 2.
        EXPECT_EQ(log.CountContaining("Selected"), c.log == nullptr ? 0 : 1);
        if (c.log != nullptr) {
            EXPECT_EQ(log.Count(QString::fromLatin1(c.log)), 1);
        }
    }
}

TEST_F(ClassicTabs, MediaRefreshShowsWidthLengthAndChoices)
{
    // sensor fills MediaType and is also the expected comboMedia entry; cutEntry is the expected
    // cut entry, and calibration tells whether the calibration button is enabled.
    struct Case {
        uint8_t sensor, cut, material, layout, rotation;
        int32_t length;
        const char* info;
        int cutEntry;
        bool calibration;
    };
    // Lengths 10000 and 5000 show 274 and 137 mm, so the shown millimetres scale with the stored
    // length; -1 shows "Invalid Configuration!" in place of a number. Cut bytes 4, 2, 1 and 9
    // select entries 0, 2, 1 and 1.
    const Case cases[] = {
        {1, 4, 1, 3, 1, 10000, "Label Calibration is success. Label Length is approximately 274 mm", 0, true},
        {2, 2, 0, 0, 0, 5000, "Calibration is success. BM Paper Length is approximately 137 mm", 2, false},
        {0, 1, 0, 1, 0, 0, "Continuous media: no calibration needed", 1, false},
        // Continuous media with a length left from labels: nothing calibrated.
        {0, 1, 0, 1, 0, 985, "Continuous media: no calibration needed", 1, false},
        {1, 1, 0, 1, 0, 0, "Please do label calibration...", 1, true},
        {1, 9, 0, 0, 0, -1, "Label Calibration is success. Label Length is approximately Invalid Configuration!", 1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        _Printer_Settings_ s{};
        s.MediaType = c.sensor;
        s.CutOption = c.cut;
        s.PaperMaterial = c.material;
        s.Layout = c.layout;
        s.AutoRotation = c.rotation;
        SetSettings(s);
        // A width of 104 must show as "104mm" in every case.
        SetMedia(104, c.length);
        ShowTab(TAB_MEDIA);
        EXPECT_EQ(Text("strResultWidth_2"), "104mm");
        EXPECT_EQ(Text("lblMediaInfo"), c.info);
        EXPECT_EQ(Combo("comboMedia")->currentIndex(), c.sensor);
        EXPECT_EQ(Combo("comboCutOpt")->currentIndex(), c.cutEntry);
        EXPECT_EQ(Combo("comboMediaType")->currentIndex(), c.material);
        // Any nonzero layout byte selects the second entry.
        EXPECT_EQ(Combo("comboLayout")->currentIndex(), c.layout != 0 ? 1 : 0);
        EXPECT_EQ(Combo("cmbAutoRotation")->currentIndex(), c.rotation);
        EXPECT_EQ(Button("btnLabelAutoCali")->isEnabled(), c.calibration);
    }

    // A media type neither entry stands for is named, not left blank.
    _Printer_Settings_ s{};
    // Material 4 has no listed entry and must still appear by name in the combo.
    s.PaperMaterial = 4;
    SetSettings(s);
    ShowTab(TAB_MEDIA);
    EXPECT_EQ(Combo("comboMediaType")->currentText(), "Transparent");
    s.PaperMaterial = 1;
    SetSettings(s);
    ShowTab(TAB_MEDIA);
    EXPECT_EQ(Combo("comboMediaType")->currentIndex(), 1);
    // Switching back to a listed kind must leave exactly two entries, so the added named entry
    // does not linger.
    EXPECT_EQ(Combo("comboMediaType")->count(), 2) << "the named entry goes with the kind";
}

// New paper is measured after the paper state has changed (printer state 6):
// the tab then shows the width measured, not the one of the paper before.
TEST_F(ClassicTabs, MediaWidthFollowsTheMeasurementOfNewPaper)
{
    // Starts from 100 mm so that each later width is a visible change.
    SetMedia(100, 0);
    ShowTab(TAB_MEDIA);
    EXPECT_EQ(Text("strResultWidth_2"), "100mm");
    for (uint32_t loaded : {110u, 80u}) {
        SCOPED_TRACE(loaded);
        m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(6, 1, 2));
        // The screen must have seen state 6 before the new media reply is set, so the width shown
        // can only come from a read made after the paper state changed.
        ASSERT_TRUE(WaitUntil([&] { return m_pScreen->PrinterState() == 6; }));
        _MediaInfo_ media{};
        media.PaperWidth = loaded;
        m_Server->SetReply(CMD_GET_MEDIAINFO, CFakePrintServer::RecordFrame(CMD_GET_MEDIAINFO, media));
        // Back to state 1; the width must then show 110mm on the first pass and 80mm on the
        // second.
        m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(1, 1, 2));
        const QString shown = QStringLiteral("%1mm").arg(loaded);
        EXPECT_TRUE(WaitUntil([&] { return Text("strResultWidth_2") == shown; }));
    }
    // Both replies are cleared so that they don't carry into later tests.
    m_Server->ClearReply(CMD_GET_MEDIAINFO);
    m_Server->ClearReply(CMD_GETSTATUS1);
}

// ---- what the controls send ----

TEST_F(ClassicTabs, EachComboSendsTheWholeRecordWithItsOneChange)
{
    struct Case {
        const char* combo;
        int entry;
        // offset is a byte index into the raw record; before is written there, and after is the
        // only byte that may differ in what is sent.
        size_t offset;   // byte of the record that changes
        uint8_t before;
        uint8_t after;
    };
    // Quality keeps the high nibble and sets the low one per entry (0x32 to 0x34, 0x12 to 0x13,
    // 0x04 to 0x01); cut entries 0, 1 and 2 send 4, 1 and 2; power saving entries 0 and 3 send 10
    // and 120.
    const Case cases[] = {
        {"comboQuality", 0, 0, 0x32, 0x34},  {"comboQuality", 1, 0, 0x12, 0x13},
        {"comboQuality", 3, 0, 0x04, 0x01},  {"comboMedia", 0, 5, 1, 0},
        {"comboMedia", 2, 5, 1, 2},          {"comboMediaType", 1, 6, 0, 1},
        {"comboLayout", 1, 7, 0, 1},         {"comboLayout", 0, 7, 1, 0},
        {"comboCutOpt", 0, 1, 1, 4},         {"comboCutOpt", 1, 1, 4, 1},
        {"comboCutOpt", 2, 1, 4, 2},         {"cmbAutoRotation", 1, 15, 0, 1},
        {"cmbAutoRotation", 0, 15, 1, 0},    {"comboPowerSaving", 0, 10, 0, 10},
        {"comboPowerSaving", 3, 10, 0, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.combo) + " " + std::to_string(c.entry));
        _Printer_Settings_ s{};
        // The other fields get nonzero values, so a combo that rebuilt the record from zeros would
        // fail the byte comparison.
        s.Quality = 0x20;
        s.CutOption = 4;
        s.MediaType = 1;
        s.SleepModeTime = 0;
        s.LogEnabled = 1;
        s.AutoRotation = 0;
        // The byte under test is then set through the raw bytes, so each case names its field by
        // offset alone.
        reinterpret_cast<uint8_t*>(&s)[c.offset] = c.before;
        SetSettings(s);
        _Printer_Settings_ expected = s;
        reinterpret_cast<uint8_t*>(&expected)[c.offset] = c.after;
        m_Server->ClearFrames();
        // Emitting activated, rather than setting the index, drives the same handler that a user's
        // pick does.
        emit Combo(c.combo)->activated(c.entry);
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_PRINTER_SETTINGS, 1));
        const _Printer_Settings_ sent = SentSettings(m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS).first());
        // Compared byte for byte: only the one byte may change, and every other byte must be
        // carried over.
        EXPECT_EQ(std::memcmp(&sent, &expected, sizeof sent), 0);
        // The mirror held by g_PtrCtrl must already hold the same record that was sent.
        const _Printer_Settings_ mirror = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
        EXPECT_EQ(std::memcmp(&mirror, &expected, sizeof mirror), 0);
    }
    // Power saving OFF is 65400 in bytes 10 and 11.
    m_Server->ClearFrames();
    // Entry 4 sends 65400, too big for one byte, so it is read back as the 16-bit SleepModeTime.
    emit Combo("comboPowerSaving")->activated(4);
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_PRINTER_SETTINGS, 1));
    EXPECT_EQ(SentSettings(m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS).first()).SleepModeTime, 65400);
}

TEST_F(ClassicTabs, TheMediaComboEnablesCalibrationForLabelsOnly)
{
    // Only entry 1 enables calibration; returning to 1 after 0 and 2 enables it again.
    for (int entry : {1, 0, 2, 1}) {
        emit Combo("comboMedia")->activated(entry);
        EXPECT_EQ(Button("btnLabelAutoCali")->isEnabled(), entry == 1) << entry;
    }
}

TEST_F(ClassicTabs, LoggingChangesTheMirrorOnlyAndSaveCarriesIt)
{
    ShowTab(TAB_SYSTEM);
    QCheckBox* logging = Child<QCheckBox>("checkBox");
    for (bool on : {true, false, true}) {
        m_Server->ClearFrames();
        // Toggling changes only the mirror; Settle gives any send time to show up, and none may.
        logging->setChecked(on);
        EXPECT_EQ(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).LogEnabled, on ? 1 : 0);
        Settle();
        EXPECT_TRUE(m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS).isEmpty());
    }
    // Save sends the mirror, which carries the last state set in the loop, on.
    Button("btnSave_2")->click();
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_SET_PRINTER_SETTINGS, 1));
    EXPECT_EQ(SentSettings(m_Server->FramesOf(CMD_SET_PRINTER_SETTINGS).first()).LogEnabled, 1);
}

TEST_F(ClassicTabs, PowerSavingRefreshKeepsTheChoiceForAnUnlistedTime)
{
    struct Step {
        uint16_t seconds;
        int entry;
    };
    // Run in order, because an unlisted time keeps the entry of the step before it: 30 selects 1,
    // 45 keeps 1, 65400 selects 4, 0 keeps 4, and 10 selects 0.
    const Step steps[] = {{30, 1}, {45, 1}, {65400, 4}, {0, 4}, {10, 0}};
    for (const Step& s : steps) {
        _Printer_Settings_ settings{};
        settings.SleepModeTime = s.seconds;
        SetSettings(settings);
        ShowTab(TAB_SYSTEM);
        EXPECT_EQ(Combo("comboPowerSaving")->currentIndex(), s.entry) << s.seconds;
    }
}

TEST_F(ClassicTabs, TheSerialNumberFollowsSnUpToTheLineEnd)
{
    struct Case {
        const char* factory;
        const char* shown;
    };
    // The shown text is whatever follows "sn:" up to the newline or the end; without the prefix,
    // or with nothing stored, the label stays empty.
    const Case cases[] = {{"sn:TV2001234\nic:2", "TV2001234"}, {"sn:TV9", "TV9"}, {"TV2001234", ""}, {"", ""}};
    for (const Case& c : cases) {
        // Cleared first and copied with one byte to spare, so the stored serial always ends in a
        // NUL.
        std::memset(g_AppConfig.m_FactoryFlash.serial, 0, sizeof g_AppConfig.m_FactoryFlash.serial);
        std::strncpy(g_AppConfig.m_FactoryFlash.serial, c.factory, sizeof g_AppConfig.m_FactoryFlash.serial - 1);
        ShowTab(TAB_SYSTEM);
        EXPECT_EQ(Text("strPrinterSn_2"), c.shown) << c.factory;
    }
}

// ---- label calibration ----

class ClassicCalibration : public ClassicTabs
{
protected:
    // Starts a calibration on label stock; returns once 15, 17 and 18 are in.
    void Start(uint8_t sensor)
    {
        _Printer_Settings_ s{};
        s.MediaType = sensor;
        SetSettings(s);
        // The stored length is a nonzero 777, so the zero LabelLength in the sent media record
        // shows that calibration starts with the length reset.
        SetMedia(104, 777);
        ShowTab(TAB_MEDIA);
        m_Server->ClearFrames();
        // Enabled by hand so a calibration can start for any sensor, including 2, for which the
        // refresh leaves the button disabled.
        Button("btnLabelAutoCali")->setEnabled(true);
        Button("btnLabelAutoCali")->click();
        // The button is disabled as soon as calibration starts; it being enabled again is what
        // marks the end in the tests below.
        EXPECT_FALSE(Button("btnLabelAutoCali")->isEnabled());
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_AUTO_CALIBRATION, 1));
        QList<uint32_t> first;
        // Status polls and device frames keep running on their own, so they are filtered out
        // before the order is checked.
        for (const CFakeFrame& f : m_Server->Frames()) {
            if (f.Command() != CMD_GETSTATUS1 && f.Command() != CMD_DEV)
                first << f.Command();
        }
        // A failed ASSERT inside this helper leaves only Start, not the calling test.
        ASSERT_GE(first.size(), 3);
        EXPECT_EQ(first.mid(0, 3),
                  (QList<uint32_t>{CMD_SET_PRINTER_SETTINGS, CMD_SET_MEDIAINFO, CMD_AUTO_CALIBRATION}));
        const _MediaInfo_ sent = PacketRecord<_MediaInfo_>(m_Server->FramesOf(CMD_SET_MEDIAINFO).first().Frame);
        EXPECT_EQ(sent.PaperWidth, 104u);
        EXPECT_EQ(sent.LabelLength, 0u);
        EXPECT_EQ(sent.LabelGapLength, 0u);
    }
};

TEST_F(ClassicCalibration, AMeasuredLengthArrivingWithTheMediaReplyEndsIt)
{
    struct Case {
        uint8_t sensor;
        int32_t length;
        const char* text;
    };
    const Case cases[] = {
        {1, 10000, "Label Calibration is success. Label Length is approximately 274 mm"},
        {2, 20000, "Calibration is success. BM Paper Length is approximately 548 mm"},
        {1, -1, "Label Calibration is success. Label Length is approximately Invalid Configuration!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The previous case's reply is cleared before Start, so the new calibration can't pick up
        // the old length at once.
        m_Server->ClearReply(CMD_GET_MEDIAINFO);
        Start(c.sensor);
        // The print server measures meanwhile; the length comes only with
        // the media reply (the paper state stays normal).
        _MediaInfo_ measured{};
        measured.PaperWidth = 104;
        measured.LabelLength = static_cast<uint32_t>(c.length);
        m_Server->SetReply(CMD_GET_MEDIAINFO, CFakePrintServer::RecordFrame(CMD_GET_MEDIAINFO, measured));
        CLogLines log;
        // Waits up to 20 s for the button to come back, which marks the end of the calibration.
        ASSERT_TRUE(WaitUntil([&] { return Button("btnLabelAutoCali")->isEnabled(); }, 20000));
        EXPECT_EQ(Text("lblMediaInfo"), c.text);
        EXPECT_EQ(log.Count(QString("[APP][INFO]WaitLabelPaperInfo:  AutoCalibration Result : Label Height : %1")
                                .arg(c.length)),
                  1);
        // A check asks for the settings and the media; the check after the
        // reply that carried the length ends it. How many checks ran first
        // depends on how late the reply came (a check every 100 ms here),
        // but once the length is shown none asks again.
        const int asked = m_Server->FramesOf(CMD_GET_PRINTER_SETTINGS).size();
        EXPECT_GE(asked, 1) << "a check asked before the length was taken";
        // Three check intervals, scaled by DIVISOR, are long enough for one more check to appear
        // if the checks had not ended.
        QTest::qWait(3 * 2000 / DIVISOR);
        EXPECT_EQ(m_Server->FramesOf(CMD_GET_PRINTER_SETTINGS).size(), asked) << "a check ran after the length";
    }
    m_Server->ClearReply(CMD_GET_MEDIAINFO);
}

TEST_F(ClassicCalibration, WithoutALengthTenChecksAskForSettingsAndMediaThenItFails)
{
    // Timed from before Start, so each elapsed value is measured from no later than the click.
    QElapsedTimer clock;
    clock.start();
    Start(1);
    CLogLines log;
    // The k-th check (from 0) cannot come before 5 s + k x 2 s (scaled);
    // seen later is fine, a machine under load sees it late.
    QList<qint64> seen;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Each new settings request is stamped the first time the loop sees it, so a stamp can
            // be late but never early.
            while (seen.size() < m_Server->FramesOf(CMD_GET_PRINTER_SETTINGS).size())
                seen << clock.elapsed();
            return Button("btnLabelAutoCali")->isEnabled();
        },
        30000));
    for (int k = 0; k < seen.size(); ++k)
        EXPECT_GE(seen[k], (5000 + 2000 * k) / DIVISOR) << k;
    // 5 s plus ten checks of 2 s each gives 25 s, scaled the same way.
    EXPECT_GE(clock.elapsed(), 25000 / DIVISOR) << "5 s and ten checks 2 s apart";
    EXPECT_EQ(Text("lblMediaInfo"), "Calibration is failed!! Please Calibration again.");
    EXPECT_EQ(log.Count("[APP][INFO]WaitLabelPaperInfo: Calibration is failed!! Please Calibration again."), 1);
    // Exactly ten checks ran, each asking once for the settings and once for the media.
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_PRINTER_SETTINGS).size(), 10);
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_MEDIAINFO).size(), 10);
    // Each check asks for the settings, then for the media.
    QList<uint32_t> checks;
    for (const CFakeFrame& f : m_Server->Frames()) {
        if (f.Command() == CMD_GET_PRINTER_SETTINGS || f.Command() == CMD_GET_MEDIAINFO)
            checks << f.Command();
    }
    // The two requests must strictly alternate, starting with the settings.
    for (int i = 0; i < checks.size(); ++i)
        EXPECT_EQ(checks[i], i % 2 == 0 ? CMD_GET_PRINTER_SETTINGS : CMD_GET_MEDIAINFO) << i;
}

}  // namespace
