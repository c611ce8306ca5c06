#include "dialog_main_ukt.h"

#include "settings_app.h"
#include "uktlistener.h"

dialog_main_ukt* g_ukt_me = nullptr;

void SendDataToPrinterCB_UKT(const char* data, int len)
{
    CMainScreenBase::SendToMainScreen(data, len);
}

dialog_main_ukt::dialog_main_ukt(QWidget* listener) : QWidget(nullptr)
{
    if (listener != nullptr)
        installEventFilter(listener);
    g_ukt_me = this;

    CreatePrinterLink(this, SendDataToPrinterCB_UKT);

    // Until the printer-settings reply comes, the idle time is the one stored
    // in the settings.
    g_PtrCtrl->EditMirror([](CTavoMirror& mirror) {
        mirror.m_PrinterSettings.SleepModeTime = static_cast<uint16_t>(g_AppConfig.m_SleepTime);
    });
    if (UktListener* idle = qobject_cast<UktListener*>(listener))
        idle->StartPowerSaveMode();

    ConnectPrintServer(this);
}

dialog_main_ukt::~dialog_main_ukt()
{
    if (g_ukt_me == this)
        g_ukt_me = nullptr;
}
