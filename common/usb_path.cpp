#include "usb_path.h"

#include "tavo_path.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>

int GetUsbPath(QString &path)
{
    QFile mtab(tavo::path(QStringLiteral(USB_MOUNT_TABLE)));
    if (!mtab.open(QIODevice::ReadOnly))
        return -1;
    for (;;) {
        const QString line = QString::fromLocal8Bit(mtab.readLine()).trimmed();
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() < 2)
            return -1;
        const QString mountPoint = fields.at(1);
        if (mountPoint.contains(QLatin1String(USB_MOUNT_PREFIX))
            && QDir(tavo::path(mountPoint)).exists()) {
            path = mountPoint;
            qDebug("[TCPS] USB Path is %s", qPrintable(path));
            return 1;
        }
    }
}
