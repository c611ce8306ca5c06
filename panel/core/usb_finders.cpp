/*
 * Looks for the file tavo.vorel on USB sticks, through WalkUsbMounts and UsbFolderFiles, and in
 * the current working folder. Each search lists the "*.vorel" files first and then checks for that
 * exact name, case sensitive.
 */
#include "usb_finders.h"

#include <QDebug>
#include <QDir>
#include <QStringList>

namespace {

const char kVorelPattern[] = "*.vorel";
const char kVorelFile[] = "tavo.vorel";

}  // namespace

bool StickHoldsDevFile()
{
    return WalkUsbMounts([](const QString& mountPoint) {
               return UsbFolderFiles(mountPoint, QString::fromLatin1(kVorelPattern))
                   .contains(QString::fromLatin1(kVorelFile));
           })
        .bStopped;
}

bool WorkDirHoldsDevFile()
{
    return QDir::current()
        .entryList(QStringList() << QString::fromLatin1(kVorelPattern), QDir::Files)
        .contains(QString::fromLatin1(kVorelFile));
}
