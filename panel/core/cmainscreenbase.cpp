#include "cmainscreenbase.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QMutexLocker>
#include <QTimer>

#include "caption_fit.h"
#include "cdialog_password.h"
#include "cpaneltime.h"
#include "status_currency.h"
#include "usb_finders.h"
#include "panel_program.h"
#include "printer_test.h"
#include "sensor_test.h"
#include "setqadialog.h"

const char* const kPrintServerHost = "127.0.0.1";

namespace {

constexpr int WRITE_WAIT_MS = 3000;
// Paper states after which the media is measured again.
constexpr uint8_t PAPER_STATE_NORMAL = 1;
constexpr uint8_t PAPER_STATE_LOADED = 2;
// Printer state while the printer measures new media.
constexpr uint8_t PRINTER_STATE_MEASURING = 6;
// The printer state while it prints, as the driver sets it.
constexpr uint8_t PRINTER_STATE_PRINTING = 2;

// The main screen that created the printer link; one per program.
CMainScreenBase* s_pMainScreen = nullptr;

const char kInkBarStyle[] =
    "* {color: qlineargradient(spread:pad, x1:0 y1:0, x2:0 y2:1, stop:0 rgba(0,0,0,255), "
    "stop:1 rgba(255,255,255,255));background: qlineargradient( x1:0 y1:%1, x2:0 y2:1, stop:0 white, "
    "stop:1 %2);}";

constexpr int FEED_AMOUNT = 1000;
constexpr int FEED_AND_CUT_AMOUNT = 5000;
constexpr int FEED_MODE_FEED = 0;
constexpr int FEED_MODE_CUT = 1;

// The maintenance buttons every main screen with a button column has, by
// object name, and the one request each sends.
struct MaintenanceButton {
    const char* Name;
    void (*Call)(CTavoPrinter& link);
};
const MaintenanceButton kMaintenanceButtons[] = {
    {"btnHeadCleaning", [](CTavoPrinter& link) { link.HeadCleaning(); }},
    {"btnCheckPrinter", [](CTavoPrinter& link) { link.RecoverStatus(); }},
    {"btnFeed", [](CTavoPrinter& link) { link.FeedPaper(FEED_AMOUNT, FEED_MODE_FEED); }},
    {"btnEjectPaper", [](CTavoPrinter& link) { link.EjectPaper(); }},
    {"btnCutPaper", [](CTavoPrinter& link) { link.CutPaper(); }},
    {"btFeed_Cut", [](CTavoPrinter& link) { link.FeedPaper(FEED_AND_CUT_AMOUNT, FEED_MODE_CUT); }},
    {"btnPaperAlign", [](CTavoPrinter& link) { link.AlignPaper(); }},
    {"btnStopPrinting", [](CTavoPrinter& link) { link.StopPrinting(); }},
};

// Screens opened from a main screen by a service path.
constexpr Qt::WindowFlags kServiceScreenFlags = Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint;

}  // namespace

QString InkBarStyle(const QString& top, const char* colour)
{
    return QString::fromLatin1(kInkBarStyle).arg(top, QLatin1String(colour));
}

CMainScreenBase::CMainScreenBase() = default;

CMainScreenBase::~CMainScreenBase()
{
    if (s_pMainScreen == this)
        s_pMainScreen = nullptr;
    // The socket's last signals must not reach a screen that is going away.
    m_Socket.disconnect();
    m_Socket.abort();
}

CMainScreenBase* CMainScreenBase::MainScreen()
{
    return s_pMainScreen;
}

void CMainScreenBase::SendToMainScreen(const char* data, int len)
{
    if (s_pMainScreen != nullptr)
        s_pMainScreen->SendDataToPrinter(data, len);
}

CTavoPrinter* CMainScreenBase::CreatePrinterLink(QObject* screen, PrinterWriteCB writer)
{
    m_pScreen = screen;
    s_pMainScreen = this;
    CTavoPrinter* link = new CTavoPrinter(screen, PanelProgram().LinkProfile);
    g_PtrCtrl = link;
    link->SetWriteCB(writer);
    QObject::connect(link, &CTavoPrinter::sig_CallEvent, screen, [this](int event) {
        if (event == CMD_PANEL_TAKEN_OVER)
            LinkTakenOver();
    });
    link->start();
    return link;
}

void CMainScreenBase::ConnectPrintServer(QObject* screen)
{
    m_pScreen = screen;
    QObject::connect(&m_Socket, &QTcpSocket::connected, screen, [this] { slot_ConnectServer(); });
    QObject::connect(&m_Socket, &QTcpSocket::readyRead, screen, [this] { slot_readMessage(); });
    QObject::connect(&m_Socket, &QTcpSocket::disconnected, screen, [this] { slot_connectionClosedByServer(); });
    QObject::connect(&m_Socket, &QAbstractSocket::errorOccurred, screen, [this] { slot_error(); });
    // However the connection ends (refused, closed, or failed on a write
    // while it was still being made, when the error comes before the socket
    // is unconnected and no disconnected() follows), it ends here.
    QObject::connect(&m_Socket, &QAbstractSocket::stateChanged, screen, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            LinkDropped();
    });
    m_Socket.connectToHost(QString::fromLatin1(kPrintServerHost), PRINT_SERVER_PORT, QIODevice::ReadWrite,
                           QAbstractSocket::AnyIPProtocol);
}

void CMainScreenBase::SendDataToPrinter(const char* data, int len)
{
    // Once for each time the link goes down: the status poll goes on
    // meanwhile, and the strip over the screens says what is wrong.
    const bool report = !m_bNotOpenLogged;
    if (m_bReportNotConnected && !m_bConnected && report)
        qCritical("[APP][ERROR]%s:  Client is not Connected!", "SendDataToPrinter");
    // A refused or lost connection leaves the device open but unconnected.
    if (!m_Socket.isOpen() || m_Socket.state() == QAbstractSocket::UnconnectedState) {
        if (report)
            qCritical("[APP][ERROR]%s:  Client is not open", "SendDataToPrinter");
        m_bNotOpenLogged = true;
        return;
    }
    QMutexLocker lock(&m_WriteMutex);
    m_Socket.write(data, len);
    m_Socket.flush();
    m_Socket.waitForBytesWritten(WRITE_WAIT_MS);
}

// ---- what a screen does on the link ----------------------------------------

void CMainScreenBase::StartStatusPoll()
{
    QTimer::singleShot(CPanelTime::Ms(STATUS_POLL_MS), m_pScreen, [this] { PollPrinterStatus(); });
}

void CMainScreenBase::PollPrinterStatus()
{
    if (g_PtrCtrl != nullptr)
        SendStatusPoll();
    StartStatusPoll();
}

void CMainScreenBase::SendStatusPoll()
{
    g_PtrCtrl->GetStatus1();
    if (g_PtrCtrl->Mirror(&CTavoMirror::m_IFSettings).SettingStatus == IFACE_SETTING_BUSY)
        g_PtrCtrl->GetIFSettings();
}

void CMainScreenBase::RequestFirstSettings()
{
    m_bFwVersionShown = 0;
    if (g_PtrCtrl != nullptr) {
        // A printer met again may have started anew with its default width.
        g_PtrCtrl->EditMirror([](CTavoMirror& m) { m.m_iPaperWidthMeasure = WIDTH_NOT_MEASURED; });
        g_PtrCtrl->GetFwVersion();
        g_PtrCtrl->GetIFSettings();
        g_PtrCtrl->GetPrinterSettings();
        g_PtrCtrl->GetMediaInfo();
    }
    // A connection made again while the retries of the last one still run
    // keeps those.
    if (m_bFwRetryArmed)
        return;
    m_bFwRetryArmed = true;
    QTimer::singleShot(CPanelTime::Ms(FW_VERSION_RETRY_MS), m_pScreen, [this] { RetryFwVersion(); });
}

void CMainScreenBase::RetryFwVersion()
{
    if (m_bFwVersionShown == 1) {
        m_bFwRetryArmed = false;
        qInfo("[APP][INFO]%s: End INIT Settings", "timercb_InitSettings");
        return;
    }
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->GetFwVersion();
    QTimer::singleShot(CPanelTime::Ms(FW_VERSION_RETRY_MS), m_pScreen, [this] { RetryFwVersion(); });
}

void CMainScreenBase::TakeStatusReply(const _GetStatus2Body_& body)
{
    // Every media reply from now on carries the width just measured.
    if (m_StatusBody.PrinterState == PRINTER_STATE_MEASURING && body.PrinterState != PRINTER_STATE_MEASURING &&
        g_PtrCtrl != nullptr) {
        g_PtrCtrl->EditMirror([](CTavoMirror& m) {
            if (m.m_iPaperWidthMeasure == WIDTH_NOT_MEASURED)
                m.m_iPaperWidthMeasure = WIDTH_MEASURE_ENDED;
        });
    }
    if (body.PaperState != m_StatusBody.PaperState &&
        (body.PaperState == PAPER_STATE_NORMAL || body.PaperState == PAPER_STATE_LOADED)) {
        qInfo("[APP][INFO]%s: Status Changed %d -> %d", "update_printer_status", m_StatusBody.PaperState,
              body.PaperState);
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->GetMediaInfo();
    } else if (m_StatusBody.PrinterState == PRINTER_STATE_MEASURING && body.PrinterState != PRINTER_STATE_MEASURING) {
        // New paper is measured after it is seen (its width among the
        // rest): what the paper state's change brought was the old media's.
        if (g_PtrCtrl != nullptr)
            g_PtrCtrl->GetMediaInfo();
    }
    TrackWasteReprint(body);
    m_StatusBody = body;
}

void CMainScreenBase::TrackWasteReprint(const _GetStatus2Body_& body)
{
    // A page cut short (an open cover stops the page under the pen) is cut
    // off as waste and printed again from its start, paper and ink spent
    // twice; the status reply counts such pages of the job. When the count
    // rises, the strip says so while the printer prints again. A cover
    // opened after a page's last pass spoils nothing and says nothing.
    if (body.WastePages > m_StatusBody.WastePages)
        m_bWasteCut = true;
    const bool printing = body.PrinterState == PRINTER_STATE_PRINTING;
    const bool reprinting = printing && (m_bReprinting || m_bWasteCut);
    if (printing)
        m_bWasteCut = false;
    if (reprinting == m_bReprinting)
        return;
    m_bReprinting = reprinting;
    if (reprinting)
        qInfo("[APP][INFO]%s: a page cut short was cut off as waste and is printed again (%u this job)",
              "TakeStatusReply", body.WastePages);
    ShowNotice(reprinting ? WasteReprintText() : QString());
}

void CMainScreenBase::ShowNotice(const QString& text)
{
    if (text.isEmpty() && m_pNotice == nullptr)
        return;
    if (m_pNotice == nullptr) {
        m_pNotice.reset(new CLinkNotice);
        QObject::connect(m_pNotice.get(), &CLinkNotice::takeBack, m_pNotice.get(), [this] { TakePrinterBack(); });
    }
    m_pNotice->ShowText(text, m_LinkState == LINK_TAKEN_OVER);
}

int CMainScreenBase::ConnectMaintenanceButtons(QWidget* form)
{
    int connected = 0;
    for (const MaintenanceButton& button : kMaintenanceButtons) {
        QAbstractButton* widget = form->findChild<QAbstractButton*>(QLatin1String(button.Name));
        if (widget == nullptr)
            continue;
        auto call = button.Call;
        QObject::connect(widget, &QAbstractButton::clicked, form, [call] {
            if (g_PtrCtrl != nullptr)
                call(*g_PtrCtrl);
        });
        ++connected;
    }
    return connected;
}

bool CMainScreenBase::FindDevFile()
{
    return WorkDirHoldsDevFile();
}

bool CMainScreenBase::FindusbDevFile()
{
    return StickHoldsDevFile();
}

void CMainScreenBase::RunServiceScreen(QDialog& screen)
{
    screen.setWindowFlags(kServiceScreenFlags);
    screen.setModal(true);
    screen.exec();
}

void CMainScreenBase::RunAccessCodeEntry(QWidget* screen)
{
    g_iServiceMenu_show = SERVICE_MENU_NONE;
    g_devmenu_show = false;
    {
        CDialog_password password(nullptr);
        password.exec();
    }
    if (g_iServiceMenu_show == SERVICE_MENU_SENSOR) {
        sensor_test service(screen);
        RunServiceScreen(service);
    } else if (g_iServiceMenu_show == SERVICE_MENU_QA) {
        setQaDialog service(screen);
        RunServiceScreen(service);
    } else if (g_devmenu_show) {
        qInfo("[APP][INFO]%s: Start Test Dialog..", "mousePressEvent");
        printer_test hub(screen);
        RunServiceScreen(hub);
    }
}

// ---- socket ---------------------------------------------------------------------

void CMainScreenBase::slot_ConnectServer()
{
    m_bConnected = 1;
    m_bNotOpenLogged = false;
    SetLinkState(LINK_UP);
    OnPrintServerConnected();
}

void CMainScreenBase::slot_error()
{
    qCritical("[APP][ERROR]%s: !!!!!!!!!!!!!!!!!!!!  TCP SOCKET ERROR !!!!!!!!!!!!!!!!!!!!", "slot_error");
}

void CMainScreenBase::slot_readMessage()
{
    if (!m_bConnected) {
        qCritical("[APP][ERROR]%s: Printer Server do not connected!!", "slot_readMessage");
        return;
    }
    const QByteArray bytes = m_Socket.readAll();
    if (bytes.isEmpty()) {
        qCritical("[APP][ERROR]%s: Data len is %d ", "slot_readMessage", 0);
        return;
    }
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->parser_add(bytes);
}

void CMainScreenBase::slot_connectionClosedByServer()
{
    qInfo("[APP][INFO]%s: DISCONNECTED FROM PRINTER SERVER", "slot_connectionClosedByServer");
    m_Socket.close();
    m_bConnected = 0;
    LinkDropped();
}

// ---- a link without a print server ----------------------------------------------

QString CMainScreenBase::LinkNoticeText() const
{
    return m_pNotice != nullptr && m_pNotice->isVisible() ? m_pNotice->text() : QString();
}

void CMainScreenBase::LinkDropped()
{
    if (m_LinkState == LINK_TAKEN_OVER)
        return;
    m_bConnected = 0;
    if (m_LinkState != LINK_LOST)
        SetLinkState(LINK_LOST);
    if (m_bReconnectPending)
        return;
    m_bReconnectPending = true;
    QTimer::singleShot(CPanelTime::Ms(RECONNECT_MS), m_pScreen, [this] { Reconnect(); });
}

void CMainScreenBase::Reconnect()
{
    m_bReconnectPending = false;
    if (m_LinkState != LINK_LOST)
        return;
    if (g_PtrCtrl != nullptr && g_PtrCtrl->TakenOver()) {
        LinkTakenOver();
        return;
    }
    // The old connection's last frames are parsed first: one of them may be
    // the notice that another panel has the port now.
    if (g_PtrCtrl != nullptr && g_PtrCtrl->ParsePending()) {
        LinkDropped();
        return;
    }
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->Restart();
    qInfo("[APP][INFO]%s: connecting to the print server again", "Reconnect");
    m_Socket.abort();
    m_Socket.connectToHost(QString::fromLatin1(kPrintServerHost), PRINT_SERVER_PORT, QIODevice::ReadWrite,
                           QAbstractSocket::AnyIPProtocol);
}

void CMainScreenBase::LinkTakenOver()
{
    if (m_LinkState == LINK_TAKEN_OVER)
        return;
    qWarning("[APP][WARN]%s: another panel took the printer over; this panel stays off the port",
             "LinkTakenOver");
    SetLinkState(LINK_TAKEN_OVER);
    m_bConnected = 0;
    m_Socket.abort();
}

void CMainScreenBase::TakePrinterBack()
{
    if (m_LinkState != LINK_TAKEN_OVER)
        return;
    qInfo("[APP][INFO]%s: the operator takes the printer back from the other panel", "TakePrinterBack");
    SetLinkState(LINK_CONNECTING);
    // Nothing of the stream the other panel ended is left to parse.
    if (g_PtrCtrl != nullptr)
        g_PtrCtrl->Restart();
    m_Socket.abort();
    m_Socket.connectToHost(QString::fromLatin1(kPrintServerHost), PRINT_SERVER_PORT, QIODevice::ReadWrite,
                           QAbstractSocket::AnyIPProtocol);
}

void CMainScreenBase::SetLinkState(PrintServerLink state)
{
    m_LinkState = state;
    const QString text = LinkStateText(state);
    if (text.isEmpty()) {
        if (state == LINK_UP && g_PtrCtrl != nullptr)
            SetStatusRepliesCurrent(*g_PtrCtrl, true);
        ShowNotice(QString());
        return;
    }
    m_StatusBody = _GetStatus2Body_{};
    // What the printer does next comes with the next connection.
    m_bWasteCut = false;
    m_bReprinting = false;
    if (g_PtrCtrl != nullptr)
        SetStatusRepliesCurrent(*g_PtrCtrl, false);
    ShowNotice(text);
    ShowLinkDown(text);
}

void CMainScreenBase::ShowLinkDown(const QString& text)
{
    if (m_pScreen == nullptr)
        return;
    if (auto* printer = m_pScreen->findChild<QLabel*>(QStringLiteral("lbl_PrinterStatus"))) {
        printer->setText(text);
        FitCaption(printer);
    }
    for (const char* name : {"lbl_InkStatus", "lbl_PaperStatus"}) {
        if (auto* line = m_pScreen->findChild<QLabel*>(QLatin1String(name)))
            line->clear();
    }
}
