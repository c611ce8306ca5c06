/*
 * Collects the mount points that WalkUsbMounts passes to its callback, in the order they arrive.
 */
#include "usb_mounts.h"

#include "usb_path.h"

QStringList FindUsbMounts()
{
    QStringList mounts;
    WalkUsbMounts([&mounts](const QString& mountPoint) {
        mounts << mountPoint;
        return false;
    });
    return mounts;
}
