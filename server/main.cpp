// printcored - the print server of the Tavolin printer.
#include "main_window.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSharedMemory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    // One print server per machine. The segment is taken before anything
    // else, so that a second instance leaves without opening the device,
    // sending records, rewriting settings or binding the ports of the first.
    QSharedMemory instance(QStringLiteral(PRINTCORED_INSTANCE_KEY));
    if (!instance.create(PRINTCORED_INSTANCE_SIZE, QSharedMemory::ReadWrite)) {
        qDebug("[RIR][INFO]%s: another print server holds %s (%s)", "main",
               PRINTCORED_INSTANCE_KEY, qPrintable(instance.errorString()));
        return 0;
    }

    MainWindow w;
    g_theMainWindow = &w;
    return app.exec();
}
