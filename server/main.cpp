// printcored - the print server of the Tavolin printer.
#include "enc_pwm_device.h"
#include "instance_segment.h"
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
    // A server that was killed (it has no shutdown of its own) leaves its
    // segment behind with nobody attached: it is taken away. One that a
    // running server holds stays, and create() fails on it.
    ClearAbandonedSegments(instance);
    if (!instance.create(PRINTCORED_INSTANCE_SIZE, QSharedMemory::ReadWrite)) {
        qDebug("[RIR][INFO]%s: another print server holds %s (%s)", "main",
               PRINTCORED_INSTANCE_KEY, qPrintable(instance.errorString()));
        return 0;
    }

    // A board that is slow to answer at start-up is waited for.
    CEncPwmDevice::SetThreadWaitMs(DEVICE_START_WAIT_MS);
    MainWindow w;
    g_theMainWindow = &w;
    // Start-up is done. From here the main thread serves the panel's port
    // and the maintenance tick: a board that does not answer holds none of
    // its calls longer than the port can wait.
    CEncPwmDevice::SetThreadWaitMs(DEVICE_PORT_WAIT_MS);
    // A port already taken (the log line before says which and why) would
    // leave its hosts or panels talking to whoever holds it: the server
    // ends instead of running on without it.
    if (!w.PortsListening()) {
        qDebug("[RIR][ERROR]%s: a port the print server serves could not be bound: it ends", "main");
        return 1;
    }
    return app.exec();
}
