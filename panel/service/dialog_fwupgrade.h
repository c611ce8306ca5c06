// dialog_fwupgrade.h - the full-screen "FW Upgrading...." dialog that runs a
// firmware update script and reboots, opened by the system menu when a USB
// stick carries the update script. So far it shows its title and a Close
// button; running the script comes with the dialog's own work.
#ifndef TAVOLIN_DIALOG_FWUPGRADE_H
#define TAVOLIN_DIALOG_FWUPGRADE_H

#include <QDialog>
#include <QString>

// What do_it does with the script.
constexpr int FWUPGRADE_MODE_RUN = 1;
constexpr int FWUPGRADE_MODE_LOG_ONLY = 2;
constexpr int FWUPGRADE_MODE_STICK_SCRIPT = 3;

class Dialog_fwupgrade : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog_fwupgrade(QWidget* parent = nullptr);

    // Set by the opener between construction and exec().
    QString m_strScriptFile;                 // full path of the update script; empty
    int m_iMode = FWUPGRADE_MODE_RUN;
};

#endif  // TAVOLIN_DIALOG_FWUPGRADE_H
