#include "widget.h"
#include "ui_widget.h"

#include <QCheckBox>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstring>
#include <utility>

#include "caption_fit.h"
#include "cdialog_menu.h"
#include "cdialog_password.h"
#include "picture_captions.h"
#include "printer_test.h"
#include "protocol_printer.h"
#include "touch_area.h"

Widget* g_me = nullptr;

namespace {

constexpr int TAB_IMAGE = 1;
constexpr int TAB_MARGINS = 2;
constexpr int TAB_QUALITY = 3;
constexpr int TAB_MEDIA = 4;
constexpr int TAB_SYSTEM = 5;
constexpr int INK_STATE_NORMAL = 1;
constexpr uint32_t FULL_PERCENT = 100;
// Below this level (in percent) the gauge says "Near Empty".
constexpr uint32_t NEAR_EMPTY_PERCENT = 5;
constexpr int SENSOR_REQUEST_BYTES = 16;

const char kPaperChecking[] = "PAPER : checking...";
const char kPrinterChecking[] = "PRINTER : checking...";
const char kPaperPrefix[] = "PAPER : ";
const char kPrinterPrefix[] = "PRINTER : ";
const char kFwLine[] = "FW Build Date : %1 (%2)";
const char kInkNearEmpty[] = "<font color:red> Near Empty </font>";
const char kInkLevel[] = "<font color:black> %1% </font>";
const char kImageBackground[] = ":/resimg/VK-R200_UI_BKG.png";
const char kBackground[] = ":/resimg/VK-R200_UI_BKG_2.png";
// The tab widget's style sheet makes every widget of the pages transparent,
// which leaves a plain button and a check box's indicator without a face:
// the MENU button and the check boxes get their own.
const char kMenuButtonStyle[] =
    "QPushButton{background-color: rgb(31, 47, 70); border: none; border-radius: 10px; color: white; "
    "font: bold 18pt;} QPushButton:pressed{background-color: rgb(52, 74, 104);}";
const char kCheckBoxStyle[] =
    "QCheckBox::indicator:unchecked{image: url(:/checkbox2.png);}"
    "QCheckBox::indicator:checked{image: url(:/checkbox1.png);}";

// The lowest of the three ink levels, each counted full above 100; 0 while
// the ink state is not normal.
uint32_t LowestInkLevel(const _GetStatus2Body_& body)
{
    if (body.InkState != INK_STATE_NORMAL)
        return 0;
    uint32_t level = FULL_PERCENT;
    for (uint32_t percent : body.InkPercent)
        level = std::min(level, std::min(percent, FULL_PERCENT));
    return level;
}

}  // namespace

void SendDataToPrinterCB(const char* data, int len)
{
    CMainScreenBase::SendToMainScreen(data, len);
}

Widget::Widget(QWidget* listener) : QWidget(nullptr), ui(new Ui::Widget)
{
    Q_INIT_RESOURCE(panel_classic);
    if (listener != nullptr)
        installEventFilter(listener);
    ui->setupUi(this);
    BindNetworkBlock();
    qInfo("[APP][INFO]%s: Application initialization..........", "Widget");
    g_me = this;

    ui->lbl_PaperStatus->setText(QString::fromLatin1(kPaperChecking));
    ui->lbl_PrinterStatus->setText(QString::fromLatin1(kPrinterChecking));
    ui->pushButton->hide();
    ui->lblC->show();
    ui->lblM->show();
    ui->lblY->show();
    ui->tabWidget->setCurrentIndex(TAB_IMAGE);
    ConnectMaintenanceButtons(this);
    InitImageTab();
    connect(ui->edtTopM, &vorelLineEdit::clicked, this, &Widget::run_keyboard_lineEdit1);
    connect(ui->edtBottomM, &vorelLineEdit::clicked, this, &Widget::run_keyboard_lineEdit3);
    connect(ui->edtLeftM, &vorelLineEdit::clicked, this, &Widget::run_keyboard_lineEdit4);

    CTavoPrinter* link = CreatePrinterLink(this, SendDataToPrinterCB);
    connect(link, &CTavoPrinter::sig_CallEvent, this, &Widget::slot_printer_event);
    // A log save ends with the print server's answer.
    connect(link, &CTavoPrinter::sig_SaveLogResult, this, [this] { ui->btnSaveLog->setEnabled(true); });

    ConnectPrintServer(this);
    StartStatusPoll();

    m_ImageBackground.load(QString::fromLatin1(kImageBackground));
    m_Background.load(QString::fromLatin1(kBackground));
    m_iInstallInk = 1;

    // The pictures the buttons share with the Ukt screen hold no words: each
    // button's word, in the panel's language, lies over its picture.
    SetMainScreenPictureCaptions(this);

    ui->btnMenu->setStyleSheet(QString::fromLatin1(kMenuButtonStyle));
    for (QCheckBox* box : {ui->checkUniDirection, ui->checkBox})
        box->setStyleSheet(QString::fromLatin1(kCheckBoxStyle));
    // Small fields, lists and boxes keep their places with touch areas beside
    // them; captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
    qInfo("[APP][INFO]%s:  Finished Init", "Widget");
}

Widget::~Widget()
{
    qInfo("[APP][INFO]%s: end", "~Widget");
    if (g_me == this)
        g_me = nullptr;
    delete ui;
}

void Widget::OnPrintServerConnected()
{
    init_printer_settings();
}

void Widget::init_printer_settings()
{
    RequestFirstSettings();
}

void Widget::timercb_InitSettings()
{
    RetryFwVersion();
}

void Widget::timer_update_printer_status()
{
    PollPrinterStatus();
}

void Widget::SendStatusPoll()
{
    CMainScreenBase::SendStatusPoll();
    // The sensor request alternates with its reply. The reply flag is the
    // link's one flag for every device reply, so any device reply (also one
    // a service screen asked for) lets the next sensor request go; service
    // screens wait on their own reply counts, which this leaves alone.
    bool ask = !m_bSensorAsked;
    if (m_bSensorAsked && g_PtrCtrl->ReplyFlag.load() != 0) {
        g_PtrCtrl->ReplyFlag.store(0);
        const _DevSub_SensorReply_ sensor = g_PtrCtrl->Mirror(&CTavoMirror::m_LastSensor);
        m_iInstallInk = sensor.iValues[0] != 0 ? 0 : 1;
        ask = true;
    }
    if (ask) {
        uint8_t request[SENSOR_REQUEST_BYTES] = {};
        const int32_t sub = DevSub_GetSensor;
        std::memcpy(request, &sub, sizeof sub);
        g_PtrCtrl->DevCmd(request, sizeof request);
        m_bSensorAsked = true;
    }
}

void Widget::slot_printer_event(int iEvt)
{
    switch (iEvt) {
    case CMD_GETSTATUS1: {
        const _GetStatus2Body_ body = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
        update_printer_status(&body);
        break;
    }
    case CMD_GET_MEDIAINFO:
        // New media, measured: the tab on show says what is loaded now.
        if (ui->tabWidget->currentIndex() == TAB_MEDIA)
            ShowMediaWidth();
        break;
    case CMD_GET_PRINTER_SETTINGS:
        qInfo("[APP][INFO]%s: Arrived CMD_GET_PRINTER_SETTINGS", "slot_printer_event");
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

void Widget::ShowFirmwareLine()
{
    const QString version = QString::fromLatin1(g_PtrCtrl->FwVersionText());
    // One pass: a "%2" inside the version text stays as it is.
    ui->lblUpdateDate_2->setText(
        QString::fromLatin1(kFwLine).arg(version, QString::number(g_PtrCtrl->FwVersionWord())));
    FitCaption(ui->lblUpdateDate_2);
}

void Widget::update_printer_status(const _GetStatus2Body_* body)
{
    if (g_me == nullptr || body == nullptr)
        return;
    TakeStatusReply(*body);

    ui->lbl_PaperStatus->setText(QString::fromLatin1(kPaperPrefix) + get_paperstatus_str(body->PaperState));
    const QString printer =
        QString::fromLatin1(kPrinterPrefix) + get_printerstatus_line(body->PrinterState, body->ErrorBits, body->LostCopies);
    ui->lbl_PrinterStatus->setText(printer);
    FitCaption(ui->lbl_PaperStatus);
    FitCaption(ui->lbl_PrinterStatus);

    ShowInkLevel(*body);
}

void Widget::ShowInkLevel(const _GetStatus2Body_& body)
{
    // Bars and number show the lowest level: the pen is changed as a whole,
    // and the print server reports that level in all three.
    const uint32_t level = LowestInkLevel(body);
    const QString top = QString::number(1.0 - level / 100.0, 'f', 2);
    const std::pair<QLabel*, const char*> bars[] = {{ui->lblC, "cyan"}, {ui->lblM, "magenta"}, {ui->lblY, "yellow"}};
    for (const auto& bar : bars) {
        bar.first->setText(QString());
        bar.first->setStyleSheet(InkBarStyle(top, bar.second));
    }
    const bool nearEmpty = level < NEAR_EMPTY_PERCENT;
    if (nearEmpty)
        ui->lblInk->setText(QString::fromLatin1(kInkNearEmpty));
    else
        ui->lblInk->setText(QString::fromLatin1(kInkLevel).arg(level));
    // The rich text's colour attribute is not one the label knows: the
    // label's palette colours the warning.
    QPalette palette = ui->lblInk->palette();
    palette.setColor(QPalette::WindowText, nearEmpty ? Qt::red : Qt::black);
    ui->lblInk->setPalette(palette);
}

// ---- buttons ----------------------------------------------------------------------

void Widget::on_btnInstallInk_clicked()
{
    g_PtrCtrl->CartridgeChange(m_iInstallInk != 0 ? 0 : 1);
}

void Widget::on_btnPause_clicked()
{
    g_PtrCtrl->DoPausePrinting(g_PtrCtrl->PausedFlag.load() != 0 ? 0 : 1);
}

void Widget::on_btnMenu_clicked()
{
    {
        CDialog_Menu menu(this);
        menu.exec();
    }
    if (g_devmenu_show) {
        ui->pushButton->setEnabled(true);
        ui->pushButton->show();
    }
}

void Widget::on_pushButton_clicked()
{
    printer_test hub(this);
    RunServiceScreen(hub);
}

// ---- background ---------------------------------------------------------------------

void Widget::on_tabWidget_currentChanged(int index)
{
    // The tab widget and its pages are transparent: the picture behind them
    // changes with the tab.
    update();
    // The form's first page is set up before the link exists.
    if (g_PtrCtrl == nullptr)
        return;
    switch (index) {
    case TAB_MARGINS:
        ShowMargins();
        break;
    case TAB_QUALITY:
        ShowQuality();
        break;
    case TAB_MEDIA:
        ShowMedia();
        break;
    case TAB_SYSTEM:
        ShowSystem();
        m_NetworkBlock.Refresh();
        break;
    default:
        break;
    }
}

void Widget::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, ui->tabWidget->currentIndex() == TAB_IMAGE ? m_ImageBackground : m_Background);
    }
    QWidget::paintEvent(event);
}
