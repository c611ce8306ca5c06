// appUkt: the older build of the touch-panel application. It opens the
// classic main screen whatever the edition, and translates its texts.
#include <QApplication>
#include <QSharedMemory>
#include <QTranslator>
#include <QWidget>

#include "classic_startup.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LogClassicBanner();

    LoadClassicSettings();

    // A second instance is neither refused nor reported.
    QSharedMemory instance;
    CreateClassicInstanceSegment(instance);

    // Never shown: it watches the main screen for touches.
    CreateClassicListener();
    qInfo("[RIR][INFO]%s: Start Main Dialog", "main");

    ReloadClassicFontsIfAsked();

    QTranslator* translator = new QTranslator();
    InstallClassicTranslator(*translator);

    QWidget* screen = CreateClassicScreen();
    screen->show();

    const int code = app.exec();
    instance.detach();
    return code;
}
