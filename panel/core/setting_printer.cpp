/*
 * A printer settings dialog: it shows the link's mirrored printer settings record in its widgets
 * and writes each choice back into the mirror with EditMirror. ShowRecord fills the widgets once,
 * in the constructor. Slots named after the widgets each edit one field, and SendSettings pushes a
 * copy of the whole record. Calibration zeroes the label lengths, asks for a calibration, then
 * re-arms a single-shot timer so WaitLabelPaperInfo polls until a non-zero length appears or the
 * retries run out. m_LengthMedia records which media the shown length was measured on.
 */
#include "setting_printer.h"

#include <QComboBox>
#include <QDebug>
#include <QSignalBlocker>

#include "caption_fit.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "cuilanguage.h"
#include "korean_captions.h"
#include "media_kind_choice.h"
#include "settings_app.h"
#include "touch_area.h"
#include "ui_setting_printer.h"

namespace {

const char kTabBarStyle[] = "QTabBar::tab { height: 50px; width: 200px;}";
const char kComboStyle[] = "QComboBox { height: 35px; width: %1px; font-size: 15pt;}";
constexpr int COMBO_WIDTH = 120;
constexpr int LAYOUT_COMBO_WIDTH = 150;
const char kCheckBoxStyle[] =
    "QCheckBox::indicator:unchecked{image: url(:/checkbox2.png);}"
    "QCheckBox::indicator:checked{image: url(:/checkbox1.png);}";

const char kGapSuccess[] = "Label Calibration is success. Label Length is approximately ";
const char kMarkSuccess[] = "Calibration is success. BM Paper Length is approximately ";
const char kMillimetres[] = " mm";
const char kInvalid[] = "Invalid Configuration!";
const char kPleaseCalibrate[] = "Please do label calibration...";
const char kContinuousMedia[] = "Continuous media: no calibration needed";
const char kCalibrationFailed[] = "Calibration is failed!! Please Calibration again.";
const char kWidthText[] = "%1mm";
const char kWidthNotMeasured[] = "not measured";

// Feed steps to millimetres: 274 / 10000 mm per step.
constexpr uint64_t MM_PER_STEP_NUM = 274;
// Unsigned 64-bit, so 274 times the largest int32_t step count cannot overflow before the
// division.
constexpr uint64_t MM_PER_STEP_DEN = 10000;

// Combo items and the record values they stand for.
const uint8_t kQualityOfItem[] = {PS_QUALITY_HIGH, PS_QUALITY_MEDIUM, PS_QUALITY_LOW, PS_QUALITY_DRAFT};
// An item's index in the power-saving combo is its index here.
const uint16_t kSleepOfItem[] = {10, 30, 60, 120, PS_SLEEP_NEVER};
constexpr uint8_t QUALITY_KEEP_BITS = 0x30;   // the flags a quality choice keeps
constexpr int CUT_ITEM_NONE = 0;
constexpr int CUT_ITEM_END_OF_JOB = 2;
constexpr int TAB_PAPER = 1;
constexpr int TAB_STATUS = 4;
constexpr int SERIAL_PREFIX_LENGTH = 3;   // "sn:"

const char kFunction[] = "setting_printer";

}  // namespace

setting_printer::setting_printer(QWidget* parent)
    : QDialog(parent), ui(new Ui::setting_printer), m_CaliTimer(this)
{
    ui->setupUi(this);
    ApplyStyles();
    if (KoreanScreens())
        ShowKoreanSettingsCaptions(ui);
    ui->tabWidget->setCurrentIndex(0);

    m_CaliTimer.setObjectName(QStringLiteral("caliTimer"));
    m_CaliTimer.setSingleShot(true);
    // Single shot: every poll that wants another must start the timer again.
    connect(&m_CaliTimer, &QTimer::timeout, this, &setting_printer::WaitLabelPaperInfo);

    // Setting a combo's index from code emits no activated signal, so showing the record writes
    // nothing back through the combo slots. The check boxes' stateChanged slots do run.
    ShowRecord();
    // After the media choice's own slot (connected by name in setupUi), which
    // has put the new media into the record: the Label tab speaks of it.
    connect(ui->comboMedia, QOverload<int>::of(&QComboBox::activated), this, [this] { ShowMediaInfo(); });
    WidenHitAreas(this);
    FitCaptions(this);
    // The dialog is the receiver, so Qt drops this connection when the dialog is destroyed.
    connect(g_PtrCtrl, &CTavoPrinter::sig_CallEvent, this, &setting_printer::OnPrinterEvent);
}

void setting_printer::ShowMediaWidth()
{
    // Until the printer has measured the paper it reports a default width,
    // which need not be the paper's.
    const QString text = g_PtrCtrl->ReadMirror([](const CTavoMirror& m) {
        return m.m_iPaperWidthMeasure == WIDTH_MEASURED ? QString::fromLatin1(kWidthText).arg(m.m_MediaInfo.PaperWidth)
                                                        : QString::fromLatin1(kWidthNotMeasured);
    });
    ui->strResultWidth_2->setText(text);
    FitCaption(ui->strResultWidth_2);
}

void setting_printer::OnPrinterEvent(int event)
{
    // New media, measured: the paper tab on show says what is loaded now.
    if (event == CMD_GET_MEDIAINFO && ui->tabWidget->currentIndex() == TAB_PAPER)
        ShowMediaWidth();
}

setting_printer::~setting_printer()
{
    delete ui;
}

void setting_printer::ApplyStyles()
{
    ui->tabWidget->setStyleSheet(QString::fromLatin1(kTabBarStyle));
    for (QComboBox* combo : {ui->comboQuality, ui->comboDPI, ui->comboMedia, ui->comboMediaType, ui->comboCutOpt,
                             ui->comboPowerSaving})
        combo->setStyleSheet(QString::fromLatin1(kComboStyle).arg(COMBO_WIDTH));
    ui->comboLayout->setStyleSheet(QString::fromLatin1(kComboStyle).arg(LAYOUT_COMBO_WIDTH));
    ui->checkUniDirection->setStyleSheet(QString::fromLatin1(kCheckBoxStyle));
}

void setting_printer::ShowRecord()
{
    const _Printer_Settings_ s = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    // The flag bits are masked off before comparing. Any value that is not high, medium or low
    // selects the draft item 3.
    const int quality = s.Quality & PS_QUALITY_MASK;
    if (quality == PS_QUALITY_HIGH) {
        ui->comboQuality->setCurrentIndex(0);
        qInfo("[RIR][INFO]%s:  High Selected %x", kFunction, quality);
    } else if (quality == PS_QUALITY_MEDIUM) {
        ui->comboQuality->setCurrentIndex(1);
        qInfo("[RIR][INFO]%s:  Medium Selected %x", kFunction, quality);
    } else if (quality == PS_QUALITY_LOW) {
        ui->comboQuality->setCurrentIndex(2);
    } else {
        ui->comboQuality->setCurrentIndex(3);
        qInfo("[RIR][INFO]%s:  Draft Selected %x", kFunction, quality);
    }

    // Checking runs the box's own slot, which writes the 1 back.
    ui->checkUniDirection->setChecked(s.UniDirection != 0);
    // Any non-zero InputDpi shows item 1.
    ui->comboDPI->setCurrentIndex(s.InputDpi != 0 ? 1 : 0);

    qInfo("[APP][INFO]%s: [PrinterSettings] MediaType = %d", kFunction, s.MediaType);
    // A value no item stands for leaves the combo showing nothing.
    ui->comboMedia->setCurrentIndex(s.MediaType);

    if (s.CutOption == PS_CUT_NONE)
        ui->comboCutOpt->setCurrentIndex(CUT_ITEM_NONE);
    else if (s.CutOption == PS_CUT_END_OF_JOB)
        ui->comboCutOpt->setCurrentIndex(CUT_ITEM_END_OF_JOB);
    else
        ui->comboCutOpt->setCurrentIndex(1);

    ShowMediaKind(ui->comboMediaType, s.PaperMaterial);
    ui->comboLayout->setCurrentIndex(s.Layout != 0 ? 1 : 0);

    // When no item matches, the combo keeps the index it had. The values are distinct, so at most
    // one item matches.
    for (int item = 0; item < int(sizeof kSleepOfItem / sizeof kSleepOfItem[0]); ++item) {
        if (s.SleepModeTime == kSleepOfItem[item])
            ui->comboPowerSaving->setCurrentIndex(item);
    }

    // Calibration is offered only for gap and black-mark media.
    ui->btnLabelAutoCali->setEnabled(s.MediaType == PS_MEDIA_GAP || s.MediaType == PS_MEDIA_BLACK_MARK);

    // The length the mirror holds on opening is taken to belong to the media set now.
    m_LengthMedia = s.MediaType;
    ShowMediaInfo();

    ui->checkBox->setChecked(s.LogEnabled == 1);
    // The language box names the language the panel speaks: its entry, or
    // English for a language it has no entry for (the screens are English
    // then). Showing it stores nothing.
    const QSignalBlocker quiet(ui->cmbLanguage);
    ui->cmbLanguage->setCurrentIndex(KoreanScreens() ? UI_LANG_KOREAN : UI_LANG_ENGLISH);
}

void setting_printer::ShowMediaInfo()
{
    const uint8_t mediaType = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).MediaType;
    // Read as int32_t so that MediaLengthText's negative check applies to it.
    const int32_t length = static_cast<int32_t>(g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).LabelLength);
    // Continuous media has no labels to measure: a length the print server
    // still holds from other media says nothing about it. Nor does a length
    // measured on the media chosen before this one.
    if (mediaType == PS_MEDIA_CONTINUOUS)
        ui->lblMediaInfo->setText(QString::fromLatin1(kContinuousMedia));
    else if (length != 0 && mediaType == m_LengthMedia)
        ui->lblMediaInfo->setText(MediaLengthText(mediaType, length));
    else
        ui->lblMediaInfo->setText(QString::fromLatin1(kPleaseCalibrate));
    FitCaption(ui->lblMediaInfo);
}

QString setting_printer::MediaLengthText(uint8_t mediaType, int32_t steps)
{
    if (steps < 0)
        return QString::fromLatin1(kInvalid);
    // Truncated: 3650 steps give 274 × 3650 / 10000 = 100.01, shown as 100 mm.
    const uint64_t mm = MM_PER_STEP_NUM * static_cast<uint64_t>(steps) / MM_PER_STEP_DEN;
    // Every media other than gap labels gets the black-mark prefix.
    return QString::fromLatin1(mediaType == PS_MEDIA_GAP ? kGapSuccess : kMarkSuccess) + QString::number(mm) +
           QString::fromLatin1(kMillimetres);
}

void setting_printer::SendSettings()
{
    // A local copy of the record is sent, not the mirror itself.
    const _Printer_Settings_ s = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    g_PtrCtrl->SetPrinterSettings(&s);
}

void setting_printer::on_comboQuality_activated(int index)
{
    // Item 3, and any index outside 0..2, gives draft.
    const uint8_t quality = index >= 0 && index < 3 ? kQualityOfItem[index] : PS_QUALITY_DRAFT;
    g_PtrCtrl->EditMirror([quality](CTavoMirror& m) {
        // Only the bits in QUALITY_KEEP_BITS survive from the old value; all the others come from
        // the chosen quality.
        m.m_PrinterSettings.Quality = static_cast<uint8_t>((m.m_PrinterSettings.Quality & QUALITY_KEEP_BITS) | quality);
    });
}

void setting_printer::on_checkUniDirection_stateChanged(int state)
{
    // The stored value follows isChecked, so it is always 0 or 1; state is only logged.
    const bool checked = ui->checkUniDirection->isChecked();
    g_PtrCtrl->EditMirror([state, checked](CTavoMirror& m) {
        qInfo("[APP][INFO]%s:  Changed UniDirection Option %d -> %d", "on_checkUniDirection_stateChanged",
              m.m_PrinterSettings.UniDirection, state);
        m.m_PrinterSettings.UniDirection = checked ? 1 : 0;
    });
}

void setting_printer::on_comboDPI_activated(int index)
{
    g_PtrCtrl->EditMirror([index](CTavoMirror& m) {
        qInfo("[APP][INFO]%s:  Changed InputDPI %d -> %d", "on_comboDPI_activated", m.m_PrinterSettings.InputDpi,
              index);
        // Any item but the first stores 1.
        m.m_PrinterSettings.InputDpi = index != 0 ? 1 : 0;
    });
}

void setting_printer::on_comboMediaType_activated(int index)
{
    // Only items 0 and 1 are stored; any other index leaves the record as it was.
    if (index != 0 && index != 1)
        return;
    g_PtrCtrl->EditMirror([index](CTavoMirror& m) { m.m_PrinterSettings.PaperMaterial = static_cast<uint8_t>(index); });
}

void setting_printer::on_comboCutOpt_activated(int index)
{
    // The none item maps to PS_CUT_NONE; every other item's index is stored as the cut value
    // itself.
    const uint8_t cut = index == CUT_ITEM_NONE ? PS_CUT_NONE : static_cast<uint8_t>(index);
    g_PtrCtrl->EditMirror([cut](CTavoMirror& m) { m.m_PrinterSettings.CutOption = cut; });
}

void setting_printer::on_comboLayout_activated(int index)
{
    if (index != 0 && index != 1)
        return;
    g_PtrCtrl->EditMirror([index](CTavoMirror& m) { m.m_PrinterSettings.Layout = static_cast<uint8_t>(index); });
}

void setting_printer::on_checkBox_stateChanged(int state)
{
    qDebug() << "[TCPS] LOG Setting changed " << state;
    const bool checked = ui->checkBox->isChecked();
    g_PtrCtrl->EditMirror([checked](CTavoMirror& m) { m.m_PrinterSettings.LogEnabled = checked ? 1 : 0; });
}

void setting_printer::on_comboPowerSaving_activated(int index)
{
    uint16_t time = 0;
    // time is captured by reference to log the value after the edit. An out-of-range index leaves
    // the value unchanged but still sends.
    g_PtrCtrl->EditMirror([index, &time](CTavoMirror& m) {
        if (index >= 0 && index < int(sizeof kSleepOfItem / sizeof kSleepOfItem[0]))
            m.m_PrinterSettings.SleepModeTime = kSleepOfItem[index];
        time = m.m_PrinterSettings.SleepModeTime;
    });
    qInfo("[APP][INFO]%s:  g_PtrCtrl->m_PrinterSettings.SleepModeTime = %d", "on_comboPowerSaving_activated", time);
    // Unlike most choices, power saving reaches the print server at once.
    SendSettings();
}

void setting_printer::on_cmbLanguage_currentIndexChanged(int index)
{
    // Reloaded first: the print server may have written keys of its own
    // (the label length after a calibration) since the panel loaded them.
    g_AppConfig.Settings_update([index](settings_app& s) {
        // Only 0 and 1 are stored; any other index saves the settings unchanged.
        if (index == 0 || index == 1)
            s.m_iLanguage = index;
    });
}

void setting_printer::on_tabWidget_currentChanged(int index)
{
    if (index == TAB_PAPER) {
        ShowMediaWidth();
    } else if (index == TAB_STATUS) {
        // The first three characters are dropped; a shorter text gives an empty label.
        ui->strPrinterSn2->setText(g_AppConfig.SerialText().mid(SERIAL_PREFIX_LENGTH));
    }
}

void setting_printer::on_btnLabelAutoCali_clicked()
{
    // The printer gets the dialog's record, media included, before the calibration request.
    SendSettings();
    ui->btnLabelAutoCali->setEnabled(false);
    g_PtrCtrl->EditMirror([](CTavoMirror& m) {
        // Lengths are zeroed so the poll's non-zero test can only pass on a fresh measurement, not
        // on the old one.
        m.m_MediaInfo.LabelLength = 0;
        m.m_MediaInfo.LabelGapLength = 0;
    });
    g_PtrCtrl->SetMediaInfo();
    g_PtrCtrl->AutoCalibration();
    m_iCaliRetry = CALIBRATION_RETRIES;
    m_CaliTimer.start(CPanelTime::Ms(CALIBRATION_FIRST_CHECK_MS));
}

void setting_printer::WaitLabelPaperInfo()
{
    const int32_t length = static_cast<int32_t>(g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).LabelLength);
    if (length == 0) {
        // Post-decrement: from 10, the timeouts that see 10 down to 1 each send a request (ten in
        // all), and the one that sees 0 reports failure, leaving -1.
        const int left = m_iCaliRetry--;
        if (left == 0) {
            ui->btnLabelAutoCali->setEnabled(true);
            ui->lblMediaInfo->setText(QString::fromLatin1(kCalibrationFailed));
            FitCaption(ui->lblMediaInfo);
            qInfo("[APP][INFO]%s: Calibration is failed!! Please Calibration again.", "WaitLabelPaperInfo");
            return;
        }
        RequestCalibrationPoll();
        m_CaliTimer.start(CPanelTime::Ms(CALIBRATION_POLL_MS));
        return;
    }
    const uint8_t mediaType = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).MediaType;
    // The shown length now belongs to this media, so ShowMediaInfo keeps showing it.
    m_LengthMedia = mediaType;
    ui->lblMediaInfo->setText(MediaLengthText(mediaType, length));
    FitCaption(ui->lblMediaInfo);
    ui->btnLabelAutoCali->setEnabled(true);
    qInfo("[APP][INFO]%s:  AutoCalibration Result : Label Height : %d", "WaitLabelPaperInfo", length);
}

void setting_printer::EnableCalibration(bool enabled)
{
    ui->btnLabelAutoCali->setEnabled(enabled);
}

void setting_printer::on_pushButton_clicked()
{
    // The close button is the one way out that sends the record.
    SendSettings();
    close();
}
