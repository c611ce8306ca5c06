// The Ukt screen's media and quality tab: the printer settings every print
// carries, the label calibration and the paper width.
//
// The choices edit the link's copy of the printer settings in one locked step
// and send the record whole (command 15); the print server stores it. The
// calibration asks the print server to measure and then polls the measured
// media information from a chain of single-shot timers. The paper width goes
// out as a print option (command 27) in dots at 300 dpi, entered in inches for
// English and in millimetres for every other language.
#include <QTimer>

#include <cstring>
#include <functional>

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "message_box.h"
#include "numkeydialog.h"
#include "range_notice.h"
#include "settings_app.h"
#include "ui_dialog_main_ukt.h"

namespace {

// ---- calibration -------------------------------------------------------------------
constexpr int CALIBRATION_RETRIES = 10;
constexpr int CALIBRATION_FIRST_CHECK_MS = 5000;
constexpr int CALIBRATION_POLL_MS = 2000;
constexpr int GUI_STR_CALIBRATION_NEEDS_LABELS = 61;   // "Available When Media is Gap or Black Mark"

// ---- paper width -------------------------------------------------------------------
constexpr uint32_t PRINT_OPT_KIND = 2;
constexpr int DOTS_PER_INCH = 300;
constexpr float MM_PER_INCH = 25.4f;
constexpr int PAPER_WIDTH_CUSTOM = 5;
constexpr int PAPER_WIDTH_PRESETS = 5;
constexpr int PAPER_WIDTH_FALLBACK = 4;       // any type that is neither a preset nor custom
constexpr int PAPER_WIDTH_MIN_DOTS = 600;
constexpr int PAPER_WIDTH_MAX_DOTS = 1251;
// The name travels zero-terminated in 10 bytes of the option.
constexpr int PAPER_WIDTH_NAME_MAX = 9;

struct PaperWidthPreset {
    const char* Inches;
    const char* Millimetres;
    int Dots;
};
constexpr PaperWidthPreset kPaperWidths[PAPER_WIDTH_PRESETS] = {
    {"2.0", "50.8", 600}, {"2.5", "63.5", 750}, {"3.0", "76.2", 900}, {"3.5", "88.9", 1050}, {"4.0", "101.6", 1200},
};

// Limits of a custom width in each unit. The keypad compares in double
// precision against these; its upper clamp of millimetres writes 105.9, not
// the limit itself, which the 5-character field could not show anyway.
constexpr double INCH_MIN = 2.0;
constexpr double INCH_MAX = 4.17;
constexpr double MM_MIN = 50.8;
constexpr double MM_MAX = 105.918;
constexpr float MM_MAX_SHOWN = 105.9f;
// The stored custom name is checked against these (the millimetre lower
// limit is 50.08 there).
constexpr float STORED_INCH_MIN = 2.0f;
constexpr float STORED_INCH_MAX = 4.17f;
constexpr float STORED_MM_MIN = 50.08f;
constexpr float STORED_MM_MAX = 105.918f;
const char kStoredInchFallback[] = "4.17";
const char kStoredMmFallback[] = "105.918";

bool InchesShown()
{
    return g_AppConfig.m_iLanguage == 0;
}

QString Gui(int id)
{
    return CUILanguage::get_gui_str(static_cast<unsigned int>(id));
}

// One locked read-change-write of the mirror's printer settings, then the
// record exactly as edited goes out whole.
void EditSettingsAndSend(const std::function<void(_Printer_Settings_&)>& edit)
{
    _Printer_Settings_ record{};
    g_PtrCtrl->EditMirror([&](CTavoMirror& mirror) {
        edit(mirror.m_PrinterSettings);
        record = mirror.m_PrinterSettings;
    });
    g_PtrCtrl->SetPrinterSettings(&record);
}

void SendPaperWidth(int type, int dots, const QString& name)
{
    _PrintOpt_ option{};
    option.OptKind = PRINT_OPT_KIND;
    option.PaperWidthType = static_cast<uint32_t>(type);
    option.PaperWidth = static_cast<uint32_t>(dots);
    const QByteArray utf8 = name.toUtf8();
    std::memcpy(option.PaperWidthName, utf8.constData(), static_cast<size_t>(qMin(utf8.size(), PAPER_WIDTH_NAME_MAX)));
    g_PtrCtrl->SetPrintOpt(option);
}

void FillList(QComboBox* list, std::initializer_list<int> ids)
{
    list->clear();
    for (int id : ids)
        list->addItem(Gui(id));
}

}  // namespace

unsigned int getPaperWidth(float width)
{
    if (g_AppConfig.m_iLanguage != 0)
        width = width / MM_PER_INCH;
    const int dots = qRound(width * DOTS_PER_INCH);
    qInfo("[RIR][INFO]%s: fPaperWidth = %f -> %d", "getPaperWidth", width, dots);
    return static_cast<unsigned int>(dots);
}

// ---- the choices -------------------------------------------------------------------

void dialog_main_ukt::on_comboQuality_activated(int index)
{
    uint8_t quality = PS_QUALITY_DRAFT;
    if (index == 0)
        quality = PS_QUALITY_HIGH;
    else if (index == 1)
        quality = PS_QUALITY_MEDIUM;
    else if (index == 2)
        quality = PS_QUALITY_LOW;
    // The one-direction bit stays. The photo-mode bit goes, as with the
    // defaults: the print server reports it for this edition whatever it
    // stores (and fixes this edition's pages itself), so sending it back
    // stored photo mode for the other editions' screens.
    EditSettingsAndSend([quality](_Printer_Settings_& s) {
        s.Quality = static_cast<uint8_t>((s.Quality & PS_QUALITY_UNIDIRECTION) | quality);
    });
}

void dialog_main_ukt::on_comboMedia_activated(int index)
{
    if (index < 0 || index > PS_MEDIA_BLACK_MARK)
        return;
    // The calibration has a button of its own: choosing labels starts none.
    EditSettingsAndSend([index](_Printer_Settings_& s) { s.MediaType = static_cast<uint8_t>(index); });
}

void dialog_main_ukt::on_comboMediaType_activated(int index)
{
    EditSettingsAndSend([index](_Printer_Settings_& s) { s.PaperMaterial = static_cast<uint8_t>(index + 4); });
}

void dialog_main_ukt::on_comboLayout_activated(int index)
{
    EditSettingsAndSend([index](_Printer_Settings_& s) {
        if (index == 0 || index == 1)
            s.Layout = static_cast<uint8_t>(index);
    });
}

void dialog_main_ukt::on_comboCutOpt_activated(int index)
{
    EditSettingsAndSend([index](_Printer_Settings_& s) {
        if (index == 0)
            s.CutOption = PS_CUT_NONE;
        else if (index == PS_CUT_EVERY_PAGE || index == PS_CUT_END_OF_JOB)
            s.CutOption = static_cast<uint8_t>(index);
    });
}

void dialog_main_ukt::on_cmbAutoRotation_activated(int index)
{
    EditSettingsAndSend([index](_Printer_Settings_& s) { s.AutoRotation = index == 1 ? 1 : 0; });
}

void dialog_main_ukt::on_checkUniDirection_stateChanged(int state)
{
    EditSettingsAndSend([state](_Printer_Settings_& s) {
        qInfo("[APP][INFO]%s:  Changed UniDirection Option %d -> %d", "on_checkUniDirection_stateChanged",
              s.UniDirection, state);
        s.UniDirection = state != 0 ? 1 : 0;
    });
}

void dialog_main_ukt::on_checkBox_stateChanged(int state)
{
    qDebug("[TCPS] LOG Setting changed %d", state);
    // Travels with the next record another choice sends.
    g_PtrCtrl->EditMirror([state](CTavoMirror& m) { m.m_PrinterSettings.LogEnabled = state != 0 ? 1 : 0; });
}

void dialog_main_ukt::on_btnDefaultSettings_clicked()
{
    // Setting an entry emits no activated(): only the box, when it was
    // checked, sends a record of its own.
    ui->comboQuality->setCurrentIndex(0);
    ui->checkUniDirection->setChecked(false);
    ui->comboMedia->setCurrentIndex(PS_MEDIA_GAP);
    ui->comboMediaType->setCurrentIndex(0);
    ui->comboLayout->setCurrentIndex(0);
    ui->comboCutOpt->setCurrentIndex(0);
    ui->cmbAutoRotation->setCurrentIndex(0);
    // Input dpi, sleep time, logging, the width and the calibration stay.
    EditSettingsAndSend([](_Printer_Settings_& s) {
        s.UniDirection = 0;
        s.PaperMaterial = 4;
        s.Layout = 0;
        // Best, without the photo-mode bit: the other panels read that bit as
        // the operator's choice of photo mode (this edition's pages get the
        // fixed quality from the print server whatever the byte holds).
        s.Quality = static_cast<uint8_t>((s.Quality & PS_QUALITY_UNIDIRECTION) | PS_QUALITY_HIGH);
        s.CutOption = PS_CUT_NONE;
        s.MediaType = PS_MEDIA_GAP;
        s.AutoRotation = 0;
    });
}

// ---- label calibration --------------------------------------------------------------

void dialog_main_ukt::on_btnLabelAutoCali_clicked()
{
    if (g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).MediaType == PS_MEDIA_CONTINUOUS) {
        RunStyledMessage(LargeBoxText(Gui(GUI_STR_CALIBRATION_NEEDS_LABELS)));
        return;
    }
    // The print server hands the sensor on to the mechanism with the record,
    // so the measurement runs on the media chosen now.
    EditSettingsAndSend([](_Printer_Settings_&) {});
    ui->btnLabelAutoCali->setEnabled(false);
    // Only a length measured from now on counts.
    g_PtrCtrl->EditMirror([](CTavoMirror& m) {
        m.m_MediaInfo.LabelLength = 0;
        m.m_MediaInfo.LabelGapLength = 0;
        m.m_MediaInfo.LabelGapThreshold = 0;
    });
    g_PtrCtrl->SetMediaInfo();
    g_PtrCtrl->AutoCalibration();
    m_iCaliRetry = CALIBRATION_RETRIES;
    QTimer::singleShot(CPanelTime::Ms(CALIBRATION_FIRST_CHECK_MS), this, &dialog_main_ukt::WaitLabelPaperInfo);
}

void dialog_main_ukt::WaitLabelPaperInfo()
{
    const uint32_t length = g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).LabelLength;
    if (length != 0) {
        ui->lblMediaInfo->setText(Gui(GUI_STR_CALIBRATION_OK));
        ui->btnLabelAutoCali->setEnabled(true);
        qInfo("[APP][INFO]%s:  AutoCalibration Result : Label Height : %d", "WaitLabelPaperInfo",
              static_cast<int>(length));
        return;
    }
    if (m_iCaliRetry-- != 0) {
        // The reply lands in the mirror on the link's thread; the next check
        // reads it.
        g_PtrCtrl->GetMediaInfo();
        QTimer::singleShot(CPanelTime::Ms(CALIBRATION_POLL_MS), this, &dialog_main_ukt::WaitLabelPaperInfo);
        return;
    }
    ui->btnLabelAutoCali->setEnabled(true);
    ui->lblMediaInfo->setText(Gui(GUI_STR_CALIBRATION_FAILED));
    qInfo("[APP][INFO]%s: Calibration is failed!! Please Calibration again.", "WaitLabelPaperInfo");
}

// ---- paper width -----------------------------------------------------------------------

void dialog_main_ukt::on_cmbPaperWidth_activated(int index)
{
    int dots = 0;
    if (index == PAPER_WIDTH_CUSTOM) {
        dots = static_cast<int>(getPaperWidth(ui->edtPaperWidth->text().toFloat()));
        if (dots > PAPER_WIDTH_MAX_DOTS) {
            ui->edtPaperWidth->setText(QString::number(InchesShown() ? INCH_MAX : MM_MAX, 'g', 6));
            dots = PAPER_WIDTH_MAX_DOTS;
        } else if (dots < PAPER_WIDTH_MIN_DOTS) {
            // A field reading 0, or a width the refresh showed from an odd
            // stored value, would have the print server scale pages to a few
            // dots: the narrowest preset is the floor, as on the keypad.
            ui->edtPaperWidth->setText(QString::fromLatin1(InchesShown() ? kPaperWidths[0].Inches
                                                                         : kPaperWidths[0].Millimetres));
            dots = PAPER_WIDTH_MIN_DOTS;
        }
        ui->edtPaperWidth->setEnabled(true);
    } else {
        const PaperWidthPreset& preset =
            kPaperWidths[index >= 0 && index < PAPER_WIDTH_PRESETS ? index : PAPER_WIDTH_FALLBACK];
        ui->edtPaperWidth->setText(QString::fromLatin1(InchesShown() ? preset.Inches : preset.Millimetres));
        dots = preset.Dots;
        ui->edtPaperWidth->setEnabled(false);
    }
    const QString name = ui->edtPaperWidth->text();
    qInfo("[RIR][INFO]%s: * Set PaperWidth Dot = %d index = %d , Name : %s", "on_cmbPaperWidth_activated", dots, index,
          qUtf8Printable(name));
    SendPaperWidth(index, dots, name);
}

void dialog_main_ukt::run_keyboard_paperwidth()
{
    {
        numkeyDialog pad(this);
        pad.setLineEdit(ui->edtPaperWidth);
        pad.exec();
    }
    activateWindow();

    const QString typed = ui->edtPaperWidth->text();
    const float entered = typed.toFloat();
    float value = entered;
    qInfo("[RIR][INFO]%s:  1. Set PaperWidth Amount = %f\n", "run_keyboard_paperwidth", value);
    const bool inches = InchesShown();
    const float lowest = static_cast<float>(inches ? INCH_MIN : MM_MIN);
    const float highest = inches ? static_cast<float>(INCH_MAX) : MM_MAX_SHOWN;
    if (inches) {
        if (value < INCH_MIN)
            value = static_cast<float>(INCH_MIN);
        else if (value > INCH_MAX)
            value = static_cast<float>(INCH_MAX);
    } else {
        if (value < MM_MIN)
            value = static_cast<float>(MM_MIN);
        else if (value > MM_MAX)
            value = MM_MAX_SHOWN;
    }
    ui->edtPaperWidth->setText(QString::number(value, 'g', 6));
    if (value != entered)
        TellValueClamped(this, typed, QString::number(lowest, 'g', 6), QString::number(highest, 'g', 6),
                         ui->edtPaperWidth->text());
    qInfo("[RIR][INFO]%s: Set PaperWidth Amount = %f\n", "run_keyboard_paperwidth", value);

    const int dots = static_cast<int>(getPaperWidth(value));
    const QString name = ui->edtPaperWidth->text();
    qInfo("[RIR][INFO]%s: Set PaperWidth Dot = %d , Name : %s", "run_keyboard_paperwidth", dots, qUtf8Printable(name));
    SendPaperWidth(ui->cmbPaperWidth->currentIndex(), dots, name);
}

// ---- the refresh on activation ------------------------------------------------------------

void dialog_main_ukt::RefreshMediaTab()
{
    // Captions and lists first, so that they follow the current language.
    ui->strPrintQuality->setText(Gui(GUI_STR_QUALITY));
    FillList(ui->comboQuality, {10, 11, 12, 13});
    ui->strMedia->setText(Gui(GUI_STR_SENSOR));
    FillList(ui->comboMedia, {15, 16, 17});
    ui->strMediaType->setText(Gui(GUI_STR_MEDIA_TYPE));
    FillList(ui->comboMediaType, {22, 23, 24, 25, 20, 21, 26});
    ui->strLayout->setText(Gui(GUI_STR_SCALING));
    FillList(ui->comboLayout, {28, 29});
    ui->strLayout_2->setText(Gui(GUI_STR_PAPER_WIDTH));
    ui->cmbPaperWidth->clear();
    for (const PaperWidthPreset& preset : kPaperWidths)
        ui->cmbPaperWidth->addItem(QString::fromLatin1(InchesShown() ? preset.Inches : preset.Millimetres) +
                                   QLatin1Char(' ') + Gui(GUI_STR_WIDTH_UNIT));
    ui->cmbPaperWidth->addItem(Gui(GUI_STR_CUSTOM));
    ui->label_4->setText(Gui(GUI_STR_WIDTH_UNIT));
    ui->strCutting->setText(Gui(GUI_STR_CUTTER));
    FillList(ui->comboCutOpt, {35, 34, 36});
    ui->strAutoRotation->setText(Gui(GUI_STR_AUTO_ROTATION));
    FillList(ui->cmbAutoRotation, {39, 38});
    ui->checkUniDirection->setText(Gui(GUI_STR_UNIDIRECTIONAL));

    const _Printer_Settings_ settings = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    // A byte past the list would leave it blank: the tab's default is shown.
    if (settings.MediaType < ui->comboMedia->count()) {
        ui->comboMedia->setCurrentIndex(settings.MediaType);
    } else {
        qWarning("[RIR][WARN]%s: Printer Settings - Media Sensor (UKT) %d is invalid. change to %d!",
                 "on_tabWidget_currentChanged", settings.MediaType, PS_MEDIA_GAP);
        ui->comboMedia->setCurrentIndex(PS_MEDIA_GAP);
    }
    // Continuous media has no labels to measure: a length the print server
    // still holds from other media says nothing about it.
    if (settings.MediaType == PS_MEDIA_CONTINUOUS)
        ui->lblMediaInfo->setText(Gui(GUI_STR_CALIBRATION_NEEDS_LABELS));
    else
        ui->lblMediaInfo->setText(Gui(g_PtrCtrl->Mirror(&CTavoMirror::m_MediaInfo).LabelLength != 0
                                          ? GUI_STR_CALIBRATION_OK
                                          : GUI_STR_CALIBRATION_REQUIRED));
    if (settings.CutOption == PS_CUT_NONE)
        ui->comboCutOpt->setCurrentIndex(0);
    else if (settings.CutOption == PS_CUT_END_OF_JOB)
        ui->comboCutOpt->setCurrentIndex(2);
    else
        ui->comboCutOpt->setCurrentIndex(1);
    if (settings.PaperMaterial < 4) {
        qWarning("[RIR][WARN]%s: Printer Settings - PaperKinds (UKT) Material %d is invalid. change to 0!",
                 "on_tabWidget_currentChanged", settings.PaperMaterial - 4);
        ui->comboMediaType->setCurrentIndex(0);
    } else {
        ui->comboMediaType->setCurrentIndex(settings.PaperMaterial - 4);
    }
    ui->comboLayout->setCurrentIndex(settings.Layout != 0 ? 1 : 0);

    const int type = g_AppConfig.m_iPaperWidthType;
    ui->cmbPaperWidth->setCurrentIndex(type);
    float width = static_cast<float>(g_AppConfig.m_iUserPaperWidth / 300.0);
    if (!InchesShown())
        width = width * MM_PER_INCH;
    ui->edtPaperWidth->setEnabled(false);
    qInfo("[APP][INFO]%s:  PaperWidthType = %d width = %d -> %f", "on_tabWidget_currentChanged", type,
          g_AppConfig.m_iUserPaperWidth, width);
    if (type != PAPER_WIDTH_CUSTOM) {
        on_cmbPaperWidth_activated(type);
    } else {
        ui->edtPaperWidth->setEnabled(true);
        const QString& name = g_AppConfig.m_strPaperWidthName;
        qInfo("[APP][INFO]%s:  PRINT VER %d Len %d", "on_tabWidget_currentChanged", static_cast<int>(PRINT_OPT_KIND),
              static_cast<int>(name.size()));
        if (name.isEmpty()) {
            ui->edtPaperWidth->setText(QString::number(width, 'g', 6));
        } else {
            qInfo("[APP][INFO]%s:  PaperWidth Name = %s", "on_tabWidget_currentChanged", qUtf8Printable(name));
            const float stored = name.toFloat();
            if (InchesShown())
                qInfo("[APP][INFO]%s: EN: sPaperWidth = %f", "on_tabWidget_currentChanged", stored);
            else
                qInfo("[APP][INFO]%s: sPaperWidth = %f", "on_tabWidget_currentChanged", stored);
            const bool dotsValid = g_AppConfig.m_iUserPaperWidth >= PAPER_WIDTH_MIN_DOTS &&
                                   g_AppConfig.m_iUserPaperWidth <= PAPER_WIDTH_MAX_DOTS;
            const bool nameValid = InchesShown() ? stored >= STORED_INCH_MIN && stored <= STORED_INCH_MAX
                                                 : stored >= STORED_MM_MIN && stored <= STORED_MM_MAX;
            if (!dotsValid || !nameValid) {
                // In memory only: the files keep what the print server stored.
                g_AppConfig.m_iUserPaperWidth = PAPER_WIDTH_MAX_DOTS;
                g_AppConfig.m_strPaperWidthName =
                    QString::fromLatin1(InchesShown() ? kStoredInchFallback : kStoredMmFallback);
            }
            ui->edtPaperWidth->setText(g_AppConfig.m_strPaperWidthName);
        }
    }

    if (settings.AutoRotation < ui->cmbAutoRotation->count()) {
        ui->cmbAutoRotation->setCurrentIndex(settings.AutoRotation);
    } else {
        qWarning("[RIR][WARN]%s: Printer Settings - Auto Rotation (UKT) %d is invalid. change to 0!",
                 "on_tabWidget_currentChanged", settings.AutoRotation);
        ui->cmbAutoRotation->setCurrentIndex(0);
    }
    const int quality = settings.Quality & PS_QUALITY_MASK;
    switch (quality) {
    case PS_QUALITY_HIGH:
        ui->comboQuality->setCurrentIndex(0);
        qInfo("[RIR][INFO]%s:  High Selected %x", "on_tabWidget_currentChanged", quality);
        break;
    case PS_QUALITY_MEDIUM:
        ui->comboQuality->setCurrentIndex(1);
        qInfo("[RIR][INFO]%s:  Medium Selected %x", "on_tabWidget_currentChanged", quality);
        break;
    case PS_QUALITY_LOW:
        ui->comboQuality->setCurrentIndex(2);
        qInfo("[RIR][INFO]%s:  Low Selected %x", "on_tabWidget_currentChanged", quality);
        break;
    default:
        ui->comboQuality->setCurrentIndex(3);
        qInfo("[RIR][INFO]%s:  Draft Selected %x", "on_tabWidget_currentChanged", quality);
        break;
    }
    // A change of the box's state runs its handler, which sends the record
    // once with the value it already holds.
    ui->checkUniDirection->setChecked(settings.UniDirection != 0);
}
