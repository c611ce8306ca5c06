#include "usb_mounts.h"

#include <QFile>

#include "tavo_path.h"
#include "usb_path.h"

QStringList FindUsbMounts()
{
    QStringList mounts;
    QFile table(tavo::path(QStringLiteral(USB_MOUNT_TABLE)));
    if (!table.open(QIODevice::ReadOnly))
        return mounts;
    while (!table.atEnd()) {
        const QStringList fields = QString::fromLocal8Bit(table.readLine()).trimmed().split(QLatin1Char(' '));
        if (fields.size() < 2)
            break;
        if (fields[1].contains(QLatin1String(USB_MOUNT_PREFIX)))
            mounts << fields[1];
    }
    return mounts;
}
