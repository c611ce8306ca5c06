// Tabs 2 to 4 of the classic main screen and their refresh: the image
// margins (settings store), the print quality, and the media tab with its
// label calibration; and the printer settings of tab 5 (power saving,
// logging) with its serial number line. Printer settings are edited in the link's mirror under
// its lock and sent whole (command 15); the print server acknowledges none of
// them, so the tabs show the mirror.
//
// The calibration checks the measured label length 5 s after it starts, then
// every 2 s up to ten times, each time asking for the printer settings and
// for the media information. The length arrives only with the latter: the
// paper state stays normal through a calibration, so the status display's
// own media request (on paper coming back) does not come.
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

#include <algorithm>

#include "caption_fit.h"
#include "cpaneltime.h"
#include "margin_entry.h"
#include "protocol_devsub.h"
#include "media_kind_choice.h"
#include "settings_app.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

const char kGapSuccess[] = "Label Calibration is success. Label Length is approximately ";
const char kMarkSuccess[] = "Calibration is success. BM Paper Length is approximately ";
const char kInvalid[] = "Invalid Configuration!";
const char kMillimetres[] = " mm";
const char kPleaseCalibrate[] = "Please do label calibration...";
const char kContinuousMedia[] = "Continuous media: no calibration needed";
const char kCalibrationFailed[] = "Calibration is failed!! Please Calibration again.";
const char kWidthText[] = "%1mm";

// Feed steps to millimetres: 10000 steps are 274 mm.
constexpr int64_t MM_PER_STEPS_NUM = 274;
constexpr int64_t MM_PER_STEPS_DEN = 10000;

constexpr int CALIBRATION_CHECKS = 10;
constexpr qint64 CALIBRATION_FIRST_CHECK_MS = 5000;
constexpr qint64 CALIBRATION_CHECK_MS = 2000;

// comboQuality's entries, top to bottom, as quality nibbles.
constexpr uint8_t kQualityOfEntry[] = {PS_QUALITY_HIGH, PS_QUALITY_MEDIUM, PS_QUALITY_LOW, PS_QUALITY_DRAFT};
constexpr int QUALITY_ENTRY_LOW = 2;
constexpr int QUALITY_ENTRY_DRAFT = 3;
// comboCutOpt's entries as cut options.
constexpr uint8_t kCutOfEntry[] = {PS_CUT_NONE, PS_CUT_EVERY_PAGE, PS_CUT_END_OF_JOB};
constexpr int MEDIA_ENTRIES = 3;
constexpr int TWO_ENTRIES = 2;

// The reload request of the print server's settings: sub-command 28 and zeros.
constexpr int UPDATE_INI_REQUEST_WORDS = 4;

// The text of a measured length for the sensor in use.
QString MediaLengthText(uint8_t sensor, int32_t steps)
{
    const QString lead = QCoreApplication::translate("Widget", sensor == PS_MEDIA_GAP ? kGapSuccess : kMarkSuccess);
    if (steps < 0)
        return lead + QCoreApplication::translate("Widget", kInvalid);
    return lead + QString::number(MM_PER_STEPS_NUM * steps / MM_PER_STEPS_DEN) + QString::fromLatin1(kMillimetres);
}

}  // namespace

template <typename Fn>
void Widget::EditSettingsAndSend(Fn&& edit)
{
    _Printer_Settings_ settings{};
    g_PtrCtrl->EditMirror([&](CTavoMirror& mirror) {
        edit(mirror.m_PrinterSettings);
        settings = mirror.m_PrinterSettings;
    });
    g_PtrCtrl->SetPrinterSettings(&settings);
}

// ---- refresh ----------------------------------------------------------------------------

void Widget::ShowMargins()
{
    ui->edtTopM->setText(QString::number(g_AppConfig.m_iImgTopM));
    ui->edtBottomM->setText(QString::number(g_AppConfig.m_iImgBottomM));
    ui->edtLeftM->setText(QString::number(g_AppConfig.m_iImgLeftM));
}

void Widget::ShowQuality()
{
    const char* const fn = "on_tabWidget_currentChanged";
    const int nibble = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).Quality & PS_QUALITY_MASK;
    switch (nibble) {
    case PS_QUALITY_HIGH:
        ui->comboQuality->setCurrentIndex(0);
        qInfo("[RIR][INFO]%s:  High Selected %x", fn, nibble);
        break;
    case PS_QUALITY_MEDIUM:
        ui->comboQuality->setCurrentIndex(1);
        qInfo("[RIR][INFO]%s:  Medium Selected %x", fn, nibble);
        break;
    case PS_QUALITY_LOW:
        ui->comboQuality->setCurrentIndex(QUALITY_ENTRY_LOW);
        break;
    default:
        ui->comboQuality->setCurrentIndex(QUALITY_ENTRY_DRAFT);
        qInfo("[RIR][INFO]%s:  Draft Selected %x", fn, nibble);
        break;
    }
}

void Widget::ShowMediaWidth()
{
    ui->strResultWidth_2->setText(
        QString::fromLatin1(kWidthText).arg(g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).PaperWidth));
}

void Widget::ShowMedia()
{
    const _Printer_Settings_ s = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    const _MediaInfo_ media = g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo);
    ShowMediaWidth();
    ui->comboMedia->setCurrentIndex(s.MediaType);
    ui->btnLabelAutoCali->setEnabled(s.MediaType == PS_MEDIA_GAP);
    // Continuous media has no labels to measure: a length the print server
    // still holds from other media says nothing about it.
    const int32_t length = static_cast<int32_t>(media.LabelLength);
    if (s.MediaType == PS_MEDIA_CONTINUOUS)
        ui->lblMediaInfo->setText(QCoreApplication::translate("Widget", kContinuousMedia));
    else
        ui->lblMediaInfo->setText(length != 0 ? MediaLengthText(s.MediaType, length)
                                              : QCoreApplication::translate("Widget", kPleaseCalibrate));
    FitCaption(ui->lblMediaInfo);
    if (s.CutOption == PS_CUT_NONE)
        ui->comboCutOpt->setCurrentIndex(0);
    else if (s.CutOption == PS_CUT_END_OF_JOB)
        ui->comboCutOpt->setCurrentIndex(2);
    else
        ui->comboCutOpt->setCurrentIndex(1);
    ShowMediaKind(ui->comboMediaType, s.PaperMaterial);
    ui->comboLayout->setCurrentIndex(s.Layout != 0 ? 1 : 0);
    ui->cmbAutoRotation->setCurrentIndex(s.AutoRotation);
}

// ---- tab 2: margins ---------------------------------------------------------------------

void Widget::run_keyboard_lineEdit1()
{
    EnterMargin(this, ui->edtTopM, "Set Top Margin = %d\n");
}

void Widget::run_keyboard_lineEdit3()
{
    EnterMargin(this, ui->edtBottomM, "Set edtBottomM Margin = %d\n");
}

void Widget::run_keyboard_lineEdit4()
{
    EnterMargin(this, ui->edtLeftM, "Set edtLeftM Margin = %d\n");
}

void Widget::SaveMargins()
{
    const int top = ui->edtTopM->text().toInt();
    const int bottom = ui->edtBottomM->text().toInt();
    const int left = ui->edtLeftM->text().toInt();
    // Reload first: the print server writes keys of the same file (the label
    // length after a calibration), which a plain save would undo.
    g_AppConfig.Settings_update([=](settings_app& s) {
        s.m_iImgTopM = top;
        s.m_iImgBottomM = bottom;
        s.m_iImgLeftM = left;
    });
    const int32_t request[UPDATE_INI_REQUEST_WORDS] = {DevSub_UpdateIniSettings, 0, 0, 0};
    g_PtrCtrl->DevCmd(request, sizeof request);
}

void Widget::on_btnSave_clicked()
{
    SaveMargins();
}

void Widget::on_btnDefault_clicked()
{
    for (QLineEdit* field : {ui->edtTopM, ui->edtBottomM, ui->edtLeftM})
        field->setText(QStringLiteral("0"));
    SaveMargins();
}

// ---- tabs 3 and 4: printer settings -------------------------------------------------------

void Widget::on_comboQuality_activated(int index)
{
    if (index < 0 || index >= static_cast<int>(sizeof kQualityOfEntry))
        return;
    const uint8_t nibble = kQualityOfEntry[index];
    EditSettingsAndSend([nibble](_Printer_Settings_& s) {
        s.Quality = static_cast<uint8_t>((s.Quality & ~PS_QUALITY_MASK) | nibble);
    });
}

void Widget::on_comboMedia_activated(int index)
{
    if (index < 0 || index >= MEDIA_ENTRIES)
        return;
    ui->btnLabelAutoCali->setEnabled(index == PS_MEDIA_GAP);
    EditSettingsAndSend([index](_Printer_Settings_& s) { s.MediaType = static_cast<uint8_t>(index); });
}

void Widget::on_comboMediaType_activated(int index)
{
    EditSettingsAndSend([index](_Printer_Settings_& s) {
        if (index >= 0 && index < TWO_ENTRIES)
            s.PaperMaterial = static_cast<uint8_t>(index);
    });
}

void Widget::on_comboLayout_activated(int index)
{
    EditSettingsAndSend([index](_Printer_Settings_& s) {
        if (index >= 0 && index < TWO_ENTRIES)
            s.Layout = static_cast<uint8_t>(index);
    });
}

void Widget::on_comboCutOpt_activated(int index)
{
    EditSettingsAndSend([index](_Printer_Settings_& s) {
        if (index >= 0 && index < static_cast<int>(sizeof kCutOfEntry))
            s.CutOption = kCutOfEntry[index];
    });
}

void Widget::on_cmbAutoRotation_activated(int index)
{
    EditSettingsAndSend([index](_Printer_Settings_& s) { s.AutoRotation = index == 1 ? 1 : 0; });
}

// ---- tab 4: label calibration --------------------------------------------------------------

void Widget::on_btnLabelAutoCali_clicked()
{
    EditSettingsAndSend([](_Printer_Settings_&) {});
    ui->btnLabelAutoCali->setEnabled(false);
    // Only a length measured from now on counts.
    g_PtrCtrl->EditMirror([](CTavoMirror& m) {
        m.m_MediaInfo.LabelLength = 0;
        m.m_MediaInfo.LabelGapLength = 0;
    });
    g_PtrCtrl->SetMediaInfo();
    g_PtrCtrl->AutoCalibration();
    m_iCaliCount = CALIBRATION_CHECKS;
    QTimer::singleShot(CPanelTime::Ms(CALIBRATION_FIRST_CHECK_MS), this, &Widget::WaitLabelPaperInfo);
}

void Widget::WaitLabelPaperInfo()
{
    const int32_t length = static_cast<int32_t>(g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).LabelLength);
    if (length != 0) {
        const uint8_t sensor = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).MediaType;
        ui->lblMediaInfo->setText(MediaLengthText(sensor, length));
        FitCaption(ui->lblMediaInfo);
        ui->btnLabelAutoCali->setEnabled(true);
        qInfo("[APP][INFO]%s:  AutoCalibration Result : Label Height : %d", "WaitLabelPaperInfo", length);
        return;
    }
    if (m_iCaliCount != 0) {
        --m_iCaliCount;
        g_PtrCtrl->GetPrinterSettings();
        // The length comes with the media information only; see above.
        g_PtrCtrl->GetMediaInfo();
        QTimer::singleShot(CPanelTime::Ms(CALIBRATION_CHECK_MS), this, &Widget::WaitLabelPaperInfo);
        return;
    }
    ui->btnLabelAutoCali->setEnabled(true);
    ui->lblMediaInfo->setText(QCoreApplication::translate("Widget", kCalibrationFailed));
    FitCaption(ui->lblMediaInfo);
    qInfo("[APP][INFO]%s: Calibration is failed!! Please Calibration again.", "WaitLabelPaperInfo");
}

// ---- tab 5: power saving, logging, serial number ------------------------------------------

namespace {

// comboPowerSaving's entries as SleepModeTime (seconds); OFF never sleeps.
constexpr uint16_t kSleepOfEntry[] = {10, 30, 60, 120, PS_SLEEP_NEVER};
constexpr int SLEEP_ENTRIES = static_cast<int>(sizeof kSleepOfEntry / sizeof kSleepOfEntry[0]);

const char kSerialPrefix[] = "sn:";

// The serial number of the factory text: after "sn:" up to the line's end;
// empty without "sn:".
QString SerialNumber(const QString& factoryText)
{
    const int start = factoryText.indexOf(QLatin1String(kSerialPrefix));
    if (start < 0)
        return QString();
    const QString rest = factoryText.mid(start + static_cast<int>(sizeof kSerialPrefix) - 1);
    return rest.left(rest.indexOf(QLatin1Char('\n')));
}

}  // namespace

void Widget::ShowSystem()
{
    const uint16_t sleep = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime;
    for (int entry = 0; entry < SLEEP_ENTRIES; ++entry) {
        if (kSleepOfEntry[entry] == sleep)
            ui->comboPowerSaving->setCurrentIndex(entry);
    }
    ui->strPrinterSn_2->setText(SerialNumber(g_AppConfig.SerialText()));
    FitCaption(ui->strPrinterSn_2);
}

void Widget::on_comboPowerSaving_activated(int index)
{
    EditSettingsAndSend([index](_Printer_Settings_& s) {
        if (index >= 0 && index < SLEEP_ENTRIES)
            s.SleepModeTime = kSleepOfEntry[index];
        qInfo("[APP][INFO]%s:  g_PtrCtrl->m_PrinterSettings.SleepModeTime = %d", "on_comboPowerSaving_activated",
              s.SleepModeTime);
    });
}

void Widget::on_checkBox_stateChanged(int state)
{
    const bool on = state == Qt::Checked;
    qInfo() << "[TCPS] LOG Setting changed " << on;
    // Sent with the next printer settings request (the system tab's Save).
    g_PtrCtrl->EditMirror([on](CTavoMirror& m) { m.m_PrinterSettings.LogEnabled = on ? 1 : 0; });
}
