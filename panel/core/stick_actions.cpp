/*
 * Runs the two stick actions of the system menus: an upgrade that hands a found update script to
 * the firmware upgrade screen, and the checks a log save needs first. Both treat a GetUsbPath
 * result of 1 as a stick being in.
 */
#include "stick_actions.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDir>
#include <QString>

#include "dialog_fwupgrade.h"
#include "message_box.h"
#include "tavo_path.h"
#include "usb_path.h"

namespace {

const char kNoUsbStorage[] = "USB Storage can not fount.";
const char kInsertUsbStorage[] = "Insert USB Storage. (FAT32 file system)!";

}  // namespace

const char kNoUpdateScriptOnStick[] = "<font size = 15> No update/usb_fs_copy_cmd.sh on the Memory Stick </font>";

void RunStickScriptUpgrade(QAbstractButton* button, const std::function<int(QString& path)>& find, int mode,
                           const QString& noScript, const QString& noScriptOnStick)
{
    button->setEnabled(false);
    QString script;
    QString stick;
    // Only a result of 1 counts as found. Any other result falls through, so a stick that is in
    // but lacks the script gets its own box.
    if (find(script) == 1) {
        Dialog_fwupgrade upgrade(nullptr);
        upgrade.m_strScriptFile = script;
        upgrade.m_iMode = mode;
        upgrade.exec();
    } else if (GetUsbPath(stick) == 1) {
        RunStyledMessage(noScriptOnStick);
    } else {
        RunStyledMessage(noScript);
    }
    button->setEnabled(true);
}

bool LogSaveStickReady(const std::function<void(StickMissing why, const char* text)>& refuse)
{
    QString usbPath;
    if (GetUsbPath(usbPath) != 1) {
        refuse(StickMissing::NotFound, kNoUsbStorage);
        return false;
    }
    // A path GetUsbPath gave can name a folder that has since gone; this is reported apart from no
    // stick at all.
    if (!QDir(tavo::path(usbPath)).exists()) {
        refuse(StickMissing::Gone, kInsertUsbStorage);
        return false;
    }
    qInfo() << "USB found location is " << usbPath;
    return true;
}
