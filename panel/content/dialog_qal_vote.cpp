/*
 * The ballot edition's main window. The constructor registers the window as g_qal_me, creates the
 * printer link (whose frames go to the main screen through SendDataToPrinterCBQal), connects to
 * the print server and starts the status poll. slot_printer_event handles each reply the link
 * reports. A status reply is copied from the printer mirror and passed to update_printer_status,
 * which stores it, redraws the ink gauges, the status lines and the summary line, and applies the
 * printing rule to the menu buttons. A firmware-version reply replaces the stored firmware line.
 * Presses in the lower left corner feed a file-wide counter that opens the access-code entry.
 */
#include "dialog_qal_vote.h"

#include <QMouseEvent>

#include <utility>

#include "caption_fit.h"
#include "cdialog_menu.h"
#include "cmainscreenbase.h"
#include "dialog_qal_menu.h"
#include "protocol_printer.h"
#include "settings_app.h"
#include "touch_area.h"
#include "ui_dialog_qal_vote.h"

// The live main window. Only the constructor sets it, and only the destructor of the same instance
// clears it. update_printer_status draws nothing while it is null.
Dialog_qal_vote* g_qal_me = nullptr;

namespace {

// These are the values of the reply's PrinterState, InkState and PaperState fields that this
// window tests. The texts come from the get_*status_str helpers.
constexpr uint8_t STATE_PRINTING = 2;
constexpr uint8_t STATE_ERROR = 4;            // the error bits say why
constexpr uint8_t STATE_NO_PAPER = 5;
constexpr uint8_t STATE_COVER_OPEN = 7;
constexpr uint8_t INK_NORMAL = 1;
constexpr uint8_t INK_EMPTY = 2;
constexpr uint8_t INK_INSTALL_FAILED = 3;
constexpr uint8_t PAPER_NONE = 0;
constexpr uint8_t PAPER_NEAR_EMPTY = 5;
// A stored version longer than this is a whole line of its own.
constexpr int FW_PREFIXED_MAX = 24;

// Placeholder lines shown from construction until the first status reply replaces them.
const char kInkChecking[] = "잉크     : 검사 중...";
const char kPaperChecking[] = "용지     : 검사 중...";
const char kPrinterChecking[] = "발급기    : 검사 중...";
const char kInkPrefix[] = "잉크      : ";
const char kPaperPrefix[] = "용지      : ";
const char kPrinterPrefix[] = "발급기     : ";
const char kFwPrefix[] = "FW Build Date : ";
const char kUpdateDateStyle[] = "QLabel{background-color: rgba(0, 0, 0, 0%);}";
const char kBigAlertStyle[] = "QLabel{background-color : white; color:red;}";
const char kBigNormalStyle[] = "QLabel{background-color : white; color:black;}";
// The gauge caption. %1 takes the whole percent, so 57 shows as " 57% ".
const char kGaugeLevel[] = "<font color:black> %1% </font>";
const char kGaugeEmpty[] = "<font color:red> E </font>";

// The counter is file-wide, so it is shared by all instances. It keeps counting until it reaches
// CORNER_PRESSES.
int s_m_cnt = 0;   // presses in the hidden corner since the last dialog

// The summary line turns red when the operator has to do something.
bool NeedsOperator(const _GetStatus2Body_& body)
{
    // The line turns red for a printer that is in error, out of paper or has its cover open, for
    // ink that is empty or failed to install, and for paper that is gone or near empty. Printing
    // and all other states stay black.
    return body.PrinterState == STATE_ERROR || body.PrinterState == STATE_NO_PAPER ||
           body.PrinterState == STATE_COVER_OPEN || body.InkState == INK_EMPTY ||
           body.InkState == INK_INSTALL_FAILED || body.PaperState == PAPER_NONE ||
           body.PaperState == PAPER_NEAR_EMPTY;
}

}  // namespace

void SendDataToPrinterCBQal(const char* data, int len)
{
    // Hands the link's frame to the main screen base unchanged.
    CMainScreenBase::SendToMainScreen(data, len);
}

Dialog_qal_vote::Dialog_qal_vote(QWidget* parent) : QDialog(parent), ui(new Ui::Dialog_qal_vote)
{
    // Registers the edition's resources before the form loads images from them.
    Q_INIT_RESOURCE(panel_qalvote);
    ui->setupUi(this);
    m_bFwVersionShown = 0;
    // Set before the link and the poll start, because update_printer_status ignores replies while
    // g_qal_me is null.
    g_qal_me = this;

    ui->lbl_InkStatus->setText(QString::fromUtf8(kInkChecking));
    ui->lbl_PaperStatus->setText(QString::fromUtf8(kPaperChecking));
    ui->lbl_PrinterStatus->setText(QString::fromUtf8(kPrinterChecking));
    ui->lblUpdateDate->setStyleSheet(QString::fromLatin1(kUpdateDateStyle));

    // The link reports each reply as sig_CallEvent with its command code, and slot_printer_event
    // dispatches on that code.
    CTavoPrinter* link = CreatePrinterLink(this, SendDataToPrinterCBQal);
    connect(link, &CTavoPrinter::sig_CallEvent, this, &Dialog_qal_vote::slot_printer_event);
    ConnectPrintServer(this);
    StartStatusPoll();

    // The stored version shows at once. ShowFirmwareReplyLine overwrites it when the print server
    // answers.
    ShowStoredFirmwareLine();
    ui->btnFWUpdate->setVisible(true);
    SetUpMenuButtons();
    // Small controls keep their places with touch areas beside them, and
    // captions that would be cut are fitted.
    WidenHitAreas(this);
    FitCaptions(this);
}

Dialog_qal_vote::~Dialog_qal_vote()
{
    // Clears the global only while it still points at this window, so another window's
    // registration is not undone.
    if (g_qal_me == this)
        g_qal_me = nullptr;
    delete ui;
}

int Dialog_qal_vote::CornerPressCount()
{
    return s_m_cnt;
}

void Dialog_qal_vote::ShowStoredFirmwareLine()
{
    // Reloads the firmware information from the settings store before m_strFWVersion is read.
    g_AppConfig.FWInfo_load();
    const QString& version = g_AppConfig.m_strFWVersion;
    // A version of up to 24 characters gets the "FW Build Date : " prefix. A longer stored text,
    // for example one of 30 characters, replaces the whole line as it stands.
    if (version.size() <= FW_PREFIXED_MAX)
        ui->lblUpdateDate->setText(QString::fromLatin1(kFwPrefix) + version);
    else
        ui->lblUpdateDate->setText(version);
}

// ---- link ---------------------------------------------------------------------

void Dialog_qal_vote::OnPrintServerConnected()
{
    init_printer_settings();
}

void Dialog_qal_vote::init_printer_settings()
{
    RequestFirstSettings();
}

void Dialog_qal_vote::timercb_InitSettings()
{
    RetryFwVersion();
}

void Dialog_qal_vote::timer_update_printer_status()
{
    PollPrinterStatus();
}

void Dialog_qal_vote::slot_printer_event(int iEvt)
{
    switch (iEvt) {
    case CMD_GETSTATUS1: {
        // Declared as a value, so the update works on a copy of the mirror's reply.
        const _GetStatus2Body_ body = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
        update_printer_status(&body);
        break;
    }
    // Settings replies are only logged here.
    case CMD_GET_IF_SETTINGS:
        qInfo("[APP][INFO]%s: End CMD_GET_IF_SETTINGS", "slot_printer_event");
        break;
    case CMD_GET_PRINTER_SETTINGS:
        qInfo("[APP][INFO]%s: Arrived CMD_GET_PRINTER_SETTINGS", "slot_printer_event");
        break;
    case CMD_GET_FWVERSION:
        qInfo("[APP][INFO]%s: Set UI FW Version", "slot_printer_event");
        ShowFirmwareReplyLine();
        // Records that the print server's version has replaced the stored one.
        m_bFwVersionShown = 1;
        break;
    default:
        break;
    }
}

// ---- status -------------------------------------------------------------------

void Dialog_qal_vote::update_printer_status(const _GetStatus2Body_* body)
{
    if (g_qal_me == nullptr || body == nullptr)
        return;
    // The reply is stored before any label changes, so the base's status copy is current first.
    TakeStatusReply(*body);
    ShowInkGauges(*body);

    ui->lbl_InkStatus->setText(QString::fromUtf8(kInkPrefix) + get_inkstatus_str(body->InkState));
    ui->lbl_PaperStatus->setText(QString::fromUtf8(kPaperPrefix) + get_paperstatus_str(body->PaperState));
    QString printer = QString::fromUtf8(kPrinterPrefix);
    // Error codes are added only when the state is error and some bit is set. An error state with
    // no bits shows the plain state text.
    if (body->ErrorBits != 0 && body->PrinterState == STATE_ERROR) {
        printer += get_printerstatus_str(STATE_ERROR) + QLatin1Char('(') +
                   get_errorcodes_str(static_cast<int>(body->ErrorBits)) + QLatin1Char(')');
    } else {
        printer += get_printerstatus_str(body->PrinterState);
    }
    ui->lbl_PrinterStatus->setText(printer);
    // Each line is fitted after its text changes, so long texts are not cut.
    for (QWidget* line : {ui->lbl_InkStatus, ui->lbl_PaperStatus, ui->lbl_PrinterStatus})
        FitCaption(line);

    ShowSummaryLine(*body);
    ApplyPrintingButtonRule(body->PrinterState == STATE_PRINTING);
}

void Dialog_qal_vote::ShowInkGauges(const _GetStatus2Body_& body)
{
    const std::pair<QLabel*, const char*> gauges[] = {{ui->lblC, "cyan"}, {ui->lblM, "magenta"}, {ui->lblY, "yellow"}};
    for (int i = 0; i < 3; ++i) {
        // top is the empty part of the bar, from 0 (full) to 1 (empty). It stays 1 unless the ink
        // state is normal.
        double top = 1.0;
        if (body.InkState == INK_NORMAL) {
            // Single precision on purpose: 1 % comes out just under 1 and
            // shows as empty, as the pen reports it.
            const float fraction = static_cast<float>(body.InkPercent[i]) / 100.0F;
            // A percentage over 100 draws a full bar. A value of 40 gives top 0.60.
            top = fraction > 1.0F ? 0.0 : 1.0 - fraction;
        }
        QLabel* gauge = gauges[i].first;
        // top is passed to the style as text with two decimals, for example "0.60".
        gauge->setStyleSheet(InkBarStyle(QString::number(top, 'f', 2), gauges[i].second));
        const double level = (1.0 - top) * 100.0;
        // A level below 1, or an ink state other than normal, shows E. Otherwise the level is cut
        // to a whole number.
        if (level >= 1.0 && body.InkState == INK_NORMAL)
            gauge->setText(QString::fromLatin1(kGaugeLevel).arg(static_cast<int>(level)));
        else
            gauge->setText(QString::fromLatin1(kGaugeEmpty));
    }
}

void Dialog_qal_vote::ShowLinkDown(const QString& text)
{
    // The base handles the link-down state first. The summary line then shows the same text in the
    // alert style.
    CMainScreenBase::ShowLinkDown(text);
    ui->lblStatus_Big->setStyleSheet(QString::fromLatin1(kBigAlertStyle));
    ui->lblStatus_Big->setText(text);
    FitCaption(ui->lblStatus_Big);
}

void Dialog_qal_vote::ShowSummaryLine(const _GetStatus2Body_& body)
{
    ui->lblStatus_Big->setStyleSheet(QString::fromLatin1(NeedsOperator(body) ? kBigAlertStyle : kBigNormalStyle));
    ui->lblStatus_Big->setText(get_printerstatus_str_2(body.PrinterState, body.InkState, body.PaperState));
    FitCaption(ui->lblStatus_Big);
}

// ---- buttons ------------------------------------------------------------------

void Dialog_qal_vote::on_btnFWUpdate_clicked()
{
    // Both menus run modally on the stack and return once they are closed.
    CDialog_Menu menu(this);
    menu.exec();
}

void Dialog_qal_vote::on_btnMenu_clicked()
{
    dialog_qal_menu menu(this);
    menu.exec();
}

// ---- hidden corner --------------------------------------------------------------

void Dialog_qal_vote::mousePressEvent(QMouseEvent* event)
{
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    qDebug("[RIR]%s:  %d %d", "mousePressEvent", x, y);

    // Only presses in the corner count. A press elsewhere does not reset the counter.
    if (x <= CORNER_MAX_X && y >= CORNER_MIN_Y)
        ++s_m_cnt;
    // The counter is reset before the dialog runs, so a fresh count starts after it.
    if (s_m_cnt >= CORNER_PRESSES) {
        s_m_cnt = 0;
        RunAccessCodeEntry(this);
    }
    // The press still goes on to QDialog's own handling.
    QDialog::mousePressEvent(event);
}
