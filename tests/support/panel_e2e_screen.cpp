// appTavolin's main screens for the end-to-end fixture.
#include "listener.h"
#include "panel_e2e_fixture.h"
#include "panel_startup.h"
#include "uktlistener.h"

QWidget* CreateE2eMainScreen(int vendor)
{
    return CreateMainScreen(vendor);
}

void DeleteE2eListeners()
{
    delete g_listener;
    g_listener = nullptr;
    delete g_Uktlistener;
    g_Uktlistener = nullptr;
}
