// The Ukt screen's media and quality tab against the fake print server: the
// choices and the defaults as the records they send, the label calibration's
// requests and results, paper widths from the keypad and the width choice in
// both units, and the refresh of the tab from the store and the link's mirror.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "fake_print_server.h"
#include "log_lines.h"
#include "modal_driver.h"
#include "numkeydialog.h"
#include "protocol_frame.h"
#include "settings_app.h"
#include "ukt_screen_fixture.h"
#include "vorellineedit.h"

namespace {


using Record = std::vector<uint8_t>;

// Copies the struct's bytes, sizeof of them. A record therefore equals one of the 16-value
// literals below only if the struct is 16 bytes long.
Record Bytes(const _Printer_Settings_& s)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&s);
    return Record(p, p + sizeof s);
}

// The reverse of Bytes: reads sizeof bytes from the vector into a zeroed struct, so the vector
// must be at least that long.
_Printer_Settings_ Settings(const Record& bytes)
{
    _Printer_Settings_ s{};
    std::memcpy(&s, bytes.data(), sizeof s);
    return s;
}

// A record with a distinct value in every byte that no choice touches.
Record BaseRecord()
{
    // Bytes 0, 1, 5, 6, 7, 12, 13 and 15 are changed by the cases below; the others keep these
    // values, so a record that disturbs them shows up in the comparisons.
    return {0x24, 1, 0xA2, 0xA3, 1, 1, 5, 0, 0xA8, 0xA9, 0x2C, 0x01, 0, 0, 0xAE, 0};
}

class UktMediaTab : public UktScreen
{
protected:
    // The first media-info request marks the end of startup, and clearing the frames afterwards
    // leaves each test only its own.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(UktScreen::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartScreen());
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, 1));
        m_Server->ClearFrames();
    }

    // Frames other than the poll's and the firmware retries: the media
    // requests are the calibration's.
    QList<CFakeFrame> Sent(int settleMs = 50)
    {
        return SentWhere([](uint32_t c) { return !IsPollFrame(c); }, settleMs);
    }
    QList<uint32_t> SentCommands(int settleMs = 50)
    {
        QList<uint32_t> out;
        for (const CFakeFrame& f : Sent(settleMs))
            out << f.Command();
        return out;
    }
    // Decodes the body of each CMD_SET_PRINTER_SETTINGS frame, in the order the frames were sent.
    QList<Record> SentRecords(int settleMs = 50)
    {
        QList<Record> out;
        for (const CFakeFrame& f : Sent(settleMs)) {
            if (f.Command() == CMD_SET_PRINTER_SETTINGS)
                out << Bytes(PacketRecord<_Printer_Settings_>(f.Frame));
        }
        return out;
    }
    // The same for the print-option frames that carry the paper width.
    QList<_PrintOpt_> SentWidths(int settleMs = 50)
    {
        QList<_PrintOpt_> out;
        for (const CFakeFrame& f : Sent(settleMs)) {
            if (f.Command() == CMD_SET_PRINTOPT)
                out << PacketRecord<_PrintOpt_>(f.Frame);
        }
        return out;
    }

    QComboBox* Combo(const char* name) const { return Child<QComboBox>(name); }
    QString Field() const { return Child<QLineEdit>("edtPaperWidth")->text(); }
    QString MediaInfoText() const { return Child<QLabel>("lblMediaInfo")->text(); }

    // The operator's choice of an entry.
    void Choose(const char* combo, int index)
    {
        QComboBox* box = Combo(combo);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // The mirror as a reply of the print server leaves it: waits for the
    // reply's event, so that no reply still on its way overwrites a later edit.
    void Reply(uint32_t command, const QByteArray& frame)
    {
        // Counts only the events whose number equals the command, so an event of another reply
        // does not end the wait.
        int seen = 0;
        // Connected before the frame goes out, so an event arriving at once cannot be missed.
        const QMetaObject::Connection c =
            QObject::connect(g_PtrCtrl, &CTavoPrinter::sig_CallEvent, [&](int e) { seen += e == int(command); });
        m_Server->Send(frame);
        const bool arrived = WaitUntil([&] { return seen > 0; });
        // Disconnected before the assert, because the lambda refers to the local seen and must not
        // outlive this call.
        QObject::disconnect(c);
        ASSERT_TRUE(arrived) << command;
    }
    void MirrorSettings(const Record& bytes)
    {
        ASSERT_NO_FATAL_FAILURE(Reply(CMD_GET_PRINTER_SETTINGS,
                                      CFakePrintServer::RecordFrame(CMD_GET_PRINTER_SETTINGS, Settings(bytes))));
        // The mirror must hold exactly the sent record once the event has arrived.
        ASSERT_EQ(Bytes(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings)), bytes);
    }
    void MirrorMediaInfo(const _MediaInfo_& info)
    {
        ASSERT_NO_FATAL_FAILURE(Reply(CMD_GET_MEDIAINFO, CFakePrintServer::RecordFrame(CMD_GET_MEDIAINFO, info)));
        const _MediaInfo_ m = g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo);
        // The bytes are compared whole, so every field of the reply must reach the mirror.
        ASSERT_EQ(std::memcmp(&m, &info, sizeof m), 0);
    }

    // The stored width and language, then the tab made current afresh; the
    // frames of the activation are left in the server unless cleared.
    void StoreWidth(int language, int type, int dots, const QString& name)
    {
        g_AppConfig.m_iLanguage = language;
        g_AppConfig.m_iPaperWidthType = type;
        g_AppConfig.m_iUserPaperWidth = dots;
        g_AppConfig.m_strPaperWidthName = name;
        // Written to the store, which the tab reads when it becomes current.
        g_AppConfig.Settings_save();
    }
    void ShowTab()
    {
        // Switching through the counters tab first means currentChanged fires even when the media
        // tab is already current; a switch to the current index emits nothing.
        Child<QTabWidget>("tabWidget")->setCurrentIndex(UKT_TAB_COUNTERS);
        Child<QTabWidget>("tabWidget")->setCurrentIndex(UKT_TAB_MEDIA);
    }
    void ShowTabQuiet()
    {
        ShowTab();
        // Lets the frames the activation causes arrive, then drops them, so later checks see only
        // the step under test.
        Sent();
        m_Server->ClearFrames();
    }

    // Types `keys` on the pad that a tap on the width field opens.
    void EnterWidth(const std::vector<const char*>& keys)
    {
        // keys are the pad buttons' object names, such as "Button4" or "ButtonDot".
        OnModal<numkeyDialog>([keys](numkeyDialog* pad) {
            pad->findChild<QPushButton*>("clear")->click();
            pad->findChild<QPushButton*>("backButton")->click();
            for (const char* key : keys)
                pad->findChild<QPushButton*>(QString::fromLatin1(key))->click();
            pad->findChild<QPushButton*>("enterButton")->click();
        });
        // A real click on the field opens the pad that the handler answers.
        QTest::mouseClick(Child<vorelLineEdit>("edtPaperWidth"), Qt::LeftButton);
    }
};

// ---- the choices -----------------------------------------------------------------

TEST_F(UktMediaTab, EachChoiceChangesItsByteAndSendsTheWholeRecord)
{
    struct Case {
        const char* combo;
        int index;
        int startByte;       // -1: the base record as it is
        uint8_t startValue;
        int byte;            // -1: nothing is sent
        uint8_t value;
    };
    const Case cases[] = {
        // The print server reports this edition's quality with the
        // photo-mode bit 0x20; it is not sent back to be stored.
        {"comboQuality", 1, 0, 0x24, 0, 0x03},          // Normal
        {"comboQuality", 3, 0, 0xE4, 0, 0x01},          // Draft clears 0x40 and 0x80
        {"comboQuality", 0, 0, 0x13, 0, 0x14},          // Best keeps 0x10
        {"comboQuality", 2, 0, 0x04, 0, 0x02},          // Economy
        {"comboQuality", 7, 0, 0x34, 0, 0x11},          // any other entry is Draft
        {"comboMediaType", 6, -1, 0, 6, 10},            // Satin Synthetic
        {"comboMediaType", 0, 6, 9, 6, 4},              // Gloss Paper
        {"comboCutOpt", 0, 1, 1, 1, 4},                 // None
        {"comboCutOpt", 1, 1, 4, 1, 1},                 // Every Label
        {"comboCutOpt", 2, 1, 4, 1, 2},                 // End of Job
        {"comboCutOpt", 5, 1, 2, 1, 2},                 // no such entry: sent unchanged
        {"cmbAutoRotation", 1, -1, 0, 15, 1},
        {"cmbAutoRotation", 0, 15, 1, 15, 0},
        {"cmbAutoRotation", 2, 15, 1, 15, 0},
        {"comboMedia", 0, -1, 0, 5, 0},
        {"comboMedia", 2, -1, 0, 5, 2},
        {"comboMedia", 3, -1, 0, -1, 0},                // sends nothing
        {"comboLayout", 1, -1, 0, 7, 1},
        {"comboLayout", 2, 7, 1, 7, 1},                 // no such entry: sent unchanged
    };
    // Each case starts from the base record with at most one byte set, mirrors it, and makes one
    // choice. The single record sent must differ from the start only in the case's byte, and the
    // mirror must then hold that record. For example, entry 1 of comboQuality turns byte 0 from
    // 0x24 into 0x03.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.combo << " entry " << c.index);
        Record start = BaseRecord();
        if (c.startByte >= 0)
            start[c.startByte] = c.startValue;
        // Mirrored first, then cleared, so only the choice's frames are counted.
        ASSERT_NO_FATAL_FAILURE(MirrorSettings(start));
        m_Server->ClearFrames();

        Choose(c.combo, c.index);
        const QList<Record> sent = SentRecords();
        // For "sends nothing" cases the mirror must also stay as it was.
        if (c.byte < 0) {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_EQ(Bytes(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings)), start);
            continue;
        }
        Record expected = start;
        expected[c.byte] = c.value;
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0], expected);
        EXPECT_EQ(Bytes(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings)), expected);
    }
}

// Checking Unidirectional sends the record with byte 13 set to 1 and logs the old value and the
// new check state, which is 2 for Qt::Checked. The hidden logging box only sets byte 12, and that
// byte goes out with the next record another choice sends.
TEST_F(UktMediaTab, TheUnidirectionalBoxLogsAndSendsTheLoggingBoxOnlyRemembers)
{
    ASSERT_NO_FATAL_FAILURE(MirrorSettings(BaseRecord()));
    m_Server->ClearFrames();
    CLogLines log;
    Child<QCheckBox>("checkUniDirection")->setChecked(true);
    QList<Record> sent = SentRecords();
    ASSERT_EQ(sent.size(), 1);
    Record expected = BaseRecord();
    expected[13] = 1;
    EXPECT_EQ(sent[0], expected);
    EXPECT_EQ(log.Count("[APP][INFO]on_checkUniDirection_stateChanged:  Changed UniDirection Option 0 -> 2"), 1);

    // The hidden logging box: nothing goes out until another choice sends.
    m_Server->ClearFrames();
    Child<QCheckBox>("checkBox")->setChecked(true);
    EXPECT_TRUE(SentRecords().isEmpty());
    EXPECT_EQ(log.Count("[TCPS] LOG Setting changed 2"), 1);
    Choose("comboLayout", 1);
    sent = SentRecords();
    ASSERT_EQ(sent.size(), 1);
    // Byte 12 comes from the logging box and byte 7 from the layout choice, in one record.
    EXPECT_EQ(sent[0][12], 1);
    EXPECT_EQ(sent[0][7], 1);

    m_Server->ClearFrames();
    // Cleared so the count below sees only the unchecking line, which shows the stored 1 going to
    // state 0.
    log.Clear();
    Child<QCheckBox>("checkUniDirection")->setChecked(false);
    sent = SentRecords();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0][13], 0);
    EXPECT_EQ(log.Count("[APP][INFO]on_checkUniDirection_stateChanged:  Changed UniDirection Option 1 -> 0"), 1);
}

// Pressing Defaults sends one record, or two when Unidirectional was checked: unchecking the box
// sends the start record with byte 13 cleared, then the defaults follow. The quality byte becomes
// 0x14 or 0x04 depending on the start, e.g. 0x13 gives 0x14 and 0xE1 gives 0x04.
TEST_F(UktMediaTab, DefaultsSendOneRecordOrTwoWhenTheBoxWasChecked)
{
    struct Case {
        bool boxChecked;
        uint8_t quality;
        uint8_t expectedQuality;
    };
    // Best, the bit 0x10 kept; the photo-mode bit 0x20, which the image
    // screen of the other editions shows as Photo Mode, is not the default.
    for (const Case c : {Case{true, 0x13, 0x14}, Case{false, 0xE1, 0x04}, Case{false, 0x14, 0x14},
                         Case{false, 0x23, 0x04}}) {
        SCOPED_TRACE(testing::Message() << "box " << c.boxChecked << " quality " << int(c.quality));
        Record start = {c.quality, 2, 0xA2, 0xA3, 1, 2, 9, 1, 0xA8, 0xA9, 0x2C, 0x01, 1, 0, 0xAE, 1};
        // Byte 13 is set from the case, replacing the 0 in the literal.
        start[13] = c.boxChecked ? 1 : 0;
        ASSERT_NO_FATAL_FAILURE(MirrorSettings(start));
        ShowTabQuiet();
        ASSERT_EQ(Child<QCheckBox>("checkUniDirection")->isChecked(), c.boxChecked);
        // Byte 15 is 1 in every start record, so auto rotation shows Enabled before the reset.
        ASSERT_EQ(Combo("cmbAutoRotation")->currentIndex(), 1);

        Child<QPushButton>("btnDefaultSettings")->click();
        const QList<Record> sent = SentRecords();
        // Built from the start record, so every byte the defaults do not touch must be sent
        // unchanged.
        Record defaults = start;
        defaults[0] = c.expectedQuality;
        defaults[1] = 4;    // no cut
        defaults[5] = 1;    // gap
        defaults[6] = 4;    // Gloss Paper
        defaults[7] = 0;
        defaults[13] = 0;
        defaults[15] = 0;   // auto rotation off, as the entry shows
        if (c.boxChecked) {
            ASSERT_EQ(sent.size(), 2);
            Record first = start;
            first[13] = 0;
            EXPECT_EQ(sent[0], first);
            EXPECT_EQ(sent[1], defaults);
        } else {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent[0], defaults);
        }
        // After the reset, every list shows its default entry and the box is unchecked.
        EXPECT_EQ(Combo("comboQuality")->currentIndex(), 0);
        EXPECT_EQ(Combo("comboMedia")->currentIndex(), 1);
        EXPECT_EQ(Combo("comboMediaType")->currentIndex(), 0);
        EXPECT_EQ(Combo("comboLayout")->currentIndex(), 0);
        EXPECT_EQ(Combo("comboCutOpt")->currentIndex(), 0);
        EXPECT_EQ(Combo("cmbAutoRotation")->currentIndex(), 0);
        EXPECT_FALSE(Child<QCheckBox>("checkUniDirection")->isChecked());
    }
}

// ---- calibration ----------------------------------------------------------------

TEST_F(UktMediaTab, CalibrationOnContinuousMediaOnlyExplains)
{
    // Byte 5 at 0 is continuous media, for which the button only explains, sends nothing and stays
    // enabled.
    Record start = BaseRecord();
    start[5] = 0;
    ASSERT_NO_FATAL_FAILURE(MirrorSettings(start));
    m_Server->ClearFrames();
    QString shown;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->informativeText();
        box->button(QMessageBox::Ok)->click();
    });
    Child<QPushButton>("btnLabelAutoCali")->click();
    EXPECT_EQ(shown, "<font size = 15>Available When Media is Gap or Black Mark</font>");
    EXPECT_TRUE(SentCommands().isEmpty());
    EXPECT_TRUE(Child<QPushButton>("btnLabelAutoCali")->isEnabled());
}

// The button sends the settings record, media info with the length cleared, and the calibration
// request. It then polls media info ten times and, with no length ever reported, shows the failure
// text, logs it, re-enables the button and sets m_iCaliRetry to -1.
TEST_F(UktMediaTab, CalibrationWithoutALengthPollsTenTimesThenFails)
{
    ASSERT_NO_FATAL_FAILURE(MirrorSettings(BaseRecord()));
    // Mirrored media info whose word 0 is 77; only that word is sent back, and the rest go out as
    // 0.
    ASSERT_NO_FATAL_FAILURE(MirrorMediaInfo(_MediaInfo_{77, 55, 9, 8}));
    m_Server->ClearFrames();
    CLogLines log;
    QPushButton* button = Child<QPushButton>("btnLabelAutoCali");
    QElapsedTimer clock;
    clock.start();
    button->click();
    // Disabled at once, while the calibration runs.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(MediaInfoText(), "Check Media") << "the label keeps its text meanwhile";

    ASSERT_TRUE(WaitUntil([&] { return MediaInfoText() == "Calibration Failed, Retry"; }));
    // Timers never fire early: eleven checks, 5 s then ten times 2 s.
    EXPECT_GE(clock.elapsed(), (5000 + 10 * 2000) / UKT_TEST_DIVISOR);
    EXPECT_TRUE(button->isEnabled());
    const QList<CFakeFrame> sent = Sent();
    QList<uint32_t> commands;
    for (const CFakeFrame& f : sent)
        commands << f.Command();
    QList<uint32_t> expected = {CMD_SET_PRINTER_SETTINGS, CMD_SET_MEDIAINFO, CMD_AUTO_CALIBRATION};
    for (int i = 0; i < 10; ++i)
        expected << CMD_GET_MEDIAINFO;
    EXPECT_EQ(commands, expected);
    // At least two frames are needed for the indexes below.
    ASSERT_GE(sent.size(), 2);
    EXPECT_EQ(Bytes(PacketRecord<_Printer_Settings_>(sent[0].Frame)), BaseRecord());
    EXPECT_EQ(sent[1].Word(0), 77u) << "the device word as the mirror holds it";
    EXPECT_EQ(sent[1].Word(1), 0u);
    EXPECT_EQ(sent[1].Word(2), 0u);
    EXPECT_EQ(sent[1].Word(3), 0u);
    EXPECT_EQ(log.Count("[APP][INFO]WaitLabelPaperInfo: Calibration is failed!! Please Calibration again."), 1);
    EXPECT_EQ(m_pScreen->m_iCaliRetry, -1);
}

TEST_F(UktMediaTab, ALengthInTheFirstReplyIsReportedAtTheSecondCheck)
{
    ASSERT_NO_FATAL_FAILURE(MirrorSettings(BaseRecord()));
    // A length left from before does not count: the button clears it.
    ASSERT_NO_FATAL_FAILURE(MirrorMediaInfo(_MediaInfo_{77, 55, 9, 8}));
    // Every media-info poll from now on is answered with a label length of 431.
    m_Server->SetReply(CMD_GET_MEDIAINFO, CFakePrintServer::RecordFrame(CMD_GET_MEDIAINFO, _MediaInfo_{77, 431, 12, 30}));
    m_Server->ClearFrames();
    CLogLines log;
    Child<QPushButton>("btnLabelAutoCali")->click();
    ASSERT_TRUE(WaitUntil([&] { return MediaInfoText() == "Calibration Successful"; }));
    EXPECT_TRUE(Child<QPushButton>("btnLabelAutoCali")->isEnabled());
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_MEDIAINFO).size(), 1) << "one poll, then the 7 s check sees the length";
    // Four frames in all: settings, media info, calibration and one poll. The longer settle time
    // leaves room for a further poll to show up.
    EXPECT_EQ(Sent(100).size(), 4) << "no poll after the success";
    // The reported length is the one from the poll reply, 431.
    EXPECT_EQ(log.Count("[APP][INFO]WaitLabelPaperInfo:  AutoCalibration Result : Label Height : 431"), 1);
}

// ---- paper width ------------------------------------------------------------------

TEST_F(UktMediaTab, KeypadWidthsAreClampedInTheLanguagesUnitAndSentAsDots)
{
    // The keypad value is clamped in the language's unit, inches from 2 to 4.17 for English and
    // millimetres from 50.8 to 105.9 for German, then sent as dots at 300 per inch. For example,
    // 3.33 in gives 999 dots and 63.5 mm (2.5 in) gives 750.
    struct Case {
        int language;
        std::vector<const char*> keys;
        const char* field;
        uint32_t dots;
    };
    const Case cases[] = {
        {UI_LANG_ENGLISH, {"Button1", "ButtonDot", "Button5"}, "2", 600},
        {UI_LANG_ENGLISH, {"Button4", "ButtonDot", "Button1", "Button7"}, "4.17", 1251},
        {UI_LANG_ENGLISH, {"Button4", "ButtonDot", "Button5"}, "4.17", 1251},
        {UI_LANG_ENGLISH, {"Button3", "ButtonDot", "Button3", "Button3"}, "3.33", 999},
        {UI_LANG_ENGLISH, {"Button0"}, "2", 600},
        {UI_LANG_GERMAN, {"Button5", "Button0"}, "50.8", 600},
        {UI_LANG_GERMAN, {"Button1", "Button0", "Button5", "ButtonDot", "Button9", "Button1"}, "105.9", 1251},
        {UI_LANG_GERMAN, {"Button1", "Button2", "Button0"}, "105.9", 1251},
        {UI_LANG_GERMAN, {"Button6", "Button3", "ButtonDot", "Button5"}, "63.5", 750},
        // The field holds five characters: 100.55 arrives as 100.5.
        {UI_LANG_GERMAN, {"Button1", "Button0", "Button0", "ButtonDot", "Button5", "Button5"}, "100.5", 1187},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " field " << c.field);
        // Type 5 is custom, which keeps the field enabled; 900 dots is only the starting value.
        StoreWidth(c.language, 5, 900, QString());
        ShowTabQuiet();
        ASSERT_TRUE(Child<QLineEdit>("edtPaperWidth")->isEnabled());

        // A width brought into range is told to the operator, in the
        // screen's language.
        QString typed;
        // Rebuilds the typed text from the key names: "Button7".mid(6) is "7" and ButtonDot is
        // ".". It is then cut to the field's length, so "100.55" becomes "100.5".
        for (const char* key : c.keys)
            typed += key == QByteArray("ButtonDot") ? QStringLiteral(".") : QString::fromLatin1(key).mid(6);
        typed = typed.left(Child<QLineEdit>("edtPaperWidth")->maxLength());
        // A notice is expected only when the clamped value differs from what was typed, e.g. "120"
        // shown as "105.9", but not "3.33".
        const bool told = typed.toFloat() != QString::fromLatin1(c.field).toFloat();
        QString said;
        if (told)
            OnRangeNotice(&said);
        EnterWidth(c.keys);
        EXPECT_EQ(Field(), QString::fromLatin1(c.field));
        EXPECT_EQ(!said.isEmpty(), told);
        if (told) {
            const QString unit = c.language == UI_LANG_ENGLISH ? QStringLiteral("2 to 4.17: %1 is used.")
                                                               : QString::fromUtf8("50.8 bis 105.9: %1 wird verwendet.");
            // Checks the quoted entry and the whole range sentence in the screen's language.
            EXPECT_TRUE(said.contains(QStringLiteral("\"%1\"").arg(typed) + (c.language == UI_LANG_ENGLISH ? " is outside " : " liegt außerhalb von ") + unit.arg(QString::fromLatin1(c.field))))
                << said.toStdString();
        }
        const QList<_PrintOpt_> sent = SentWidths();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].OptKind, 2u);
        // Type 5 stays custom, and the name sent is the field's text.
        EXPECT_EQ(sent[0].PaperWidthType, 5u);
        EXPECT_EQ(sent[0].PaperWidth, c.dots);
        EXPECT_STREQ(sent[0].PaperWidthName, c.field);
    }
}

// Entering 3.33 in with English as the language, where 3.33 × 300 gives 999 dots, must send
// exactly one print-option frame.
TEST_F(UktMediaTab, ThePrintOptionIsTwentyFourLittleEndianBytes)
{
    StoreWidth(UI_LANG_ENGLISH, 5, 900, QString());
    ShowTabQuiet();
    EnterWidth({"Button3", "ButtonDot", "Button3", "Button3"});
    const QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    ASSERT_EQ(sent[0].Command(), uint32_t(CMD_SET_PRINTOPT));
    // Little-endian words 2, 5 and 999 (e7 03 00 00), then a 12-byte name: "3.33" followed by 8
    // zero bytes, making 24 bytes in all.
    const QByteArray body(reinterpret_cast<const char*>(sent[0].Frame.Body), 24);
    const QByteArray expected = QByteArray::fromHex("02000000" "05000000" "e7030000") + QByteArray("3.33") +
                                QByteArray(8, '\0');
    EXPECT_EQ(body.toHex(), expected.toHex());
}

TEST_F(UktMediaTab, TheWidthChoiceSendsPresetsAndKeepsCustomWithinItsLimits)
{
    // A preset choice, 0 to 4, fills the field with its width and disables it. Custom, 5, enables
    // the field and clamps the stored width. For example, German choice 1 shows 63.5 and sends 750
    // dots, and 1252 stored dots, 4.17333 in, exceeds 4.17, so 1251 is sent.
    struct Case {
        int language;
        int storedType;
        int storedDots;
        const char* storedName;
        int choice;
        const char* field;
        uint32_t dots;
        bool fieldEnabled;
    };
    const Case cases[] = {
        {UI_LANG_ENGLISH, 4, 1252, "", 5, "4.0", 1200, true},      // Custom over preset 4
        {UI_LANG_ENGLISH, 4, 1252, "", 0, "2.0", 600, false},
        {UI_LANG_ENGLISH, 4, 1252, "", 3, "3.5", 1050, false},
        {UI_LANG_GERMAN, 4, 1252, "", 1, "63.5", 750, false},
        {UI_LANG_GERMAN, 4, 1252, "", 5, "101.6", 1200, true},
        // A field reading 0 or a few dots gets the narrowest width.
        {UI_LANG_ENGLISH, 5, 0, "", 5, "2.0", 600, true},
        {UI_LANG_ENGLISH, 5, 30, "", 5, "2.0", 600, true},
        {UI_LANG_GERMAN, 5, 0, "", 5, "50.8", 600, true},
        // 1252 dots shows 4.17333, cut to 4.173: above the limit.
        {UI_LANG_ENGLISH, 5, 1252, "", 5, "4.17", 1251, true},
        {UI_LANG_GERMAN, 5, 1252, "", 5, "105.9", 1251, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << " stored " << c.storedDots << " choice "
                                        << c.choice);
        StoreWidth(c.language, c.storedType, c.storedDots, QString::fromLatin1(c.storedName));
        ShowTabQuiet();
        // Each choice sends one print option, with the chosen index as its type.
        Choose("cmbPaperWidth", c.choice);
        EXPECT_EQ(Field(), QString::fromLatin1(c.field));
        EXPECT_EQ(Child<QLineEdit>("edtPaperWidth")->isEnabled(), c.fieldEnabled);
        const QList<_PrintOpt_> sent = SentWidths();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].PaperWidthType, uint32_t(c.choice));
        EXPECT_EQ(sent[0].PaperWidth, c.dots);
        EXPECT_STREQ(sent[0].PaperWidthName, c.field);
    }
}

// getPaperWidth takes the current language's unit, inches or millimetres, and gives dots at 300
// per inch. 4.1717 in gives 1251.51 and rounds to 1252. 100.5 mm is 3.9567 in, 1187.0 dots, so
// 1187. 25.4 mm gives exactly 300.
TEST_F(UktMediaTab, PaperWidthConversionRoundsHalvesAwayFromZero)
{
    struct Case {
        int language;
        float width;
        unsigned int dots;
    };
    const Case cases[] = {
        {0, 2.0f, 600}, {0, 3.33f, 999}, {0, 4.17f, 1251}, {0, 4.1717f, 1252}, {0, 0.0f, 0},
        {3, 25.4f, 300}, {3, 105.91f, 1251}, {3, 100.5f, 1187}, {3, 63.5f, 750},
    };
    for (const Case& c : cases) {
        g_AppConfig.m_iLanguage = c.language;
        EXPECT_EQ(getPaperWidth(c.width), c.dots) << c.language << " " << c.width;
    }
    // Back to language 0, so the negative case is read in inches.
    g_AppConfig.m_iLanguage = 0;
    // Read back as int, the result keeps its sign: -1 in gives -300.
    EXPECT_EQ(static_cast<int>(getPaperWidth(-1.0f)), -300);
}

// ---- the refresh on activation ------------------------------------------------------------

TEST_F(UktMediaTab, ActivationSendsThePresetWidthAndNothingForCustom)
{
    // Types 0 to 4 are presets, sent on activation with the field disabled. Type 5 is custom:
    // nothing is sent and the stored name fills the field.
    for (int type = 0; type <= 5; ++type) {
        SCOPED_TRACE(type);
        StoreWidth(UI_LANG_ENGLISH, type, 900, QStringLiteral("3.0"));
        m_Server->ClearFrames();
        ShowTab();
        const QList<_PrintOpt_> sent = SentWidths();
        EXPECT_EQ(Combo("cmbPaperWidth")->currentIndex(), type);
        if (type == 5) {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_TRUE(Child<QLineEdit>("edtPaperWidth")->isEnabled());
            EXPECT_EQ(Field(), "3.0");
            continue;
        }
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].PaperWidthType, uint32_t(type));
        EXPECT_FALSE(Child<QLineEdit>("edtPaperWidth")->isEnabled());
    }

    // A type that is neither: preset 4's width under the stored type, no entry shown.
    StoreWidth(UI_LANG_ENGLISH, 7, 900, QString());
    m_Server->ClearFrames();
    ShowTab();
    const QList<_PrintOpt_> sent = SentWidths();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].PaperWidthType, 7u);
    EXPECT_EQ(sent[0].PaperWidth, 1200u);
    EXPECT_STREQ(sent[0].PaperWidthName, "4.0");
    EXPECT_EQ(Combo("cmbPaperWidth")->currentIndex(), -1);
}

TEST_F(UktMediaTab, AStoredCustomWidthOutOfRangeIsReplacedInMemoryOnly)
{
    // A stored custom width is checked by both its dots and its name, and one out of range is
    // replaced by 1251 dots and the top of the range. The replacement is made only in g_AppConfig,
    // nothing is sent, and the file keeps what was stored. Even 599 dots, below the lower end, is
    // replaced by the top value.
    struct Case {
        int language;
        int dots;
        const char* name;
        int memoryDots;
        const char* memoryName;
        const char* field;
    };
    const Case cases[] = {
        {UI_LANG_ENGLISH, 1252, "3.0", 1251, "4.17", "4.17"},      // the store's default dots
        {UI_LANG_ENGLISH, 999, "4.5", 1251, "4.17", "4.17"},
        {UI_LANG_ENGLISH, 999, "3.33", 999, "3.33", "3.33"},
        {UI_LANG_ENGLISH, 1251, "4.17", 1251, "4.17", "4.17"},
        {UI_LANG_GERMAN, 1252, "76.2", 1251, "105.918", "105.9"},
        {UI_LANG_GERMAN, 600, "50.1", 600, "50.1", "50.1"},         // the stored lower limit is 50.08
        {UI_LANG_GERMAN, 599, "50.8", 1251, "105.918", "105.9"},
        // No name: the field shows the dots in the unit.
        {UI_LANG_ENGLISH, 999, "", 999, "", "3.33"},
        {UI_LANG_GERMAN, 750, "", 750, "", "63.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.dots << " " << c.name);
        StoreWidth(c.language, 5, c.dots, QString::fromLatin1(c.name));
        m_Server->ClearFrames();
        ShowTab();
        EXPECT_EQ(g_AppConfig.m_iUserPaperWidth, c.memoryDots);
        EXPECT_EQ(g_AppConfig.m_strPaperWidthName, QString::fromLatin1(c.memoryName));
        EXPECT_EQ(Field(), QString::fromLatin1(c.field));
        EXPECT_TRUE(SentWidths().isEmpty());
        // A separate settings object loaded from the file proves the store was left unchanged.
        settings_app files;
        files.Settings_load();
        EXPECT_EQ(files.m_iUserPaperWidth, c.dots);
        EXPECT_EQ(files.m_strPaperWidthName, QString::fromLatin1(c.name));
    }
}

TEST_F(UktMediaTab, ActivationRebuildsTheListsInTheLanguage)
{
    // The entries of a list, in order.
    auto entries = [&](const char* name) {
        QStringList out;
        for (int i = 0; i < Combo(name)->count(); ++i)
            out << Combo(name)->itemText(i);
        return out;
    };
    StoreWidth(UI_LANG_ENGLISH, 4, 1252, QString());
    ShowTab();
    EXPECT_EQ(entries("cmbPaperWidth"),
              QStringList({"2.0 inch", "2.5 inch", "3.0 inch", "3.5 inch", "4.0 inch", "Custom"}));
    EXPECT_EQ(entries("comboQuality"), QStringList({"Best", "Normal", "Economy", "Draft"}));
    EXPECT_EQ(entries("comboMedia"), QStringList({"Continous", "Gap", "Black Mark"}));
    EXPECT_EQ(entries("comboMediaType"),
              QStringList({"Gloss Paper", "Gloss Synthetic PET", "Gloss Synthetic PP", "Premium Gloss Synthetic PP",
                           "Matte Paper", "Matte Synthetic", "Satin Synthetic"}));
    EXPECT_EQ(entries("comboLayout"), QStringList({"None", "Auto Fit"}));
    EXPECT_EQ(entries("comboCutOpt"), QStringList({"None", "Every Label", "End of Job"}));
    EXPECT_EQ(entries("cmbAutoRotation"), QStringList({"Disabled", "Enabled"}));
    EXPECT_EQ(Child<QLabel>("strLayout_2")->text(), "Paper Width");
    EXPECT_EQ(Child<QLabel>("label_4")->text(), "inch");
    EXPECT_EQ(Child<QCheckBox>("checkUniDirection")->text(), "Unidirectional");
    EXPECT_EQ(Child<QLabel>("strCutting")->text(), "Cutter Setting");

    StoreWidth(UI_LANG_GERMAN, 4, 1252, QString());
    ShowTab();
    // German strings come from the table's row for that language: each language holds
    // GUI_STR_COUNT entries, so an entry's index is language × GUI_STR_COUNT + id.
    const QString mm = gui_str_table[UI_LANG_GERMAN * GUI_STR_COUNT + GUI_STR_WIDTH_UNIT];
    EXPECT_EQ(entries("cmbPaperWidth"),
              QStringList({"50.8 " + mm, "63.5 " + mm, "76.2 " + mm, "88.9 " + mm, "101.6 " + mm,
                           gui_str_table[UI_LANG_GERMAN * GUI_STR_COUNT + GUI_STR_CUSTOM]}));
    EXPECT_EQ(entries("comboQuality")[0], gui_str_table[UI_LANG_GERMAN * GUI_STR_COUNT + 10]);
    // 1252 stored dots under preset 4 shows the preset's 101.6 mm, not the stored dots.
    EXPECT_EQ(Field(), "101.6");

    // Korean widths are millimetres, and say so.
    StoreWidth(UI_LANG_KOREAN, 4, 1252, QString());
    ShowTab();
    EXPECT_EQ(entries("cmbPaperWidth"),
              QStringList({"50.8 mm", "63.5 mm", "76.2 mm", "88.9 mm", "101.6 mm",
                           gui_str_table[UI_LANG_KOREAN * GUI_STR_COUNT + GUI_STR_CUSTOM]}));
    // The unit label follows the language as well.
    EXPECT_EQ(Child<QLabel>("label_4")->text(), "mm");
    EXPECT_EQ(Field(), "101.6");
}

TEST_F(UktMediaTab, ActivationShowsTheMirrorsValues)
{
    // Each case pairs a mirrored record and label length with the entries and calibration text the
    // tab must show. Gap or black mark with a length reads Successful and without one reads
    // Required. Continuous media always explains, even with 985 still held, as the last two cases
    // show: they differ only in byte 5.
    struct Case {
        Record record;
        uint32_t labelLength;
        int quality, media, mediaType, layout, cut, rotation;
        const char* info;
    };
    const Case cases[] = {
        {{0x24, 4, 0, 0, 0, 1, 10, 1, 0, 0, 0, 0, 0, 0, 0, 1}, 431, 0, 1, 6, 1, 0, 1, "Calibration Successful"},
        {{0x21, 2, 0, 0, 0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 3, 2, 0, 0, 2, 0, "Calibration Required"},
        // Continuous media: nothing to calibrate, also with a length the
        // print server still holds from labels.
        {{0x00, 1, 0, 0, 0, 0, 8, 5, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 3, 0, 4, 1, 1, 0,
         "Available When Media is Gap or Black Mark"},
        {{0x13, 9, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1, 0, 1, 0, 1, 0,
         "Available When Media is Gap or Black Mark"},
        {{0x32, 4, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 985, 2, 0, 3, 0, 0, 0,
         "Available When Media is Gap or Black Mark"},
        {{0x32, 4, 0, 0, 0, 2, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 985, 2, 2, 3, 0, 0, 0, "Calibration Successful"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << int(c.record[0]));
        ASSERT_NO_FATAL_FAILURE(MirrorSettings(c.record));
        ASSERT_NO_FATAL_FAILURE(MirrorMediaInfo(_MediaInfo_{0, c.labelLength, 0, 0}));
        // Activation reads the mirrors afresh for each case.
        ShowTab();
        EXPECT_EQ(Combo("comboQuality")->currentIndex(), c.quality);
        EXPECT_EQ(Combo("comboMedia")->currentIndex(), c.media);
        EXPECT_EQ(Combo("comboMediaType")->currentIndex(), c.mediaType);
        EXPECT_EQ(Combo("comboLayout")->currentIndex(), c.layout);
        EXPECT_EQ(Combo("comboCutOpt")->currentIndex(), c.cut);
        EXPECT_EQ(Combo("cmbAutoRotation")->currentIndex(), c.rotation);
        EXPECT_EQ(MediaInfoText(), QString::fromLatin1(c.info));
    }
}

TEST_F(UktMediaTab, AnInvalidMediaTypeShowsTheFirstEntryAndLeavesTheMirror)
{
    Record start = BaseRecord();
    // Byte 6 holds the material, 4 for entry 0 up to 10 for entry 6, so 0 maps to entry -4, which
    // the warning logs.
    start[6] = 0;
    ASSERT_NO_FATAL_FAILURE(MirrorSettings(start));
    CLogLines log;
    ShowTab();
    EXPECT_EQ(Combo("comboMediaType")->currentText(), "Gloss Paper");
    EXPECT_EQ(log.Count("[RIR][WARN]on_tabWidget_currentChanged: Printer Settings - PaperKinds (UKT) Material -4 is "
                        "invalid. change to 0!"),
              1);
    // The invalid byte stays in the mirror and no record is sent to correct it.
    EXPECT_EQ(Bytes(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings)), start);
    EXPECT_TRUE(SentRecords().isEmpty());
}

// A media sensor or auto-rotation byte past its list would leave the list
// blank: the tab's default entry is shown and the byte logged.
TEST_F(UktMediaTab, AnInvalidMediaSensorOrRotationShowsTheDefaultEntryAndLeavesTheMirror)
{
    struct Case {
        int byte;
        uint8_t value;
        const char* combo;
        const char* shown;
        const char* line;
    } const cases[] = {
        {5, 3, "comboMedia", "Gap", "Media Sensor (UKT) 3 is invalid. change to 1!"},
        {5, 0xFF, "comboMedia", "Gap", "Media Sensor (UKT) 255 is invalid. change to 1!"},
        {15, 2, "cmbAutoRotation", "Disabled", "Auto Rotation (UKT) 2 is invalid. change to 0!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Record start = BaseRecord();
        // Media sensor 3 and 0xFF, logged as 255, lie past the three sensor entries, and rotation
        // 2 lies past its two entries.
        start[c.byte] = c.value;
        ASSERT_NO_FATAL_FAILURE(MirrorSettings(start));
        CLogLines log;
        ShowTab();
        EXPECT_EQ(Combo(c.combo)->currentText(), c.shown);
        EXPECT_EQ(log.Count(QStringLiteral("[RIR][WARN]on_tabWidget_currentChanged: Printer Settings - ") + c.line), 1);
        EXPECT_EQ(Bytes(g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings)), start);
        EXPECT_TRUE(SentRecords().isEmpty());
    }
}

// With byte 13 at 1, the first activation sends the record back unchanged and checks the box. A
// second activation sends nothing.
TEST_F(UktMediaTab, UnidirectionalPrintingOnIsSentBackOnceAtTheFirstActivation)
{
    Record start = BaseRecord();
    start[13] = 1;
    ASSERT_NO_FATAL_FAILURE(MirrorSettings(start));
    m_Server->ClearFrames();
    ShowTab();
    QList<Record> sent = SentRecords();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], start);
    EXPECT_TRUE(Child<QCheckBox>("checkUniDirection")->isChecked());

    m_Server->ClearFrames();
    ShowTab();
    EXPECT_TRUE(SentRecords().isEmpty());
}

}  // namespace
