#include "cidlelistener.h"

#include <QChildEvent>
#include <QEvent>

#include <climits>

#include "cmainscreenbase.h"
#include "cpaneltime.h"
#include "ctavoprinter.h"
#include "panel_program.h"
#include "sleepdialog.h"

CIdleListener::CIdleListener(int unitMs) : QWidget(nullptr), m_iUnitMs(unitMs)
{
    connect(&m_IdleTimer, &QTimer::timeout, this, &CIdleListener::SleepTimer);
}

CIdleListener::~CIdleListener()
{
    delete m_pSleepDialog;
}

int CIdleListener::IdleIntervalMs() const
{
    if (g_PtrCtrl == nullptr)
        return IDLE_KEEP_INTERVAL;
    const uint16_t idle = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime;
    if (idle == 0)
        return IDLE_KEEP_INTERVAL;
    const qint64 ms = static_cast<qint64>(idle) * m_iUnitMs;
    if (ms > INT_MAX)
        return IDLE_NO_TIMER;
    return CPanelTime::Ms(ms);
}

void CIdleListener::RestartIdleTimer()
{
    const int ms = IdleIntervalMs();
    if (ms == IDLE_NO_TIMER)
        m_IdleTimer.stop();
    else if (ms != IDLE_KEEP_INTERVAL)
        m_IdleTimer.start(ms);
    else if (m_IdleTimer.interval() > 0)
        m_IdleTimer.start();
}

bool CIdleListener::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // The filter sees the ChildAdded events of everything it watches, so
        // it reaches the whole tree below the main screen. Releases only
        // reach widgets, and widgets only have widgets below them: other
        // children (timers, sockets, the printer link) are left alone.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child != nullptr && child->isWidgetType())
            child->installEventFilter(this);
        break;
    }
    case QEvent::ChildRemoved: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child != nullptr)
            child->removeEventFilter(this);
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        if (g_PtrCtrl != nullptr)
            RestartIdleTimer();
        break;
    default:
        break;
    }
    Q_UNUSED(watched);
    return false;
}

void CIdleListener::SleepTimer()
{
    CMainScreenBase* screen = MainScreen();
    if (screen == nullptr || g_PtrCtrl == nullptr) {
        qCritical("[APP][ERROR]%s: Instance is NULL %X, %X", "SleepTimer",
                  static_cast<unsigned int>(reinterpret_cast<quintptr>(screen)),
                  static_cast<unsigned int>(reinterpret_cast<quintptr>(g_PtrCtrl)));
        return;
    }
    const uint16_t idle = g_PtrCtrl->Mirror(&CTavoMirror::m_PrinterSettings).SleepModeTime;
    if (screen->PrinterState() == PRINTER_STATE_READY && PanelProgram().LogSleepModeEnable)
        qInfo("[APP][INFO]%s: Sleep Mode Enable = %d ", "SleepTimer", idle);
    // Not ready (printing, an error, cover open...) or sleeping switched off:
    // look again one interval later.
    if (screen->PrinterState() != PRINTER_STATE_READY || idle == PS_SLEEP_NEVER)
        return;

    m_IdleTimer.stop();
    g_PtrCtrl->SetSleepMode(1);
    m_bSleeping = 1;
    if (m_pSleepDialog == nullptr)
        m_pSleepDialog = new SleepDialog(nullptr);
    // Runs until the sleep screen is tapped; timers and the socket keep being
    // served meanwhile. wakeup() has let go of the dialog by the time this
    // returns, so it is not touched afterwards.
    m_pSleepDialog->exec();
}

void CIdleListener::wakeup()
{
    if (m_bSleeping != 1)
        return;
    m_bSleeping = 0;
    if (m_pSleepDialog != nullptr) {
        // Called from inside the dialog's own release handler and modal loop:
        // it goes once both have returned.
        m_pSleepDialog->deleteLater();
        m_pSleepDialog = nullptr;
    }
    if (g_PtrCtrl == nullptr) {
        qCritical("[APP][ERROR]%s: Failed to Set SleepMode g_PtrCtrl is NULL", "wakeup");
        return;
    }
    g_PtrCtrl->SetSleepMode(0);
    RestartIdleTimer();
}
