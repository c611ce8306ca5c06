#include "listener.h"

#include "cmainscreenbase.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"

Listener* g_listener = nullptr;

namespace {
constexpr int MS_PER_SECOND = 1000;
// The idle time of SleepModeTime 65400 ("never"), used until the link knows better.
constexpr qint64 NEVER_INTERVAL_MS = 65400LL * MS_PER_SECOND;
}  // namespace

Listener::Listener() : CIdleListener(MS_PER_SECOND)
{
    const int interval = IdleIntervalMs();
    m_IdleTimer.start(g_PtrCtrl != nullptr && interval > 0 ? interval : CPanelTime::Ms(NEVER_INTERVAL_MS));
}

CMainScreenBase* Listener::MainScreen() const
{
    return CMainScreenBase::MainScreen();
}
