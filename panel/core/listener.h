// listener.h - the idle watcher of the standard main screen.
//
// Counts SleepModeTime in seconds and watches the printer state of the main
// screen that runs (the standard Widget, or appUkt's classic one). main creates it before the screen, so its first
// interval is the 65,400,000 ms of "never" until the first release event.
#ifndef TAVOLIN_LISTENER_H
#define TAVOLIN_LISTENER_H

#include "cidlelistener.h"

class Listener : public CIdleListener
{
    Q_OBJECT

public:
    // Parentless and hidden; starts its idle timer at once.
    Listener();

protected:
    CMainScreenBase* MainScreen() const override;
};

extern Listener* g_listener;

#endif  // TAVOLIN_LISTENER_H
