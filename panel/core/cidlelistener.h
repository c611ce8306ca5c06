// cidlelistener.h - the idle watcher behind the panel's sleep.
//
// A hidden, parentless widget installed as event filter on a main screen. It
// spreads itself to every child added below the screen, and every mouse-button
// or key release restarts its idle timer with the printer link's
// SleepModeTime. When the timer runs out while the main screen's status copy
// says the printer is ready, it sends sleep mode 1 and covers the display with
// a SleepDialog; a tap on that dialog wakes the printer (sleep mode 0) and the
// timer again. SleepModeTime 65400 switches sleeping off.
//
// The standard screen counts SleepModeTime in seconds (Listener), the Ukt
// screen in minutes (UktListener); each names its main screen.
//
// Limitations: a SleepModeTime of 0 is what the link holds before the first
// printer-settings reply; it never arms the timer with 0 ms (which would fire
// whenever the event loop is idle) but keeps the previous interval. An idle
// time too long for a QTimer leaves the timer stopped.
#ifndef TAVOLIN_CIDLELISTENER_H
#define TAVOLIN_CIDLELISTENER_H

#include <QTimer>
#include <QWidget>

class CMainScreenBase;
class SleepDialog;

class CIdleListener : public QWidget
{
    Q_OBJECT

public:
    ~CIdleListener() override;

    // Never consumes an event.
    bool eventFilter(QObject* watched, QEvent* event) override;

    int m_bSleeping = 0;                    // 1 from sleep mode 1 until wakeup()
    QTimer m_IdleTimer;                     // repeating; timeout() runs SleepTimer()
    SleepDialog* m_pSleepDialog = nullptr;  // the sleep screen while asleep

public slots:
    void SleepTimer();
    void wakeup();

protected:
    // `unitMs`: milliseconds per unit of SleepModeTime.
    explicit CIdleListener(int unitMs);

    // The main screen whose status copy tells whether the printer is ready.
    virtual CMainScreenBase* MainScreen() const = 0;

    // Results of IdleIntervalMs() besides a positive interval.
    static constexpr int IDLE_KEEP_INTERVAL = 0;
    static constexpr int IDLE_NO_TIMER = -1;

    // The idle time for the link's SleepModeTime, through the time seam.
    int IdleIntervalMs() const;
    // Starts the timer afresh with IdleIntervalMs().
    void RestartIdleTimer();

private:
    const int m_iUnitMs;
};

#endif  // TAVOLIN_CIDLELISTENER_H
