// The Ukt screen's system tab: serial number and firmware line, the firmware
// upgrade from a USB stick, power saving, language and their defaults, and
// the slots of the controls the constructor hides (clock, save logs,
// developer menu).
//
// The upgrade only names the file: the print server copies it and runs the
// update. Its answer is never read, so the screen shows its fixed 100-step
// progress whatever happens and leaves the firmware button disabled.
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>

#include <cstring>

#include "caption_fit.h"
#include "cpaneltime.h"
#include "cuilanguage.h"
#include "dialog_main_ukt.h"
#include "message_box.h"
#include "printer_test.h"
#include "protocol_devsub.h"
#include "screen_shade.h"
#include "settings_app.h"
#include "stick_actions.h"
#include "tavo_path.h"
#include "timesetdialog.h"
#include "ui_dialog_main_ukt.h"
#include "uktlistener.h"
#include "usb_finders.h"

namespace {

// Texts of gui_str_table.
constexpr unsigned int TEXT_PRESS_OK_TO_UPGRADE = 55;
constexpr unsigned int TEXT_FW_NAME_FIELDS = 56;
constexpr unsigned int TEXT_FW_NAME_EDITION = 57;
constexpr unsigned int TEXT_NO_FILE_OR_USB = 58;
constexpr unsigned int TEXT_INSERT_USB = 59;
constexpr unsigned int TEXT_USB_NOT_FOUND = 60;
constexpr unsigned int PRINTER_STATE_UPDATING_FW = 11;

const char kConfirmStyle[] = "QLabel{min-width: 600px;height: 450px;} QPushButton{width: 100px;height: 70px;}";
const char kConfirmText[] = "<font size = 15><div>%1</div> <div> %2 </div></font>";

const char kFwPattern[] = "*.tvfw";
const char kFwEdition[] = "an";
constexpr int FW_NAME_FIELDS = 3;
constexpr int FW_PROGRESS_STEPS = 100;
constexpr qint64 FW_PROGRESS_STEP_MS = 1000;
constexpr int32_t FW_VENDOR = 2;
// The record's text fields are zero-terminated: one byte less than each
// field's size is left for the text. The version field is 20 bytes on the
// wire, whatever padding follows it.
constexpr int FW_PATH_MAX_BYTES = static_cast<int>(sizeof(_Usb_FW_Version_::strFwFilePath)) - 1;
constexpr int FW_VERSION_MAX_BYTES = 20 - 1;

// Power-saving entries and their SleepModeTime in minutes; OFF never sleeps.
constexpr uint16_t kSleepMinutes[] = {1, 3, 5, 15, 30, 60, 120, SETTINGS_SLEEP_NEVER};
constexpr int SLEEP_ENTRY_COUNT = static_cast<int>(sizeof kSleepMinutes / sizeof kSleepMinutes[0]);
constexpr int SLEEP_DEFAULT_ENTRY = 5;   // "60"

// Each language's entry is at its index, Korean's "한국어" (1) among them.
constexpr int LANGUAGE_DEFAULT = 0;
const char kKoreanEntry[] = "한국어";

// The serial number follows "sn:" in the factory text.
constexpr int SERIAL_PREFIX_LENGTH = 3;

void ShowText(unsigned int id)
{
    RunStyledMessage(LargeBoxText(CUILanguage::get_gui_str(id)));
}

void RestartIdleTimer()
{
    if (g_Uktlistener != nullptr)
        g_Uktlistener->StartPowerSaveMode();
}

void SendPrinterSettings()
{
    const _Printer_Settings_ settings = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    g_PtrCtrl->SetPrinterSettings(&settings);
}

void SetSleepMinutes(uint16_t minutes)
{
    g_PtrCtrl->EditMirror([minutes](CTavoMirror& mirror) { mirror.m_PrinterSettings.SleepModeTime = minutes; });
}

// "20200722001" -> "2020-07-22_001"; a shorter field gives a shorter text.
QString FirmwareVersionText(const QString& field)
{
    qDebug() << " FW Current Date : " << field.left(8);
    qDebug() << " FW Current Ver : " << field.mid(8, 3);
    return field.mid(0, 4) + QLatin1Char('-') + field.mid(4, 2) + QLatin1Char('-') + field.mid(6, 2) +
           QLatin1Char('_') + field.mid(8, 3);
}

}  // namespace

// ---- stick searches -------------------------------------------------------------------

int dialog_main_ukt::Find_UpgradeFile(QString& path)
{
    QString mountPoint;
    QStringList files;
    const UsbMountWalk walk = WalkUsbMounts([&](const QString& mount) {
        files = UsbFolderFiles(mount, QString::fromLatin1(kFwPattern));
        mountPoint = mount;
        return !files.isEmpty();
    });
    if (!walk.bStopped)
        return walk.iSticks > 0 ? 0 : -1;
    path = mountPoint + QLatin1Char('/') + files.first();
    qInfo("[APP][INFO]%s:  FileName : %s", "Find_UpgradeFile", qPrintable(files.first()));
    qInfo("[APP][INFO]%s:  Full FileName : %s", "Find_UpgradeFile", qPrintable(path));
    qInfo("[RIR][INFO]%s: tvfw file Count = %d", "Find_UpgradeFile", files.size());
    return files.size();
}

int dialog_main_ukt::Get_UsbPath(QString& path)
{
    return GetUsbPath(path);
}

int dialog_main_ukt::Find_UpgradeScripFile(QString& path)
{
    const UsbMountWalk walk = FindStickUpdateScript(path, "Find_UpgradeScripFile", Qt::CaseSensitive);
    if (walk.bStopped)
        return 1;
    return walk.iSticks > 0 ? 0 : -1;
}

// ---- firmware upgrade --------------------------------------------------------------------

void dialog_main_ukt::on_btnFWUpgrade_clicked()
{
    const char* const fn = "on_btnFWUpgrade_clicked";
    ui->btnFWUpgrade->setEnabled(false);
    auto refuse = [this](unsigned int text) {
        ShowText(text);
        ui->btnFWUpgrade->setEnabled(true);
    };

    QString path;
    if (Find_UpgradeFile(path) != 1) {
        refuse(TEXT_NO_FILE_OR_USB);
        return;
    }
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    qInfo("[APP][INFO]%s:  return data1 %s", fn, qPrintable(path));
    qInfo("[APP][INFO]%s:  return data2 %s", fn, qPrintable(name));

    const QString confirm =
        QString::fromLatin1(kConfirmText).arg(CUILanguage::get_gui_str(TEXT_PRESS_OK_TO_UPGRADE), name);
    StyledBox how;
    how.style = kConfirmStyle;
    how.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    if (RunStyledMessage(confirm, how) != QMessageBox::Ok) {
        ui->btnFWUpgrade->setEnabled(true);
        return;
    }

    const QStringList fields = name.split(QLatin1Char('_'));
    if (fields.size() < FW_NAME_FIELDS) {
        refuse(TEXT_FW_NAME_FIELDS);
        return;
    }
    const QString version = FirmwareVersionText(fields.at(1));
    qInfo("[APP][INFO]%s:  File FW Version %s", fn, qPrintable(version));
    if (!fields.at(2).contains(QLatin1String(kFwEdition))) {
        refuse(TEXT_FW_NAME_EDITION);
        return;
    }
    // The print server opens exactly the path it is sent: a path cut to fit
    // would name another file, so one that does not fit is refused.
    const QByteArray pathBytes = path.toUtf8();
    const QByteArray versionBytes = version.toUtf8();
    if (pathBytes.size() > FW_PATH_MAX_BYTES || versionBytes.size() > FW_VERSION_MAX_BYTES) {
        qWarning("[APP][ERROR]%s: FW file path (%d bytes) or version (%d bytes) does not fit", fn,
                 pathBytes.size(), versionBytes.size());
        refuse(TEXT_FW_NAME_FIELDS);
        return;
    }

    _Usb_FW_Version_ request{};
    std::memcpy(request.strFwFilePath, pathBytes.constData(), static_cast<size_t>(pathBytes.size()));
    std::memcpy(request.strFWVersion, versionBytes.constData(), static_cast<size_t>(versionBytes.size()));
    request.Vendor = FW_VENDOR;
    g_PtrCtrl->UpdateUsbStorFwUpgrade(request);

    // The print server does not report its progress: a fixed time, in which
    // no touch reaches the screen but timers and the socket are served.
    {
        // The screen's buttons take no touch meanwhile: they are veiled.
        CScreenShade shade(this);
        QProgressDialog progress(this);
        progress.setCancelButton(nullptr);
        progress.setLabelText(CUILanguage::get_caption_str(CAPTION_FW_UPDATING));
        progress.setRange(0, FW_PROGRESS_STEPS);
        progress.setValue(0);
        progress.setModal(true);
        progress.show();
        for (int i = 0; i < FW_PROGRESS_STEPS; ++i) {
            progress.setValue(i);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            QThread::msleep(static_cast<unsigned long>(CPanelTime::Ms(FW_PROGRESS_STEP_MS)));
            qInfo("[APP][INFO]%s: FW Upgrading ... %d", fn, i + 1);
        }
    }
    ui->lbl_PrinterStatus->setText(CUILanguage::get_gui_str(GUI_STR_PRINTER) + QLatin1Char(' ') +
                                   CUILanguage::get_printer_sts_str(PRINTER_STATE_UPDATING_FW));
    // The button stays disabled: the printer restarts after the update.
}

// ---- power saving, language, defaults ---------------------------------------------------

void dialog_main_ukt::on_comboPowerSaving_activated(int index)
{
    if (index >= 0 && index < SLEEP_ENTRY_COUNT)
        SetSleepMinutes(kSleepMinutes[index]);
    qInfo("[APP][INFO]%s:  g_PtrCtrl->m_PrinterSettings.SleepModeTime = %d", "on_comboPowerSaving_activated",
          g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime);
    SendPrinterSettings();
    RestartIdleTimer();
}

void dialog_main_ukt::on_cmbLanguage_currentIndexChanged(int index)
{
    qInfo("[RIR][INFO]%s: Language : %d", "on_cmbLanguage_currentIndexChanged", index);
    const int language = index >= 0 && index < UI_LANGUAGE_COUNT ? index : LANGUAGE_DEFAULT;
    // Reload first: the print server writes keys of the same files (the
    // label length, the printer settings), which a plain save would undo.
    g_AppConfig.Settings_update([language](settings_app& s) { s.m_iLanguage = language; });
    update_languagetab();
}

void dialog_main_ukt::update_languagetab()
{
    ShowCaptions();
    ui->strPrinterSn->setText(CUILanguage::get_gui_str(GUI_STR_SERIAL_NUMBER));
    ui->lblUpdateDateDesc->setText(CUILanguage::get_gui_str(GUI_STR_FW_VERSION));
    ui->strPowerSaving->setText(CUILanguage::get_gui_str(GUI_STR_POWER_SAVING));
    ui->lblLanguage->setText(CUILanguage::get_gui_str(GUI_STR_LANGUAGE));
    ui->strPowerSaving_2->setText(CUILanguage::get_caption_str(CAPTION_MINUTES));
    ui->comboPowerSaving->setItemText(SLEEP_ENTRY_COUNT - 1, CUILanguage::get_caption_str(CAPTION_SLEEP_OFF));
    for (QWidget* caption : {ui->strPrinterSn, ui->lblUpdateDateDesc, ui->strPowerSaving, ui->lblLanguage,
                             ui->strPowerSaving_2})
        FitCaption(caption);
}

void dialog_main_ukt::on_btnDefaultSystem_clicked()
{
    qInfo("[APP][INFO]%s: System Default Button Start", "on_btnDefaultSystem_clicked");
    ui->comboPowerSaving->setCurrentIndex(SLEEP_DEFAULT_ENTRY);
    SetSleepMinutes(kSleepMinutes[SLEEP_DEFAULT_ENTRY]);
    ui->cmbLanguage->setCurrentIndex(LANGUAGE_DEFAULT);
    g_AppConfig.Settings_update([](settings_app& s) { s.m_iLanguage = LANGUAGE_DEFAULT; });
    update_languagetab();
    SendPrinterSettings();
    RestartIdleTimer();
}

void dialog_main_ukt::ShowStoredLanguage()
{
    // The form lists every language but Korean, whose screens the tables
    // give all the same.
    if (ui->cmbLanguage->findText(QString::fromUtf8(kKoreanEntry)) < 0)
        ui->cmbLanguage->insertItem(UI_LANG_KOREAN, QString::fromUtf8(kKoreanEntry));
    const int language = g_AppConfig.m_iLanguage;
    ui->cmbLanguage->setCurrentIndex(language >= 0 && language < UI_LANGUAGE_COUNT ? language : LANGUAGE_DEFAULT);
}

void dialog_main_ukt::RefreshSystemTab()
{
    update_languagetab();
    if (g_PtrCtrl != nullptr) {
        const uint16_t minutes = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime;
        for (int entry = 0; entry < SLEEP_ENTRY_COUNT; ++entry) {
            if (kSleepMinutes[entry] == minutes)
                ui->comboPowerSaving->setCurrentIndex(entry);
        }
    }
    ui->strPrinterSn_2->setText(g_AppConfig.SerialText().mid(SERIAL_PREFIX_LENGTH));
}

// ---- hidden controls ---------------------------------------------------------------------

void dialog_main_ukt::on_btnTimeSettings_clicked()
{
    timesetdialog clock(this);
    RunServiceScreen(clock);
}

void dialog_main_ukt::on_btnSaveLog_clicked()
{
    ui->btnSaveLog->setEnabled(false);
    const auto refuse = [](StickMissing why, const char*) {
        ShowText(why == StickMissing::NotFound ? TEXT_USB_NOT_FOUND : TEXT_INSERT_USB);
    };
    if (!LogSaveStickReady(refuse))
        return;
    // Stored at once: a flag held only in memory would be lost by the next
    // reload of the settings (every tab change reloads them).
    g_AppConfig.Settings_update([](settings_app& s) { s.m_iLogoEnabled = 1; });
    // The print server finds the stick itself; the path is not sent.
    SendDevSub(DevSub_SaveLog);
}

void dialog_main_ukt::on_pushButton_clicked()
{
    printer_test hub(this);
    RunServiceScreen(hub);
}
