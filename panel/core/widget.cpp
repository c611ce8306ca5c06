#include "widget.h"

#include <QTimer>

#include "cpaneltime.h"

Widget* g_me = nullptr;

namespace {
constexpr int STATUS_POLL_MS = 1000;
constexpr int FW_VERSION_RETRY_MS = 2000;
constexpr uint8_t IFACE_STATUS_SETTING = IFACE_SETTING_BUSY;
}  // namespace

void SendDataToPrinterCB(const char* data, int len)
{
    if (g_me != nullptr)
        g_me->SendDataToPrinter(data, len);
}

Widget::Widget(QWidget* listener) : QWidget(nullptr)
{
    if (listener != nullptr)
        installEventFilter(listener);

    qInfo("[APP][INFO]%s: Application initialization..........", "Widget");
    g_me = this;

    CTavoPrinter* link = CreatePrinterLink(this, SendDataToPrinterCB);
    connect(link, &CTavoPrinter::sig_CallEvent, this, &Widget::slot_printer_event);

    ConnectPrintServer(this);
    QTimer::singleShot(CPanelTime::Ms(STATUS_POLL_MS), this, &Widget::timer_update_printer_status);

    qInfo("[APP][INFO]%s:  Finished Init", "Widget");
}

Widget::~Widget()
{
    if (g_me == this)
        g_me = nullptr;
}

void Widget::OnPrintServerConnected()
{
    init_printer_settings();
}

void Widget::init_printer_settings()
{
    m_bFwVersionShown = 0;
    g_PtrCtrl->GetFwVersion();
    g_PtrCtrl->GetIFSettings();
    g_PtrCtrl->GetPrinterSettings();
    g_PtrCtrl->GetMediaInfo();
    QTimer::singleShot(CPanelTime::Ms(FW_VERSION_RETRY_MS), this, &Widget::timercb_InitSettings);
}

void Widget::timercb_InitSettings()
{
    if (m_bFwVersionShown == 1) {
        qInfo("[APP][INFO]%s: End INIT Settings", "timercb_InitSettings");
        return;
    }
    g_PtrCtrl->GetFwVersion();
    QTimer::singleShot(CPanelTime::Ms(FW_VERSION_RETRY_MS), this, &Widget::timercb_InitSettings);
}

void Widget::timer_update_printer_status()
{
    g_PtrCtrl->GetStatus1();
    if (g_PtrCtrl->Snapshot(g_PtrCtrl->m_IFSettings).SettingStatus == IFACE_STATUS_SETTING)
        g_PtrCtrl->GetIFSettings();
    QTimer::singleShot(CPanelTime::Ms(STATUS_POLL_MS), this, &Widget::timer_update_printer_status);
}

void Widget::slot_printer_event(int iEvt)
{
    switch (iEvt) {
    case CMD_GETSTATUS1: {
        const _GetStatus2Body_ body = g_PtrCtrl->Snapshot(g_PtrCtrl->m_StatusReply);
        update_printer_status(&body);
        break;
    }
    case CMD_GET_PRINTER_SETTINGS:
        qInfo("[APP][INFO]%s: Arrived CMD_GET_PRINTER_SETTINGS", "slot_printer_event");
        break;
    case CMD_GET_FWVERSION:
        qInfo("[APP][INFO]%s: Set UI FW Version", "slot_printer_event");
        m_bFwVersionShown = 1;
        break;
    default:
        break;
    }
}

void Widget::update_printer_status(const _GetStatus2Body_* body)
{
    if (g_me == nullptr || body == nullptr)
        return;
    // Paper back after an empty roll or an error: the label sizes may have
    // changed, ask for them again.
    if (body->PaperState != m_StatusBody.PaperState && (body->PaperState == 1 || body->PaperState == 2)) {
        qInfo("[APP][INFO]%s: Status Changed %d -> %d", "update_printer_status", m_StatusBody.PaperState,
              body->PaperState);
        g_PtrCtrl->GetMediaInfo();
    }
    m_StatusBody = *body;
}
