/*
 * Starts the Ukt screen's idle timer: with no printer link it runs a fixed interval, otherwise the
 * base class restarts it, and MainScreen points the base at the Ukt screen.
 */
#include "uktlistener.h"

#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "dialog_main_ukt.h"

UktListener* g_Uktlistener = nullptr;

namespace {
constexpr int MS_PER_MINUTE = 60000;
constexpr qint64 NO_LINK_INTERVAL_MS = 65400000;
}  // namespace

// The base is given one minute as its unit, so SleepModeTime counts minutes.
UktListener::UktListener() : CIdleListener(MS_PER_MINUTE) {}

void UktListener::StartPowerSaveMode()
{
    // No printer link means no SleepModeTime to read, so a fixed interval stands in.
    if (g_PtrCtrl == nullptr) {
        qInfo("[APP][INFO]%s: START LISTENER TIMER g_PtrCtrl is NULL", "StartPowerSaveMode");
        m_IdleTimer.start(CPanelTime::Ms(NO_LINK_INTERVAL_MS));
        return;
    }
    qInfo("[APP][INFO]%s: START LISTENER TIMER %d", "StartPowerSaveMode",
          g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime);
    RestartIdleTimer();
}

CMainScreenBase* UktListener::MainScreen() const
{
    return g_ukt_me;
}
