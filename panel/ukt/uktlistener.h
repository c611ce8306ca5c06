// uktlistener.h - the idle watcher of the Ukt main screen.
//
// Like the standard screen's Listener, but SleepModeTime counts minutes and the
// printer state comes from the Ukt screen (g_ukt_me). Its timer is not started
// at construction: the screen starts it with StartPowerSaveMode().
#ifndef TAVOLIN_UKTLISTENER_H
#define TAVOLIN_UKTLISTENER_H

#include "cidlelistener.h"

class UktListener : public CIdleListener
{
    Q_OBJECT

public:
    UktListener();

    // (Re)starts the idle timer with SleepModeTime minutes.
    void StartPowerSaveMode();

protected:
    CMainScreenBase* MainScreen() const override;
};

extern UktListener* g_Uktlistener;

#endif  // TAVOLIN_UKTLISTENER_H
