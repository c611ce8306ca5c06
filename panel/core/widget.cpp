/*
 * Builds the standard main screen: it sets up the form, puts Korean captions over it when Korean
 * is chosen, opens the printer link and starts the base's status poll. Each printer reply arrives
 * in slot_printer_event as a command code. The handler copies one record out of the link's mirror
 * (g_PtrCtrl->Mirror) and redraws the status lines, the ink bars, the network line or the firmware
 * line. g_me names the live screen for SendDataToPrinterCB and the status path. A file-wide
 * counter of presses in the lower left corner opens the access-code entry.
 */
#include "widget.h"

#include <QDir>
#include <QFontMetrics>
#include <QFile>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <utility>

#include "cdialog_menu.h"
#include "cdialog_password.h"
#include "dialog_demo_menu.h"
#include "dialog_vyxvotelogo.h"
#include "cuilanguage.h"
#include "imagedialog.h"
#include "korean_captions.h"
#include "printer_test.h"
#include "protocol_printer.h"
#include "settings_app.h"
#include "tavo_path.h"
#include "ui_widget.h"

// Set by the constructor; the destructor clears it only while it still names that screen, so a
// newer screen's pointer survives an older one's destruction. update_printer_status does nothing
// while it is null.
Widget* g_me = nullptr;

namespace {

// With this vendor function value the logo dialog opens during construction and its button stays;
// with any other value the button is hidden.
constexpr int VENDORFUNC_VYXTA_LOGO = 3;
// Font of the status lines in the form, and the least the printer line is
// shrunk to when a long error list would not fit the status box.
constexpr int STATUS_LINE_POINTS = 15;
// FitPrinterLine measures 15 down to 9 points; the loop ends at 8 without measuring, so 8 is used
// whether or not the text then fits.
constexpr int STATUS_LINE_MIN_POINTS = 8;

// CartridgeChange's argument: 1 for the Install ink button, 0 for Change ink.
constexpr int CARTRIDGE_INSTALL = 1;
constexpr int CARTRIDGE_CHANGE = 0;

// Texts of the status lines, in English and, with Korean chosen, in Korean.
struct MainTexts {
    // The fields are UTF-8 C strings read through Text(); both tables below fill them by position,
    // so a new field must go at the same place in each.
    const char* inkChecking;
    const char* paperChecking;
    const char* printerChecking;
    const char* fwChecking;
    const char* inkPrefix;
    const char* paperPrefix;
    const char* printerPrefix;
    // %1 takes the firmware version text and %2 the server vendor number (ShowFirmwareLine).
    const char* fwLine;
    const char* netStation;
    const char* netAccessPoint;
    const char* netEthernet;
    const char* netNothing;
    // Appended after the station address while the interface setting is busy or has failed.
    const char* netSetting;
    const char* netError;
    // Rich text for the ink line; %1 takes the lowest of the three ink percentages.
    const char* inkEmpty;
    const char* inkLevel;
};
const MainTexts kEnglish = {
    "INK : checking...",
    "PAPER : checking...",
    "PRINTER : checking...",
    "FW Build Date : Checking...",
    "INK     : ",
    "PAPER : ",
    "PRINTER : ",
    "FW Build Date : %1 (%2)",
    "Network Adaptor : WiFi (Station)",
    "Network Adaptor : WiFi (AP) : ",
    "Network Adaptor : Ethernet (USB)",
    "Network Adaptor : Nothing",
    "setting...",
    "Error",
    "<font color:red> Empty </font>",
    "<font color:black> %1% </font>",
};
const MainTexts kKorean = {
    "잉크 : 확인 중...",
    "용지 : 확인 중...",
    "프린터 : 확인 중...",
    "펌웨어 빌드 날짜 : 확인 중...",
    "잉크 : ",
    "용지 : ",
    "프린터 : ",
    "펌웨어 빌드 날짜 : %1 (%2)",
    "네트워크 : WiFi (스테이션)",
    "네트워크 : WiFi (AP) : ",
    "네트워크 : 이더넷 (USB)",
    "네트워크 : 없음",
    "설정 중...",
    "오류",
    "<font color:red> 없음 </font>",
    "<font color:black> %1% </font>",
};

// KoreanScreens() is asked at every call, so each redraw uses whichever language is chosen at that
// moment.
const MainTexts& Texts()
{
    return KoreanScreens() ? kKorean : kEnglish;
}

// One pointer to member selects the same line in either table; Text(&MainTexts::netError), for
// example, gives "Error" or its Korean counterpart.
QString Text(const char* MainTexts::*text)
{
    return QString::fromUtf8(Texts().*text);
}

// The buttons' and boxes' words over the form's English.
void ShowKoreanCaptions(Ui::Widget* ui)
{
    // Called only from the constructor and only for Korean; otherwise the form's own English
    // captions stay.
    ui->btPharmacy->setText(QStringLiteral("맞춤\n메뉴"));
    ui->btImage->setText(QStringLiteral("이미지\n인쇄"));
    ui->btnMenu->setText(QStringLiteral("메뉴"));
    ui->groupBox->setTitle(QStringLiteral("상태"));
    ui->groupBox_2->setTitle(QStringLiteral("잉크 정보"));
    ui->groupBox_3->setTitle(QStringLiteral("제어"));
    ui->btnHeadCleaning->setText(KoreanCaption(CAPTION_CLEAN));
    // The shared caption holds a line break; on this button it is shown on one line.
    ui->btnInstallInk->setText(KoreanCaption(CAPTION_INSTALL_INK).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    ui->btnFeed->setText(KoreanCaption(CAPTION_FEED));
    ui->btnCutPaper->setText(KoreanCaption(CAPTION_CUT));
    ui->btnEjectPaper->setText(KoreanCaption(CAPTION_EJECT));
    ui->btnPaperAlign->setText(KoreanCaption(CAPTION_ALIGN_PAPER));
    ui->btnCheckPrinter->setText(QStringLiteral("프린터 점검"));
    ui->btnChangeInk->setText(QStringLiteral("잉크 교체"));
    ui->btnStopPrinting->setText(QStringLiteral("인쇄 중지"));
    ui->btFeed_Cut->setText(KoreanCaption(CAPTION_FEED_CUT));
    ui->btnInsertFrontCard->setText(QStringLiteral("앞으로 넣기"));
}

// A dynamic property that the form's style sheet matches on; ShowInkLevel sets it and re-polishes
// the label only when its value changes.
const char kInkEmptyProperty[] = "inkEmpty";

// Shared by every Widget. Presses outside the corner neither count nor reset it; it returns to
// zero only when it reaches CORNER_PRESSES.
int s_iCornerPresses = 0;

}  // namespace

// The printer link's write callback; each frame goes on through CMainScreenBase::SendToMainScreen.
void SendDataToPrinterCB(const char* data, int len)
{
    CMainScreenBase::SendToMainScreen(data, len);
}

Widget::Widget(QWidget* listener) : QWidget(nullptr), ui(new Ui::Widget)
{
    Q_INIT_RESOURCE(panel_core);
    // A null listener installs no filter.
    if (listener != nullptr)
        installEventFilter(listener);
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground, true);
    // The pictures lie behind their buttons so that a press reaches the button.
    ui->label->lower();
    ui->label_2->lower();
    // Wires the eight maintenance buttons shared with the base; the three cartridge and card
    // buttons below are this screen's own slots.
    ConnectMaintenanceButtons(this);

    qInfo("[APP][INFO]%s: Application initialization..........", "Widget");
    // Set before the link is created and the poll starts, so SendDataToPrinterCB finds this screen
    // from the first frame.
    g_me = this;

    if (KoreanScreens())
        ShowKoreanCaptions(ui);
    ui->lbl_InkStatus->setText(Text(&MainTexts::inkChecking));
    ui->lbl_PaperStatus->setText(Text(&MainTexts::paperChecking));
    ui->lbl_PrinterStatus->setText(Text(&MainTexts::printerChecking));
    // The test hub button stays hidden until the system menu leaves g_devmenu_show set
    // (on_btnMenu_clicked).
    ui->pushButton->hide();
    ui->lblUpdateDate->setText(Text(&MainTexts::fwChecking));
    ui->groupBox_2->show();
    ui->lblC->show();
    ui->lblM->show();
    ui->lblY->show();

    CTavoPrinter* link = CreatePrinterLink(this, SendDataToPrinterCB);
    // Every reply from the link reaches the screen through this signal as a command code.
    connect(link, &CTavoPrinter::sig_CallEvent, this, &Widget::slot_printer_event);

    ConnectPrintServer(this);
    StartStatusPoll();

    if (g_AppConfig.m_iVendorFunction == VENDORFUNC_VYXTA_LOGO) {
        dialog_vyxvotelogo logo(nullptr);
        // exec() blocks the constructor until the logo dialog closes, after the link and the poll
        // are already running.
        logo.exec();
    } else {
        ui->btnVyxLogo->hide();
    }

    qInfo("[APP][INFO]%s:  Finished Init", "Widget");
}

Widget::~Widget()
{
    if (g_me == this)
        g_me = nullptr;
    delete ui;
}

int Widget::CornerPressCount()
{
    // Presses counted towards the next access-code entry; it reads zero right after an entry
    // opens.
    return s_iCornerPresses;
}

void Widget::OnPrintServerConnected()
{
    // Runs once the base reports the print server connection; it sends the first requests.
    init_printer_settings();
}

void Widget::init_printer_settings()
{
    RequestFirstSettings();
}

void Widget::timercb_InitSettings()
{
    // Slot for the base's firmware-version retry timer.
    RetryFwVersion();
}

void Widget::timer_update_printer_status()
{
    // Slot for the base's status poll timer.
    PollPrinterStatus();
}

void Widget::slot_printer_event(int iEvt)
{
    switch (iEvt) {
    case CMD_GETSTATUS1: {
        // The handler works on a copy of the mirror's status reply, and update_printer_status
        // receives that copy's address.
        const _GetStatus2Body_ body = g_PtrCtrl->Mirror(&CTavoMirror::m_StatusReply);
        update_printer_status(&body);
        break;
    }
    case CMD_GET_IF_SETTINGS:
        qInfo("[APP][INFO]%s: Arrived CMD_GET_IF_SETTINGS", "slot_printer_event");
        ShowNetworkLine();
        qInfo("[APP][INFO]%s: End CMD_GET_IF_SETTINGS", "slot_printer_event");
        break;
    case CMD_GET_PRINTER_SETTINGS:
        qInfo("[APP][INFO]%s: Arrived CMD_GET_PRINTER_SETTINGS", "slot_printer_event");
        // The printer settings reply is only logged; nothing on this screen shows it.
        break;
    case CMD_GET_FWVERSION:
        qInfo("[APP][INFO]%s: Set UI FW Version", "slot_printer_event");
        ShowFirmwareLine();
        // Base member, set once the firmware line has been drawn.
        m_bFwVersionShown = 1;
        break;
    default:
        break;
    }
}

void Widget::ShowNetworkLine()
{
    const _Interface_Settings_ iface = g_PtrCtrl->Mirror(&CTavoMirror::m_IFSettings);
    const _Interface_WiFi_Extra_Settings_ wifi = g_PtrCtrl->Mirror(&CTavoMirror::m_WiFiSettings);
    // qstrnlen is bounded by the field's size, so a full field without a terminating zero is not
    // read past its end.
    const QString address = QString::fromLatin1(iface.IpAddress, qstrnlen(iface.IpAddress, sizeof iface.IpAddress));

    QString line;
    // In station mode the line shows the address and a state word. Any setting status other than
    // busy or failed leaves the word empty, and the line then ends with a space.
    if (iface.IfaceSelected == IFACE_WIFI && wifi.WiFiMode != WIFI_MODE_ACCESS_POINT) {
        qInfo("[APP][INFO]%s: status = %d, ip %s dhcp = %d", "slot_printer_event", iface.SettingStatus,
              qPrintable(address), iface.Dhcp);
        QString state;
        if (iface.SettingStatus == IFACE_SETTING_BUSY)
            state = Text(&MainTexts::netSetting);
        else if (iface.SettingStatus == IFACE_SETTING_FAILED)
            state = Text(&MainTexts::netError);
        line = Text(&MainTexts::netStation) + QLatin1Char(' ') + address + QLatin1Char(' ') + state;
    } else if (iface.IfaceSelected == IFACE_WIFI) {
        // In access point mode the line shows the SSID, read the same bounded way, instead of the
        // address.
        line = Text(&MainTexts::netAccessPoint) +
               QString::fromUtf8(wifi.WiFiSsid, qstrnlen(wifi.WiFiSsid, sizeof wifi.WiFiSsid));
    } else if (iface.IfaceSelected == IFACE_ETHERNET) {
        line = Text(&MainTexts::netEthernet);
    } else {
        // Any interface value other than Wi-Fi or Ethernet shows "Nothing".
        line = Text(&MainTexts::netNothing);
    }
    ui->lblWiFiStatus->setText(line);
}

void Widget::ShowFirmwareLine()
{
    const QString version = QString::fromLatin1(g_PtrCtrl->FwVersionText());
    const int vendor = g_PtrCtrl->Mirror(&CTavoMirror::m_iServerVendor);
    // One pass: a "%2" inside the version text stays as it is.
    ui->lblUpdateDate->setText(Text(&MainTexts::fwLine).arg(version, QString::number(vendor)));
}

void Widget::update_printer_status(const _GetStatus2Body_* body)
{
    if (g_me == nullptr || body == nullptr)
        return;
    // Hands the body to the base before the lines are redrawn.
    TakeStatusReply(*body);

    ui->lbl_InkStatus->setText(Text(&MainTexts::inkPrefix) + get_inkstatus_str(body->InkState));
    ui->lbl_PaperStatus->setText(Text(&MainTexts::paperPrefix) + get_paperstatus_str(body->PaperState));
    const QString printer =
        Text(&MainTexts::printerPrefix) + get_printerstatus_line(body->PrinterState, body->ErrorBits, body->LostCopies);
    // The label is set and refitted only when the text changes, so the font search does not run at
    // every poll.
    if (printer != ui->lbl_PrinterStatus->text()) {
        ui->lbl_PrinterStatus->setText(printer);
        // Runs after setText because it measures the label's current text.
        FitPrinterLine();
    }

    ShowInkLevel(*body);
}

void Widget::FitPrinterLine()
{
    // With many error bits the printer line runs to five lines at the status
    // box's font and the box cuts off its end. A line that does not fit the
    // room the INK and PAPER lines leave is shown smaller, just small enough.
    QLabel* line = ui->lbl_PrinterStatus;
    const QGridLayout* layout = ui->statusLayout;
    const QMargins margins = layout->contentsMargins();
    const QRect box = ui->groupBox->contentsRect();
    const int width = box.width() - margins.left() - margins.right();
    // Example: a contents height of 200, margins of 10 and 10, a spacing of 6 and INK and PAPER
    // hints of 25 each leave 200 − 20 − 12 − 50 = 118 pixels for the printer line.
    const int room = box.height() - margins.top() - margins.bottom() - 2 * layout->verticalSpacing() -
                     ui->lbl_InkStatus->sizeHint().height() - ui->lbl_PaperStatus->sizeHint().height();
    QFont font = line->font();
    int points = STATUS_LINE_POINTS;
    // Tries 15 points first, then one point less each time; the first size whose wrapped height
    // fits room stops the loop.
    for (; points > STATUS_LINE_MIN_POINTS; --points) {
        font.setPointSize(points);
        const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX),
                                                             Qt::AlignLeft | Qt::TextWordWrap, line->text());
        if (needed.height() <= room)
            break;
    }
    // The form's style sheet sets the status lines' font; only the line's own
    // style sheet can override it.
    line->setStyleSheet(points == STATUS_LINE_POINTS ? QString() : QStringLiteral("font: %1pt;").arg(points));
}

void Widget::ShowInkLevel(const _GetStatus2Body_& body)
{
    // Each bar follows its own ink; the line under them gives the lowest
    // one, since the pen is changed as a whole when any of them runs out.
    const bool known = body.InkState == 1;
    const std::pair<QLabel*, const char*> bars[] = {{ui->lblC, "cyan"}, {ui->lblM, "magenta"}, {ui->lblY, "yellow"}};
    for (int ink = 0; ink < 3; ++ink) {
        const uint32_t own = known ? body.InkPercent[ink] : 0;
        bars[ink].first->setText(QString());
        // InkBarStyle receives the empty fraction with two decimals; 40% gives "0.60".
        bars[ink].first->setStyleSheet(InkBarStyle(QString::number(1.0 - own / 100.0, 'f', 2), bars[ink].second));
    }
    uint32_t level = 0;
    if (known)
        level = std::min({body.InkPercent[0], body.InkPercent[1], body.InkPercent[2]});

    // Zero covers both an unknown state and a pen that is really out of ink.
    const bool empty = level == 0;
    if (empty)
        ui->lblInkDesc->setText(Text(&MainTexts::inkEmpty));
    else
        ui->lblInkDesc->setText(Text(&MainTexts::inkLevel).arg(level));
    // The rich text's colour attribute is not one the label knows; the form's
    // style colours an empty pen's text red through this property.
    if (ui->lblInkDesc->property(kInkEmptyProperty).toBool() != empty) {
        ui->lblInkDesc->setProperty(kInkEmptyProperty, empty);
        // Style sheet selectors on a dynamic property are not re-read when it changes; unpolish
        // and polish apply the new colour.
        ui->lblInkDesc->style()->unpolish(ui->lblInkDesc);
        ui->lblInkDesc->style()->polish(ui->lblInkDesc);
    }
}

// ---- printer buttons ----------------------------------------------------------

void Widget::on_btnInstallInk_clicked()
{
    // Install ink sends CartridgeChange with 1.
    g_PtrCtrl->CartridgeChange(CARTRIDGE_INSTALL);
}

void Widget::on_btnChangeInk_clicked()
{
    // Change ink sends CartridgeChange with 0.
    g_PtrCtrl->CartridgeChange(CARTRIDGE_CHANGE);
}

void Widget::on_btnInsertFrontCard_clicked()
{
    // Sends the front paper insert request.
    g_PtrCtrl->DoInsertPaperFront();
}

// ---- screen buttons -------------------------------------------------------------

void Widget::on_btPharmacy_clicked()
{
    dialog_demo_menu menu(this);
    menu.setModal(true);
    // The demo menu blocks this screen until it closes.
    menu.exec();
}

void Widget::on_btImage_clicked()
{
    ImageDialog screen(this);
    // The base runs the image print screen.
    RunServiceScreen(screen);
}

void Widget::on_pushButton_clicked()
{
    printer_test hub(this);
    // The base runs the factory test hub, the same way it runs the image screen.
    RunServiceScreen(hub);
}

void Widget::on_btnMenu_clicked()
{
    {
        // The inner scope destroys the menu before g_devmenu_show is read.
        CDialog_Menu menu(this);
        menu.exec();
    }
    // The test hub button is revealed here; this screen never hides it again.
    if (g_devmenu_show) {
        ui->pushButton->setEnabled(true);
        ui->pushButton->show();
    }
}

void Widget::on_btnVyxLogo_clicked()
{
    // The logo dialog has no parent and blocks until it is closed.
    dialog_vyxvotelogo logo(nullptr);
    logo.exec();
}

// ---- hidden corner ----------------------------------------------------------------

void Widget::mousePressEvent(QMouseEvent* event)
{
    // The press position is rounded to whole pixels in this widget's coordinates.
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    qDebug("[RIR]%s:  %d %d", "mousePressEvent", x, y);

    // Only presses at or left of CORNER_MAX_X and at or below CORNER_MIN_Y count.
    if (x <= CORNER_MAX_X && y >= CORNER_MIN_Y)
        ++s_iCornerPresses;
    if (s_iCornerPresses >= CORNER_PRESSES) {
        // The counter is reset before the entry opens, so the next entry needs a full series of
        // corner presses.
        s_iCornerPresses = 0;
        RunAccessCodeEntry(this);
    }
    // The base handler still runs for every press, in the corner or not.
    QWidget::mousePressEvent(event);
}


