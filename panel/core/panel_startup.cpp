/*
 * Carries out main's start-up steps. The font step reads and saves g_AppConfig, so the settings
 * must be loaded before it. CreateMainScreen also sets the global idle listener that it hands to
 * the chosen screen.
 */
#include "panel_startup.h"

#include <QSharedMemory>
#include <QStringList>

#include <unistd.h>

#include "dialog_main_ukt.h"
#include "dialog_qal_vote.h"
#include "listener.h"
#include "panel_editions.h"
#include "process_runner.h"
#include "settings_app.h"
#include "uktlistener.h"
#include "widget.h"

const char* const kPanelInstanceKey = "umgm-rmmn-lhqfay-yck";

void LogStartBanner()
{
    const char* const dashes = "----------------------------------------------------------------------------------";
    qInfo("[APP][INFO]%s: %s", "main", dashes);
    qInfo("[APP][INFO]%s: TAVOLIN APPLICATION START---------------------------------------------------------", "main");
    qInfo("[APP][INFO]%s: %s", "main", dashes);
}

bool CreateInstanceSegment(QSharedMemory& segment)
{
    segment.setKey(QString::fromLatin1(kPanelInstanceKey));
    if (segment.create(PANEL_INSTANCE_SIZE, QSharedMemory::ReadWrite))
        return true;
    qWarning("[APP][WARN]%s: Failed to create QSharedMemory....", "main");
    return false;
}

void ReloadFontCacheIfAsked()
{
    qInfo("[APP][INFO]%s: <TTF> iFontReloadEnabled = %d", "main", g_AppConfig.m_iFontReload);
    if (g_AppConfig.m_iFontReload != 1)
        return;
    qInfo("[APP][INFO]%s: <TTF> Reload TTF FONTs", "main");
    // The flag is cleared and saved before the rebuild, so a crash during the rebuild does not
    // start it again at the next start.
    g_AppConfig.m_iFontReload = 0;
    g_AppConfig.Settings_save();
    // The main screen is shown only once the cache is rebuilt; the result of
    // the command is not looked at.
    tavo::runProcess(QStringLiteral("sudo"), {QStringLiteral("fc-cache"), QStringLiteral("-f"), QStringLiteral("-v")});
    // sync flushes the saved settings and the rebuilt cache to storage, because the system stops
    // by reboot.
    sync();
}

QWidget* CreateMainScreen(int vendor)
{
    switch (vendor) {
    case EDITION_QAL_VOTE:
        return new Dialog_qal_vote(nullptr);
    case EDITION_ORVENDA:
        // Only the Ukt screen gets g_Uktlistener, and the ballot screen gets no listener. Every
        // other edition gets g_listener.
        g_Uktlistener = new UktListener();
        return new dialog_main_ukt(g_Uktlistener);
    default:
        g_listener = new Listener();
        return new Widget(g_listener);
    }
}
