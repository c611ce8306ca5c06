// appTavolin's program data.
#include "panel_program.h"

#include "listener.h"
#include "panel_editions.h"
#include "settings_app.h"
#include "uktlistener.h"

namespace {

// The Ukt edition's screen has its own watcher, counting minutes.
CIdleListener* WakeListenerOfEdition()
{
    if (g_AppConfig.m_iVendor == EDITION_ORVENDA)
        return g_Uktlistener;
    return g_listener;
}

}  // namespace

const CPanelProgram& PanelProgram()
{
    static const CPanelProgram program = {
        CTavoLinkProfile(),
        "인쇄 중 대기(과열 방지)",
        "헤드 청소 중",
        "인쇄 멈춤 (과열 방지)",
        WakeListenerOfEdition,
        false,
    };
    return program;
}
