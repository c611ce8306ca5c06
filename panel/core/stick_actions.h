// stick_actions.h - the firmware upgrade and the log save from a USB stick, as
// the system menus and the classic main screen run them.
#ifndef TAVOLIN_STICK_ACTIONS_H
#define TAVOLIN_STICK_ACTIONS_H

#include <functional>

class QAbstractButton;
class QString;

// The upgrade from a stick's update script: `button` stays disabled until it
// ends. `find` gives 1 and the script's logical path when a stick holds it;
// the upgrade screen then runs it in `mode` (FWUPGRADE_MODE_*). Otherwise a
// box shows `noScriptOnStick` when a stick is in (GetUsbPath finds one), else
// `noScript`.
void RunStickScriptUpgrade(QAbstractButton* button, const std::function<int(QString& path)>& find, int mode,
                           const QString& noScript, const QString& noScriptOnStick);

// The box of a stick without the update script.
extern const char kNoUpdateScriptOnStick[];

// Why a log save finds no stick: GetUsbPath finds none, or the stick's folder
// has gone since.
enum class StickMissing { NotFound, Gone };

// The checks before the print server is asked to save its logs to the stick
// (it finds the stick itself): false after `refuse` got the reason and its
// English text ("USB Storage can not fount.", "Insert USB Storage. (FAT32
// file system)!"); else the stick is logged and true.
bool LogSaveStickReady(const std::function<void(StickMissing why, const char* text)>& refuse);

#endif  // TAVOLIN_STICK_ACTIONS_H
