/*
 * Finds USB sticks by walking the mount table: WalkUsbMounts reads it once per call and hands each
 * stick line's mount point to a visitor, which stops the walk by returning true. IsOnUsbStick,
 * FindStickUpdateScript and GetUsbPath are such visitors, and the latter two write the caller's
 * path only in the visit that stops. The UsbMountWalk counters tell why a walk ended.
 */
#include "usb_path.h"

#include "tavo_path.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>

UsbMountWalk WalkUsbMounts(const std::function<bool(const QString &mountPoint)> &visit)
{
    UsbMountWalk walk;
    QFile mtab(tavo::path(QStringLiteral(USB_MOUNT_TABLE)));
    if (!mtab.open(QIODevice::ReadOnly))
        return walk;
    walk.bTable = true;
    for (;;) {
        // At the end readLine gives an empty line, which splits into one field and ends the walk;
        // a blank line mid-table does too. "/dev/sda1 /run/media/sda1 vfat rw 0 0" gives
        // "/run/media/sda1".
        const QString line = QString::fromLocal8Bit(mtab.readLine()).trimmed();
        const QStringList fields = line.split(QLatin1Char(' '));
        if (fields.size() < 2)
            return walk;
        const QString mountPoint = fields.at(1);
        // A mount point is absolute; a relative one would be looked for in
        // the working folder.
        if (!mountPoint.startsWith(QLatin1Char('/')) || !mountPoint.contains(QLatin1String(USB_MOUNT_PREFIX)))
            continue;
        // Counted before the visit, so the line that stops the walk is included.
        ++walk.iSticks;
        if (visit(mountPoint)) {
            walk.bStopped = true;
            return walk;
        }
    }
}

bool IsOnUsbStick(const QString &logicalPath)
{
    return WalkUsbMounts([&logicalPath](const QString &mountPoint) {
               return tavo::isInside(logicalPath, mountPoint);
           }).bStopped;
}

QStringList UsbFolderFiles(const QString &folder, const QString &pattern)
{
    return QDir(tavo::path(folder)).entryList(QStringList() << pattern, QDir::Files, QDir::Unsorted);
}

UsbMountWalk FindStickUpdateScript(QString &path, const char *caller, Qt::CaseSensitivity names)
{
    return WalkUsbMounts([&](const QString &mountPoint) {
        const QStringList scripts =
            UsbFolderFiles(mountPoint + QStringLiteral("/update"), QStringLiteral("*.sh"));
        for (const QString &name : scripts) {
            qInfo("[RIR][INFO]%s:  FileName : %s", caller, qPrintable(name));
            // Under Qt::CaseInsensitive "USB_FS_COPY_CMD.SH" matches too, and the path keeps that
            // spelling.
            if (name.compare(QLatin1String("usb_fs_copy_cmd.sh"), names) == 0) {
                path = QStringLiteral("%1/update/%2").arg(mountPoint, name);
                qDebug() << path;
                return true;
            }
        }
        return false;
    });
}

int GetUsbPath(QString &path)
{
    const UsbMountWalk walk = WalkUsbMounts([&path](const QString &mountPoint) {
        // A listed mount point that does not exist is skipped and the walk goes on.
        if (!QDir(tavo::path(mountPoint)).exists())
            return false;
        path = mountPoint;
        qDebug("[TCPS] USB Path is %s", qPrintable(path));
        return true;
    });
    return walk.bStopped ? 1 : -1;
}
