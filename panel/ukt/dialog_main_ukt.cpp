#include "cuilanguage.h"
#include "dialog_main_ukt.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "caption_fit.h"
#include "protocol_devsub.h"
#include "settings_app.h"
#include "touch_area.h"
#include "ui_dialog_main_ukt.h"
#include "uktlistener.h"

dialog_main_ukt* g_ukt_me = nullptr;

namespace {

const char kJobCountsAtStart[] = "0 / 0";
const char kBkgImageTab[] = ":/resimg/VK-R200_UI_BKG.png";
const char kBkgOtherTabs[] = ":/resimg/VK-R200_UI_WH_BKG.png";

// The progress bar while no job is counted.
constexpr int JOB_BAR_IDLE_MAX = 10;

// The sensor request: sub-command 18 and a zero word.
constexpr int SENSOR_REQUEST_BYTES = 16;

}  // namespace

void SendDataToPrinterCB_UKT(const char* data, int len)
{
    CMainScreenBase::SendToMainScreen(data, len);
}

dialog_main_ukt::dialog_main_ukt(QWidget* listener) : QWidget(nullptr), ui(new Ui::dialog_main_ukt)
{
    Q_INIT_RESOURCE(panel_ukt);
    m_bReportNotConnected = true;
    // Before the form: the listener then sees every child the form adds.
    if (listener != nullptr)
        installEventFilter(listener);
    ui->setupUi(this);
    g_ukt_me = this;
    BindNetworkBlock();
    StyleTabs();

    ui->lbl_PaperStatus->setText(CUILanguage::get_caption_str(CAPTION_PAPER_CHECKING));
    ui->lbl_PrinterStatus->setText(CUILanguage::get_caption_str(CAPTION_PRINTER_CHECKING));
    // The form's line is a sample, not this printer's firmware: the line
    // waits for the print server's answer.
    ui->lblUpdateDate_2->clear();
    ui->pushButton->hide();
    ui->lblC->show();
    ui->lblM->show();
    ui->lblY->show();
    // Runs the tab-change handler once, before the printer link exists.
    ui->tabWidget->setCurrentIndex(UKT_TAB_IMAGE);

    CTavoPrinter* link = CreatePrinterLink(this, SendDataToPrinterCB_UKT);
    connect(link, &CTavoPrinter::sig_CallEvent, this, &dialog_main_ukt::slot_printer_event);

    // Until the printer-settings reply comes, the idle time is the one stored
    // in the settings (minutes on this screen).
    g_PtrCtrl->EditMirror([](CTavoMirror& mirror) {
        mirror.m_PrinterSettings.SleepModeTime = static_cast<uint16_t>(g_AppConfig.m_SleepTime);
    });
    if (UktListener* idle = qobject_cast<UktListener*>(listener))
        idle->StartPowerSaveMode();

    ConnectPrintServer(this);

    // Widgets this edition does not use.
    for (QWidget* unused : {static_cast<QWidget*>(ui->groupMargin), static_cast<QWidget*>(ui->label_6),
                            static_cast<QWidget*>(ui->label_10), static_cast<QWidget*>(ui->label_11),
                            static_cast<QWidget*>(ui->label_13), static_cast<QWidget*>(ui->edtTopM),
                            static_cast<QWidget*>(ui->edtRightM), static_cast<QWidget*>(ui->edtLeftM),
                            static_cast<QWidget*>(ui->edtBottomM), static_cast<QWidget*>(ui->checkBox),
                            static_cast<QWidget*>(ui->btnSaveLog)})
        unused->hide();
    ui->edtRightMargin->hide();
    ui->lblRightMargin->hide();
    connect(ui->edtPaperWidth, &vorelLineEdit::clicked, this, &dialog_main_ukt::run_keyboard_paperwidth);
    InitImageTab();
    ConnectOffsetsTab();
    ConnectAlignmentTab();

    m_BkgImageTab.load(QString::fromLatin1(kBkgImageTab));
    m_BkgOtherTabs.load(QString::fromLatin1(kBkgOtherTabs));

    m_bUncapOnInstallInk = 1;
    ui->btnTimeSettings->hide();
    ui->lblPrintJobSts->setText(QString::fromLatin1(kJobCountsAtStart));
    ui->progressBar_JobSts->setMaximum(JOB_BAR_IDLE_MAX);
    ui->progressBar_JobSts->setValue(0);

    // The network block of the system tab.
    for (QWidget* unused : {static_cast<QWidget*>(ui->lblIP_5), static_cast<QWidget*>(ui->lblIP),
                            static_cast<QWidget*>(ui->lblIP_2), static_cast<QWidget*>(ui->lblIP_3),
                            static_cast<QWidget*>(ui->lblIP_4), static_cast<QWidget*>(ui->lblDns),
                            static_cast<QWidget*>(ui->cmbAdaptor), static_cast<QWidget*>(ui->btnDhcp),
                            static_cast<QWidget*>(ui->edtIP), static_cast<QWidget*>(ui->edtSubnet),
                            static_cast<QWidget*>(ui->edtGateway), static_cast<QWidget*>(ui->edtDns),
                            static_cast<QWidget*>(ui->btnSaveLog), static_cast<QWidget*>(ui->checkBox)})
        unused->hide();

    ShowStoredLanguage();

    ui->btnSave_2->hide();
    // The form's places are fixed: small fields and lists get touch areas
    // beside them, and captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
    qInfo("[APP][INFO]%s:  Finished Init", "dialog_main_ukt");
}

dialog_main_ukt::~dialog_main_ukt()
{
    qInfo("[APP][INFO]%s: end", "~dialog_main_ukt");
    if (g_ukt_me == this)
        g_ukt_me = nullptr;
    delete ui;
}

// ---- the link ---------------------------------------------------------------------

void dialog_main_ukt::OnPrintServerConnected()
{
    qInfo("[RIR][INFO]%s: Connected Local TCP Server!", "slot_ConnectServer");
    init_printer_settings();
    // The poll only runs once the connection has been made.
    StartStatusPoll();
}

void dialog_main_ukt::init_printer_settings()
{
    qInfo("[APP][INFO]%s: Start init_printer_settings()", "init_printer_settings");
    RequestFirstSettings();
}

void dialog_main_ukt::timercb_InitSettings()
{
    RetryFwVersion();
}

void dialog_main_ukt::timer_update_printer_status()
{
    PollPrinterStatus();
}

void dialog_main_ukt::SendStatusPoll()
{
    g_PtrCtrl->GetStatus1();
    g_PtrCtrl->GetJobStatus();
    if (g_PtrCtrl->Mirror(&CTavoMirror::m_IFSettings).SettingStatus == IFACE_SETTING_BUSY)
        g_PtrCtrl->GetIFSettings();

    // One sensor request at a time: the next goes out once a device reply has
    // come, and that reply's first value (the service station's home sensor)
    // chooses what Install Ink asks for.
    _DevSub_SensorReply_ request{};
    request.SubCmd = DevSub_GetSensor;
    if (bFirst) {
        g_PtrCtrl->DevCmd(&request, SENSOR_REQUEST_BYTES);
        bFirst = 0;
    } else if (g_PtrCtrl->ReplyFlag.exchange(0) != 0) {
        g_PtrCtrl->DevCmd(&request, SENSOR_REQUEST_BYTES);
        const uint16_t home = g_PtrCtrl->Mirror(&CTavoMirror::m_LastSensor).iValues[0];
        m_bUncapOnInstallInk = home != 0 ? 0 : 1;
    }
}

void dialog_main_ukt::slot_printer_event(int iEvt)
{
    if (iEvt < static_cast<int>(CMD_GETSTATUS1) || iEvt > static_cast<int>(CMD_GET_FWVERSION))
        return;
    switch (iEvt) {
    case CMD_GETSTATUS1: {
        const _GetStatus2Body_ body = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
        update_printer_status(&body);
        break;
    }
    case CMD_GET_PRINTER_SETTINGS:
        qInfo("[APP][INFO]%s: Arrived CMD_GET_PRINTER_SETTINGS", "slot_printer_event");
        break;
    case CMD_GET_JOBSTATUS:
        ShowJobStatus();
        break;
    case CMD_GET_FWVERSION:
        qInfo("[APP][INFO]%s: Set UI FW Version", "slot_printer_event");
        ShowFirmwareLine();
        m_bFwVersionShown = 1;
        break;
    default:
        break;
    }
}

void dialog_main_ukt::ShowFirmwareLine()
{
    const QString version = QString::fromLatin1(g_PtrCtrl->FwVersionText());
    const int vendor = g_PtrCtrl->Mirror(&CTavoMirror::m_iServerVendor);
    // One pass: a "%2" inside the version text stays as it is.
    ui->lblUpdateDate_2->setText(CUILanguage::get_caption_str(CAPTION_FW_LINE).arg(version, QString::number(vendor)));
    FitCaption(ui->lblUpdateDate_2);
}

void dialog_main_ukt::WaitPrintTimer()
{
    if (m_iWaitMode == UKT_WAIT_HEAD_CLEANING)
        EndHeadCleaningWait();
    else
        EndAlignWait();
    m_iWaitMode = UKT_WAIT_NONE;
}

void dialog_main_ukt::EndHeadCleaningWait()
{
    ui->btnHeadCleaning->setEnabled(true);
    // Nothing else saves these two: take them from the mirror, so that
    // what goes back is the printer's own, never a stale value.
    g_PtrCtrl->EditMirror([this](CTavoMirror& mirror) {
        _Printer_Settings_& settings = mirror.m_PrinterSettings;
        m_iSavedCutOption = settings.CutOption;
        m_iSavedMediaSensor = settings.MediaType;
        settings.CutOption = static_cast<uint8_t>(m_iSavedCutOption);
        settings.MediaType = static_cast<uint8_t>(m_iSavedMediaSensor);
        settings.AutoRotation = static_cast<uint8_t>(m_iSavedAutoRotation);
    });
    const _Printer_Settings_ settings = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    g_PtrCtrl->SetPrinterSettings(&settings);
}

void dialog_main_ukt::EndAlignWait()
{
    ui->btnPrintAlign->setEnabled(true);
    g_PtrCtrl->EditMirror([this](CTavoMirror& mirror) {
        mirror.m_PrinterSettings.AutoRotation = static_cast<uint8_t>(m_iSavedAutoRotation);
    });
    const _Printer_Settings_ settings = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings);
    g_PtrCtrl->SetPrinterSettings(&settings);
    // Left on, the print server would keep dropping the quality bits of every page.
    _AlignModeConfig_ off{};
    off.AlignMode = 0;
    g_PtrCtrl->SetAlignMode(off);
}

// ---- tabs ---------------------------------------------------------------------------

void dialog_main_ukt::on_tabWidget_currentChanged(int index)
{
    // Every tab shows what is saved, not an edit left unsaved; the words
    // outside the tabs follow the language saved.
    g_AppConfig.Settings_load();
    ShowCaptions();
    // Leaving the alignment tab: the print server gets the stored alignment
    // back, whatever was tried there without saving.
    if (pre_idx == UKT_TAB_ALIGNMENT && index != UKT_TAB_ALIGNMENT)
        SendStoredAlignment();
    switch (index) {
    case UKT_TAB_MEDIA:
        RefreshMediaTab();
        break;
    case UKT_TAB_SYSTEM:
        RefreshSystemTab();
        m_NetworkBlock.Refresh();
        break;
    case UKT_TAB_OFFSETS:
        RefreshOffsetsTab();
        break;
    case UKT_TAB_ALIGNMENT:
        RefreshAlignmentTab();
        break;
    case UKT_TAB_HELP:
        RefreshHelpTab();
        break;
    default:
        // The counters follow the job-status replies; the image tab keeps
        // what it shows.
        break;
    }
    // The refresh may have put longer texts (another language) in place.
    FitCaptions(ui->tabWidget->widget(index));
    qInfo("[APP][INFO]%s: End Function (Index = %d)", "on_tabWidget_currentChanged", index);
    pre_idx = index;
}

// ---- painting and the hidden corner --------------------------------------------

void dialog_main_ukt::paintEvent(QPaintEvent* event)
{
    const QPixmap& background = ui->tabWidget->currentIndex() == UKT_TAB_IMAGE ? m_BkgImageTab : m_BkgOtherTabs;
    if (!background.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, background);
    }
    QWidget::paintEvent(event);
}

void dialog_main_ukt::mousePressEvent(QMouseEvent* event)
{
    // Round half up, as the press arrives in fractions on a touch screen.
    const int x = static_cast<int>(std::floor(event->localPos().x() + 0.5));
    const int y = static_cast<int>(std::floor(event->localPos().y() + 0.5));
    if (x <= UKT_CORNER_MAX_X && y <= UKT_CORNER_MAX_Y) {
        ++s_m_cnt;
        if (s_m_cnt >= UKT_CORNER_PRESSES) {
            s_m_cnt = 0;
            RunAccessCodeEntry(this);
        }
    }
    QWidget::mousePressEvent(event);
}
