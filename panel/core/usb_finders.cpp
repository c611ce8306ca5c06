#include "usb_finders.h"

#include <QDebug>
#include <QDir>
#include <QStringList>

namespace {

const char kUpdateFolder[] = "/update";
const char kScriptPattern[] = "*.sh";
const char kUpgradeScript[] = "usb_fs_copy_cmd.sh";
const char kVorelPattern[] = "*.vorel";
const char kVorelFile[] = "tavo.vorel";

}  // namespace

UsbMountWalk FindStickUpdateScript(QString& path, const char* caller, Qt::CaseSensitivity names)
{
    return WalkUsbMounts([&](const QString& mountPoint) {
        const QStringList scripts =
            UsbFolderFiles(mountPoint + QLatin1String(kUpdateFolder), QString::fromLatin1(kScriptPattern));
        for (const QString& name : scripts) {
            qInfo("[RIR][INFO]%s:  FileName : %s", caller, qPrintable(name));
            if (name.compare(QLatin1String(kUpgradeScript), names) == 0) {
                path = QStringLiteral("%1/update/%2").arg(mountPoint, name);
                qDebug() << path;
                return true;
            }
        }
        return false;
    });
}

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
