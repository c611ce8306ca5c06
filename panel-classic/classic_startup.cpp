/*
 * Runs the panel program's start-up steps, each a separate call that main makes in turn. The
 * settings, font and translator steps all read or write the global g_AppConfig, so
 * LoadClassicSettings has to come before the font and language steps. CreateClassicScreen hands
 * the new screen g_listener, so CreateClassicListener must run first.
 */
#include "classic_startup.h"

#include <QCoreApplication>
#include <QSharedMemory>
#include <QTranslator>

#include <unistd.h>

#include "listener.h"
#include "process_runner.h"
#include "settings_app.h"
#include "widget.h"

const char* const kClassicInstanceKey = "umgm-rmmn-lhqfay-yck";

namespace {
constexpr int LANGUAGE_KOREAN = 1;
}  // namespace

void LogClassicBanner()
{
    const QByteArray dashes(82, '-');
    qDebug("%s", dashes.constData());
    qDebug("Main Application Start------------------------------------------------------------");
    qDebug("%s", dashes.constData());
}

void LoadClassicSettings()
{
    g_AppConfig.SetKeyProfile(SETTINGS_PROFILE_OLDER);
    g_AppConfig.Settings_load();
    g_AppConfig.FactorySettings_load();
}

void CreateClassicInstanceSegment(QSharedMemory& segment)
{
    segment.setKey(QString::fromLatin1(kClassicInstanceKey));
    segment.create(CLASSIC_INSTANCE_SIZE, QSharedMemory::ReadWrite);
}

void ReloadClassicFontsIfAsked()
{
    if (g_AppConfig.m_iFontReload != 1)
        return;
    qInfo("[APP][INFO]%s: FONT Reloading...", "main");
    // Cleared before the rebuild: one that does not finish is not repeated.
    g_AppConfig.m_iFontReload = 0;
    g_AppConfig.Settings_save();
    tavo::runProcess(QStringLiteral("sudo"), {QStringLiteral("fc-cache"), QStringLiteral("-f"), QStringLiteral("-v")});
    // Flushes file systems once the rebuild has ended, so the cleared flag and the new cache reach
    // storage.
    sync();
}

QString TranslationFileName(int language)
{
    return language == LANGUAGE_KOREAN ? QStringLiteral("kr.qm") : QStringLiteral("en_us.qm");
}

void InstallClassicTranslator(QTranslator& translator)
{
    // The bare name: the file is looked for in the working folder only.
    translator.load(TranslationFileName(g_AppConfig.m_iLanguage));
    QCoreApplication::installTranslator(&translator);
}

void CreateClassicListener()
{
    g_listener = new Listener();
}

QWidget* CreateClassicScreen()
{
    Widget* screen = new Widget(g_listener);
    screen->setWindowFlags(Qt::CustomizeWindowHint);
    return screen;
}
