// appUkt's classic main screen for the end-to-end fixture: the one screen of
// that program, whatever the edition.
#include "classic_startup.h"
#include "listener.h"
#include "panel_e2e_fixture.h"

QWidget* CreateE2eMainScreen(int vendor)
{
    Q_UNUSED(vendor);
    CreateClassicListener();
    return CreateClassicScreen();
}

void DeleteE2eListeners()
{
    delete g_listener;
    g_listener = nullptr;
}
