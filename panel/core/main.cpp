// appTavolin: the touch-panel application of the printer.
#include <QApplication>
#include <QSharedMemory>
#include <QWidget>

#include "panel_startup.h"
#include "settings_app.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LogStartBanner();

    g_AppConfig.Settings_load();
    g_AppConfig.FactorySettings_load();

    // A second instance is only reported, not stopped.
    QSharedMemory instance;
    CreateInstanceSegment(instance);

    ReloadFontCacheIfAsked();

    qInfo("[APP][INFO]%s: Application Vendor = %d", "main", g_AppConfig.m_iVendor);
    QWidget* screen = CreateMainScreen(g_AppConfig.m_iVendor);
    screen->setWindowFlags(Qt::CustomizeWindowHint);
    screen->show();

    const int code = app.exec();
    instance.detach();
    return code;
}
