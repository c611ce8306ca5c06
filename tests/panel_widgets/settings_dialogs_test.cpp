// The dialogs of the system menu against the fake print server: the printer
// settings (record shown and edited, when it is sent, media choice and label
// calibration, language), the print position, the carriage speed and the
// system time.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <ctime>
#include <vector>

#include "dialog_printposition.h"
#include "dialog_special_speed.h"
#include "log_lines.h"
#include "numkeydialog.h"
#include "panel_screen_fixture.h"
#include "setting_printer.h"
#include "system_clock.h"
#include "tavo_path.h"
#include "timesetdialog.h"
#include "vorellineedit.h"

namespace {

// Each path goes through tavo::path before every QSettings open, and the tests read these files
// back to see what the dialogs stored.
const char kSettingsIni[] = "/home/root/vorelsettings.ini";
const char kConfigIni[] = "/home/root/vorelcfg.ini";

// Every field not named here is zero. Across these tests, media 0 is continuous, 1 is gap labels
// and 2 is black marks. For example, Record(0x34, 2, 1, 65400) is the high-quality,
// after-printing, gap-label case whose sleep time shows "OFF".
_Printer_Settings_ Record(uint8_t quality, uint8_t cut, uint8_t media, uint16_t sleep = 30)
{
    _Printer_Settings_ s{};
    s.Quality = quality;
    s.CutOption = cut;
    s.MediaType = media;
    s.SleepModeTime = sleep;
    return s;
}

// The media info is reset before width and length are set, so nothing from an earlier case carries
// over. A negative length such as -1 passes through the unsigned field as its bit pattern, and the
// dialog shows such a length as "Invalid Configuration!".
void SetMirror(const _Printer_Settings_& s, int32_t labelLength = 0, uint32_t width = 0)
{
    g_PtrCtrl->EditMirror([&](CTavoMirror& m) {
        m.m_PrinterSettings = s;
        m.m_MediaInfo = _MediaInfo_{};
        m.m_MediaInfo.PaperWidth = width;
        m.m_MediaInfo.LabelLength = static_cast<uint32_t>(labelLength);
    });
}

// The record as the dialog's edits leave it, before anything is sent.
_Printer_Settings_ MirrorRecord()
{
    return g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
}

// A missing child records a failure that names it, and the null pointer is still returned.
template <typename T>
T* Child(QWidget* w, const char* name)
{
    auto* child = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// QComboBox::setCurrentIndex does not emit activated; only an operator's choice raises it.
// Emitting it here runs the dialog's slots as a tap would.
void Activate(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// The first sizeof(_Printer_Settings_) bytes of the frame body are taken as the record, so a sent
// record can be compared with the mirror byte for byte.
_Printer_Settings_ SentRecord(const CFakeFrame& frame)
{
    _Printer_Settings_ s{};
    std::memcpy(&s, frame.Frame.Body, sizeof s);
    return s;
}

class PrinterSettings : public PanelScreen
{
protected:
    // Waits until every reply the fake server has sent is in the mirror:
    // replies are parsed in order, so the answer to one more request comes
    // after all of them.
    void DrainReplies()
    {
        // This reply carries an all-zero job status; the command itself is only a marker that
        // comes back after everything already queued.
        m_Server->SetReply(CMD_GET_JOBSTATUS, CFakePrintServer::RecordFrame(CMD_GET_JOBSTATUS, _JobStatus_{}));
        // The spy exists before the request, so the event cannot pass unseen.
        QSignalSpy events(g_PtrCtrl, &CTavoPrinter::sig_CallEvent);
        g_PtrCtrl->GetJobStatus();
        EXPECT_TRUE(WaitUntil([&] {
            for (const QList<QVariant>& e : events) {
                // The first argument of each event is the command code; events for other commands
                // are skipped.
                if (e.value(0).toInt() == CMD_GET_JOBSTATUS)
                    return true;
            }
            return false;
        }));
        // The reply is cleared so the marker answer does not outlast the drain.
        m_Server->ClearReply(CMD_GET_JOBSTATUS);
    }
};

TEST_F(PrinterSettings, OpensWithTheMirrorRecordInItsControls)
{
    struct Case {
        _Printer_Settings_ record;
        int32_t length;
        const char* quality;
        const char* cut;
        int media;          // combo index; -1 shows no item
        const char* sleep;
        bool calibration;   // button enabled
        const char* info;
    };
    // A length of 3650 steps shows about 100 mm and 3649 shows 99, so the length is divided by
    // 36.5 and cut down: 3649 / 36.5 is 99.97. A sleep time of 300, which has no entry, shows
    // "10". Media 4 shows no item and disables calibration.
    const Case cases[] = {
        // Continuous media has nothing to calibrate, whatever length the
        // print server still holds.
        {Record(0x00, 0, 0, 300), 0, "Draft (300 x 300)", "After Page", 0, "10", false,
         "Continuous media: no calibration needed"},
        {Record(0x00, 0, 0, 300), 985, "Draft (300 x 300)", "After Page", 0, "10", false,
         "Continuous media: no calibration needed"},
        {Record(0x01, 4, 1, 10), 3650, "Draft (300 x 300)", "None", 1, "10", true,
         "Label Calibration is success. Label Length is approximately 100 mm"},
        {Record(0x34, 2, 1, 65400), 3649, "High (1200 x 600)", "After Printing", 1, "OFF", true,
         "Label Calibration is success. Label Length is approximately 99 mm"},
        {Record(0x23, 1, 2, 120), 3650, "Medium (1200 x 600)", "After Page", 2, "120", true,
         "Calibration is success. BM Paper Length is approximately 100 mm"},
        {Record(0x02, 1, 1, 60), -1, "Low (600 x 600)", "After Page", 1, "60", true, "Invalid Configuration!"},
        {Record(0x04, 1, 4, 30), 0, "High (1200 x 600)", "After Page", -1, "30", false,
         "Please do label calibration..."},
    };
    for (const Case& c : cases) {
        // A new dialog reads the mirror only as it is built, so each case sets the mirror first.
        SetMirror(c.record, c.length);
        setting_printer dialog(nullptr);
        const std::string which = std::string(c.quality) + " / " + c.info;
        EXPECT_EQ(Child<QComboBox>(&dialog, "comboQuality")->currentText(), c.quality) << which;
        EXPECT_EQ(Child<QComboBox>(&dialog, "comboCutOpt")->currentText(), c.cut) << which;
        EXPECT_EQ(Child<QComboBox>(&dialog, "comboMedia")->currentIndex(), c.media) << which;
        EXPECT_EQ(Child<QComboBox>(&dialog, "comboPowerSaving")->currentText(), c.sleep) << which;
        EXPECT_EQ(Child<QPushButton>(&dialog, "btnLabelAutoCali")->isEnabled(), c.calibration) << which;
        EXPECT_EQ(Child<QLabel>(&dialog, "lblMediaInfo")->text(), c.info) << which;
        EXPECT_EQ(Child<QComboBox>(&dialog, "cmbLanguage")->currentText(), "English");
        EXPECT_EQ(Child<QTabWidget>(&dialog, "tabWidget")->currentIndex(), 0);
        // Building the dialog must not write back into the mirror, for example by normalising a
        // sleep time it has no entry for.
        EXPECT_EQ(MirrorRecord().SleepModeTime, c.record.SleepModeTime) << "opening changes nothing";
        EXPECT_EQ(MirrorRecord().MediaType, c.record.MediaType);
    }
    // After all seven dialogs, still not one frame has gone out.
    EXPECT_TRUE(Sent().isEmpty()) << "opening sends nothing";
}

// The media type shows what the printer holds: a kind that neither entry
// stands for (the print server's default 4) is named, not left blank, and
// picking it keeps it.
TEST_F(PrinterSettings, TheMediaTypeShowsEveryKindThePrinterHolds)
{
    struct Case {
        uint8_t kind;
        int entry;
        const char* text;
        int entries;
    };
    // Kinds 0 and 1 have their own entries. Any other kind adds a third entry naming it: 4 as
    // "Transparent", 9 as "Plain".
    for (const Case c : {Case{0, 0, "Matt", 2}, Case{1, 1, "Glossy", 2}, Case{4, 2, "Transparent", 3},
                         Case{9, 2, "Plain", 3}}) {
        SCOPED_TRACE(int(c.kind));
        _Printer_Settings_ record = Record(0x04, 1, 1, 30);
        record.PaperMaterial = c.kind;
        SetMirror(record);
        setting_printer dialog(nullptr);
        auto* combo = Child<QComboBox>(&dialog, "comboMediaType");
        EXPECT_EQ(combo->currentIndex(), c.entry);
        EXPECT_EQ(combo->currentText(), c.text);
        EXPECT_EQ(combo->count(), c.entries);
        // Choosing the added entry writes back the kind the printer held, not some fixed code.
        Activate(combo, c.entry);
        EXPECT_EQ(MirrorRecord().PaperMaterial, c.kind) << "the kind is kept";
        // Going back to entry 0 shows that the added entry does not block a real choice.
        Activate(combo, 0);
        EXPECT_EQ(MirrorRecord().PaperMaterial, 0);
    }
}

// New paper is measured after the paper state has changed (printer state 6):
// the paper tab then shows the width measured, not the one of the paper
// before.
TEST_F(PrinterSettings, ThePaperTabFollowsTheMeasurementOfNewPaper)
{
    // The printer reports its default width (100 mm) until it has measured
    // the paper: that is no width of the paper loaded, whatever the replies
    // say, until a measurement ends.
    m_Server->SetReply(CMD_GET_MEDIAINFO, CFakePrintServer::RecordFrame(CMD_GET_MEDIAINFO, _MediaInfo_{100, 0, 0, 0}));
    // The mirror's width of 100 equals the default reply, so no change of width can come from the
    // reply alone.
    SetMirror(Record(0x04, 1, 1, 30), 0, 100);
    g_PtrCtrl->EditMirror([](CTavoMirror& m) { m.m_iPaperWidthMeasure = WIDTH_NOT_MEASURED; });
    setting_printer dialog(nullptr);
    dialog.show();
    // Tab 1 is the paper tab; its width label is filled when the tab is shown.
    Child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(1);
    EXPECT_EQ(Child<QLabel>(&dialog, "strResultWidth_2")->text(), "not measured");
    g_PtrCtrl->GetMediaInfo();
    // The drain guarantees the media reply has been handled before the label is read again.
    DrainReplies();
    EXPECT_EQ(Child<QLabel>(&dialog, "strResultWidth_2")->text(), "not measured")
        << "a media reply without a measurement";
    for (uint32_t loaded : {110u, 80u}) {
        SCOPED_TRACE(loaded);
        m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(6, 1, 2));
        // The panel must have seen state 6 before the media reply changes; otherwise the new width
        // could be read before the paper change and pass for no reason.
        ASSERT_TRUE(WaitUntil([&] { return m_pScreen->PrinterState() == 6; }));
        _MediaInfo_ media{};
        media.PaperWidth = loaded;
        m_Server->SetReply(CMD_GET_MEDIAINFO, CFakePrintServer::RecordFrame(CMD_GET_MEDIAINFO, media));
        // The state goes back to 1 only after the new width is in place, and the label must then
        // follow it.
        m_Server->SetReply(CMD_GETSTATUS1, CFakePrintServer::StatusReply(1, 1, 2));
        // The paper tab writes the width with no space before "mm", unlike the "120 mm" the form
        // starts with.
        const QString shown = QStringLiteral("%1mm").arg(loaded);
        EXPECT_TRUE(WaitUntil([&] { return Child<QLabel>(&dialog, "strResultWidth_2")->text() == shown; }));
    }
    m_Server->ClearReply(CMD_GET_MEDIAINFO);
    m_Server->ClearReply(CMD_GETSTATUS1);
}

// Media choices are in FirstGapChoiceOfTheRunCalibratesARepeatOnlySends.
TEST_F(PrinterSettings, ControlsEditTheMirrorAndOnlyPowerSavingSendsAtOnce)
{
    // Quality 0x34, cut 1 and continuous media, with nothing sent yet.
    SetMirror(Record(0x34, 1, 0, 30));
    setting_printer dialog(nullptr);

    // Quality keeps bits 4 and 5 and clears 6 and 7.
    Activate(Child<QComboBox>(&dialog, "comboQuality"), 2);
    // From 0x34, index 2 gives 0x32; from 0xF4, index 3 gives 0x31. The high bits drop to 3, and
    // the low part counts down as the index goes up.
    EXPECT_EQ(MirrorRecord().Quality, 0x32);
    g_PtrCtrl->EditMirror([](CTavoMirror& m) { m.m_PrinterSettings.Quality = 0xF4; });
    Activate(Child<QComboBox>(&dialog, "comboQuality"), 3);
    EXPECT_EQ(MirrorRecord().Quality, 0x31);

    Child<QCheckBox>(&dialog, "checkUniDirection")->setChecked(true);
    EXPECT_EQ(MirrorRecord().UniDirection, 1);
    Activate(Child<QComboBox>(&dialog, "comboDPI"), 1);
    EXPECT_EQ(MirrorRecord().InputDpi, 1);
    Activate(Child<QComboBox>(&dialog, "comboMediaType"), 1);
    EXPECT_EQ(MirrorRecord().PaperMaterial, 1);
    Activate(Child<QComboBox>(&dialog, "comboCutOpt"), 0);
    // Index 0 stores cut option 4, which the dialog shows as "None"; index 2 stores 2, "After
    // Printing".
    EXPECT_EQ(MirrorRecord().CutOption, 4);
    Activate(Child<QComboBox>(&dialog, "comboCutOpt"), 2);
    EXPECT_EQ(MirrorRecord().CutOption, 2);
    Activate(Child<QComboBox>(&dialog, "comboLayout"), 1);
    EXPECT_EQ(MirrorRecord().Layout, 1);
    Child<QCheckBox>(&dialog, "checkBox")->setChecked(true);
    EXPECT_EQ(MirrorRecord().LogEnabled, 1);
    EXPECT_TRUE(Sent().isEmpty()) << "these wait for the next send";

    // Index 4 is the "OFF" entry, stored as 65400, and choosing it sends at once.
    Activate(Child<QComboBox>(&dialog, "comboPowerSaving"), 4);
    QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_SET_PRINTER_SETTINGS));
    const _Printer_Settings_ record = SentRecord(sent[0]);
    const _Printer_Settings_ mirror = MirrorRecord();
    // The whole record is sent, so every edit above goes out with the sleep time.
    EXPECT_EQ(std::memcmp(&record, &mirror, sizeof record), 0) << "the whole edited record";
    EXPECT_EQ(record.SleepModeTime, 65400);
    EXPECT_EQ(record.Quality, 0x31);
    EXPECT_EQ(record.UniDirection, 1);
    EXPECT_EQ(record.LogEnabled, 1);

}

TEST_F(PrinterSettings, CloseSendsTheRecordEvenUnchangedAndEscapeSendsNothing)
{
    SetMirror(Record(0x04, 1, 0, 30));
    setting_printer dialog(nullptr);
    // The single-shot timer presses Escape once exec's event loop runs; exec blocks until the
    // dialog closes, so the key has to be queued before it. Escape rejects the dialog without
    // sending.
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    dialog.exec();
    EXPECT_TRUE(Sent().isEmpty());

    setting_printer again(nullptr);
    // The close button sends the record although nothing was changed.
    QTimer::singleShot(0, &again, [&] { Child<QPushButton>(&again, "pushButton")->click(); });
    again.exec();
    const QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_SET_PRINTER_SETTINGS));
    const _Printer_Settings_ expected = Record(0x04, 1, 0, 30);
    const _Printer_Settings_ record = SentRecord(sent[0]);
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

// The media choice remembers the last choice for the whole run, so this is
// the one test of the program that chooses media in the combo.
TEST_F(PrinterSettings, FirstGapChoiceOfTheRunCalibratesARepeatOnlySends)
{
    // Continuous media with the default sleep time, so the choice of gap labels is a real change.
    SetMirror(Record(0x04, 1, 0));
    CLogLines log;
    {
        setting_printer dialog(nullptr);
        // This is the run's first choice; the log shows the remembered index as -1 before it.
        Activate(Child<QComboBox>(&dialog, "comboMedia"), 1);
        EXPECT_TRUE(Child<QPushButton>(&dialog, "btnLabelAutoCali")->isEnabled());
        const QList<CFakeFrame> sent = Sent();
        // Exactly two frames: the record, then the calibration. A third would mean polling had
        // started within this call.
        ASSERT_EQ(sent.size(), 2);
        // the calibration measures the stock the printer's settings name:
        // the record with gap labels goes first
        EXPECT_EQ(sent[0].Command(), uint32_t(CMD_SET_PRINTER_SETTINGS));
        EXPECT_EQ(SentRecord(sent[0]).MediaType, 1) << "the record carries the new media";
        EXPECT_EQ(sent[1].Command(), uint32_t(CMD_AUTO_CALIBRATION));
        EXPECT_EQ(log.Count("[RIR][INFO]on_comboMedia_activated: old_index -1 -> new index 1"), 1);
    }
    // Frames are cleared so the second dialog's frames are counted alone.
    m_Server->ClearFrames();
    setting_printer later(nullptr);
    // The same choice in a new dialog is already remembered from the first, so only the record
    // goes out and no calibration starts.
    Activate(Child<QComboBox>(&later, "comboMedia"), 1);
    EXPECT_EQ(SentCommands(), QList<uint32_t>{CMD_SET_PRINTER_SETTINGS});
    EXPECT_EQ(Child<QLabel>(&later, "lblMediaInfo")->text(), "Please do label calibration...")
        << "no polling starts";

    m_Server->ClearFrames();
    // Black marks as a first choice in this dialog also send only the record; calibrating them
    // needs the button.
    Activate(Child<QComboBox>(&later, "comboMedia"), 2);
    EXPECT_EQ(SentCommands(), QList<uint32_t>{CMD_SET_PRINTER_SETTINGS});
    EXPECT_EQ(MirrorRecord().MediaType, 2);
    // Black-mark pages are measured by a calibration too: the button is
    // offered at once, and a tap starts one.
    auto* button = Child<QPushButton>(&later, "btnLabelAutoCali");
    ASSERT_TRUE(button->isEnabled());
    m_Server->ClearFrames();
    // The tap sends the record, then the media info, then the calibration. Only the first three
    // frames are compared, because polling adds requests after them.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(SentCommands().mid(0, 3),
              (QList<uint32_t>{CMD_SET_PRINTER_SETTINGS, CMD_SET_MEDIAINFO, CMD_AUTO_CALIBRATION}));
    EXPECT_FALSE(button->isEnabled()) << "while the calibration runs";
}

// The Label tab speaks of the media chosen now, at every choice: continuous
// media needs no calibration, and a length measured on other media is not
// this media's. Coming back to the media the length was measured on shows it
// again.
TEST_F(PrinterSettings, TheLabelTabFollowsEveryMediaChoice)
{
    const char continuous[] = "Continuous media: no calibration needed";
    const char calibrate[] = "Please do label calibration...";
    const char gapLength[] = "Label Calibration is success. Label Length is approximately 100 mm";
    const char markLength[] = "Calibration is success. BM Paper Length is approximately 100 mm";
    struct Case {
        uint8_t opened;                    // media of the record, with a length of 3650 steps
        std::vector<int> choices;          // media chosen in turn
        std::vector<const char*> texts;    // the Label tab's text after each
    };
    // Each record was measured on the media it opens with. A gap-label record chosen as
    // continuous, then gap again, shows its length again; black marks in between ask for
    // calibration.
    const Case cases[] = {
        {0, {1, 2, 0}, {calibrate, calibrate, continuous}},
        {1, {0, 1, 2, 1}, {continuous, gapLength, calibrate, gapLength}},
        {2, {1, 0, 2}, {calibrate, continuous, markLength}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.opened));
        SetMirror(Record(0x04, 1, c.opened), 3650);
        setting_printer dialog(nullptr);
        for (size_t i = 0; i < c.choices.size(); ++i) {
            Activate(Child<QComboBox>(&dialog, "comboMedia"), c.choices[i]);
            EXPECT_EQ(Child<QLabel>(&dialog, "lblMediaInfo")->text(), c.texts[i]) << "choice " << c.choices[i];
            // The button is enabled for every media but continuous.
            EXPECT_EQ(Child<QPushButton>(&dialog, "btnLabelAutoCali")->isEnabled(), c.choices[i] != 0);
        }
    }
}

// A control that does nothing when tapped must not look as if it would.
TEST_F(PrinterSettings, TheCalibrationButtonLooksDisabledWhenItIs)
{
    SetMirror(Record(0x04, 1, 1));
    setting_printer dialog(nullptr);
    dialog.show();
    // Tab 2 holds the button, and showing it lays the button out at its real size.
    Child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(2);
    auto* button = Child<QPushButton>(&dialog, "btnLabelAutoCali");
    ASSERT_TRUE(button->isEnabled());
    // grab() draws the button as it looks now, so the two images can be compared pixel by pixel.
    const QImage enabled = button->grab().toImage();
    button->setEnabled(false);
    const QImage disabled = button->grab().toImage();
    ASSERT_EQ(enabled.size(), disabled.size());
    // The face and the caption both change, not a pixel here or there.
    int changed = 0;
    for (int y = 0; y < enabled.height(); ++y) {
        for (int x = 0; x < enabled.width(); ++x)
            changed += enabled.pixel(x, y) != disabled.pixel(x, y);
    }
    // More than half of all pixels must differ.
    EXPECT_GT(changed, enabled.width() * enabled.height() / 2);
}

TEST_F(PrinterSettings, CalibrationWithoutALengthPollsTenTimesThenFails)
{
    // The mirror holds a length of 1234 steps before the calibration; the dialog must not treat
    // that old length as the result of the polls.
    SetMirror(Record(0x04, 1, 1), 1234);
    g_PtrCtrl->EditMirror([](CTavoMirror& m) {
        m.m_MediaInfo.PaperWidth = 100;
        m.m_MediaInfo.LabelGapLength = 55;
        m.m_MediaInfo.LabelGapThreshold = 900;
    });
    setting_printer dialog(nullptr);
    auto* button = Child<QPushButton>(&dialog, "btnLabelAutoCali");
    // The dialog's timer is found by name so the delays between polls can be read.
    auto* timer = Child<QTimer>(&dialog, "caliTimer");
    CLogLines log;
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(timer->isSingleShot());
    // The interval is compared through CPanelTime::Ms, as the dialog's own delays are, so the test
    // divisor applies to both.
    EXPECT_EQ(timer->interval(), CPanelTime::Ms(5000)) << "the first check after 5 s";
    ASSERT_TRUE(m_Server->WaitForFrames(CMD_AUTO_CALIBRATION, 1));
    QList<CFakeFrame> sent = Sent(0);
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_SET_PRINTER_SETTINGS));
    EXPECT_EQ(sent[1].Command(), uint32_t(CMD_SET_MEDIAINFO));
    // Width 100 and threshold 900 reach the request, but words 1 and 2 are zero although the
    // mirror holds a length of 1234 and a gap of 55.
    EXPECT_EQ(sent[1].Word(0), 100u);
    EXPECT_EQ(sent[1].Word(1), 0u);
    EXPECT_EQ(sent[1].Word(2), 0u);
    EXPECT_EQ(sent[1].Word(3), 900u);
    EXPECT_EQ(sent[2].Command(), uint32_t(CMD_AUTO_CALIBRATION));

    // Each poll asks once and checks again 2 s later.
    for (int poll = 1; poll <= 10; ++poll) {
        // The count waited for grows by one each turn, so every poll is seen separately.
        ASSERT_TRUE(m_Server->WaitForFrames(CMD_GET_MEDIAINFO, poll)) << poll;
        EXPECT_EQ(timer->interval(), CPanelTime::Ms(2000)) << poll;
        EXPECT_FALSE(button->isEnabled());
    }
    // After the tenth poll the dialog gives up and re-enables the button.
    ASSERT_TRUE(WaitUntil([&] { return button->isEnabled(); }));
    EXPECT_EQ(Child<QLabel>(&dialog, "lblMediaInfo")->text(), "Calibration is failed!! Please Calibration again.");
    EXPECT_EQ(log.Count("[APP][INFO]WaitLabelPaperInfo: Calibration is failed!! Please Calibration again."), 1);
    // This waits out a full 5 s, as CPanelTime::Ms counts it, so that an eleventh request would
    // have time to arrive.
    WaitUntil([] { return false; }, CPanelTime::Ms(5000));
    EXPECT_EQ(m_Server->FramesOf(CMD_GET_MEDIAINFO).size(), 10) << "ten requests, no more";
    EXPECT_FALSE(timer->isActive());
}

TEST_F(PrinterSettings, CalibrationShowsTheLengthThePrintServerReports)
{
    struct Case {
        uint8_t media;
        int32_t length;
        const char* text;
    };
    // 7300 / 36.5 gives 200 mm for black marks, while a length of -5 is invalid.
    const Case cases[] = {
        {1, 3650, "Label Calibration is success. Label Length is approximately 100 mm"},
        {2, 7300, "Calibration is success. BM Paper Length is approximately 200 mm"},
        {1, -5, "Invalid Configuration!"},
    };
    for (const Case& c : cases) {
        // The drain comes before SetMirror, so late replies land before the new case's record is
        // set.
        DrainReplies();   // late answers to the last case's extra polls
        SetMirror(Record(0x04, 1, c.media));
        _MediaInfo_ reply{};
        reply.PaperWidth = 100;
        reply.LabelLength = static_cast<uint32_t>(c.length);
        // The length arrives with the third reply.
        int asked = 0;
        // The reply is built per request. It refers to `asked` and `reply`, which live only in
        // this loop body, so it is cleared before they go away.
        m_Server->SetReply(CMD_GET_MEDIAINFO, [&](const CFakeFrame&) {
            // Requests one and two get an all-zero record, and the third and later ones get the
            // length.
            _MediaInfo_ r = ++asked >= 3 ? reply : _MediaInfo_{};
            return CFakePrintServer::RecordFrame(CMD_GET_MEDIAINFO, r);
        });
        setting_printer dialog(nullptr);
        auto* button = Child<QPushButton>(&dialog, "btnLabelAutoCali");
        CLogLines log;
        button->click();
        ASSERT_TRUE(WaitUntil([&] { return button->isEnabled(); })) << c.text;
        EXPECT_EQ(Child<QLabel>(&dialog, "lblMediaInfo")->text(), c.text);
        EXPECT_GE(asked, 3) << "polled until the length came";
        // The log states the raw length, -5 included, before it is judged.
        EXPECT_EQ(log.Count(QStringLiteral("[APP][INFO]WaitLabelPaperInfo:  AutoCalibration Result : Label Height : %1")
                                .arg(c.length)),
                  1);
        m_Server->ClearReply(CMD_GET_MEDIAINFO);
    }
}

TEST_F(PrinterSettings, LanguageIsStoredWithoutSettingBackWhatThePrintServerWrote)
{
    // The panel loads its files first, so the write below comes after its load, as the server's
    // would.
    g_AppConfig.Settings_load();
    // The print server stores a calibration result after the panel loaded.
    {
        // The block ends the QSettings object, so its write reaches the file before the dialog
        // runs.
        QSettings server(tavo::path(kSettingsIni), QSettings::NativeFormat);
        server.setValue("PRINTERSETTINGS/LABELLEN", 4321);
    }
    SetMirror(Record(0x04, 1, 0));
    {
        // The block destroys the dialog before the files are read back.
        setting_printer dialog(nullptr);
        Child<QComboBox>(&dialog, "cmbLanguage")->setCurrentIndex(1);
        EXPECT_EQ(Child<QComboBox>(&dialog, "cmbLanguage")->currentText(), "한국어");
    }
    QSettings config(tavo::path(kConfigIni), QSettings::NativeFormat);
    EXPECT_EQ(config.value("APPCONFIG/LANGUAGE").toInt(), 1);
    QSettings settings(tavo::path(kSettingsIni), QSettings::NativeFormat);
    // The panel's own copy of the settings file predates the 4321 and would overwrite it if the
    // whole file were written back.
    EXPECT_EQ(settings.value("PRINTERSETTINGS/LABELLEN").toInt(), 4321);
    EXPECT_EQ(g_AppConfig.m_iLanguage, 1);
    // A change of language sends nothing to the printer.
    EXPECT_TRUE(Sent().isEmpty());

    // The next start speaks Korean and the box says so.
    setting_printer reopened(nullptr);
    EXPECT_EQ(Child<QComboBox>(&reopened, "cmbLanguage")->currentText(), "한국어");
    // The heading is translated as the dialog is built, from the language just stored.
    EXPECT_EQ(Child<QLabel>(&reopened, "label")->text(), "프린터 설정");
    // English is put back, in memory and in the file, for the tests that follow.
    g_AppConfig.m_iLanguage = 0;
    g_AppConfig.Settings_save();
}

TEST_F(PrinterSettings, LanguageBoxAndCaptionsFollowTheStoredLanguageAndOpeningStoresNothing)
{
    struct Case {
        int language;
        const char* box;
        const char* heading;
        const char* close;
        const char* quality;   // comboQuality's current item for quality 4
        const char* media;     // comboMedia's current item for gap media
        const char* paperTab;
    };
    // Language 0 is English and 1 is Korean; 3 and 42 have no entry in the box and fall back to
    // English everywhere.
    const Case cases[] = {
        {0, "English", "Printer Settings", "CLOSE", "High (1200 x 600)", "Pre die-cut", "Local Printing"},
        {1, "한국어", "프린터 설정", "닫기", "최고 (1200 x 600)", "갭", "내부 인쇄"},
        // Languages the box has no entry for: the screens speak English.
        {3, "English", "Printer Settings", "CLOSE", "High (1200 x 600)", "Pre die-cut", "Local Printing"},
        {42, "English", "Printer Settings", "CLOSE", "High (1200 x 600)", "Pre die-cut", "Local Printing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language);
        // The files say English; the panel runs with the case's language.
        g_AppConfig.m_iLanguage = 0;
        g_AppConfig.Settings_save();
        g_AppConfig.m_iLanguage = c.language;
        SetMirror(Record(0x04, 1, 1));
        m_Server->ClearFrames();
        {
            setting_printer dialog(nullptr);
            EXPECT_EQ(Child<QComboBox>(&dialog, "cmbLanguage")->currentText(), QString::fromUtf8(c.box));
            EXPECT_EQ(Child<QLabel>(&dialog, "label")->text(), QString::fromUtf8(c.heading));
            EXPECT_EQ(Child<QPushButton>(&dialog, "pushButton")->text(), QString::fromUtf8(c.close));
            EXPECT_EQ(Child<QComboBox>(&dialog, "comboQuality")->currentText(), QString::fromUtf8(c.quality));
            EXPECT_EQ(Child<QComboBox>(&dialog, "comboMedia")->currentText(), QString::fromUtf8(c.media));
            auto* tabs = Child<QTabWidget>(&dialog, "tabWidget");
            EXPECT_EQ(tabs->tabText(1), QString::fromUtf8(c.paperTab));
        }
        EXPECT_EQ(g_AppConfig.m_iLanguage, c.language);
        QSettings config(tavo::path(kConfigIni), QSettings::NativeFormat);
        EXPECT_EQ(config.value("APPCONFIG/LANGUAGE").toInt(), 0) << "showing the language stores nothing";
        EXPECT_TRUE(Sent().isEmpty());
    }
    g_AppConfig.m_iLanguage = 0;
    g_AppConfig.Settings_save();
}

TEST_F(PrinterSettings, PaperAndInformationTabsShowWidthAndSerialNumber)
{
    SetMirror(Record(0x04, 1, 0), 0, 100);
    // The stored serial carries an "sn:" prefix and a newline, and the label shows what follows
    // the prefix, newline included.
    const char serial[] = "sn:TV123456\n";
    // The whole field is zeroed first because the copy leaves out the string's terminator.
    std::memset(g_AppConfig.m_FactoryFlash.serial, 0, sizeof g_AppConfig.m_FactoryFlash.serial);
    std::memcpy(g_AppConfig.m_FactoryFlash.serial, serial, sizeof serial - 1);
    g_PtrCtrl->EditMirror([](CTavoMirror& m) { m.m_iPaperWidthMeasure = WIDTH_MEASURED; });
    setting_printer dialog(nullptr);
    // Before tab 1 is shown the label keeps the form's own "120 mm", and the serial label stays
    // empty until tab 4 is shown; each tab fills its labels only when it appears.
    EXPECT_EQ(Child<QLabel>(&dialog, "strResultWidth_2")->text(), "120 mm");
    EXPECT_EQ(Child<QLabel>(&dialog, "strPrinterSn2")->text(), "");
    auto* tabs = Child<QTabWidget>(&dialog, "tabWidget");
    tabs->setCurrentIndex(1);
    EXPECT_EQ(Child<QLabel>(&dialog, "strResultWidth_2")->text(), "100mm");
    tabs->setCurrentIndex(4);
    EXPECT_EQ(Child<QLabel>(&dialog, "strPrinterSn2")->text(), "TV123456\n");
    const char* captions[] = {"Common", "Local Printing", "Label", "Etc", "Information"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs->tabText(i), captions[i]);
}

// ---- print position ------------------------------------------------------------

class PrintPosition : public PanelScreen
{
protected:
    // Opens the pad on the field by a tap, types CLEAR, BACK and the keys, Enter.
    void Enter(dialog_printposition& dialog, const char* field, std::vector<const char*> keys)
    {
        // The handler is set up before the tap, so the pad that opens modally is driven as soon as
        // it appears. CLEAR and BACK first empty whatever the field held.
        OnModal<numkeyDialog>([keys](numkeyDialog* pad) {
            Child<QPushButton>(pad, "clear")->click();
            Child<QPushButton>(pad, "backButton")->click();
            for (const char* key : keys)
                Child<QPushButton>(pad, key)->click();
            Child<QPushButton>(pad, "enterButton")->click();
        });
        // The tap on the field is what opens the pad.
        QTest::mouseClick(Child<vorelLineEdit>(&dialog, field), Qt::LeftButton);
    }
};

TEST_F(PrintPosition, PadEntriesAreBroughtIntoTheirRanges)
{
    struct Case {
        const char* field;
        std::vector<const char*> keys;
        const char* shown;
        const char* log;
    };
    // The top margin tops out at 50 and a negative entry becomes 0, while the first-page offset
    // runs from -100 to 100. An empty entry counts as 0.
    const Case cases[] = {
        {"edtTopM", {"Button7", "Button5"}, "50", "Set Top Margin = 50\n"},
        {"edtTopM", {"Button_m", "Button5"}, "0", "Set Top Margin = 0\n"},
        {"edtTopM", {"Button7"}, "7", "Set Top Margin = 7\n"},
        {"edtLeftM", {"Button7", "Button5"}, "50", "Set edtLeftM Margin = 50\n"},
        {"edtLeftM", {"Button_m", "Button5"}, "0", "Set edtLeftM Margin = 0\n"},
        {"edtTopOffsetFirstPage", {"Button1", "Button5", "Button0"}, "100", "Set 1st Page Top Offset = 100\n"},
        {"edtTopOffsetFirstPage", {"Button_m", "Button1", "Button5", "Button0"}, "-100",
         "Set 1st Page Top Offset = -100\n"},
        {"edtTopOffsetFirstPage", {"Button_m", "Button9", "Button9"}, "-99", "Set 1st Page Top Offset = -99\n"},
        {"edtTopOffsetFirstPage", {}, "0", "Set 1st Page Top Offset = 0\n"},
    };
    for (const Case& c : cases) {
        dialog_printposition dialog(nullptr);
        dialog.show();
        // A number brought into range is told to the operator.
        QString typed;
        for (const char* key : c.keys)
            typed += qstrcmp(key, "Button_m") == 0 ? QStringLiteral("-") : QString::fromLatin1(key).mid(6);
        // A notice is expected only when the number changes: "-150" becoming "-100" is told, while
        // "-99" and "7" are not. An empty entry reads as 0, equals the "0" shown, and is not told
        // either.
        const bool told = typed.toInt() != QString::fromLatin1(c.shown).toInt();
        QString said;
        // The notice text is caught into `said` for the two checks below.
        if (told)
            OnRangeNotice(&said);
        CLogLines log;
        Enter(dialog, c.field, c.keys);
        EXPECT_EQ(Child<QLineEdit>(&dialog, c.field)->text(), c.shown) << c.field << " " << c.log;
        EXPECT_EQ(said.contains(QStringLiteral("\"%1\" is outside").arg(typed)), told) << c.field;
        EXPECT_EQ(said.contains(QStringLiteral(": %1 is used.").arg(QString::fromLatin1(c.shown))), told) << c.field;
        EXPECT_EQ(log.Count(QString::fromLatin1(c.log)), 1) << c.log;
    }
    // Entering values only fills the fields; nothing reaches the printer until Save.
    EXPECT_TRUE(Sent().isEmpty()) << "entries are not sent";
}

TEST_F(PrintPosition, SaveStoresOffsetsZeroesMarginsKeepsTheServersKeysAndStaysOpen)
{
    g_AppConfig.m_iImgTopOffset = 12;
    g_AppConfig.m_iImgLeftOffset = 34;
    g_AppConfig.m_iImgTopOffsetFirst = 56;
    g_AppConfig.m_iImgTopM = 7;
    g_AppConfig.m_iImgLeftM = 8;
    g_AppConfig.m_iImgBottomM = 9;
    g_AppConfig.m_iImgRightM = 10;
    g_AppConfig.Settings_save();
    {
        QSettings server(tavo::path(kSettingsIni), QSettings::NativeFormat);
        server.setValue("PRINTERSETTINGS/LABELLEN", 4321);
    }

    dialog_printposition dialog(nullptr);
    dialog.show();
    // The "edtTopM" field shows the top offset 12 and "edtLeftM" the left offset 34, not the
    // stored margins 7 and 8.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "edtTopM")->text(), "12");
    EXPECT_EQ(Child<QLineEdit>(&dialog, "edtLeftM")->text(), "34");
    // The first-page field starts at 0 although 56 is stored.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "edtTopOffsetFirstPage")->text(), "0") << "never filled";
    EXPECT_FALSE(Child<QLineEdit>(&dialog, "edtBottomM")->isVisible());
    // Four characters hold "-100", and three hold any allowed margin.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "edtTopOffsetFirstPage")->maxLength(), 4);
    EXPECT_EQ(Child<QLineEdit>(&dialog, "edtTopM")->maxLength(), 3);
    Enter(dialog, "edtTopM", {"Button2", "Button5"});
    Enter(dialog, "edtTopOffsetFirstPage", {"Button_m", "Button3", "Button0"});
    Child<QPushButton>(&dialog, "btnSave")->click();

    const QList<CFakeFrame> sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    // Save sends this one CMD_DEV frame, with words 28 and 0, and nothing else.
    EXPECT_EQ(sent[0].Command(), uint32_t(CMD_DEV));
    EXPECT_EQ(sent[0].Word(0), 28u);
    EXPECT_EQ(sent[0].Word(1), 0u);
    EXPECT_TRUE(dialog.isVisible()) << "Save leaves the dialog open";

    QSettings stored(tavo::path(kSettingsIni), QSettings::NativeFormat);
    // The 25 typed into the top field is stored as the top offset, the left offset keeps 34, and
    // the first-page field stores -30.
    EXPECT_EQ(stored.value("PRINTERSETTINGS/IMGTOPOFFSET").toInt(), 25);
    EXPECT_EQ(stored.value("PRINTERSETTINGS/IMGLEFTOFFSET").toInt(), 34);
    EXPECT_EQ(stored.value("PRINTERSETTINGS/IMGTOPOFFSETFIRST").toInt(), -30);
    for (const char* key : {"IMGTOPM", "IMGLEFTM", "IMGBOTTOMM", "IMGRIGHTM"})
        EXPECT_EQ(stored.value(QStringLiteral("PRINTERSETTINGS/") + key).toInt(), 0) << key;
    EXPECT_EQ(stored.value("PRINTERSETTINGS/LABELLEN").toInt(), 4321) << "the print server's key survives";

    // Default stores zeros the same way.
    m_Server->ClearFrames();
    Child<QPushButton>(&dialog, "btnDefault")->click();
    EXPECT_EQ(SentCommands(), QList<uint32_t>{CMD_DEV});
    // sync() rereads the file that Default has just written.
    stored.sync();
    for (const char* key : {"IMGTOPOFFSET", "IMGLEFTOFFSET", "IMGTOPOFFSETFIRST"})
        EXPECT_EQ(stored.value(QStringLiteral("PRINTERSETTINGS/") + key).toInt(), 0) << key;
}

TEST_F(PrintPosition, CloseDiscardsTheEdits)
{
    g_AppConfig.m_iImgTopOffset = 12;
    g_AppConfig.Settings_save();
    dialog_printposition dialog(nullptr);
    dialog.show();
    Enter(dialog, "edtTopM", {"Button3"});
    Child<QPushButton>(&dialog, "btnClose")->click();
    EXPECT_FALSE(dialog.isVisible());
    // Close sends nothing, and the file keeps the offset of 12 from before the edit.
    EXPECT_TRUE(Sent().isEmpty());
    QSettings stored(tavo::path(kSettingsIni), QSettings::NativeFormat);
    EXPECT_EQ(stored.value("PRINTERSETTINGS/IMGTOPOFFSET").toInt(), 12);
}

TEST_F(PrintPosition, CaptionsByEdition)
{
    struct Case {
        int edition;
        std::vector<std::pair<const char*, const char*>> captions;
    };
    // Edition 0 has English captions and shows the first-page offset with its range. Edition 5 has
    // Korean captions and a bottom-margin label.
    const Case cases[] = {
        {0,
         {{"label_5", "Printing Position "}, {"label_6", "TOP Offset :"}, {"label_10", "Left Offset :"},
          {"tab2_lbl_vOffset1st", "1st Page Vertical Offset :"}, {"label_19", "(-100~100)"}}},
        {5, {{"label_5", "인쇄 여백 설정"}, {"label_6", "상단 여백 :"}, {"label_10", "왼쪽 여백 :"}, {"label_11", "하단 여백 :"}}},
    };
    const std::vector<std::pair<const char*, const char*>> buttons[] = {
        {{"btnDefault", "Default"}, {"btnSave", "Save"}, {"btnClose", "Close"}},
        {{"btnDefault", "기본값"}, {"btnSave", "저장"}, {"btnClose", "닫기"}}};
    for (int i = 0; i < 2; ++i) {
        // The edition is set in memory only, before each dialog is built, since the captions are
        // chosen at construction.
        g_AppConfig.m_iVendor = cases[i].edition;
        dialog_printposition dialog(nullptr);
        for (const auto& c : cases[i].captions)
            EXPECT_EQ(Child<QLabel>(&dialog, c.first)->text(), QString::fromUtf8(c.second)) << c.first;
        for (const auto& b : buttons[i])
            EXPECT_EQ(Child<QPushButton>(&dialog, b.first)->text(), QString::fromUtf8(b.second)) << b.first;
    }
}

// ---- carriage speed -------------------------------------------------------------

class SpecialSpeed : public PanelScreen
{
};

TEST_F(SpecialSpeed, EachButtonSendsItsSpeedOnceAndCloses)
{
    // Each speed is six times the percentage on its button: btn100 sends 600 and btn40 sends 240.
    // The caption is the value divided by 6, followed by " %".
    const std::pair<const char*, uint32_t> cases[] = {{"btn100", 600}, {"btn90", 540}, {"btn80", 480},
                                                      {"btn70", 420}, {"btn60", 360}, {"btn50", 300},
                                                      {"btn40", 240}};
    for (const auto& c : cases) {
        m_Server->ClearFrames();
        Dialog_Special_speed dialog(nullptr);
        // The press runs once exec's loop has started; each speed button sends its speed and
        // closes the dialog.
        QTimer::singleShot(0, &dialog, [&] { Child<QPushButton>(&dialog, c.first)->click(); });
        dialog.exec();
        const QList<CFakeFrame> sent = Sent();
        ASSERT_EQ(sent.size(), 1) << c.first;
        EXPECT_EQ(sent[0].Command(), uint32_t(CMD_DEV));
        EXPECT_EQ(sent[0].Word(0), 34u);
        EXPECT_EQ(sent[0].Word(1), 0u);
        EXPECT_EQ(sent[0].Word(2), c.second) << c.first;
        EXPECT_EQ(Child<QPushButton>(&dialog, c.first)->text(),
                  QStringLiteral("%1 %").arg(c.second / 6));
    }
    m_Server->ClearFrames();
    Dialog_Special_speed dialog(nullptr);
    QTimer::singleShot(0, &dialog, [&] { Child<QPushButton>(&dialog, "btnClose")->click(); });
    dialog.exec();
    EXPECT_TRUE(Sent().isEmpty());
    // The dialog keeps this fixed size.
    EXPECT_EQ(dialog.size(), QSize(381, 351));
}

// ---- system time ----------------------------------------------------------------

class SystemTime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whether TZ was set at all is remembered, so TearDown either restores the old value or
        // removes the variable. tzset makes the C library read TZ again.
        m_bHadTz = qEnvironmentVariableIsSet("TZ");
        m_OldTz = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
        // Clock sets recorded by earlier tests stay in the list; NewSets returns only those made
        // after this point.
        m_iBefore = tavo::recordedClockSets().size();
    }
    void TearDown() override
    {
        if (m_bHadTz)
            qputenv("TZ", m_OldTz);
        else
            qunsetenv("TZ");
        tzset();
    }
    QList<qint64> NewSets() const { return tavo::recordedClockSets().mid(m_iBefore); }

    bool m_bHadTz = false;
    QByteArray m_OldTz;
    int m_iBefore = 0;
};

QDateTime Utc(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

TEST_F(SystemTime, OkUntouchedSetsOneOClockOnTheSelectedDay)
{
    timesetdialog dialog(nullptr);
    // The time field stays empty until a slider moves.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "time")->text(), "") << "empty until a slider moves";
    EXPECT_EQ(Child<QCalendarWidget>(&dialog, "calendarWidget")->selectedDate(), QDate::currentDate());
    const QDate today = Child<QCalendarWidget>(&dialog, "calendarWidget")->selectedDate();
    // OK with nothing touched sets 01:00 on the selected day.
    QTimer::singleShot(0, &dialog, [&] { Child<QPushButton>(&dialog, "pushButton")->click(); });
    dialog.exec();
    const QList<qint64> sets = NewSets();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(Utc(sets[0]), QDateTime(today, QTime(1, 0, 0), Qt::UTC));
}

TEST_F(SystemTime, HourTwentyFourIsMidnightOfTheNextDay)
{
    timesetdialog dialog(nullptr);
    Child<QCalendarWidget>(&dialog, "calendarWidget")->setSelectedDate(QDate(2030, 12, 31));
    Child<QSlider>(&dialog, "hours")->setValue(24);
    Child<QSlider>(&dialog, "minutes")->setValue(30);
    // Hour 24 is shown as it stands, as "24:30".
    EXPECT_EQ(Child<QLineEdit>(&dialog, "time")->text(), "24:30");
    Child<QSlider>(&dialog, "hours")->setValue(7);
    Child<QSlider>(&dialog, "minutes")->setValue(5);
    // Both parts are padded to two digits.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "time")->text(), "07:05");
    Child<QSlider>(&dialog, "hours")->setValue(24);
    Child<QSlider>(&dialog, "minutes")->setValue(30);
    QTimer::singleShot(0, &dialog, [&] { Child<QPushButton>(&dialog, "pushButton")->click(); });
    dialog.exec();
    const QList<qint64> sets = NewSets();
    ASSERT_EQ(sets.size(), 1);
    // 24:30 on the last day of a year becomes 00:30 on the first day of the next.
    EXPECT_EQ(Utc(sets[0]), QDateTime(QDate(2031, 1, 1), QTime(0, 30, 0), Qt::UTC));
}

// The board's C library counts time in 32 bits (1901-12-13 to 2038-01-19):
// dates on either side are still set.
TEST_F(SystemTime, DatesBeyondThirtyTwoBitSecondsAreSet)
{
    // Dates at both ends of the 32-bit second range, and one beyond its end, convert exactly.
    const struct { QDate date; int hour, minute; } cases[] = {
        {QDate(2038, 1, 19), 3, 15}, {QDate(2106, 2, 8), 7, 0}, {QDate(1901, 12, 13), 20, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(Utc(timesetdialog::ClockTime(c.date, c.hour, c.minute)),
                  QDateTime(c.date, QTime(c.hour, c.minute), Qt::UTC)) << c.date.toString(Qt::ISODate).toStdString();

    // The minutes slider is left untouched and counts as 0.
    timesetdialog dialog(nullptr);
    Child<QCalendarWidget>(&dialog, "calendarWidget")->setSelectedDate(QDate(2040, 6, 1));
    Child<QSlider>(&dialog, "hours")->setValue(10);
    QTimer::singleShot(0, &dialog, [&] { Child<QPushButton>(&dialog, "pushButton")->click(); });
    dialog.exec();
    const QList<qint64> sets = NewSets();
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(Utc(sets[0]), QDateTime(QDate(2040, 6, 1), QTime(10, 0), Qt::UTC));
}

TEST_F(SystemTime, CancelSetsNothingAndOldYearsCountAsNineteenHundred)
{
    timesetdialog dialog(nullptr);
    Child<QSlider>(&dialog, "hours")->setValue(5);
    // pushButton_2 cancels the dialog, so the moved hour sets nothing.
    QTimer::singleShot(0, &dialog, [&] { Child<QPushButton>(&dialog, "pushButton_2")->click(); });
    dialog.exec();
    EXPECT_TRUE(NewSets().isEmpty());
    // Years before 1900 count as 1900: both calls give the same seconds.
    EXPECT_EQ(timesetdialog::ClockTime(QDate(1850, 3, 4), 2, 0), timesetdialog::ClockTime(QDate(1900, 3, 4), 2, 0));
    EXPECT_EQ(Utc(timesetdialog::ClockTime(QDate(1900, 3, 4), 2, 0)),
              QDateTime(QDate(1900, 3, 4), QTime(2, 0), Qt::UTC));
}

}  // namespace
